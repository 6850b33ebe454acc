// replays.cpp: recording runs and keeping the last and the best.
#include "presentation/replays.h"

#include <vector>

#include "engine/command_line.h"
#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "engine/rng.h"
#include "engine/say.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/state.h"
#include "game/tunables.h"
#include "presentation/save.h"

uint32_t replays_next_run_seed;

namespace {

uint32_t run_seed;
uint64_t best_before_run;  // the best score when the run began
bool overflow_said;

// Writes the finished recording as the last run, and as the best one when
// it raised the best score.
void keep(RunEnd how) {
    replay_record_end(how);
    std::vector<uint8_t> bytes;
    if (!replay_record_bytes(&bytes)) {
        if (replay_record_overflowed() && !overflow_said) {
            say("replay: the run was too long to keep as a replay\n");
            overflow_said = true;
        }
        return;
    }
    save_write_file(REPLAY_LAST_FILE, bytes.data(), uint32_t(bytes.size()));
    const RunTally& tally = replay_record_header().tally;
    if (tally.score > best_before_run)
        save_write_file(REPLAY_BEST_FILE, bytes.data(), uint32_t(bytes.size()));
}

}  // namespace

void replays_init() {
    if (!replay_recorder_init()) say("replay: no memory to record runs; runs are not kept\n");
}

void replays_shutdown() { replay_recorder_free(); }

void replays_run_started() {
    run_seed = replays_next_run_seed;
    // A seed of 0 would stop the generator; every other one is a run.
    while (run_seed == 0) run_seed = rng_next_u32();
    best_before_run = game.best_score;
    const RunStart start = run_start_now(run_seed);
    run_begin(start);
    replay_record_begin(start);
}

void replays_run_left() {
    if (replay_recording()) keep(RunEnd::abandoned);
}

void replays_before_update(float dt) {
    if (replay_recording()) replay_record_input(run_input_capture(), dt);
}

void replays_after_update() {
    if (!replay_recording()) return;
    replay_record_after_update();
    if (game.game_over_ready) keep(RunEnd::died);
}

uint32_t replays_run_seed() { return run_seed; }

int replays_verify_command(const char* file, FILE* out, FILE* err) {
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
    char dir[PATH_BUFFER_SIZE];
    program_dir(dir, sizeof dir);
    DataDirSearch search;
    data_dir_search(dir, &search);
    if (!data_dir_enter(search)) {
        free(bytes);
        return 2;
    }
    config_clear();
    engine_register_config();
    register_game_config();
    config_load();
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
