// Frame times of real play under the current GL driver, and the floor under
// them: what the cheapest frames that draw the same triangles, or shade every
// pixel once, cost on the same driver. Run under Xvfb from build/bin:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./play_bench [--rounds N] [--frames N] [--level N]
//                                                       [--record FILE] [--quality Q]
//
// Every round starts the game twice in its 540 x 960 window and times each
// frame's wall time: the update, the drawing, glFinish (so the GL work is
// done) and the present, at a fixed step of 1/60 s.
// - The scripted run, until the level-up screen of level --level (default
//   15, about five minutes of game time) comes up or --frames frames
//   (default 36000: ten minutes) have passed. The ground decals and the run
//   are seeded as the end-to-end tests seed them; Enter presses PLAY; the
//   soak run's bot (harness/bot.h) steers through the arrow keys; the first
//   upgrade (key 1) is taken at every level-up. The tank is the tough tank
//   (harness/replay_script.h: a million points of health), so it never dies
//   and the run stays a replay; --record FILE keeps the first round's
//   (tests/replays/ holds one, played again by the tests and replay_bench).
// - render_bench's empty field and crowded frame (tests/harness/crowd.h),
//   120 frames each, after 10 untimed ones (the driver compiles what it
//   draws for the first time in them).
// - The floors: the crowded frame with every fragment shaded in one constant
//   colour and no shadow pass (renderer_floor_mode_for_bench: the triangles
//   alone), and a frame of the ground alone, the one full-screen quad of the
//   empty field drawn as the game draws it (shadow pass, then the colour pass
//   through the unlit, shadowed 3D program and its shadow-map taps), without
//   the 2D layer.
// Everything is drawn at --quality auto|high|medium|low (default auto, as a
// player gets it): under auto the frame-budget controller picks the render
// scale and tier from the frames' cost as the game does, and the output
// shows where it went over the scripted run.
// It prints one line per round, then the median over rounds of each figure,
// the crowded frame over the triangle floor, the empty field over the ground
// floor, and the five worst frames of the scripted run (each frame's time the
// median over rounds: the run is the same in every round, which is checked).
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/rng.h"
#include "game/player.h"
#include "game/state.h"
#include "game/tunables.h"
#include "harness/bot.h"
#include "harness/crowd.h"
#include "harness/harness.h"
#include "harness/replay_script.h"
#include "platform/platform.h"
#include "presentation/game_hooks.h"
#include "presentation/replays.h"
#include "presentation/scene.h"
#include "render/gl.h"
#include "render/passes.h"
#include "render/renderer.h"
#include "render/scene_target.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double DT = 1.0 / 60.0;
constexpr double BUDGET_MS = 1000.0 / 60.0;  // a frame of 60 frames a second
constexpr int FIXED_FRAMES = 120;            // of each fixed scene
constexpr int WARM_UP_FRAMES = 10;           // untimed, before each fixed scene
constexpr int LOBBY_FRAMES = 10;             // untimed, before PLAY
constexpr uint32_t SEED = 2026;              // as the end-to-end tests
constexpr int WORST_SHOWN = 5;
constexpr int CHANGES_SHOWN = 40;  // scale and tier changes listed one by one

QualitySetting quality = QualitySetting::automatic;  // --quality

// --- the frame under the clock ------------------------------------------------

// The game's hooks with the drawing switchable to the ground floor.
bool ground_only;
AppHooks bench_hooks;

// The ground plane as draw_static_world places it, alone, in both passes.
void draw_ground(ScenePass pass) {
    const bool color = pass == ScenePass::color;
    if (color)
        color_pass_begin();
    else
        shadow_pass_begin();
    const Tunables& t = tunables;
    if (color) set_color(color_of(t.ground_color, 255));
    matrix_push();
    scale3(float(uint16_t(t.map_w)), 1.0f, float(uint16_t(t.map_h)));
    rotate(90, 1, 0, 0);
    draw_triangles(plane_mesh, 6);
    matrix_pop();
    if (color)
        color_pass_end();
    else
        shadow_pass_end();
}

// The game's passes (scene.cpp's game_render) with the ground alone and no HUD.
void render_ground() { scene_passes_run(scene_pass_setup(), draw_ground); }

void bench_render() {
    if (ground_only)
        render_ground();
    else
        game_hooks.render();
}

double clock_now;  // the game's clock, stepped by DT

// One frame at the fixed step, timed to its presentation, in milliseconds.
double timed_frame() {
    const auto t0 = Clock::now();
    clock_now += DT;
    platform_frame_at(clock_now);
    glFinish();
    platform_present();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool start_game() {
    engine_start_seed = SEED;      // the same ground decals every time
    replays_next_run_seed = SEED;  // and the same run
    engine_start_quality = int32_t(quality);
    if (!harness_start(&bench_hooks)) return false;
    use_tough_tank();
    glfwSwapInterval(0);  // measure the work, not the display's pace
    rng_seed(SEED);       // the same run every time
    clock_now = 0.0;      // harness_start restarted the engine's clock
    return true;
}

// --- statistics -----------------------------------------------------------------

struct Stats {
    double median, p90, p95, p99, worst, mean;
    int over_budget;  // frames slower than 60 a second
};

// Nearest-rank percentile of sorted times.
double percentile(const std::vector<double>& sorted, double p) {
    const size_t rank = size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

Stats stats_of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Stats s{};
    s.median = percentile(ms, 50);
    s.p90 = percentile(ms, 90);
    s.p95 = percentile(ms, 95);
    s.p99 = percentile(ms, 99);
    s.worst = ms.back();
    for (double t : ms) s.mean += t, s.over_budget += t > BUDGET_MS;
    s.mean /= double(ms.size());
    return s;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The median over rounds of each figure.
Stats median_stats(const std::vector<Stats>& rounds) {
    auto pick = [&](double Stats::*f) {
        std::vector<double> v;
        for (const Stats& s : rounds) v.push_back(s.*f);
        return median_of(v);
    };
    std::vector<double> over;
    for (const Stats& s : rounds) over.push_back(s.over_budget);
    return {pick(&Stats::median), pick(&Stats::p90),  pick(&Stats::p95),   pick(&Stats::p99),
            pick(&Stats::worst),  pick(&Stats::mean), int(median_of(over))};
}

// --- the scripted run -------------------------------------------------------------

// What the world held after a frame of the scripted run.
struct PlayFrame {
    int level, enemies, bullets;
    bool level_up;  // the level-up screen was up
    float scale;    // the render scale and tier the frame was drawn at
    QualityTier tier;
};

struct PlayRun {
    std::vector<double> ms;
    std::vector<PlayFrame> frames;
    int deaths, level_ups;
    uint64_t trace;  // a hash of the world frame by frame: the same run or not
};

// Holds or releases the arrow keys so that they match the bot's steering.
void press_steering(const BotSteer& want, BotSteer* held) {
    const struct {
        bool BotSteer::*dir;
        int key;
    } keys[] = {{&BotSteer::up, GLFW_KEY_UP},
                {&BotSteer::down, GLFW_KEY_DOWN},
                {&BotSteer::left, GLFW_KEY_LEFT},
                {&BotSteer::right, GLFW_KEY_RIGHT}};
    for (const auto& k : keys) {
        if (want.*k.dir == held->*k.dir) continue;
        harness_key(k.key, want.*k.dir ? GLFW_PRESS : GLFW_RELEASE);
        held->*k.dir = want.*k.dir;
    }
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

bool scripted_run(int frame_count, int last_level, const char* record, PlayRun* run) {
    if (!start_game()) return false;
    *run = PlayRun{};
    run->trace = 0xcbf29ce484222325ull;
    for (int i = 0; i < LOBBY_FRAMES; i++) timed_frame();
    harness_press_key(GLFW_KEY_ENTER);  // PLAY
    BotSteer held{};
    bool was_over = false;
    for (int i = 0; i < frame_count && platform_running(); i++) {
        GameState& g = game;
        if (g.level >= last_level) break;
        if (g.game_over) {
            // Cannot happen to the tough tank, but should it, the run goes on
            // from a new start.
            if (!was_over) run->deaths += 1;
            if (g.game_over_ready) harness_press_key(GLFW_KEY_ENTER);
        } else if (g.in_lobby) {
            harness_press_key(GLFW_KEY_ENTER);
        } else if (g.level_up_open) {
            if (g.level_up_ready) {
                harness_press_key(GLFW_KEY_1);
                run->level_ups += 1;
            }
        } else {
            press_steering(bot_steer(), &held);
        }
        was_over = g.game_over;
        run->ms.push_back(timed_frame());
        run->frames.push_back({g.level, g.enemy_pool.count, g.bullet_pool.count,
                               g.level_up_open != 0, scene_target_scale(), scene_target_tier()});
        uint32_t x, z;
        memcpy(&x, &g.player_pos.x, 4);
        memcpy(&z, &g.player_pos.z, 4);
        run->trace = mix(mix(mix(run->trace, x), z), uint64_t(g.enemy_pool.count) << 16 | g.level);
    }
    // The run is left here, and kept as the game keeps a left run.
    replays_run_left();
    bool kept = true;
    if (record) {
        const std::string from = harness_saved_file(REPLAY_LAST_FILE);
        const std::string cmd = "cp '" + from + "' '" + record + "'";
        kept = system(cmd.c_str()) == 0;
        if (!kept) fprintf(stderr, "play_bench: cannot copy the run's replay to %s\n", record);
    }
    harness_stop();
    return kept;
}

// --- the fixed scenes and the floors ----------------------------------------------

struct Scenes {
    std::vector<double> empty, ground_floor, crowded, triangle_floor;
    int enemies, bullets;  // of the crowd
    float crowded_scale;   // what the crowd was drawn at in its last frame
    QualityTier crowded_tier;
    uint32_t crowded_calls, floor_calls;
};

// Frames of a fixed scene, after a few untimed ones: the driver compiles
// what it draws for the first time (a new program, a new state) in them.
std::vector<double> fixed_frames() {
    for (int i = 0; i < WARM_UP_FRAMES; i++) timed_frame();
    std::vector<double> ms;
    for (int i = 0; i < FIXED_FRAMES; i++) ms.push_back(timed_frame());
    return ms;
}

bool fixed_scenes(Scenes* s) {
    if (!start_game()) return false;
    timed_frame();  // the lobby's first frame
    crowd_the_world(EMPTY_FIELD);
    s->empty = fixed_frames();
    ground_only = true;
    s->ground_floor = fixed_frames();
    ground_only = false;

    crowd_the_world(Crowd{});
    s->enemies = game.enemy_pool.count;
    s->bullets = game.bullet_pool.count;
    s->crowded = fixed_frames();
    s->crowded_calls = render_last_frame_draw_calls();
    s->crowded_scale = scene_target_scale();
    s->crowded_tier = scene_target_tier();
    if (!renderer_floor_mode_for_bench(true)) {
        fprintf(stderr, "play_bench: the floor's programs do not build\n");
        harness_stop();
        return false;
    }
    s->triangle_floor = fixed_frames();
    s->floor_calls = render_last_frame_draw_calls();
    renderer_floor_mode_for_bench(false);
    harness_stop();
    return true;
}

// --- output -------------------------------------------------------------------------

void print_header() {
    printf("%-46s %7s %7s %7s %7s %7s %7s %9s\n", "frame time, ms", "median", "p90", "p95", "p99",
           "worst", "mean", ">16.7ms");
}

void print_row(const char* name, const Stats& s, size_t frames) {
    printf("%-46s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %4d/%-4zu\n", name, s.median, s.p90, s.p95,
           s.p99, s.worst, s.mean, s.over_budget, frames);
}

int parse_count(const char* text, const char* option) {
    char* end = nullptr;
    const long n = text ? strtol(text, &end, 10) : 0;
    if (!text || *end != '\0' || n < 1 || n > 1000000) {
        fprintf(stderr, "play_bench: %s wants a whole number from 1 to 1000000\n", option);
        exit(2);
    }
    return int(n);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3, frame_count = 36000, last_level = 15;
    const char* record = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds")) {
            rounds = parse_count(i + 1 < argc ? argv[++i] : nullptr, "--rounds");
        } else if (!strcmp(argv[i], "--frames")) {
            frame_count = parse_count(i + 1 < argc ? argv[++i] : nullptr, "--frames");
        } else if (!strcmp(argv[i], "--level")) {
            last_level = parse_count(i + 1 < argc ? argv[++i] : nullptr, "--level");
        } else if (!strcmp(argv[i], "--record") && i + 1 < argc) {
            record = argv[++i];
        } else if (!strcmp(argv[i], "--quality") && i + 1 < argc &&
                   engine_quality_parse(argv[i + 1], &quality)) {
            i++;
        } else {
            fprintf(stderr,
                    "usage: play_bench [--rounds N] [--frames N] [--level N] [--record FILE]\n"
                    "                  [--quality auto|high|medium|low]\n");
            return 2;
        }
    }
    if (last_level < 2) {
        fprintf(stderr, "play_bench: the run starts at level 1, so --level wants 2 or more\n");
        return 2;
    }
    bench_hooks = game_hooks;
    bench_hooks.render = bench_render;

    std::vector<PlayRun> runs(static_cast<size_t>(rounds));
    std::vector<Scenes> scenes(static_cast<size_t>(rounds));
    std::vector<Stats> play, empty, ground, crowded, floor;
    std::vector<double> crowd_ratio, empty_ratio;
    const char* gl_name = "";
    for (int r = 0; r < rounds; r++) {
        if (!scripted_run(frame_count, last_level, r == 0 ? record : nullptr, &runs[size_t(r)]) ||
            !fixed_scenes(&scenes[size_t(r)])) {
            fprintf(stderr, "play_bench: the game did not start\n");
            return 1;
        }
        const PlayRun& run = runs[size_t(r)];
        const Scenes& s = scenes[size_t(r)];
        play.push_back(stats_of(run.ms));
        empty.push_back(stats_of(s.empty));
        ground.push_back(stats_of(s.ground_floor));
        crowded.push_back(stats_of(s.crowded));
        floor.push_back(stats_of(s.triangle_floor));
        crowd_ratio.push_back(crowded.back().median / floor.back().median);
        empty_ratio.push_back(empty.back().median / ground.back().median);
        printf(
            "round %d: play median %.2f p99 %.2f worst %.2f ms (level %d, %d deaths); "
            "empty %.2f, ground floor %.2f, crowded %.2f, triangle floor %.2f ms\n",
            r + 1, play.back().median, play.back().p99, play.back().worst,
            run.frames.empty() ? 0 : run.frames.back().level, run.deaths, empty.back().median,
            ground.back().median, crowded.back().median, floor.back().median);
        fflush(stdout);
    }
    // The driver, asked of a context (the rounds' windows are gone).
    if (start_game()) {
        static char name[128];
        snprintf(name, sizeof name, "%s", renderer_gl_name());
        gl_name = name;
        harness_stop();
    }

    const PlayRun& first = runs[0];
    bool same_run = true;
    for (const PlayRun& run : runs) same_run = same_run && run.trace == first.trace;
    int top_enemies = 0;
    std::vector<double> enemies;
    for (const PlayFrame& f : first.frames) {
        top_enemies = std::max(top_enemies, f.enemies);
        enemies.push_back(f.enemies);
    }
    const size_t played = first.ms.size();

    printf("\nplay_bench: %s, %d x %d, %d round%s, medians over rounds\n", gl_name, WINDOW_WIDTH,
           WINDOW_HEIGHT, rounds, rounds == 1 ? "" : "s");
    constexpr const char* QUALITY_WORDS[QUALITY_SETTING_COUNT] = {"auto", "high", "medium",
                                                                   "low"};
    printf("quality: %s\n", QUALITY_WORDS[uint8_t(quality) % QUALITY_SETTING_COUNT]);
    printf("scripted run: %zu frames of 1/60 s (%.1f s of game time), to level %d\n", played,
           double(played) * DT, first.frames.back().level);
    printf(
        "  seed %u; the soak bot steering by the arrow keys; upgrade 1 taken at every "
        "level-up (%d)\n",
        SEED, first.level_ups);
    printf("  the tough tank (%.0f points of health): %d deaths\n", double(TOUGH_TANK_HEALTH),
           first.deaths);
    printf("  enemies on the field: median %.0f, at most %d\n", median_of(enemies), top_enemies);
    printf("  game time at each fifth level:");
    const char* separator = " ";
    for (size_t i = 0, level = 1; i < played; i++) {
        if (first.frames[i].level <= int(level)) continue;
        level = size_t(first.frames[i].level);
        if (level % 5 != 0) continue;
        printf("%slevel %zu at %.0f s", separator, level, double(i + 1) * DT);
        separator = ", ";
    }
    printf("%s\n", *separator == ' ' ? " none reached" : "");
    printf("  the same run in every round: %s\n\n", same_run ? "yes" : "NO");
    print_header();
    print_row("scripted run", median_stats(play), played);
    print_row("empty field", median_stats(empty), FIXED_FRAMES);
    print_row("crowded frame", median_stats(crowded), FIXED_FRAMES);
    print_row("floor: crowd's triangles (1 colour, no shadow)", median_stats(floor), FIXED_FRAMES);
    print_row("floor: ground quad alone (shadowed)", median_stats(ground), FIXED_FRAMES);
    printf(
        "\ncrowd: %d enemies, %d bullets, full particle rings, level-up with confetti; "
        "%u GL draw calls (%u in the floor)\n",
        scenes[0].enemies, scenes[0].bullets, scenes[0].crowded_calls, scenes[0].floor_calls);
    printf("crowded frame drawn at %.0f%%, tier %s (its last frame, first round)\n",
           double(scenes[0].crowded_scale) * 100.0, quality_tier_name(scenes[0].crowded_tier));
    printf("crowded frame / triangle floor (medians): %.2f x\n", median_of(crowd_ratio));
    printf("empty field / ground-quad floor (medians): %.2f x\n", median_of(empty_ratio));

    // Where the scale and tier went over the first round's run: a line per
    // change (the first CHANGES_SHOWN), then the share of the run at each.
    printf("\nscale and tier over the scripted run (first round):\n");
    printf("%10s %7s  %s\n", "game time", "scale", "tier");
    int changes = 0;
    std::vector<double> share(size_t(RENDER_SCALE_COUNT) * QUALITY_TIER_COUNT);
    for (size_t i = 0; i < first.frames.size(); i++) {
        const PlayFrame& f = first.frames[i];
        int step = 0;
        while (step + 1 < RENDER_SCALE_COUNT && RENDER_SCALES[step] > f.scale) step++;
        share[size_t(uint8_t(f.tier)) * RENDER_SCALE_COUNT + size_t(step)] += 1.0;
        const bool changed =
            i == 0 || f.scale != first.frames[i - 1].scale || f.tier != first.frames[i - 1].tier;
        if (!changed) continue;
        if (changes < CHANGES_SHOWN)
            printf("%9.2fs %6.0f%%  %s\n", double(i + 1) * DT, double(f.scale) * 100.0,
                   quality_tier_name(f.tier));
        changes++;
    }
    if (changes > CHANGES_SHOWN) printf("  ... %d changes in all\n", changes);
    printf("share of the run's frames:");
    for (size_t k = 0; k < share.size(); k++) {
        if (share[k] == 0.0) continue;
        printf("  %.0f%% %s %.1f%%", double(RENDER_SCALES[k % RENDER_SCALE_COUNT]) * 100.0,
               quality_tier_name(QualityTier(k / RENDER_SCALE_COUNT)),
               100.0 * share[k] / double(first.frames.size()));
    }
    printf("\n");

    // The worst frames of the run, each frame's time the median over rounds.
    std::vector<double> per_frame(first.ms.size());
    for (size_t i = 0; i < per_frame.size(); i++) {
        std::vector<double> v;
        for (const PlayRun& run : runs)
            if (i < run.ms.size()) v.push_back(run.ms[i]);
        per_frame[i] = median_of(v);
    }
    std::vector<size_t> order(per_frame.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    const size_t shown = std::min<size_t>(WORST_SHOWN, order.size());
    std::partial_sort(order.begin(), order.begin() + long(shown), order.end(),
                      [&](size_t a, size_t b) { return per_frame[a] > per_frame[b]; });
    printf("\n%zu worst frames of the scripted run (median over rounds):\n", shown);
    printf("%8s %8s %6s %8s %8s %9s %6s  %s\n", "frame", "ms", "level", "enemies", "bullets",
           "level-up", "scale", "tier");
    for (size_t k = 0; k < shown; k++) {
        const size_t i = order[k];
        const PlayFrame& f = first.frames[i];
        printf("%8zu %8.2f %6d %8d %8d %9s %5.0f%%  %s\n", i, per_frame[i], f.level, f.enemies,
               f.bullets, f.level_up ? "yes" : "no", double(f.scale) * 100.0,
               quality_tier_name(f.tier));
    }
    return same_run ? 0 : 1;
}
