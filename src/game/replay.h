// replay.h: a run kept as its start and the inputs and time step of every
// update (a ".tvr" file, docs/REPLAY.md), recorded as it is played, read
// back as hostile bytes, and played again through the same simulation.
//
// The file holds a fixed header (magic, format, game version, the tunables'
// hash, the run's start, the tally), the updates packed as changes from the
// one before (runs of equal updates in a few bytes) and a digest of the
// world (run_state_hash) after the update that completes each second of the
// run's time and after the last one. Everything is little-endian.
//
// Nothing here reads or writes a file: the recorder fills memory reserved
// once, the reader and the verifier take bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/run.h"

constexpr uint8_t REPLAY_MAGIC[4] = {'T', 'V', 'R', 0x1a};
constexpr uint16_t REPLAY_FORMAT = 1;
constexpr uint32_t REPLAY_HEADER_SIZE = 120;
constexpr uint32_t REPLAY_VERSION_SIZE = 16;  // the game's version, NUL-padded

// Bounds on what a reader accepts (and a recorder writes).
constexpr uint32_t REPLAY_MAX_BYTES = 16u << 20;
constexpr uint32_t REPLAY_MAX_UPDATES = 1u << 22;      // over 19 hours at 60 updates a second
constexpr uint32_t REPLAY_MAX_MARKS = (1u << 22) + 1;  // a digest per update at most, and the last
constexpr float REPLAY_MAX_SCREEN = 100000.0f;         // logical points, each side
constexpr float REPLAY_MAX_POINTER = 1000000.0f;       // logical points from the origin
constexpr double REPLAY_MAX_INTERLUDE_AGE = 1e9;       // seconds

// A free run has a seed of its own; a daily run the seed of its UTC day
// (game/daily.h), named in the header and checked against the seed.
enum class ReplayMode : uint8_t { free_run = 0, daily = 1 };

struct ReplayHeader {
    uint16_t format;
    char game_version[REPLAY_VERSION_SIZE + 1];  // NUL-terminated
    uint64_t tunables_hash;
    RunStart start;
    ReplayMode mode;
    uint16_t daily_day;  // a daily run's day (1..DAILY_LAST_DAY); 0 for a free run
    RunEnd end;
    uint32_t update_count;
    uint32_t body_size;
    uint32_t mark_count;
    RunTally tally;
    double game_time;  // seconds: the recorded steps added up
};

// The digest of the world after update `update` (counted from 0).
struct ReplayMark {
    uint32_t update;
    uint64_t hash;
};

// The run's own time, and where a digest is due: after the update that
// brings it to or past the next whole second.
struct ReplayClock {
    double time = 0.0;
    double next_mark = 1.0;
    // Adds one update's step; true when a digest is due after it.
    bool tick(float dt);
};

// ---- recording ---------------------------------------------------------

// Reserves the recorder's memory (once; false when it cannot be had, and
// runs are then not recorded).
bool replay_recorder_init();
void replay_recorder_free();

// A run begins (after run_begin): forgets the last recording. A daily
// run names its day (its seed must be that day's).
void replay_record_begin(const RunStart& start, ReplayMode mode = ReplayMode::free_run,
                         uint16_t daily_day = 0);
// Before each update of the run: what reaches the simulation and the step.
void replay_record_input(const RunInput& in, float dt);
// After that update: a digest when a second is complete.
void replay_record_after_update();
// The run ended (or was left): the tally is taken from the world.
void replay_record_end(RunEnd how);

bool replay_recording();  // between begin and end
// Drops a recording under way without keeping it.
void replay_record_cancel();
// A finished recording is held (replay_record_bytes gives it).
bool replay_record_finished();
// The recording overflowed its memory; the run plays on unrecorded.
bool replay_record_overflowed();
// The finished recording as a file's bytes; false when there is none.
bool replay_record_bytes(std::vector<uint8_t>* out);
// The header of the last finished recording (valid when bytes are).
const ReplayHeader& replay_record_header();

// The file's bytes of a run given update by update (tools and tests: the
// header's counts and sizes are filled in; digests as given).
struct ReplayUpdate {
    RunInput input;
    float dt;
};
bool replay_write(ReplayHeader header, const std::vector<ReplayUpdate>& updates,
                  const std::vector<ReplayMark>& marks, std::vector<uint8_t>* out);

// ---- reading -----------------------------------------------------------

// Reads and checks a file whole: header fields in range, every update
// decodable with its values in range, the digests where the run's time
// says they fall, nothing left over. On failure `error` holds one line
// saying what is wrong (no trailing newline).
struct Replay {
    ReplayHeader header;
    const uint8_t* body;  // into the bytes handed to replay_parse
    std::vector<ReplayMark> marks;
};
bool replay_parse(const uint8_t* data, size_t size, Replay* out, char* error, size_t error_size);

// Whether this build can play the file as it was played: the same game
// version and tunables. False with one line in `error` otherwise.
bool replay_matches_build(const ReplayHeader& header, char* error, size_t error_size);

// Steps through the updates of a parsed replay.
struct ReplayCursor {
    const uint8_t* at;
    const uint8_t* end;
    uint32_t updates_left;
    uint32_t repeats_left;  // of the update before
    RunInput input;
    uint32_t dt_bits;
};
void replay_cursor_start(ReplayCursor* cursor, const Replay& replay);
// The next update's input and step; false at the end. The body was checked
// by replay_parse, so this cannot fail on a parsed replay.
bool replay_cursor_next(ReplayCursor* cursor, RunInput* in, float* dt);

// ---- verifying ---------------------------------------------------------

enum class ReplayVerdict : uint8_t {
    matched,     // every digest and the tally as recorded
    mismatched,  // the run went another way (or was made by another build)
    bad_file,    // not a replay this reader can read
};

struct ReplayCheck {
    ReplayVerdict verdict;
    bool same_build;   // game version and tunables as this build's
    RunTally tally;    // what the re-simulation gave
    double game_time;  // seconds simulated
    uint32_t marks_checked;
    int64_t first_mismatch_update;  // -1 when none
    double first_mismatch_time;     // the run's time at that digest
    char message[256];              // one line: what matched, or what is wrong
};

// Plays the file through the simulation as fast as it goes and compares.
// The simulation must be ready (replay_simulation_prepare); its state is
// the replay's afterwards. A file from another build is still played, to
// show where it goes another way, and reported as mismatched.
ReplayCheck replay_verify(const uint8_t* data, size_t size);

// Makes a simulation without a window ready to play runs: pools, level
// tables and the map's bounds, from the tunables as loaded.
void replay_simulation_prepare();
