// The board's store on both back ends: SQLite in a temporary folder and
// PostgreSQL on the program's throwaway cluster, each test on a database
// of its own.
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/pg_cluster.h"
#include "server/store.h"

// What a failed expectation shows of the store's answers.
inline std::ostream& operator<<(std::ostream& out, StoreBackend b) {
    // Prints "sqlite" for the SQLite back end and "postgresql" for any other value; gtest uses
    // these printers when an expectation on these enums fails.
    return out << (b == StoreBackend::sqlite ? "sqlite" : "postgresql");
}
// The array is indexed by the enumerator's value, so it assumes the declaration order claimed,
// matched, taken, failed, with nothing after failed.
inline std::ostream& operator<<(std::ostream& out, StoreClaim c) {
    const char* names[] = {"claimed", "matched", "taken", "failed"};
    return out << names[int(c)];
}
// Indexed like the claim printer above, in the order added, duplicate, failed.
inline std::ostream& operator<<(std::ostream& out, StoreAdd a) {
    const char* names[] = {"added", "duplicate", "failed"};
    return out << names[int(a)];
}

namespace {

// The database behind an address, reached without the store: to plant
// what the store would never write.
bool raw_exec(const std::string& address, const char* sql) {
    // The seven characters of "sqlite:" are skipped to reach the file path, so
    // "sqlite:/tmp/x/board.db" opens "/tmp/x/board.db".
    if (address.rfind("sqlite:", 0) == 0) {
        sqlite3* db = nullptr;
        // Success needs both the open and the statement to succeed; the handle is closed either
        // way because sqlite3_open can hand back a handle even when it fails.
        bool ok = sqlite3_open(address.c_str() + 7, &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    // Any address without the SQLite prefix is treated as a libpq connection string.
    PGconn* conn = PQconnectdb(address.c_str());
    PGresult* result = PQexec(conn, sql);
    // Both a statement with no rows and one that returns rows count as success, so a SELECT that
    // calls a server function also passes.
    const bool ok =
        PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    PQfinish(conn);
    return ok;
}

// Returns -1 when the count cannot be read, such as a missing table; the reader test relies on
// this to show that no schema was made.
int64_t raw_count(const std::string& address, const char* table) {
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    int64_t n = -1;
    if (address.rfind("sqlite:", 0) == 0) {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        // If any step fails, n keeps -1; the finalize and close run in every case and accept the
        // null handles left by an early failure.
        if (sqlite3_open(address.c_str() + 7, &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    PGconn* conn = PQconnectdb(address.c_str());
    PGresult* result = PQexec(conn, sql.c_str());
    // count(*) returns one row with one cell, read as text and converted.
    if (PQresultStatus(result) == PGRES_TUPLES_OK) n = atoll(PQgetvalue(result, 0, 0));
    PQclear(result);
    PQfinish(conn);
    return n;
}

// Rows as "rank name score", one string for a readable difference.
std::string describe(const std::vector<StoreRow>& rows) {
    // For rows ranked 1 ann 500 and 2 bob 400 this gives "1 ann 500, 2 bob 400"; no rows give "",
    // which is what the tests compare against for an empty board.
    std::string text;
    for (const StoreRow& r : rows) {
        if (!text.empty()) text += ", ";
        text += std::to_string(r.rank) + " " + r.name + " " + std::to_string(r.score);
    }
    return text;
}

// Each test runs once per back end, each time on a database no other test touches.
class StoreTest : public testing::TestWithParam<StoreBackend> {
protected:
    // Left empty for PostgreSQL, so TearDown removes a folder only for SQLite.
    std::string folder;  // SQLite's files
    std::string address;
    Store* store = nullptr;
    // Atomic because the threaded test calls run() from several threads; each call bumps it, which
    // keeps every replay hash unique.
    std::atomic<int> runs_made = 0;  // threads add runs too

    void SetUp() override {
        if (GetParam() == StoreBackend::sqlite) {
            char made[] = "/tmp/torvane-store-XXXXXX";
            ASSERT_NE(mkdtemp(made), nullptr);
            folder = made;
        } else {
            // The shared cluster starts on its first use here; when it could not start, every
            // PostgreSQL test fails at this point with the cluster's reason.
            ASSERT_EQ(pg_cluster_shared().error, "");
        }
        // A fatal failure in SetUp makes gtest skip the test body.
        address = fresh_address();
        ASSERT_NE(address, "");
        store = open(address);
        ASSERT_NE(store, nullptr);
    }

    void TearDown() override {
        store_close(store);
        std::error_code ignored;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // Another empty database of the test's back end.
    std::string fresh_address() {
        // Static, so the count is shared by every test in the process: board1.db, board2.db, and
        // so on, even for several databases in one test.
        static int files = 0;
        if (GetParam() == StoreBackend::sqlite)
            return "sqlite:" + folder + "/board" + std::to_string(++files) + ".db";
        std::string made;
        // On failure the expectation records the cluster's error and the empty address is
        // returned; SetUp's check then stops the test.
        EXPECT_TRUE(pg_cluster_new_database(&pg_cluster_shared(), &made))
            << pg_cluster_shared().error;
        return made;
    }

    // Records the store's error text as a failure but still returns null, so callers add their own
    // fatal check.
    static Store* open(const std::string& at) {
        char error[256];
        Store* s = store_open(at.c_str(), error, sizeof error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }

    static Store* open_reader(const std::string& at) {
        char error[256];
        Store* s = store_open_reader(at.c_str(), error, sizeof error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }

    // Every name is claimed with the key "key of NAME" and must be new; calling this twice with
    // one name would get matched and fail the expectation.
    int64_t player(const std::string& name) {
        int64_t id = 0;
        EXPECT_EQ(store_claim_name(store, name, "key of " + name, &id), StoreClaim::claimed)
            << store->error;
        return id;
    }

    // Derived fields follow the score: for 300 the level is 0 (300 % 20) and the kills 30 (300 /
    // 10); the hash "hash-N" and the last replay byte come from the bumped counter.
    StoreRun run(int64_t player_id, uint64_t score, uint32_t daily_day = 0) {
        StoreRun r{};
        r.player_id = player_id;
        r.score = score;
        r.level = uint32_t(score % 20);
        r.kills = uint32_t(score / 10);
        r.game_time = 61.25;
        // A run with a day is given mode 1; the daily-board test builds a mode-0 run with a day by
        // hand to see it stay off that day's board.
        r.mode = daily_day ? 1 : 0;
        r.daily_day = daily_day;
        r.replay_hash = "hash-" + std::to_string(++runs_made);
        r.replay = {'T', 'V', 'R', uint8_t(runs_made)};
        r.created = 1797000000;
        return r;
    }

    // Returns the new run's id, or 0 with a recorded failure when the store did not answer added.
    int64_t add(int64_t player_id, uint64_t score, uint32_t daily_day = 0) {
        int64_t id = 0;
        EXPECT_EQ(store_add_run(store, run(player_id, score, daily_day), &id), StoreAdd::added)
            << store->error;
        return id;
    }

    // Day 0 stands for the all-time board in these tests, which holds every run whatever its day.
    std::string top(uint32_t day, uint32_t limit = 100) {
        std::vector<StoreRow> rows;
        EXPECT_TRUE(store_board_top(store, day, limit, &rows)) << store->error;
        return describe(rows);
    }

    std::string around(uint32_t day, const std::string& name, uint32_t limit) {
        std::vector<StoreRow> rows;
        EXPECT_TRUE(store_board_around(store, day, name, limit, &rows)) << store->error;
        return describe(rows);
    }
};

// The third argument names each instance after its back end, so test names end in /sqlite and
// /postgresql.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest,
                         testing::Values(StoreBackend::sqlite, StoreBackend::postgresql),
                         [](const testing::TestParamInfo<StoreBackend>& info) {
                             return info.param == StoreBackend::sqlite ? "sqlite" : "postgresql";
                         });

TEST_P(StoreTest, MigratesOnceAndOpensAgainUnchanged) {
    EXPECT_EQ(store_schema_version(store), store_schema_version_latest());
    add(player("ann"), 500);
    store_close(store);
    store = open(address);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store_schema_version(store), store_schema_version_latest());
    // The raw count equals the latest version, so schema_version holds one row per applied version
    // and the second open adds none.
    EXPECT_EQ(raw_count(address, "schema_version"), store_schema_version_latest());
    EXPECT_EQ(top(0), "1 ann 500");
}

TEST_P(StoreTest, RefusesASchemaNewerThanThisBuild) {
    // Closed before the raw write so no open store holds the database; store becomes null so
    // TearDown closes nothing twice.
    store_close(store);
    store = nullptr;
    // One past what this build knows, planted as a row of its own.
    const int newer = store_schema_version_latest() + 1;
    ASSERT_TRUE(raw_exec(address, ("INSERT INTO schema_version (version, applied) VALUES (" +
                                   std::to_string(newer) + ", 0)")
                                      .c_str()));
    char error[256];
    EXPECT_EQ(store_open(address.c_str(), error, sizeof error), nullptr);
    const std::string said = error;
    // The refusal must name the planted version and stay on one line.
    EXPECT_NE(said.find("schema version " + std::to_string(newer)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << said;
}

// A reader (a replica's store) reads what a writer left and makes nothing:
// an empty database or one of another schema is refused as it is.
TEST_P(StoreTest, AReaderReadsAMigratedStoreAndChangesNothing) {
    // The run is written by the fixture's writer store; the reader opened next sees it.
    add(player("ann"), 500);
    Store* reader = open_reader(address);
    ASSERT_NE(reader, nullptr);
    std::vector<StoreRow> rows;
    ASSERT_TRUE(store_board_top(reader, 0, 10, &rows)) << reader->error;
    EXPECT_EQ(describe(rows), "1 ann 500");
    store_close(reader);

    // empty is never opened by any store; older is migrated by a writer, then its newest version
    // row is deleted so it looks one version behind this build.
    const std::string empty = fresh_address(), older = fresh_address();
    Store* writer = open(older);
    ASSERT_NE(writer, nullptr);
    store_close(writer);
    ASSERT_TRUE(raw_exec(older, ("DELETE FROM schema_version WHERE version = " +
                                 std::to_string(store_schema_version_latest()))
                                    .c_str()));
    // For SQLite the empty address has no file, since a reader makes none; for PostgreSQL the
    // database exists but lacks the schema_version table.
    const std::pair<std::string, const char*> refused[] = {
        {empty, GetParam() == StoreBackend::sqlite ? "no such file" : "schema_version"},
        {older, "schema version"},
    };
    for (const auto& [at, says] : refused) {
        char error[256] = "";
        EXPECT_EQ(store_open_reader(at.c_str(), error, sizeof error), nullptr) << at;
        EXPECT_NE(std::string(error).find(says), std::string::npos) << error;
        EXPECT_EQ(std::string(error).find('\n'), std::string::npos) << error;
    }
    // The SQLite case is checked on the file system because opening it through raw_count would
    // create the file.
    if (GetParam() == StoreBackend::sqlite)
        EXPECT_FALSE(std::filesystem::exists(empty.substr(strlen("sqlite:"))));
    else
        EXPECT_EQ(raw_count(empty, "schema_version"), -1);
    // The reader left the older database as it was: still one row short of the latest.
    EXPECT_EQ(raw_count(older, "schema_version"), store_schema_version_latest() - 1);
}

TEST_P(StoreTest, ANameIsClaimedByTheFirstKeyOnly) {
    struct Step {
        const char* name;
        const char* key;
        StoreClaim expected;
    };
    // Same name and key match; another key finds the name taken; names differ by case ("Ann" is
    // free); one key may own several names; "k1x" is a different key from "k1".
    const Step steps[] = {
        {"ann", "k1", StoreClaim::claimed}, {"ann", "k1", StoreClaim::matched},
        {"ann", "k2", StoreClaim::taken},   {"Ann", "k2", StoreClaim::claimed},
        {"bob", "k1", StoreClaim::claimed}, {"bob", "k1x", StoreClaim::taken},
    };
    int64_t ann = 0;
    for (const Step& step : steps) {
        // Preset to -1 so a taken claim is seen to write 0.
        int64_t id = -1;
        EXPECT_EQ(store_claim_name(store, step.name, step.key, &id), step.expected)
            << step.name << " " << step.key << " " << store->error;
        if (step.expected == StoreClaim::taken) {
            EXPECT_EQ(id, 0);
        } else if (std::string(step.name) == "ann") {
            // Only later ann steps compare, against the id the first claim gave.
            if (ann) {
                EXPECT_EQ(id, ann);  // matched gives the claimed id
            }
            EXPECT_GT(id, 0);
            ann = id;
        }
    }
    // Looking a name up claims nothing: the first key's names and a free one.
    const std::pair<const char*, const char*> owners[] = {
        {"ann", "k1"}, {"Ann", "k2"}, {"bob", "k1"}, {"carl", ""}, {"carl", ""}};
    for (const auto& [name, key] : owners) {
        // Both outputs are preset to values the call must overwrite, including for a free name,
        // where found becomes false and the key text empty.
        bool found = true;
        std::string key_hash = "stale";
        ASSERT_TRUE(store_name_owner(store, name, &found, &key_hash)) << store->error;
        EXPECT_EQ(found, *key != '\0') << name;
        // The owner text returned is the key string the name was claimed with.
        EXPECT_EQ(key_hash, key) << name;
    }
}

TEST_P(StoreTest, AddsARunOnceAndNothingOfARefusedOne) {
    const int64_t ann = player("ann");
    const StoreRun first = run(ann, 300);
    int64_t id = 0, again = 0;
    bool exists = true;
    // Preset to true so the call is seen to report a hash that is not stored yet.
    ASSERT_TRUE(store_replay_exists(store, first.replay_hash, &exists)) << store->error;
    EXPECT_FALSE(exists);
    ASSERT_EQ(store_add_run(store, first, &id), StoreAdd::added) << store->error;
    EXPECT_GT(id, 0);
    ASSERT_TRUE(store_replay_exists(store, first.replay_hash, &exists)) << store->error;
    EXPECT_TRUE(exists);
    // The same run again, same hash and bytes, is a duplicate.
    EXPECT_EQ(store_add_run(store, first, &again), StoreAdd::duplicate) << store->error;
    StoreRun same_bytes_other_player = first;
    same_bytes_other_player.player_id = player("bob");
    // A copy with another player but the same hash and bytes is also a duplicate, so duplicates do
    // not depend on the player.
    EXPECT_EQ(store_add_run(store, same_bytes_other_player, &again), StoreAdd::duplicate);

    // Player id 987654 was never claimed, so the add fails with an error text.
    StoreRun no_player = run(987654, 900);
    EXPECT_EQ(store_add_run(store, no_player, &again), StoreAdd::failed);
    EXPECT_NE(std::string(store->error), "");
    // One past INT64_MAX does not fit the signed 64-bit score, so the add fails, with a one-line
    // error.
    StoreRun too_high = run(ann, uint64_t(INT64_MAX) + 1);
    EXPECT_EQ(store_add_run(store, too_high, &again), StoreAdd::failed);
    EXPECT_EQ(std::string(store->error).find('\n'), std::string::npos);
    // Only the first run reached the board: the duplicates and refusals added nothing.
    EXPECT_EQ(top(0), "1 ann 300");
    // Nothing of the refused runs is stored under their hashes.
    for (const StoreRun* refused : {&no_player, &too_high}) {
        ASSERT_TRUE(store_replay_exists(store, refused->replay_hash, &exists)) << store->error;
        EXPECT_FALSE(exists) << refused->replay_hash;
    }

    // The highest score a board holds comes back whole.
    add(ann, uint64_t(INT64_MAX));
    // INT64_MAX is stored and read back whole, printed as all its digits.
    EXPECT_EQ(top(0, 1), "1 ann 9223372036854775807");
}

TEST_P(StoreTest, ManyRunsGoInAllOrNone) {
    const int64_t ann = player("ann");
    // The third run is a daily run for day 20000 and so appears on the all-time board too.
    std::vector<StoreRun> runs = {run(ann, 10), run(ann, 30), run(ann, 20, 20000)};
    ASSERT_TRUE(store_add_runs(store, runs.data(), runs.size())) << store->error;
    EXPECT_EQ(top(0), "1 ann 30, 2 ann 20, 3 ann 10");
    EXPECT_EQ(top(20000), "1 ann 20");
    // runs[0] is already stored, so the whole batch is refused and the 40 never shows up.
    std::vector<StoreRun> with_a_stored_one = {run(ann, 40), runs[0]};
    EXPECT_FALSE(store_add_runs(store, with_a_stored_one.data(), with_a_stored_one.size()));
    EXPECT_EQ(top(0), "1 ann 30, 2 ann 20, 3 ann 10");
}

TEST_P(StoreTest, BoardsOrderByScoreThenEarliestRun) {
    const int64_t a = player("a"), b = player("b"), c = player("c");
    add(a, 50);
    add(b, 80);
    add(c, 50);
    add(a, 100);
    add(c, 80);
    // Equal scores keep the order they were added in: b's 80 before c's 80, a's 50 before c's 50.
    EXPECT_EQ(top(0), "1 a 100, 2 b 80, 3 c 80, 4 a 50, 5 c 50");
    EXPECT_EQ(top(0, 2), "1 a 100, 2 b 80");
    // A limit of zero gives no rows.
    EXPECT_EQ(top(0, 0), "");
}

TEST_P(StoreTest, DailyBoardsHoldTheirDaysDailyRunsAndTheAllTimeBoardEveryRun) {
    const int64_t a = player("a"), b = player("b");
    const uint32_t day = 20500;
    add(a, 10);
    const int64_t daily_a = add(a, 70, day);
    add(b, 40, day);
    add(b, 90, day + 1);
    // A day with mode 0: it appears on the all-time board (3 b 60) but not on that day's board.
    StoreRun free_run_naming_a_day = run(b, 60);
    free_run_naming_a_day.daily_day = day;
    int64_t id = 0;
    ASSERT_EQ(store_add_run(store, free_run_naming_a_day, &id), StoreAdd::added);

    EXPECT_EQ(top(0), "1 b 90, 2 a 70, 3 b 60, 4 b 40, 5 a 10");
    EXPECT_EQ(top(day), "1 a 70, 2 b 40");
    EXPECT_EQ(top(day + 1), "1 b 90");
    EXPECT_EQ(top(day + 2), "");
    int64_t rank = -1;
    ASSERT_TRUE(store_rank(store, day, daily_a, &rank));
    EXPECT_EQ(rank, 1);
    ASSERT_TRUE(store_rank(store, day + 1, daily_a, &rank));
    // A rank of 0 means the run is not on the board asked about.
    EXPECT_EQ(rank, 0);  // not that day's
    ASSERT_TRUE(store_rank(store, day, id, &rank));
    EXPECT_EQ(rank, 0);  // not a daily run
    // Around on a day lists only that day's runs, and a player with no run that day gets no rows.
    EXPECT_EQ(around(day, "b", 3), "1 a 70, 2 b 40");
    EXPECT_EQ(around(day + 1, "a", 3), "");
}

// The board of the next two tests:
//   1 a 500, 2 b 400, 3 c 400, 4 d 400, 5 f 400, 6 e 300, 7 g 200, 8 c 100
class StoreBoardTest : public StoreTest {
protected:
    std::vector<int64_t> ids;
    // The runs go in as a500, b400, c400, d400, e300, c100, f400, g200; ids keeps them in that
    // order.
    void SetUp() override {
        StoreTest::SetUp();
        // A failed base SetUp leaves no store, and the fatal failure already stops the test.
        if (!store) return;
        const std::pair<const char*, uint64_t> runs[] = {{"a", 500}, {"b", 400}, {"c", 400},
                                                         {"d", 400}, {"e", 300}, {"c", 100},
                                                         {"f", 400}, {"g", 200}};
        for (const auto& [name, score] : runs) {
            int64_t id = 0;
            // All names share one key, so c's second claim matches and returns c's first id.
            store_claim_name(store, name, "key", &id);
            ids.push_back(add(id, score));
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreBoardTest,
                         testing::Values(StoreBackend::sqlite, StoreBackend::postgresql),
                         [](const testing::TestParamInfo<StoreBackend>& info) {
                             return info.param == StoreBackend::sqlite ? "sqlite" : "postgresql";
                         });

TEST_P(StoreBoardTest, AroundCentresThePlayersBestRunWhereTheBoardAllows) {
    struct Case {
        const char* name;
        uint32_t limit;
        const char* expected;
    };
    // The window centres the player's best run (c's 400 at rank 3, not its 100 at rank 8) and
    // slides to stay on the board at the top and bottom; a limit past the board's size gives all
    // of it.
    const Case cases[] = {
        {"c", 3, "2 b 400, 3 c 400, 4 d 400"},  // in a tie, by id both ways
        {"d", 5, "2 b 400, 3 c 400, 4 d 400, 5 f 400, 6 e 300"},
        {"a", 3, "1 a 500, 2 b 400, 3 c 400"},  // at the top
        {"g", 3, "6 e 300, 7 g 200, 8 c 100"},
        {"g", 4, "5 f 400, 6 e 300, 7 g 200, 8 c 100"},  // near the bottom
        {"c", 1, "3 c 400"},
        {"c", 20, "1 a 500, 2 b 400, 3 c 400, 4 d 400, 5 f 400, 6 e 300, 7 g 200, 8 c 100"},
        {"zed", 5, ""},  // no run
        {"a", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(around(0, c.name, c.limit), c.expected) << c.name << " " << c.limit;
}

TEST_P(StoreBoardTest, RankIsTheRunsPlaceOnTheBoard) {
    const std::string board =
        "1 a 500, 2 b 400, 3 c 400, 4 d 400, 5 f 400, 6 e 300, 7 g 200, 8 c 100";
    ASSERT_EQ(top(0), board);
    // f was added after e but scores 400 to e's 300, so f ranks 5 and pushes e to 6; c's 100 ranks
    // 8.
    const int64_t expected[] = {1, 2, 3, 4, 6, 8, 5, 7};  // in the order the runs were added
    for (size_t i = 0; i < ids.size(); i++) {
        int64_t rank = -1;
        ASSERT_TRUE(store_rank(store, 0, ids[i], &rank)) << store->error;
        EXPECT_EQ(rank, expected[i]) << "run " << i;
    }
    int64_t rank = -1;
    // An id a thousand past the last run added is on no board, so its rank is 0.
    ASSERT_TRUE(store_rank(store, 0, ids.back() + 1000, &rank));
    EXPECT_EQ(rank, 0);
}

TEST_P(StoreTest, RanksAgreeWithTheBoardsOverEveryKindOfScore) {
    // Ties among small scores, scores on either side of each power of two
    // (where the counted bands of scores meet), and the highest; added
    // many at once and one by one, on the all-time board and two days.
    const uint32_t day = 20600;
    const int64_t players[] = {player("a"), player("b"), player("c")};
    // A fixed seed, so every run of the test draws the same scores.
    uint64_t x = 12345;
    // A 64-bit linear congruential step; the top 31 bits of the state are returned.
    auto next = [&] { return (x = x * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
    auto some_run = [&] {
        const uint64_t r = next();
        uint64_t score = 0;
        // The low two bits pick the kind: 0 to 15 for ties, below 100000, a power of two from 2^0
        // to 2^62 plus -1, 0 or +1, or INT64_MAX or one less.
        switch (r % 4) {
        case 0:
            score = r % 16;
            break;
        case 1:
            score = r % 100000;
            break;
        case 2:
            // Unsigned arithmetic: adding 0, 1 or 2 then subtracting 1 lands one below, on, or one
            // above the power; for 2^10 that is 1023, 1024 or 1025.
            score = (uint64_t(1) << (r / 4 % 63)) + r / 256 % 3 - 1;
            break;
        default:
            score = uint64_t(INT64_MAX) - r / 4 % 2;
            break;
        }
        // A third of runs (r % 3 == 0) are daily, split between day and day+1; the player is
        // picked from the three by other bits.
        return run(players[r / 8 % 3], score, r % 3 ? 0 : day + uint32_t(r / 16 % 2));
    };
    std::vector<StoreRun> many;
    for (int i = 0; i < 300; i++) many.push_back(some_run());
    ASSERT_TRUE(store_add_runs(store, many.data(), many.size())) << store->error;
    for (int i = 0; i < 100; i++) {
        int64_t id = 0;
        ASSERT_EQ(store_add_run(store, some_run(), &id), StoreAdd::added) << store->error;
    }
    int64_t id = 0;
    // Adding many[0] again must be refused, so no count is bumped twice for one run.
    ASSERT_EQ(store_add_run(store, many[0], &id), StoreAdd::duplicate);  // counted once only

    for (const uint32_t board : {0u, day, day + 1}) {
        std::vector<StoreRow> rows;
        ASSERT_TRUE(store_board_top(store, board, 1000, &rows)) << store->error;
        // About a third of 400 runs are daily, some sixty on each day, so each board has over 50
        // rows for the check to mean something.
        ASSERT_GT(rows.size(), 50u);
        for (size_t i = 0; i < rows.size(); i++) {
            int64_t rank = -1;
            ASSERT_TRUE(store_rank(store, board, rows[i].id, &rank)) << store->error;
            // Each row's rank from store_rank must equal its place on the board, ties included.
            ASSERT_EQ(rank, int64_t(i) + 1) << "board " << board << ", score " << rows[i].score;
        }
    }
}

TEST_P(StoreTest, ReplaysComeBackByteForByte) {
    std::vector<uint8_t> every_byte;
    // 167 is odd, so 256 consecutive i give each byte value once; 512 gives each twice.
    for (int i = 0; i < 512; i++) every_byte.push_back(uint8_t(i * 167 + 13));
    // Leading zero, 0xff and backslash-x bytes, which a text encoding of binary data would have to
    // escape.
    every_byte.insert(every_byte.begin(), {0x00, 0xff, 0x00, '\\', 'x'});
    std::vector<uint8_t> large(300000);
    uint32_t x = 1;
    for (uint8_t& b : large) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    // Besides these, an empty replay and a single zero byte; each run() call gets its own hash, so
    // none is a duplicate.
    const std::vector<uint8_t> replays[] = {every_byte, large, {}, {0x00}};

    const int64_t ann = player("ann");
    for (const std::vector<uint8_t>& bytes : replays) {
        StoreRun r = run(ann, 10);
        r.replay = bytes;
        int64_t id = 0;
        ASSERT_EQ(store_add_run(store, r, &id), StoreAdd::added) << store->error;
        // Preset so the call is seen to replace the vector, not append to it.
        std::vector<uint8_t> back = {1, 2, 3};
        ASSERT_TRUE(store_replay(store, id, &back)) << store->error;
        EXPECT_EQ(back, bytes) << bytes.size() << " bytes";
    }
    std::vector<uint8_t> none = {1};
    EXPECT_FALSE(store_replay(store, 424242, &none));
    // An unknown id is not an error: the call returns false with no error text and empties the
    // output.
    EXPECT_EQ(std::string(store->error), "");
    EXPECT_TRUE(none.empty());
}

TEST_P(StoreTest, AnAddedRunOutlivesAKilledProcess) {
    const int64_t ann = player("ann");
    const StoreRun r = run(ann, 777);
    // Flushed before the fork so the child does not write the parent's buffered output a second
    // time.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A store of the child's own, killed the moment the run is added.
        char error[256];
        // The child opens its own store and never closes it; the kill right after the add leaves
        // no chance for cleanup.
        Store* s = store_open(address.c_str(), error, sizeof error);
        int64_t id = 0;
        if (s && store_add_run(s, r, &id) == StoreAdd::added) raise(SIGKILL);
        // Reached only if the open or the add failed: a normal exit, so the parent's signal check
        // fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not add the run";
    // The parent's own store must see the run, so it was on disk when the add returned.
    EXPECT_EQ(top(0), "1 ann 777");
}

TEST_P(StoreTest, StoresOnOneDatabaseFromSeveralThreads) {
    // Opened at once on an empty database: all migrate it, one after the
    // other. Then each claims the same names with its own key (one wins
    // each, the others find it taken) and adds runs of its own (all land).
    const std::string shared = fresh_address();
    constexpr int WORKERS = 4, NAMES = 30, RUNS = 30;
    // All workers open before any claims, and meet after each name, so every worker claims name i
    // at the same time.
    std::barrier in_step(WORKERS);
    StoreClaim claims[WORKERS][NAMES];
    int added[WORKERS] = {};
    auto worker = [&](int w) {
        char error[256];
        Store* s = store_open(shared.c_str(), error, sizeof error);
        in_step.arrive_and_wait();
        for (int i = 0; i < NAMES; i++) {
            int64_t id = 0;
            claims[w][i] =
                s ? store_claim_name(s, "name" + std::to_string(i), "key" + std::to_string(w), &id)
                  : StoreClaim::failed;
            in_step.arrive_and_wait();
        }
        int64_t player_id = 0;
        // Each worker's own name; its run hashes "wN-i" are unique, while scores 0 to 29 repeat
        // across workers to make ties.
        if (s && store_claim_name(s, "worker" + std::to_string(w), "k", &player_id) ==
                     StoreClaim::claimed) {
            for (int i = 0; i < RUNS; i++) {
                StoreRun r = run(player_id, uint64_t(i));
                r.replay_hash = "w" + std::to_string(w) + "-" + std::to_string(i);
                int64_t id = 0;
                added[w] += store_add_run(s, r, &id) == StoreAdd::added;
            }
        }
        // Reported after the work, so a failed open still took its part in every barrier step.
        if (!s) ADD_FAILURE() << error;
        store_close(s);
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < WORKERS; w++) threads.emplace_back(worker, w);
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < NAMES; i++) {
        int won = 0, lost = 0;
        for (int w = 0; w < WORKERS; w++) {
            won += claims[w][i] == StoreClaim::claimed;
            lost += claims[w][i] == StoreClaim::taken;
        }
        EXPECT_TRUE(won == 1 && lost == WORKERS - 1) << "name" << i;
    }
    for (int w = 0; w < WORKERS; w++) EXPECT_EQ(added[w], RUNS) << "worker " << w;
    // 4 workers with 30 runs each: 120 rows.
    EXPECT_EQ(raw_count(shared, "runs"), WORKERS * RUNS);
    // The same scores from every worker: their counts went up together.
    Store* s = open(shared);
    ASSERT_NE(s, nullptr);
    std::vector<StoreRow> rows;
    ASSERT_TRUE(store_board_top(s, 0, 1000, &rows)) << s->error;
    for (size_t i = 0; i < rows.size(); i++) {
        int64_t rank = -1;
        EXPECT_TRUE(store_rank(s, 0, rows[i].id, &rank)) << s->error;
        EXPECT_EQ(rank, int64_t(i) + 1) << "score " << rows[i].score;
    }
    store_close(s);
}

TEST(StorePostgresTest, ALostConnectionIsMadeAgain) {
    PgCluster& cluster = pg_cluster_shared();
    ASSERT_EQ(cluster.error, "");
    std::string address;
    ASSERT_TRUE(pg_cluster_new_database(&cluster, &address)) << cluster.error;
    char error[256];
    Store* s = store_open(address.c_str(), error, sizeof error);
    ASSERT_NE(s, nullptr) << error;
    int64_t id = 0;
    ASSERT_EQ(store_claim_name(s, "ann", "k", &id), StoreClaim::claimed) << s->error;
    // The server ends the connection (a restart, an administrator): the
    // call that finds it gone may fail, the next one connects again and
    // prepares its statements again.
    ASSERT_TRUE(raw_exec(address,
                         "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
                         " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    std::vector<StoreRow> rows;
    // The result is ignored: this call may find the connection gone and fail.
    store_board_top(s, 0, 10, &rows);
    int64_t again = 0;
    // The call after must reconnect and answer matched with ann's first id.
    EXPECT_EQ(store_claim_name(s, "ann", "k", &again), StoreClaim::matched) << s->error;
    EXPECT_EQ(again, id);
    store_close(s);
}

// Addresses refused with one line that names the trouble and never the
// password.
TEST(StoreAddressTest, BadAddressesAreRefusedInOneLineWithoutThePassword) {
    struct Case {
        const char* address;
        const char* names;  // in the error
    };
    // The cases cover no scheme, an unknown scheme named without its credentials, an empty SQLite
    // path, a missing folder, a password in the user part, in a query parameter, percent-encoded
    // (%32 is '2'), and with a bad port.
    const Case cases[] = {
        {"", "sqlite:PATH or postgresql://"},
        {"hunter2", "sqlite:PATH or postgresql://"},
        {"mysql://ann:hunter2@db/board", "\"mysql:...\""},
        {"sqlite:", "sqlite"},
        {"sqlite:/no-such-folder-here/board.db", "no folder /no-such-folder-here"},
        {"postgresql://ann:hunter2@/board?host=/no-such-folder-here",
         "postgresql://ann@/board?host=/no-such-folder-here"},
        {"postgres:///board?password=hunter2&host=/no-such-folder-here",
         "postgres:///board?host=/no-such-folder-here"},
        {"postgresql://ann:hunter%32@/board?host=/no-such-folder-here", "ann@"},
        {"postgresql://ann:hunter2@/board?host=/no-such-folder-here&port=x", "ann@"},
    };
    for (const Case& c : cases) {
        // Preset so the test sees the error written.
        char error[256] = "unchanged";
        EXPECT_EQ(store_open(c.address, error, sizeof error), nullptr) << c.address;
        const std::string said = error;
        // Every refusal starts with "store: " and names no password.
        EXPECT_EQ(said.rfind("store: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.names), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
        EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
    }
}

TEST(StoreAddressTest, AFileThatIsNoDatabaseIsRefused) {
    char made[] = "/tmp/torvane-store-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string path = std::string(made) + "/board.db";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 4096 bytes of a repeating pattern with no SQLite header, which SQLite reports as not a
    // database.
    for (int i = 0; i < 4096; i++) fputc(i * 7, f);
    fclose(f);
    char error[256];
    EXPECT_EQ(store_open(("sqlite:" + path).c_str(), error, sizeof error), nullptr);
    EXPECT_NE(std::string(error).find("not a database"), std::string::npos) << error;
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

}  // namespace
