// replay_script.cpp: the scripted run of replay_script.h.
#include "harness/replay_script.h"

#include <cstring>

#include "engine/config.h"
#include "engine/engine.h"
#include "engine/pool.h"
#include "engine/tween.h"
#include "game/events.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/daily.h"
#include "game/replay.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "harness/bot.h"

namespace {

// Updates 1200 to 1259 run paused, which is 60 updates; steer counts them in paused_updates and
// gives the bot no say during them.
constexpr int PAUSE_FROM = 1200, PAUSE_TO = 1260;  // updates
// Only in runs with a varying step: updates 1800 to 2399 use a 900 by 600 screen instead of 540 by
// 960, so the recording holds a change of screen shape.
constexpr int WIDE_FROM = 1800, WIDE_TO = 2400;    // updates on a landscape screen
// Steering switches every 360 updates: an even i / 360 uses keys, an odd one drags (update 400
// gives 1, so it drags).
constexpr int DRAG_TURN = 360;                     // updates of keys, then of drag
// Each update where i % 997 is 996 (996, 1993, ...) gets dt = 0.1 s in place of the jittered step.
constexpr int LONG_FRAME_EVERY = 997;              // a 0.1 s frame
// A full steer puts the grab point 70 points from the origin on each axis it moves in, before the
// wobble.
constexpr float DRAG_REACH = 70.0f;                // points from the origin

// Lives at file scope because game_events_drain takes a plain function; record_scripted_run zeroes
// it before its loop.
int pickups_taken;
void count_pickup(const GameEventRecord& e) {
    if (e.kind == GameEvent::bomb_blast || e.kind == GameEvent::heal || e.kind == GameEvent::magnet)
        pickups_taken++;
}

// A small generator of its own, so the script never touches the game's.
uint32_t script_rng = 1;
// A linear congruential step that wraps modulo 2^32; the shift drops the 8 low bits, which repeat
// with short periods in such a generator, and leaves 24 bits.
uint32_t next_random() {
    script_rng = script_rng * 1664525u + 1013904223u;
    return script_rng >> 8;
}

// The checks run in order: a finished game clears all input, an open level-up only picks, and the
// pause window returns before the bot is asked. The pick waits for level_up_ready and is never
// overwritten; 1 + level % 2 gives card 1 at level 4 and card 2 at level 5.
void steer(const ScriptOptions& o, int i, ScriptedRun* run) {
    GameState& g = game;
    if (g.game_over) {
        g.move_up = g.move_down = g.move_left = g.move_right = g.joystick_active = 0;
        return;
    }
    if (g.level_up_open) {
        if (g.level_up_ready && !g.level_up_pick) g.level_up_pick = uint8_t(1 + g.level % 2);
        return;
    }
    // Assigned every update, so pausing ends at 1260 without a separate step.
    g.paused = i >= PAUSE_FROM && i < PAUSE_TO;
    if (g.paused) {
        run->paused_updates++;
        return;
    }
    const BotSteer s = bot_steer();
    // Runs with a fixed step never drag.
    const bool drag = !o.fixed_step && (i / DRAG_TURN) % 2 == 1;
    g.move_up = !drag && s.up;
    g.move_down = !drag && s.down;
    g.move_left = !drag && s.left;
    g.move_right = !drag && s.right;
    g.joystick_active = drag;
    if (drag) {
        run->joystick_updates++;
        const Vec2 origin = run_pointer({180.3f, 700.7f});
        // Each of dx and dy is -1, 0 or 1. For right and up, dx is 1 and dy is -1, so the grab
        // point lands at origin + (70 + wobble, -70 - wobble).
        const float dx = float(s.right) - float(s.left), dy = float(s.down) - float(s.up);
        // Ranges from 0 to 2.22 points (6 × 0.37), so the grab point shifts a little from one
        // update to the next.
        const float wobble = float(i % 7) * 0.37f;
        g.joystick_origin = origin;
        g.joystick_grab =
            run_pointer({origin.x + dx * DRAG_REACH + wobble, origin.y + dy * DRAG_REACH - wobble});
    }
}

}  // namespace

// The config is cleared, then the engine's and the game's entries are registered, and only then
// does config_load run; the game state is zeroed after the pools are destroyed.
void replay_script_prepare() {
    pool_destroy_all();
    memset(&game, 0, sizeof game);
    config_clear();
    engine_register_config();
    register_game_config();
    config_load();
    game_screen = {540.0f, 960.0f};
    replay_simulation_prepare();
    replay_recorder_init();
}

// Undoes prepare: it frees the recorder's memory, the pools and the config.
void replay_script_finish() {
    replay_recorder_free();
    pool_destroy_all();
    config_clear();
}

ScriptedRun record_scripted_run(const ScriptOptions& o) {
    ScriptedRun run{};
    // Reseeding here means the same options give the same jitter each time.
    script_rng = o.seed;
    game_screen = {540.0f, 960.0f};
    reset_run();
    game.last_interlude_time = game_clock();  // no interlude owed at the start
    // A daily run starts from that day's seed, and o.seed then steers only the jitter.
    const RunStart start = run_start_now(o.daily_day ? daily_seed(o.daily_day) : o.seed);
    run_begin(start);
    if (o.daily_day)
        replay_record_begin(start, ReplayMode::daily, o.daily_day);
    else
        replay_record_begin(start);

    uint16_t level = game.level;
    pickups_taken = 0;
    for (int i = 0; i < o.max_updates; i++) {
        float dt = 1.0f / 60.0f;
        if (!o.fixed_step) {
            // next_random() % 2001 is 0 to 2000; subtracting 1000 gives -1000 to 1000 µs, so dt
            // stays within 1/60 s ± 0.001 s.
            dt += float(int(next_random() % 2001) - 1000) * 1e-6f;
            if (i % LONG_FRAME_EVERY == LONG_FRAME_EVERY - 1) dt = 0.1f;
        }
        game_screen = !o.fixed_step && i >= WIDE_FROM && i < WIDE_TO ? Vec2{900.0f, 600.0f}
                                                                     : Vec2{540.0f, 960.0f};
        steer(o, i, &run);
        if (o.immortal) game.player_hp = max_health_at(game.upgrade_levels[UPGRADE_MAX_HEALTH]);

        // Input and dt are recorded before game_update consumes them. The events are drained after
        // the update, so this update's pickups are counted before replay_record_after_update.
        replay_record_input(run_input_capture(), dt);
        game_update(dt);
        tween_advance(dt);
        game_events_drain(count_pickup);
        replay_record_after_update();
        run.updates++;
        run.game_time += double(dt);
        // A jump of several levels in one update counts as a single level-up.
        if (game.level != level) run.level_ups++, level = game.level;
        // The run ends on game_over_ready; run.updates already includes this update.
        if (game.game_over_ready) {
            run.end = RunEnd::died;
            break;
        }
    }
    // Any run still alive after max_updates counts as abandoned.
    if (run.end != RunEnd::died) run.end = RunEnd::abandoned;
    replay_record_end(run.end);
    replay_record_bytes(&run.bytes);
    run.tally = run_tally();
    run.pickups = pickups_taken;
    return run;
}
