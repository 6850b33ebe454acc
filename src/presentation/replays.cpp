// replays.cpp: recording runs and keeping the last and the best.
#include "presentation/replays.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/command_line.h"
#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "engine/rng.h"
#include "engine/say.h"
#include "game/daily.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/menus.h"
#include "presentation/online.h"
#include "presentation/save.h"
#include "presentation/scores.h"
#include "presentation/sounds.h"
#include "render/label.h"

uint32_t replays_next_run_seed;

namespace {

uint32_t run_seed;
uint16_t run_daily_day;     // the day of the daily run under way, 0 for a free run
uint32_t run_place;         // where the run that ended stands in the scores, 0 for nowhere
bool game_over_line_shown;  // the game-over screen's line about the best score is set
uint64_t best_before_run;   // the best score when the run began
bool overflow_said;
bool best_available;                 // replays/best.tvr is kept and this build plays it
std::vector<uint8_t> pending_start;  // torvane --replay FILE, played once the game is up

// Updates played in one frame at most: a slow frame lets the replay fall
// behind rather than stall the screen.
constexpr int WATCH_STEPS_PER_FRAME = 64;
constexpr uint8_t WATCH_SPEEDS[] = {1, 2, 4};

struct Watch {
    bool on, paused, ended, diverged;
    uint8_t speed;  // index into WATCH_SPEEDS
    std::vector<uint8_t> bytes;
    Replay replay;
    ReplayCursor cursor;
    bool have_next;
    RunInput next_input;
    float next_dt;
    double owed;  // seconds of the run the screen is behind
    uint32_t update, mark;
    ReplayClock clock;
    double diverged_at;  // the run's seconds at the first digest that differed
    char what[64];
    // The player's own, put back at the end.
    uint8_t skin_model, skin_color;
    uint64_t best_score;
};
Watch watch;

// Reads a kept replay whole (bounded); empty when there is none.
std::vector<uint8_t> read_kept(const char* name) {
    std::vector<uint8_t> out;
    if (!save_dir_file(name)) return out;
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (!bytes) return out;
    if (size <= REPLAY_MAX_BYTES) out.assign(bytes, bytes + size);
    free(bytes);
    return out;
}

void show_watch_texts() {
    const Layout* l = assets.replay_layout;
    char text[128];
    const uint8_t speed = WATCH_SPEEDS[watch.speed];
    if (watch.diverged)
        format_into(text, sizeof text, "Replay went another way at %d s", int(watch.diverged_at));
    else if (watch.ended)
        format_into(text, sizeof text, "Replay of the %s: ended", watch.what);
    else if (watch.paused)
        format_into(text, sizeof text, "Replay of the %s: paused", watch.what);
    else
        format_into(text, sizeof text, "Replay of the %s  %ux", watch.what, unsigned(speed));
    label_set_text(layout_find_label(l, "#title"), text);
    format_into(text, sizeof text, "%ux", unsigned(speed));
    label_set_text(layout_find_label(l, "#speed"), text);
    label_set_text(layout_find_label(l, "#pause"), watch.paused ? "PLAY" : "PAUSE");
}

// One recorded update, played: its input written into the world, the
// update, the digest compared where the file has one.
void watch_step() {
    Watch& w = watch;
    run_input_apply(w.next_input);
    game_update(w.next_dt);
    game.best_score = w.best_score;  // a replay never raises the player's best
    w.clock.tick(w.next_dt);
    const std::vector<ReplayMark>& marks = w.replay.marks;
    if (w.mark < marks.size() && marks[w.mark].update == w.update) {
        if (!w.diverged && run_state_hash() != marks[w.mark].hash) {
            w.diverged = true;
            w.diverged_at = w.clock.time;
            say("replay: the %s went another way at %.0f s of the run\n", w.what,
                std::floor(w.clock.time));
        }
        w.mark++;
    }
    w.update++;
    w.have_next = replay_cursor_next(&w.cursor, &w.next_input, &w.next_dt);
}

// Writes the finished recording as the last run, and as the best one when
// it raised the best score.
// A run that ended with the tank destroyed also goes into the scores, with
// its replay when there is one.
void keep(RunEnd how) {
    replay_record_end(how);
    std::vector<uint8_t> bytes;
    if (!replay_record_bytes(&bytes)) {
        if (replay_record_overflowed() && !overflow_said) {
            say("replay: the run was too long to keep as a replay\n");
            overflow_said = true;
        }
        if (how == RunEnd::died) {
            ReplayHeader h{};
            h.mode = run_daily_day ? ReplayMode::daily : ReplayMode::free_run;
            h.daily_day = run_daily_day;
            h.tally = run_tally();
            run_place = scores_run_ended(h, {});
        }
        return;
    }
    if (how == RunEnd::died) {
        run_place = scores_run_ended(replay_record_header(), bytes);
        online_run_ended(replay_record_header(), bytes);
    }
    save_write_file(REPLAY_LAST_FILE, bytes.data(), uint32_t(bytes.size()));
    const RunTally& tally = replay_record_header().tally;
    if (tally.score > best_before_run &&
        save_write_file(REPLAY_BEST_FILE, bytes.data(), uint32_t(bytes.size())))
        best_available = true;
}

}  // namespace

void replays_init() {
    if (!replay_recorder_init()) say("replay: no memory to record runs; runs are not kept\n");
    watch = Watch{};
    replays_lobby_opened();
    if (!pending_start.empty()) {
        std::vector<uint8_t> bytes;
        bytes.swap(pending_start);
        replays_watch_bytes(bytes.data(), uint32_t(bytes.size()), "file");
    }
}

void replays_shutdown() {
    replay_recorder_free();
    watch = Watch{};
}

void replays_run_started(uint16_t daily_day) {
    run_daily_day = daily_day;
    run_place = 0;
    game_over_line_shown = false;
    if (daily_day != 0) {
        run_seed = daily_seed(daily_day);
    } else {
        run_seed = replays_next_run_seed;
        // A seed of 0 would stop the generator; every other one is a run.
        while (run_seed == 0) run_seed = rng_next_u32();
    }
    best_before_run = game.best_score;
    const RunStart start = run_start_now(run_seed);
    run_begin(start);
    if (daily_day != 0)
        replay_record_begin(start, ReplayMode::daily, daily_day);
    else
        replay_record_begin(start);
}

uint16_t replays_run_daily_day() { return run_daily_day; }
uint32_t replays_run_place() { return run_place; }
uint64_t replays_best_before_run() { return best_before_run; }

void replays_run_left() {
    if (replay_recording()) keep(RunEnd::abandoned);
}

void replays_before_update(float dt) {
    if (replay_recording()) replay_record_input(run_input_capture(), dt);
}

void replays_after_update() {
    if (!replay_recording()) return;
    replay_record_after_update();
    // The game-over screen says where the run stands as soon as it ends,
    // and again once the run is kept in the scores.
    if (game.game_over && !game_over_line_shown) {
        game_over_line_shown = true;
        scores_show_game_over_line(game.score, best_before_run, scores_place_of(game.score));
    }
    if (game.game_over_ready) {
        keep(RunEnd::died);
        scores_show_game_over_line(game.score, best_before_run, run_place);
    }
}

uint32_t replays_run_seed() { return run_seed; }

bool replays_watch_bytes(const uint8_t* data, uint32_t size, const char* what) {
    Watch& w = watch;
    Replay replay;
    char error[200];
    if (!replay_parse(data, size, &replay, error, sizeof error) ||
        !replay_matches_build(replay.header, error, sizeof error)) {
        say("replay: cannot play the %s: %s\n", what, error);
        return false;
    }
    if (!w.on) {
        w.skin_model = game.skin_model;
        w.skin_color = game.skin_color;
        w.best_score = game.best_score;
    }
    // A recording under way is dropped: the world becomes the replay's.
    if (replay_recording()) replay_record_cancel();
    w.bytes.assign(data, data + size);
    replay_parse(w.bytes.data(), w.bytes.size(), &w.replay, error, sizeof error);
    w.on = true;
    w.paused = w.ended = w.diverged = false;
    w.speed = 0;
    w.owed = 0.0;
    w.update = w.mark = 0;
    w.clock = ReplayClock{};
    format_into(w.what, sizeof w.what, "%s", what);
    run_begin(w.replay.header.start);
    replay_cursor_start(&w.cursor, w.replay);
    w.have_next = replay_cursor_next(&w.cursor, &w.next_input, &w.next_dt);
    show_watch_texts();
    return true;
}

bool replays_watch_last() {
    std::vector<uint8_t> bytes;
    return replay_record_bytes(&bytes) &&
           replays_watch_bytes(bytes.data(), uint32_t(bytes.size()), "last run");
}

bool replays_watch_best() {
    const std::vector<uint8_t> bytes = read_kept(REPLAY_BEST_FILE);
    if (bytes.empty()) {
        best_available = false;
        return false;
    }
    return replays_watch_bytes(bytes.data(), uint32_t(bytes.size()), "best run");
}

bool replays_last_available() { return replay_record_finished(); }

bool replays_best_available() { return best_available; }

void replays_lobby_opened() {
    const std::vector<uint8_t> bytes = read_kept(REPLAY_BEST_FILE);
    Replay replay;
    char error[200];
    best_available = !bytes.empty() &&
                     replay_parse(bytes.data(), bytes.size(), &replay, error, sizeof error) &&
                     replay_matches_build(replay.header, error, sizeof error);
}

bool replays_watching() { return watch.on; }

ReplayWatchStatus replays_watch_status() {
    const Watch& w = watch;
    return {w.on,
            w.paused,
            w.ended,
            w.diverged,
            WATCH_SPEEDS[w.speed],
            w.update,
            w.replay.header.update_count};
}

void replays_watch_update(float dt) {
    Watch& w = watch;
    if (!w.on || w.paused || w.ended) return;
    w.owed += double(dt) * WATCH_SPEEDS[w.speed];
    int steps = 0;
    while (w.have_next && w.owed >= double(w.next_dt) && steps < WATCH_STEPS_PER_FRAME) {
        w.owed -= double(w.next_dt);
        watch_step();
        steps++;
    }
    if (steps == WATCH_STEPS_PER_FRAME) w.owed = 0.0;
    if (!w.have_next) {
        w.ended = true;
        show_watch_texts();
    } else if (w.diverged && steps) {
        show_watch_texts();
    }
}

void replays_watch_key(KeyCode code) {
    Watch& w = watch;
    if (code == KEY_ESCAPE || (w.ended && code == KEY_ENTER)) {
        replays_stop_watching();
        return;
    }
    if (code == KEY_SPACE || code == KEY_ENTER) w.paused = !w.paused;
    if (code == KEY_RIGHT || code == KEY_D || code == KEY_UP || code == KEY_W)
        w.speed = uint8_t(std::min<int>(w.speed + 1, int(std::size(WATCH_SPEEDS)) - 1));
    if (code == KEY_LEFT || code == KEY_A || code == KEY_DOWN || code == KEY_S)
        w.speed = uint8_t(std::max<int>(w.speed - 1, 0));
    show_watch_texts();
}

void replays_watch_press(Vec2 pos) {
    Watch& w = watch;
    const Layout* l = assets.replay_layout;
    if (layout_hit(l, "exit_button", pos)) {
        sounds_ui(SOUND_BUTTON_PRESS);
        replays_stop_watching();
        return;
    }
    if (layout_hit(l, "pause_button", pos)) {
        w.paused = !w.paused;
        sounds_ui(SOUND_BUTTON_PRESS);
    } else if (layout_hit(l, "speed_button", pos)) {
        w.speed = uint8_t((w.speed + 1) % std::size(WATCH_SPEEDS));
        sounds_ui(SOUND_BUTTON_PRESS);
    } else if (w.ended) {
        replays_stop_watching();  // a press anywhere once it is over
        return;
    }
    show_watch_texts();
}

void replays_watch_pause() {
    if (watch.on) watch.paused = true, show_watch_texts();
}

void replays_watch_draw() {
    if (watch.on) layout_draw(assets.replay_layout);
}

void replays_stop_watching() {
    Watch& w = watch;
    if (!w.on) return;
    w.on = false;
    // The player's tank and best score, and the lobby with nothing of the
    // replay left over.
    game.skin_model = w.skin_model;
    game.skin_color = w.skin_color;
    game.best_score = w.best_score;
    run_clear();
    w.bytes.clear();
    w.replay = Replay{};
    replays_lobby_opened();
}

bool replays_read_for_start(const char* file, FILE* err) {
    format_into(path_buffer, sizeof path_buffer, "%s", file);
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    Replay replay;
    char error[200];
    if (!bytes) format_into(error, sizeof error, "cannot read it: %s", file_read_problem());
    const bool read = bytes && replay_parse(reinterpret_cast<const uint8_t*>(bytes), size, &replay,
                                            error, sizeof error);
    if (read) pending_start.assign(bytes, bytes + size);
    free(bytes);
    if (!read) {
        fputs("torvane: ", err);
        command_line_print_escaped(err, file);
        fprintf(err, ": %s\n", error);
    }
    return read;
}

int replays_verify_command(const char* file, const char* config, FILE* out, FILE* err) {
    // The file first: a relative name is from where the program started.
    format_into(path_buffer, sizeof path_buffer, "%s", file);
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    auto name = [&](FILE* f) {
        fputs("torvane: ", f);
        command_line_print_escaped(f, file);
        fputs(": ", f);
    };
    if (!bytes) {
        name(err);
        fprintf(err, "cannot read it: %s\n", file_read_problem());
        return 2;
    }
    // The tunables as the game reads them, from the data it would use.
    if (!engine_load_config_without_window(config, "torvane", err, register_game_config)) {
        free(bytes);
        return 2;
    }
    replay_simulation_prepare();

    const ReplayCheck check = replay_verify(reinterpret_cast<const uint8_t*>(bytes), size);
    free(bytes);
    if (check.verdict == ReplayVerdict::bad_file) {
        name(err);
        fprintf(err, "not a replay this version can read: %s\n", check.message);
        return 2;
    }
    const RunTally& t = check.tally;
    name(out);
    fprintf(out, "score %llu, level %u, %u kills, %.2f s of game time; %s\n",
            (unsigned long long)t.score, unsigned(t.level), unsigned(t.kills), check.game_time,
            check.verdict == ReplayVerdict::matched ? "matched" : "DID NOT MATCH");
    fprintf(check.verdict == ReplayVerdict::matched ? out : err, "  %s\n", check.message);
    return check.verdict == ReplayVerdict::matched ? 0 : 1;
}
