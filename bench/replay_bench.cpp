// Replays at full speed: the kept replay of play_bench's scripted run (seed
// 2026, to level 15, tests/replays/play_bench_2026.tvr) verified without a
// window, as the board's server will, and what recording costs each update.
// Run from build/bin:
//   ./replay_bench [--rounds N]
//
// - verify: replay_verify on the file (parse, then every update through the
//   simulation and every digest compared): updates a second, and seconds of
//   game time played per second of wall time.
// - record overhead: the file's updates played through game_update and
//   tween_advance alone, then again with the recorder around each update
//   (the input packed before, the digest after each second): the difference
//   per update, beside the update's own cost.
// Each figure is the median over --rounds (default 5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/tween.h"
#include "game/events.h"
#include "engine/files.h"
#include "game/replay.h"
#include "game/world.h"
#include "harness/replay_script.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<uint8_t> read_kept() {
    std::vector<uint8_t> out;
    const std::string path = std::string(TORVANE_REPLAYS_DIR) + "/play_bench_2026.tvr";
    format_into(path_buffer, sizeof path_buffer, "%s", path.c_str());
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (bytes) out.assign(bytes, bytes + size);
    free(bytes);
    return out;
}

// Plays the replay's updates through the simulation, recording them too
// when `record`; the wall time.
double play_through(const Replay& replay, bool record) {
    run_begin(replay.header.start);
    if (record) replay_record_begin(replay.header.start);
    ReplayCursor cursor;
    replay_cursor_start(&cursor, replay);
    RunInput in;
    float dt;
    const auto t0 = Clock::now();
    while (replay_cursor_next(&cursor, &in, &dt)) {
        run_input_apply(in);
        if (record) replay_record_input(run_input_capture(), dt);
        game_update(dt);
        tween_advance(dt);
        game_events_clear();
        if (record) replay_record_after_update();
    }
    if (record) replay_record_end(RunEnd::abandoned);
    return seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::clamp(atoi(argv[++i]), 1, 1000);
        } else {
            fprintf(stderr, "usage: replay_bench [--rounds N]\n");
            return 2;
        }
    }
    const std::vector<uint8_t> bytes = read_kept();
    if (bytes.empty()) {
        fprintf(stderr, "replay_bench: no kept replay in %s\n", TORVANE_REPLAYS_DIR);
        return 1;
    }
    replay_script_prepare();
    use_tough_tank();
    Replay replay;
    char error[200];
    if (!replay_parse(bytes.data(), bytes.size(), &replay, error, sizeof error)) {
        fprintf(stderr, "replay_bench: %s\n", error);
        return 1;
    }
    const ReplayHeader& h = replay.header;

    std::vector<double> verify, plain, recorded;
    bool matched = true;
    for (int r = 0; r < rounds; r++) {
        const auto t0 = Clock::now();
        const ReplayCheck check = replay_verify(bytes.data(), bytes.size());
        verify.push_back(seconds_since(t0));
        matched = matched && check.verdict == ReplayVerdict::matched;
        plain.push_back(play_through(replay, false));
        recorded.push_back(play_through(replay, true));
    }
    const double n = h.update_count;
    const double v = median(verify), p = median(plain), rec = median(recorded);
    printf(
        "replay_bench: play_bench's scripted run, seed %u, to level %u: %u updates, %.1f s of "
        "game time, %zu bytes; median of %d rounds\n",
        h.start.seed, unsigned(h.tally.level), h.update_count, h.game_time, bytes.size(), rounds);
    printf("verify (parse, play, %u digests): %.3f s, %.0f updates/s, %.0f x real time, %s\n",
           h.mark_count, v, n / v, h.game_time / v, matched ? "matched" : "DID NOT MATCH");
    printf("update alone:           %8.2f us/update\n", p / n * 1e6);
    printf("update with recording:  %8.2f us/update\n", rec / n * 1e6);
    printf("recording overhead:     %8.3f us/update (%.1f %%)\n", (rec - p) / n * 1e6,
           (rec - p) / p * 100.0);
    replay_script_finish();
    return matched ? 0 : 1;
}
