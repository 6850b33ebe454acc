// The player's table of scores: runs take their place (equal scores after
// the ones already there) and keep their replays, a run pushed out loses
// its replay, the record reads back as written, a damaged record is named
// once and started afresh without touching the best score, and the daily
// best follows the UTC day.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/paths.h"
#include "game/sim_fixture.h"
#include "presentation/save.h"
#include "presentation/scores.h"
#include "said.h"

namespace {

constexpr int64_t NOON_2026_12_17 = 1797508800;  // day 20804
constexpr uint16_t DAY_2026_12_17 = 20804;

class ScoresTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        save_reset_for_tests();
        scores_clock_override = NOON_2026_12_17;
        scores_load();
    }
    void TearDown() override {
        scores_clock_override = 0;
        scores_reset_for_tests();
        save_dir_reset();
        SimTest::TearDown();
    }

    static ReplayHeader run_of(uint64_t score, uint16_t daily_day = 0) {
        ReplayHeader h{};
        h.mode = daily_day ? ReplayMode::daily : ReplayMode::free_run;
        h.daily_day = daily_day;
        h.tally.score = score;
        h.tally.level = 3;
        h.tally.kills = 7;
        return h;
    }
    // A replay's bytes that name the run, to tell the kept files apart.
    static std::vector<uint8_t> replay_of(uint64_t score) {
        const std::string s = "replay " + std::to_string(score);
        return {s.begin(), s.end()};
    }
    static std::vector<uint64_t> table_scores() {
        std::vector<uint64_t> out;
        const ScoreTable& t = scores_table();
        for (uint32_t i = 0; i < t.count; i++) out.push_back(t.rows[i].score);
        return out;
    }
    static std::string replay_file(uint32_t id) {
        return file_bytes(("replays/run_" + std::to_string(id) + ".tvr").c_str());
    }
};

TEST_F(ScoresTest, RunsTakeTheirPlaceAndKeepTheirReplays) {
    struct Step {
        uint64_t score;
        uint32_t place;
    } steps[] = {{500, 1}, {900, 1}, {0, 0}, {700, 2}, {700, 3}, {100, 5}};
    for (const Step& s : steps) {
        EXPECT_EQ(scores_place_of(s.score), s.place) << s.score;
        EXPECT_EQ(scores_run_ended(run_of(s.score), replay_of(s.score)), s.place) << s.score;
    }
    EXPECT_EQ(table_scores(), (std::vector<uint64_t>{900, 700, 700, 500, 100}));
    // Equal scores: the earlier run stays above.
    const ScoreTable& t = scores_table();
    EXPECT_LT(t.rows[1].replay_id, t.rows[2].replay_id);
    for (uint32_t i = 0; i < t.count; i++) {
        EXPECT_EQ(t.rows[i].played_at, NOON_2026_12_17);
        EXPECT_EQ(replay_file(t.rows[i].replay_id), "replay " + std::to_string(t.rows[i].score));
    }

    // Fill the table; a better run then pushes the lowest out, with its replay.
    for (uint64_t s : {200, 300, 400, 600, 800}) scores_run_ended(run_of(s), replay_of(s));
    ASSERT_EQ(t.count, SCORES_KEPT);
    const uint32_t lowest_id = t.rows[SCORES_KEPT - 1].replay_id;
    EXPECT_EQ(t.rows[SCORES_KEPT - 1].score, 100u);
    EXPECT_EQ(scores_place_of(100), 0u);  // a tie with the last row does not make it
    EXPECT_EQ(scores_run_ended(run_of(650), replay_of(650)), 5u);
    EXPECT_EQ(table_scores(),
              (std::vector<uint64_t>{900, 800, 700, 700, 650, 600, 500, 400, 300, 200}));
    EXPECT_EQ(replay_file(lowest_id), "<missing>");
    EXPECT_EQ(scores_run_ended(run_of(50), replay_of(50)), 0u);

    // What was written reads back the same at the next start.
    const ScoreTable before = t;
    scores_reset_for_tests();
    said_start();
    scores_load();
    EXPECT_EQ(said_text(), "");
    EXPECT_EQ(table_scores(),
              (std::vector<uint64_t>{900, 800, 700, 700, 650, 600, 500, 400, 300, 200}));
    EXPECT_EQ(t.next_replay_id, before.next_replay_id);
    for (uint32_t i = 0; i < t.count; i++) EXPECT_EQ(t.rows[i].replay_id, before.rows[i].replay_id);
}

TEST_F(ScoresTest, DamagedRecordIsNamedOnceAndStartsAfreshKeepingTheBestScore) {
    scores_run_ended(run_of(500, DAY_2026_12_17), replay_of(500));
    scores_run_ended(run_of(300), replay_of(300));
    const std::string good = file_bytes(SCORES_FILE);
    ASSERT_EQ(good.size(), SCORES_FILE_SIZE);
    auto with = [&](size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    // Two rows out of order, under a sum that matches.
    ScoreTable swapped = scores_table();
    std::swap(swapped.rows[0], swapped.rows[1]);
    uint8_t swapped_bytes[SCORES_FILE_SIZE];
    scores_encode(swapped, swapped_bytes);

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a table of scores"},
        {"cut short", good.substr(0, 100), "the wrong size"},
        {"one byte more", good + "x", "the wrong size"},
        {"another magic", with(0, 'X'), "not a table of scores"},
        {"a later version", with(4, 2), "a version this game does not know"},
        {"a flipped bit", with(30, good[30] ^ 1), "its sum does not match"},
        {"rows out of order", std::string(swapped_bytes, swapped_bytes + SCORES_FILE_SIZE),
         "values out of range"},
    };
    write_bytes("best_score", std::string("\xd0\x07\0\0\0\0\0\0", 8));  // 2000
    for (const Case& c : cases) {
        write_bytes(SCORES_FILE, c.bytes);
        save_load_best_score();
        said_start();
        scores_load();
        const std::string said = said_text();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("starting a new table"), std::string::npos) << c.name;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << c.name << ": one line";
        EXPECT_EQ(scores_table().count, 0u) << c.name;
        EXPECT_EQ(game.best_score, 2000u) << c.name;
        EXPECT_EQ(file_bytes("best_score"), std::string("\xd0\x07\0\0\0\0\0\0", 8)) << c.name;
    }
    // The next run starts the new table.
    write_bytes(SCORES_FILE, "junk");
    said_start();
    scores_load();
    said_text();
    EXPECT_EQ(scores_run_ended(run_of(100), replay_of(100)), 1u);
    EXPECT_EQ(table_scores(), std::vector<uint64_t>{100});
}

TEST_F(ScoresTest, DailyBestFollowsTheUtcDay) {
    EXPECT_EQ(scores_daily_best_today(), 0u);
    scores_run_ended(run_of(500, DAY_2026_12_17), replay_of(500));
    scores_run_ended(run_of(300, DAY_2026_12_17), replay_of(300));
    scores_run_ended(run_of(9000), replay_of(9000));  // a free run is no daily score
    EXPECT_EQ(scores_daily_best_today(), 500u);
    EXPECT_EQ(scores_table().rows[1].mode, ReplayMode::daily);
    EXPECT_EQ(scores_table().rows[1].daily_day, DAY_2026_12_17);

    scores_clock_override = NOON_2026_12_17 + 12 * 3600 - 1;  // 23:59:59 the same day
    EXPECT_EQ(scores_daily_best_today(), 500u);
    scores_clock_override = NOON_2026_12_17 + 12 * 3600;  // midnight: a new day
    EXPECT_EQ(scores_daily_best_today(), 0u);
    scores_run_ended(run_of(40, DAY_2026_12_17 + 1), replay_of(40));
    EXPECT_EQ(scores_daily_best_today(), 40u);
    // A late run of yesterday's daily does not take today's place.
    scores_run_ended(run_of(8000, DAY_2026_12_17), replay_of(8000));
    EXPECT_EQ(scores_daily_best_today(), 40u);
}

// Two tabs that started from one table and ended runs apart: the merge
// keeps the runs of both, a run both hold once, a replay id each used for a
// run of its own goes to one of them and the other gets a new id.
TEST(ScoresMerge, KeepsTheRunsOfBothWithAReplayEach) {
    auto row = [](uint64_t score, int64_t at, uint32_t id) {
        ScoreRow r{};
        r.score = score, r.played_at = at, r.kills = 3, r.replay_id = id, r.level = 2;
        return r;
    };
    auto table = [](std::vector<ScoreRow> rows, uint32_t next) {
        ScoreTable t{};
        for (const ScoreRow& r : rows) t.rows[t.count++] = r;
        t.next_replay_id = next;
        return t;
    };
    struct Expected {
        uint64_t score;
        uint32_t id, mine_id;
    };
    struct Case {
        const char* what;
        ScoreTable mine, theirs;
        std::vector<Expected> rows;
        uint32_t next;
    } cases[] = {
        {"each tab's first run took id 1",
         table({row(60, 200, 1)}, 2),
         table({row(2490, 100, 1)}, 2),
         {{2490, 1, 0}, {60, 2, 1}},
         3},
        {"a run both hold is kept once, with theirs' replay",
         table({row(700, 300, 2), row(500, 50, 1)}, 3),
         table({row(900, 250, 2), row(500, 50, 1)}, 3),
         {{900, 2, 0}, {700, 3, 2}, {500, 1, 0}},
         4},
        {"a run merged before under a new id is still the same run",
         table({row(60, 200, 1)}, 2),
         table({row(2490, 100, 1), row(60, 200, 2)}, 3),
         {{2490, 1, 0}, {60, 2, 0}},
         3},
        {"mine's id is free in theirs: kept",
         table({row(800, 400, 5)}, 6),
         table({row(300, 100, 1)}, 2),
         {{800, 5, 5}, {300, 1, 0}},
         6},
        {"equal scores: the earlier run first, then theirs",
         table({row(400, 100, 1), row(400, 90, 2)}, 3),
         table({row(400, 100, 1)}, 2),
         {{400, 2, 2}, {400, 1, 0}},
         3},
        {"a run kept without a replay needs none",
         table({row(50, 100, 0)}, 1),
         table({}, 1),
         {{50, 0, 0}},
         1},
    };
    for (const Case& c : cases) {
        ScoresMerge m;
        scores_merge(c.mine, c.theirs, &m);
        std::vector<Expected> got;
        for (uint32_t i = 0; i < m.table.count; i++)
            got.push_back({m.table.rows[i].score, m.table.rows[i].replay_id, m.mine_replay_id[i]});
        ASSERT_EQ(got.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].score, c.rows[i].score) << c.what << ", row " << i;
            EXPECT_EQ(got[i].id, c.rows[i].id) << c.what << ", row " << i;
            EXPECT_EQ(got[i].mine_id, c.rows[i].mine_id) << c.what << ", row " << i;
        }
        EXPECT_EQ(m.table.next_replay_id, c.next) << c.what;
        // The merged table is a sound record.
        uint8_t bytes[SCORES_FILE_SIZE];
        scores_encode(m.table, bytes);
        ScoreTable back;
        const char* why = "";
        EXPECT_TRUE(scores_decode(bytes, SCORES_FILE_SIZE, &back, &why)) << c.what << ": " << why;
    }
}

TEST(ScoresMerge, KeepsTheTenBestAndTheLatestDailyBest) {
    ScoreTable mine{}, theirs{};
    for (uint32_t i = 0; i < SCORES_KEPT; i++) {
        // Mine: 1000, 980, ...; theirs: 990, 970, ...; ids 1 to 10 on both.
        mine.rows[i] = {1000 - 20 * i, 100, 1, i + 1, 1, 0, ReplayMode::free_run};
        theirs.rows[i] = {990 - 20 * i, 200, 1, i + 1, 1, 0, ReplayMode::free_run};
    }
    mine.count = theirs.count = SCORES_KEPT;
    mine.next_replay_id = theirs.next_replay_id = SCORES_KEPT + 1;
    mine.daily_best_day = 20804, mine.daily_best_score = 70;
    theirs.daily_best_day = 20805, theirs.daily_best_score = 10;
    ScoresMerge m;
    scores_merge(mine, theirs, &m);
    ASSERT_EQ(m.table.count, SCORES_KEPT);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < SCORES_KEPT; i++) {
        EXPECT_EQ(m.table.rows[i].score, 1000 - 10 * i) << i;
        ids.push_back(m.table.rows[i].replay_id);
    }
    // Theirs keep 1 to 5; mine's best five, 1 to 5 in mine, take 11 to 15.
    EXPECT_EQ(ids, (std::vector<uint32_t>{11, 1, 12, 2, 13, 3, 14, 4, 15, 5}));
    EXPECT_EQ(m.mine_replay_id[0], 1u);
    EXPECT_EQ(m.mine_replay_id[1], 0u);
    EXPECT_EQ(m.table.daily_best_day, 20805);
    EXPECT_EQ(m.table.daily_best_score, 10u);
    // One day: the higher.
    mine.daily_best_day = 20805;
    scores_merge(mine, theirs, &m);
    EXPECT_EQ(m.table.daily_best_score, 70u);
}

}  // namespace
