// scores.cpp: the player's table of runs and its record on disk.
#include "presentation/scores.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/files.h"
#include "engine/paths.h"
#include "engine/say.h"
#include "presentation/replays.h"
#include "presentation/save.h"

// scores_now uses this in place of the wall clock whenever it is not zero. As a zero-initialised
// global it falls through to time() until something sets it.
int64_t scores_clock_override;

namespace {

// Header layout, little-endian: magic at bytes 0-3, version at 4-5, count at 6-7, next replay id
// at 8-11, daily best day at 12-13. Bytes 14-15 stay zero, and the decoder insists on that. The
// daily best score sits at 16-23.
constexpr uint8_t MAGIC[4] = {'T', 'V', 'S', 'C'};
constexpr uint32_t ROWS_AT = 24;
// 24 + 10 * 40 = 424, so the CRC fills bytes 424-427. That ends exactly at SCORES_FILE_SIZE, 428.
constexpr uint32_t SUM_AT = ROWS_AT + SCORES_KEPT * SCORES_ROW_SIZE;
// A row's replay id never comes near this; it keeps ids and file names short.
constexpr uint32_t MAX_REPLAY_ID = 1u << 30;

ScoreTable table;

// The standard reflected CRC-32 (polynomial 0xedb88320, start and final inversion all ones). The
// term 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
// applied without a branch.
uint32_t crc32_of(const uint8_t* p, uint32_t n) {
    uint32_t c = 0xffffffffu;
    for (uint32_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Writes the low `n` bytes of `v`, lowest first. For example, put(p, 0x0102, 2) stores 02 01.
void put(uint8_t* p, uint64_t v, int n) {
    for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
}
// Rebuilds from the highest byte down, so get(p, n) returns whatever put(p, v, n) stored for any
// `v` that fits in `n` bytes.
uint64_t get(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

// For example, id 7 gives "replays/run_7.tvr", relative to the save folder.
void replay_name(uint32_t id, char* out, size_t size) {
    format_into(out, uint32_t(size), "replays/run_%u.tvr", id);
}

void remove_replay(uint32_t id) {
    // Id 0 is the row with no kept replay, so there is no file to remove.
    if (id == 0) return;
    char name[64];
    replay_name(id, name, sizeof name);
    save_remove_file(name);
}

}  // namespace

int64_t scores_now() {
    return scores_clock_override != 0 ? scores_clock_override : int64_t(time(nullptr));
}

uint32_t scores_today() { return daily_day_of(scores_now()); }

void scores_encode(const ScoreTable& t, uint8_t out[SCORES_FILE_SIZE]) {
    // Zeroing first leaves bytes 14-15, each row's bytes 29-39 and every slot past `count` at
    // zero, which scores_decode requires of a sound record.
    memset(out, 0, SCORES_FILE_SIZE);
    memcpy(out, MAGIC, 4);
    put(out + 4, SCORES_VERSION, 2);
    put(out + 6, t.count, 2);
    put(out + 8, t.next_replay_id, 4);
    put(out + 12, t.daily_best_day, 2);
    put(out + 16, t.daily_best_score, 8);
    for (uint32_t i = 0; i < t.count && i < SCORES_KEPT; i++) {
        const ScoreRow& r = t.rows[i];
        uint8_t* p = out + ROWS_AT + i * SCORES_ROW_SIZE;
        put(p, r.score, 8);
        put(p + 8, uint64_t(r.played_at), 8);
        put(p + 16, r.kills, 4);
        put(p + 20, r.replay_id, 4);
        put(p + 24, r.level, 2);
        put(p + 26, r.daily_day, 2);
        p[28] = uint8_t(r.mode);
    }
    // The sum is written last, over everything before it.
    put(out + SUM_AT, crc32_of(out, SUM_AT), 4);
}

// Checks run cheapest first. The magic comes first, and size < 6 guarantees the version bytes can
// be read. Because the version is checked before the size, a record of another version is reported
// as such rather than as the wrong size. `out` is written only on success. `why` must point
// somewhere writable.
bool scores_decode(const uint8_t* d, uint32_t size, ScoreTable* out, const char** why) {
    auto fail = [&](const char* w) {
        *why = w;
        return false;
    };
    if (size < 6 || memcmp(d, MAGIC, 4) != 0) return fail("not a table of scores");
    if (get(d + 4, 2) != SCORES_VERSION) return fail("a version this game does not know");
    if (size != SCORES_FILE_SIZE) return fail("the wrong size");
    if (get(d + SUM_AT, 4) != crc32_of(d, SUM_AT)) return fail("damaged (its sum does not match)");
    ScoreTable t{};
    t.count = uint32_t(get(d + 6, 2));
    t.next_replay_id = uint32_t(get(d + 8, 4));
    t.daily_best_day = uint16_t(get(d + 12, 2));
    t.daily_best_score = get(d + 16, 8);
    // Rejects more than ten rows, a next id past the cap, and nonzero reserved bytes 14-15.
    if (t.count > SCORES_KEPT || t.next_replay_id > MAX_REPLAY_ID || get(d + 14, 2) != 0)
        return fail("values out of range");
    // All ten slots are read, not just `count`, so that slots past the count can be required to be
    // entirely zero.
    for (uint32_t i = 0; i < SCORES_KEPT; i++) {
        const uint8_t* p = d + ROWS_AT + i * SCORES_ROW_SIZE;
        ScoreRow& r = t.rows[i];
        r.score = get(p, 8);
        r.played_at = int64_t(get(p + 8, 8));
        r.kills = uint32_t(get(p + 16, 4));
        r.replay_id = uint32_t(get(p + 20, 4));
        r.level = uint16_t(get(p + 24, 2));
        r.daily_day = uint16_t(get(p + 26, 2));
        r.mode = ReplayMode(p[28]);
        bool zero_tail = true;
        // Bytes 29-39 of a row are padding and must be zero.
        for (uint32_t k = 29; k < SCORES_ROW_SIZE; k++) zero_tail = zero_tail && p[k] == 0;
        if (i >= t.count) {
            if (!zero_tail || r.score || r.played_at || r.kills || r.replay_id || r.level ||
                r.daily_day || p[28])
                return fail("values out of range");
            continue;
        }
        // A used row needs a known mode, nonzero score and level, a day exactly when it is daily,
        // and a replay id of 0 or below next_replay_id. Scores must not rise down the table: 500,
        // 500, 300 passes, while 300 then 500 fails.
        const bool daily = r.mode == ReplayMode::daily;
        if (!zero_tail || p[28] > uint8_t(ReplayMode::daily) || r.score == 0 || r.level == 0 ||
            (daily != (r.daily_day != 0)) || r.replay_id >= MAX_REPLAY_ID ||
            (r.replay_id != 0 && r.replay_id >= t.next_replay_id) ||
            (i > 0 && r.score > t.rows[i - 1].score))
            return fail("values out of range");
    }
    *out = t;
    return true;
}

void scores_load() {
    // The table is made empty with next id 1 before any early return, so every way out leaves a
    // usable table.
    table = ScoreTable{};
    table.next_replay_id = 1;
    if (!save_dir_file(SCORES_FILE)) return;
    // This holds one byte more than a record, so a longer file reads as 429 bytes and is rejected
    // as the wrong size instead of being taken as a cut-off match.
    uint8_t bytes[SCORES_FILE_SIZE + 1];
    const int32_t size = file_read_prefix(bytes, sizeof bytes);
    if (size < 0) {
        // A missing file is the normal first start and is not reported. Other read failures are.
        if (!file_read_missing())
            say("save: cannot read %s: %s; starting a new table of scores\n", path_buffer,
                file_read_problem());
        return;
    }
    const char* why = "";
    ScoreTable t;
    if (scores_decode(bytes, uint32_t(size), &t, &why)) {
        table = t;
        // Keeps id 0 free to mean "no replay" even if the stored counter was 0.
        if (table.next_replay_id == 0) table.next_replay_id = 1;
    } else {
        say("save: %s is %s; starting a new table of scores\n", path_buffer, why);
    }
}

const ScoreTable& scores_table() { return table; }

// Every row scoring at least `score` pushes the place down by one, so ties land after existing
// rows. With rows 900, 500, 500, a score of 500 gets place 4 and 600 gets place 2. A full table of
// rows that all score at least as much gives 11, which becomes 0.
uint32_t scores_place_of(uint64_t score) {
    if (score == 0) return 0;
    uint32_t place = 1;
    for (uint32_t i = 0; i < table.count; i++)
        if (table.rows[i].score >= score) place++;
    return place <= SCORES_KEPT ? place : 0;
}

uint32_t scores_run_ended(const ReplayHeader& h, const std::vector<uint8_t>& replay) {
    const int64_t now = scores_now();
    bool changed = false;
    // A later day replaces the daily best, and the same day raises it only with a higher score.
    // Runs of an earlier day leave it alone.
    if (h.mode == ReplayMode::daily && h.daily_day != 0) {
        if (h.daily_day > table.daily_best_day) {
            table.daily_best_day = h.daily_day;
            table.daily_best_score = h.tally.score;
            changed = true;
        } else if (h.daily_day == table.daily_best_day && h.tally.score > table.daily_best_score) {
            table.daily_best_score = h.tally.score;
            changed = true;
        }
    }
    const uint32_t place = scores_place_of(h.tally.score);
    uint32_t dropped_id = 0;
    if (place != 0) {
        ScoreRow row{};
        row.score = h.tally.score;
        row.played_at = now;
        row.kills = h.tally.kills;
        row.level = h.tally.level;
        row.mode = h.mode;
        row.daily_day = h.mode == ReplayMode::daily ? h.daily_day : 0;
        // The replay first: a row never names a file that was not written.
        if (!replay.empty() && table.next_replay_id < MAX_REPLAY_ID) {
            char name[64];
            replay_name(table.next_replay_id, name, sizeof name);
            if (save_write_file(name, replay.data(), uint32_t(replay.size())))
                row.replay_id = table.next_replay_id++;
        }
        // A full table loses its last row. Its replay id is held so that file can be deleted after
        // the table is saved.
        if (table.count == SCORES_KEPT) dropped_id = table.rows[SCORES_KEPT - 1].replay_id;
        const uint32_t at = place - 1;
        // Shifting starts at `count` when there is room, or at slot 9 when full, overwriting the
        // dropped row. With ten rows and place 3, rows 2-8 move to 3-9.
        const uint32_t last = table.count < SCORES_KEPT ? table.count : SCORES_KEPT - 1;
        for (uint32_t i = last; i > at; i--) table.rows[i] = table.rows[i - 1];
        table.rows[at] = row;
        if (table.count < SCORES_KEPT) table.count++;
        changed = true;
    }
    if (changed) {
        uint8_t bytes[SCORES_FILE_SIZE];
        scores_encode(table, bytes);
        // The row pushed out loses its replay only once the table that
        // no longer names it is in place.
        if (save_write_file(SCORES_FILE, bytes, SCORES_FILE_SIZE)) remove_replay(dropped_id);
    }
    return place;
}

uint64_t scores_daily_best_today() {
    const uint32_t today = scores_today();
    // A day of 0 (clock out of range) never matches, so the result is 0 then.
    return today != 0 && table.daily_best_day == today ? table.daily_best_score : 0;
}

bool scores_watch(uint32_t row) {
    if (row >= table.count || table.rows[row].replay_id == 0) return false;
    char name[64];
    replay_name(table.rows[row].replay_id, name, sizeof name);
    if (!save_dir_file(name)) return false;
    uint32_t size = 0;
    char* data = file_read_whole(&size);
    // file_read_whole's buffer is released with free, including on this path, where it may be
    // null.
    if (!data || size > REPLAY_MAX_BYTES) {
        say("replay: cannot read %s: %s\n", path_buffer,
            data ? "larger than a replay can be" : file_read_problem());
        free(data);
        return false;
    }
    char what[64];
    char date[DAILY_DATE_SIZE];
    const uint32_t day = daily_day_of(table.rows[row].played_at);
    // A run whose time falls outside the daily range is labelled with day 1's date.
    daily_date_text(day != 0 ? day : 1, date);
    format_into(what, sizeof what, "%s of %s",
                table.rows[row].mode == ReplayMode::daily ? "daily run" : "run", date);
    const bool ok = replays_watch_bytes(reinterpret_cast<const uint8_t*>(data), size, what);
    free(data);
    return ok;
}

namespace {

// The same run in two tables: everything but the id of its replay, which a
// merge may have changed.
bool same_run(const ScoreRow& a, const ScoreRow& b) {
    return a.score == b.score && a.played_at == b.played_at && a.kills == b.kills &&
           a.level == b.level && a.daily_day == b.daily_day && a.mode == b.mode;
}

}  // namespace

// Candidates are every row of `theirs`, then each row of `mine` not matched by same_run, up to 20.
// The sort is stable and ranks by score descending, then earlier played_at, then theirs before
// mine; the top ten are kept.
void scores_merge(const ScoreTable& mine, const ScoreTable& theirs, ScoresMerge* out) {
    struct Candidate {
        ScoreRow row;
        bool from_mine;
    };
    Candidate all[2 * SCORES_KEPT];
    uint32_t n = 0;
    for (uint32_t i = 0; i < theirs.count && i < SCORES_KEPT; i++)
        all[n++] = {theirs.rows[i], false};
    for (uint32_t i = 0; i < mine.count && i < SCORES_KEPT; i++) {
        bool held = false;
        for (uint32_t k = 0; k < theirs.count && k < SCORES_KEPT; k++)
            held = held || same_run(mine.rows[i], theirs.rows[k]);
        if (!held) all[n++] = {mine.rows[i], true};
    }
    std::stable_sort(all, all + n, [](const Candidate& a, const Candidate& b) {
        if (a.row.score != b.row.score) return a.row.score > b.row.score;
        if (a.row.played_at != b.row.played_at) return a.row.played_at < b.row.played_at;
        return !a.from_mine && b.from_mine;
    });

    ScoreTable& t = out->table;
    t = ScoreTable{};
    t.count = n < SCORES_KEPT ? n : SCORES_KEPT;
    // Fresh ids start above both tables' counters, and never below 1.
    uint32_t next = std::max({mine.next_replay_id, theirs.next_replay_id, 1u});
    for (uint32_t i = 0; i < t.count; i++) {
        ScoreRow row = all[i].row;
        out->mine_replay_id[i] = 0;
        // A row from mine keeps its id unless any row of theirs uses it, including one that fell
        // off the merged table. For example, mine's id 3 clashing with theirs' id 3, with counters
        // 5 and 4, becomes id 5 with mine_replay_id 3, and next becomes 6. At the cap the row
        // loses its replay.
        if (all[i].from_mine && row.replay_id != 0) {
            out->mine_replay_id[i] = row.replay_id;
            bool taken = false;
            for (uint32_t k = 0; k < theirs.count && k < SCORES_KEPT; k++)
                taken = taken || theirs.rows[k].replay_id == row.replay_id;
            if (taken) row.replay_id = next < MAX_REPLAY_ID ? next++ : 0;
            if (row.replay_id == 0) out->mine_replay_id[i] = 0;
        }
        t.rows[i] = row;
    }
    for (uint32_t i = t.count; i < SCORES_KEPT; i++) out->mine_replay_id[i] = 0;
    t.next_replay_id = next;

    // Ties of both day and score go to theirs.
    const bool mine_later = mine.daily_best_day > theirs.daily_best_day ||
                            (mine.daily_best_day == theirs.daily_best_day &&
                             mine.daily_best_score > theirs.daily_best_score);
    const ScoreTable& daily = mine_later ? mine : theirs;
    t.daily_best_day = daily.daily_best_day;
    t.daily_best_score = daily.daily_best_score;
}

void scores_reset_for_tests() { table = ScoreTable{}; }
