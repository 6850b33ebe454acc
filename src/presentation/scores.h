// scores.h: the player's own table of runs, kept in the save folder as
// "scores": the ten best runs that ended with the tank destroyed (score,
// level, kills, when, daily or free), each with its replay kept beside it
// as "replays/run_<id>.tvr" so every row can be watched, and the best score
// of the latest day a daily run was played.
//
// The file is a fixed record (docs/SAVES.md): a magic, a version, the rows
// and a CRC-32 over it all. A file that is damaged (cut short, another
// magic, a later version, a bad sum, values out of range) is named once on
// stderr and the table starts afresh; it never touches "best_score".
#pragma once
#include <cstdint>
#include <vector>

#include "game/daily.h"
#include "game/replay.h"

constexpr const char* SCORES_FILE = "scores";
constexpr uint32_t SCORES_KEPT = 10;
constexpr uint16_t SCORES_VERSION = 1;
constexpr uint32_t SCORES_ROW_SIZE = 40;
constexpr uint32_t SCORES_FILE_SIZE = 24 + SCORES_KEPT * SCORES_ROW_SIZE + 4;

struct ScoreRow {
    uint64_t score;
    int64_t played_at;  // seconds since 1970-01-01 UTC, when the run ended
    uint32_t kills;
    uint32_t replay_id;  // its replay is "replays/run_<id>.tvr"; 0 when none was kept
    uint16_t level;
    uint16_t daily_day;  // a daily run's day, 0 for a free run
    ReplayMode mode;
};

struct ScoreTable {
    uint32_t count;  // rows in use, best first
    ScoreRow rows[SCORES_KEPT];
    uint32_t next_replay_id;  // the id the next kept replay takes (1 and up)
    uint16_t daily_best_day;  // the latest day a daily run was played, 0 for none
    uint64_t daily_best_score;
};

// Seconds since the epoch as the scores read the clock: the wall clock, or
// this when it is not 0 (tests).
extern int64_t scores_clock_override;
int64_t scores_now();
// Today's UTC day (daily.h), 0 when the clock is outside the daily range.
uint32_t scores_today();

// Reads "scores" (start-up, after the best score). A missing file is an
// empty table; a damaged one is named and starts afresh.
void scores_load();
const ScoreTable& scores_table();

// The record's bytes, and reading them back (false, with one line in
// `why`, for anything but a sound record).
void scores_encode(const ScoreTable& table, uint8_t out[SCORES_FILE_SIZE]);
bool scores_decode(const uint8_t* data, uint32_t size, ScoreTable* out, const char** why);

// Where a run of `score` would stand: 1 to SCORES_KEPT, or 0 when it would
// not make the table (a score of 0 never does). Equal scores go after the
// rows already there.
uint32_t scores_place_of(uint64_t score);

// A run ended with the tank destroyed: its row goes into the table where
// it stands (its replay written first, the replay of a row pushed out
// removed after), and today's daily best is raised by a daily run. Returns
// its place (0 when it did not make the table).
uint32_t scores_run_ended(const ReplayHeader& header, const std::vector<uint8_t>& replay);

// Today's best daily score (0 when none was played today).
uint64_t scores_daily_best_today();

// Plays row `row`'s kept replay; false when there is none or it cannot be
// played (said once).
bool scores_watch(uint32_t row);

// Two tables of one save folder written apart (the browser's tabs each work
// on a copy of the folder and store it back in any order): every run of
// either, a run both hold (the same score, time, kills, level and day)
// counted once, the ten best kept, best first (equal scores: the earlier
// run first, then theirs). A run of `mine` whose replay id names another run
// in `theirs` takes a new id, so each kept run keeps its own replay. The
// daily best is the later day's, or the higher of one day.
struct ScoresMerge {
    ScoreTable table;
    // Per row of the table: the id its replay has in mine's folder when the
    // row comes from there (the file is to be kept under the row's own id),
    // 0 when it comes from theirs' folder under the same id.
    uint32_t mine_replay_id[SCORES_KEPT];
};
void scores_merge(const ScoreTable& mine, const ScoreTable& theirs, ScoresMerge* out);

// Forgets the table, as at program start (tests).
void scores_reset_for_tests();
