// torvane-board end to end: the built program on a free port with SQLite in
// a temporary folder, spoken to over HTTP. Real runs recorded by the
// scripted player are posted as they are and forged.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>

#include "game/daily.h"
#include "game/replay.h"
#include "server/board.h"
#include "server/store.h"
#include "board_server.h"
#ifdef TORVANE_BOARD_PG
#include "pg_cluster.h"
#endif

namespace {

using Json = nlohmann::json;

Json json_of(const httplib::Result& r) {
    if (!r) return Json();
    return Json::parse(r->body, nullptr, false);
}

// A refusal: the status, and one line of JSON saying what is wrong.
void expect_refusal(const httplib::Result& r, int status, const std::string& says = "") {
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->status, status) << r->body;
    const Json j = json_of(r);
    ASSERT_TRUE(j.is_object() && j.contains("error") && j["error"].is_string()) << r->body;
    const std::string error = j["error"];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(says), std::string::npos) << error;
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
}

std::string body_of(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

uint16_t today() { return uint16_t(daily_day_of(int64_t(time(nullptr)))); }

std::string date_of(uint32_t day) {
    char text[DAILY_DATE_SIZE];
    daily_date_text(day, text);
    return text;
}

std::string percent_encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += char(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A server of the test's own, on SQLite in a temporary folder.
struct Board {
    TempDir dir;
    BoardServer server;
    std::unique_ptr<httplib::Client> client;

    explicit Board(std::vector<std::string> args = {}, std::string db = "") {
        if (db.empty()) db = "sqlite:" + dir.path + "/board.db";
        args.insert(args.begin(), {"--db", db, "--workers", "2"});
        if (!board_server_start(&server, args, dir.path + "/server.log")) return;
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port);
        client->set_read_timeout(60, 0);
    }
    ~Board() { board_server_stop(&server); }
    bool up() const { return client != nullptr; }

    httplib::Result post(const std::string& name, const std::string& key, const std::string& body) {
        httplib::Headers h;
        if (!key.empty()) h.emplace("X-Torvane-Key", key);
        return client->Post(("/v1/runs?name=" + percent_encoded(name)).c_str(), h, body,
                            "application/octet-stream");
    }
    httplib::Result get(const std::string& path) { return client->Get(path.c_str()); }
};

// Posting a run of this build: 201 with the server's own tally.
Json expect_accepted(Board& b, const std::string& name, const std::string& key,
                     const ScriptedRun& run) {
    const httplib::Result r = b.post(name, key, body_of(run.bytes));
    if (!r) {
        ADD_FAILURE() << "no answer";
        return Json();
    }
    EXPECT_EQ(r->status, 201) << r->body;
    const Json j = json_of(r);
    EXPECT_EQ(j.value("score", uint64_t(~0ull)), run.tally.score) << r->body;
    EXPECT_EQ(j.value("level", 0u), run.tally.level);
    EXPECT_EQ(j.value("kills", ~0u), run.tally.kills);
    EXPECT_GE(j.value("id", 0), 1);
    EXPECT_GE(j.value("rank", 0), 1);
    return j;
}

// The accepted path: posted runs on their boards, ranked, found around a
// name, and their replays back byte for byte.
void accepted_runs_ranked_on_their_boards(Board& b) {
    ASSERT_TRUE(b.up());
    const ScriptedRun longer = board_record(11, 2400), shorter = board_record(12, 600),
                      daily = board_record(13, 1200, today());
    const std::string key1 = board_new_key(), key2 = board_new_key();

    const Json a = expect_accepted(b, "ace of tanks", key1, longer);
    EXPECT_EQ(a.value("board", ""), "all-time");
    const Json s = expect_accepted(b, "bravo", key2, shorter);
    const Json d = expect_accepted(b, "ace of tanks", key1, daily);
    EXPECT_EQ(d.value("board", ""), "daily/" + date_of(today()));
    EXPECT_EQ(d.value("rank", 0), 1);
    EXPECT_GE(d.value("all_time_rank", 0), 1);

    // All-time holds every run, best first, ranked from 1.
    const Json all = json_of(b.get("/v1/boards/all-time"));
    ASSERT_TRUE(all.is_object()) << all;
    EXPECT_EQ(all["board"], "all-time");
    ASSERT_EQ(all["runs"].size(), 3u) << all;
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(all["runs"][i]["rank"], int(i) + 1);
        if (i) {
            EXPECT_GE(all["runs"][i - 1]["score"], all["runs"][i]["score"]);
        }
    }
    for (const Json& posted : {a, s, d}) {
        bool found = false;
        for (const Json& row : all["runs"])
            if (row["id"] == posted["id"]) {
                found = true;
                EXPECT_EQ(row["score"], posted["score"]);
            }
        EXPECT_TRUE(found) << posted;
    }
    // The last run posted still has the rank it was answered with.
    for (const Json& row : all["runs"])
        if (row["id"] == d["id"]) {
            EXPECT_EQ(row["rank"], d["all_time_rank"]);
        }
    // The day's board holds its daily run alone.
    const Json day = json_of(b.get("/v1/boards/daily/" + date_of(today())));
    ASSERT_EQ(day["runs"].size(), 1u) << day;
    EXPECT_EQ(day["runs"][0]["name"], "ace of tanks");
    EXPECT_EQ(day["runs"][0]["id"], d["id"]);
    EXPECT_EQ(json_of(b.get("/v1/boards/daily/" + date_of(today() - 1)))["runs"].size(), 0u);

    EXPECT_EQ(json_of(b.get("/v1/boards/all-time?limit=1"))["runs"].size(), 1u);
    const Json around = json_of(b.get("/v1/boards/all-time?around=bravo&limit=1"));
    ASSERT_EQ(around["runs"].size(), 1u) << around;
    EXPECT_EQ(around["runs"][0]["name"], "bravo");
    EXPECT_EQ(around["runs"][0]["id"], s["id"]);
    EXPECT_EQ(json_of(b.get("/v1/boards/all-time?around=nobody"))["runs"].size(), 0u);

    // The stored replays, byte for byte.
    const std::pair<const Json*, const ScriptedRun*> kept[] = {
        {&a, &longer}, {&s, &shorter}, {&d, &daily}};
    for (const auto& [posted, run] : kept) {
        const httplib::Result r =
            b.get("/v1/runs/" + std::to_string(posted->value("id", 0)) + "/replay");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");
        EXPECT_TRUE(r->body == body_of(run->bytes)) << "replay " << *posted;
    }
}

TEST(BoardServer, AcceptedRunsAreRankedOnTheirBoards) {
    Board b({"--post-limit", "0", "--read-limit", "0"});
    accepted_runs_ranked_on_their_boards(b);
}

#ifdef TORVANE_BOARD_PG
TEST(BoardServer, AcceptedRunsAreRankedOnPostgresql) {
    PgCluster cluster;
    ASSERT_TRUE(pg_cluster_start(&cluster)) << cluster.error;
    {
        Board b({"--post-limit", "0", "--read-limit", "0"}, cluster.address);
        accepted_runs_ranked_on_their_boards(b);
    }
    pg_cluster_stop(&cluster);
}
#endif

// An input byte of the body changed so the file still reads: the first
// such byte from the middle on.
std::vector<uint8_t> edited_input(const std::vector<uint8_t>& bytes) {
    Replay replay;
    char error[200];
    if (!replay_parse(bytes.data(), bytes.size(), &replay, error, sizeof error)) return {};
    const size_t body = REPLAY_HEADER_SIZE, end = body + replay.header.body_size;
    for (size_t at = body + (end - body) / 2; at < end; at++)
        for (uint8_t flip : {1, 2, 4}) {
            std::vector<uint8_t> edited = bytes;
            edited[at] ^= flip;
            if (replay_parse(edited.data(), edited.size(), &replay, error, sizeof error))
                return edited;
        }
    return {};
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at,
                             std::initializer_list<uint8_t> with) {
    for (uint8_t v : with) bytes[at++] = v;
    return bytes;
}

TEST(BoardServer, ForgedAndRefusedRunsAreNotKept) {
    Board b({"--post-limit", "0", "--read-limit", "0"});
    ASSERT_TRUE(b.up());
    const ScriptedRun kept = board_record(21, 900), other = board_record(22, 700),
                      daily = board_record(23, 600, today()),
                      future = board_record(24, 600, uint16_t(today() + 3));
    const std::string owner = board_new_key(), stranger = board_new_key();
    expect_accepted(b, "owner", owner, kept);

    std::vector<uint8_t> more_score = kept.bytes;  // tally: score at bytes 88..95
    more_score[88] ^= 0x40;
    const std::vector<uint8_t> edited = edited_input(other.bytes);
    ASSERT_FALSE(edited.empty());
    struct Case {
        const char* what;
        std::string name, key;
        std::string body;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a higher score in the header", "cheat", stranger, body_of(more_score), 422,
         "does not play as recorded"},
        {"an input byte edited", "cheat", stranger, body_of(edited), 422,
         "does not play as recorded"},
        {"a daily run with another seed", "cheat", stranger,
         body_of(patched(daily.bytes, 32, {0x12, 0x34})), 400, "seed"},
        {"other tunables", "cheat", stranger, body_of(patched(other.bytes, 24, {0xff, 0xee})), 422,
         "settings"},
        {"another version", "cheat", stranger, body_of(patched(other.bytes, 8, {'9'})), 422,
         "version 9"},
        {"a daily run of a day to come", "cheat", stranger, body_of(future.bytes), 422,
         "still to come"},
        {"the same bytes again", "owner", owner, body_of(kept.bytes), 409, "already"},
        {"the same bytes under a fresh name", "newcomer", stranger, body_of(kept.bytes), 409,
         "already"},
        {"too large", "cheat", stranger, std::string(5u << 20, 'x'), 413, "larger"},
        {"empty", "cheat", stranger, "", 400, "empty"},
        {"not a replay", "cheat", stranger, "GIF89a", 400, "not a readable replay"},
        {"no name", "", stranger, body_of(other.bytes), 400, "name"},
        {"a name too long", "seventeen letters", stranger, body_of(other.bytes), 400, "name"},
        {"a name with a control byte", "bad\x07name", stranger, body_of(other.bytes), 400, "name"},
        {"a name with a space first", " owner", stranger, body_of(other.bytes), 400, "name"},
        {"no key", "cheat", "", body_of(other.bytes), 401, "key"},
        {"a short key", "cheat", "short_key", body_of(other.bytes), 401, "key"},
        {"a key with a dot", "cheat", stranger + ".", body_of(other.bytes), 401, "key"},
        {"a name taken by another key", "owner", stranger, body_of(other.bytes), 403,
         "another player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refusal(b.post(c.name, c.key, c.body), c.status, c.says);
    }
    // A form's body is not a replay's bytes.
    expect_refusal(b.client->Post("/v1/runs?name=cheat", {{"X-Torvane-Key", stranger}},
                                  body_of(other.bytes), "application/x-www-form-urlencoded"),
                   415, "octet-stream");
    // Only the first run is on the boards; "cheat" claimed nothing.
    const Json all = json_of(b.get("/v1/boards/all-time"));
    ASSERT_EQ(all["runs"].size(), 1u) << all;
    EXPECT_EQ(all["runs"][0]["name"], "owner");
    EXPECT_EQ(json_of(b.get("/v1/boards/all-time?around=cheat"))["runs"].size(), 0u);
    // The names are still free for whoever verifies a run first.
    expect_accepted(b, "cheat", owner, other);
    expect_accepted(b, "newcomer", owner, board_record(25, 300));
}

TEST(BoardServer, BadReadsAreRefusedInOneLine) {
    Board b({"--read-limit", "0"});
    ASSERT_TRUE(b.up());
    const std::pair<const char*, int> cases[] = {
        {"/v1/boards/all-time?limit=0", 400},
        {"/v1/boards/all-time?limit=101", 400},
        {"/v1/boards/all-time?limit=ten", 400},
        {"/v1/boards/all-time?around=%20x", 400},
        {"/v1/boards/daily/2026-02-30", 404},
        {"/v1/boards/daily/yesterday", 404},
        {"/v1/boards/weekly", 404},
        {"/v1/runs/abc/replay", 404},
        {"/v1/runs/0/replay", 404},
        {"/v1/runs/123456/replay", 404},
        {"/v1/runs", 404},
        {"/", 404},
        {"/v2/boards/all-time", 404},
    };
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        expect_refusal(b.get(path), status);
    }
    expect_refusal(b.client->Delete("/v1/runs/1/replay"), 404);
}

// A run of this build the board may take that plays for a long while: the
// most updates the board plays, each a step of no time (a few bytes of
// updates and one digest).
std::vector<uint8_t> slow_run() {
    const ScriptedRun one = board_record(51, 1);
    std::vector<uint8_t> bytes(one.bytes.begin(), one.bytes.begin() + REPLAY_HEADER_SIZE);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
    };
    const uint32_t updates = BOARD_UPDATES_MAX;
    const uint8_t body[] = {0x40, 0,    0,    0x07, 0x44,
                            0,    0,    0x70, 0x44,       // the screen: 540 x 960
                            0x80, 0xff, 0xff, 0x3f};      // repeated 2^20 - 1 times
    bytes.resize(REPLAY_HEADER_SIZE + sizeof body + 12);  // and the last update's digest
    memcpy(bytes.data() + REPLAY_HEADER_SIZE, body, sizeof body);
    put32(bytes.size() - 12, updates - 1);
    put32(72, updates);
    put32(76, sizeof body);
    put32(80, 1);
    memset(bytes.data() + 112, 0, 8);  // no game time
    return bytes;
}

// A verification past the deadline is refused and its worker replaced; a
// short run then verifies. The slow run plays for about a second in a
// release build, a short one for milliseconds; a short one is posted again
// should a busy machine keep its fresh worker past the deadline.
TEST(BoardServer, OvertimeRunsAreCutShort) {
    Board b({"--deadline", "0.2", "--workers", "1", "--post-limit", "0"});
    ASSERT_TRUE(b.up());
    const std::vector<uint8_t> slow = slow_run();
    Replay replay;
    char error[200];
    ASSERT_TRUE(replay_parse(slow.data(), slow.size(), &replay, error, sizeof error)) << error;
    const std::string key = board_new_key();
    expect_refusal(b.post("patient", key, body_of(slow)), 422, "longer than");
    const ScriptedRun short_run = board_record(52, 60);
    int status = 0;
    for (int attempt = 0; attempt < 5 && status != 201; attempt++) {
        const httplib::Result r = b.post("patient", key, body_of(short_run.bytes));
        ASSERT_TRUE(r);
        status = r->status;
    }
    EXPECT_EQ(status, 201);
}

// A replay stored already, or a name that is another key's, is refused
// before it is played: the slow run would be cut short (422) were it
// played, and it is refused for what it is instead.
TEST(BoardServer, DuplicatesAndTakenNamesAreRefusedBeforePlaying) {
    TempDir dir;
    const std::string db = "sqlite:" + dir.path + "/board.db";
    const std::vector<uint8_t> slow = slow_run(), other_slow = patched(slow, 32, {0x12, 0x34});
    const std::string owner = board_new_key(), stranger = board_new_key();
    {
        char error[256] = "", key_hash[BOARD_HASH_TEXT_SIZE], replay_hash[BOARD_HASH_TEXT_SIZE];
        Store* store = store_open(db.c_str(), error, sizeof error);
        ASSERT_NE(store, nullptr) << error;
        board_sha256_hex(owner.data(), owner.size(), key_hash);
        board_sha256_hex(slow.data(), slow.size(), replay_hash);
        StoreRun run{};
        ASSERT_EQ(store_claim_name(store, "owner", key_hash, &run.player_id), StoreClaim::claimed);
        run.score = 1;
        run.replay_hash = replay_hash;
        run.replay = slow;
        int64_t id = 0;
        EXPECT_EQ(store_add_run(store, run, &id), StoreAdd::added) << store->error;
        store_close(store);
    }
    Board b({"--deadline", "0.2", "--workers", "1", "--post-limit", "0", "--read-limit", "0"}, db);
    ASSERT_TRUE(b.up());
    struct Case {
        const char* what;
        const char* name;
        const std::string& key;
        const std::vector<uint8_t>& body;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a stored replay under a fresh name", "newcomer", stranger, slow, 409, "already"},
        {"a stored replay under its own name", "owner", owner, slow, 409, "already"},
        {"a new run under another key's name", "owner", stranger, other_slow, 403,
         "another player"},
        {"a new run played", "newcomer", stranger, other_slow, 422, "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refusal(b.post(c.name, c.key, body_of(c.body)), c.status, c.says);
    }
    // No name was claimed: "newcomer" is whoever's verifies a run first.
    const Json all = json_of(b.get("/v1/boards/all-time"));
    ASSERT_EQ(all["runs"].size(), 1u) << all;
    EXPECT_EQ(all["runs"][0]["name"], "owner");
    int status = 0;
    for (int attempt = 0; attempt < 5 && status != 201; attempt++) {
        const httplib::Result r = b.post("newcomer", owner, body_of(board_record(53, 60).bytes));
        ASSERT_TRUE(r);
        status = r->status;
    }
    EXPECT_EQ(status, 201);
}

// --read-db: the boards and replays are read from the second database (a
// replica's stand-in holding a run the first lacks), while a post is kept
// and ranked on the first.
void reads_go_to_the_read_database(const std::string& primary, const std::string& replica) {
    const std::vector<uint8_t> ghost_replay = {'T', 'V', 'R', 0, 1, 2, 3};
    int64_t ghost = 0;
    for (const std::string* at : {&primary, &replica}) {
        char error[256] = "";
        Store* store = store_open(at->c_str(), error, sizeof error);
        ASSERT_NE(store, nullptr) << error;
        if (at == &replica) {
            StoreRun run{};
            ASSERT_EQ(store_claim_name(store, "ghost", "a key's hash", &run.player_id),
                      StoreClaim::claimed);
            run.score = 1000000;
            run.replay_hash = "ghost's replay";
            run.replay = ghost_replay;
            EXPECT_EQ(store_add_run(store, run, &ghost), StoreAdd::added) << store->error;
        }
        store_close(store);
    }
    Board b({"--read-db", replica, "--post-limit", "0", "--read-limit", "0"}, primary);
    ASSERT_TRUE(b.up());
    EXPECT_NE(board_server_log(b.server).find("board reads from "), std::string::npos);

    // The post is ranked on the primary, where the ghost is not.
    const Json posted = expect_accepted(b, "poster", board_new_key(), board_record(81, 300));
    EXPECT_EQ(posted.value("rank", 0), 1);
    const Json all = json_of(b.get("/v1/boards/all-time"));
    ASSERT_EQ(all["runs"].size(), 1u) << all;
    EXPECT_EQ(all["runs"][0]["name"], "ghost");
    EXPECT_EQ(json_of(b.get("/v1/boards/all-time?around=ghost"))["runs"].size(), 1u);
    EXPECT_EQ(json_of(b.get("/v1/boards/all-time?around=poster"))["runs"].size(), 0u);
    const httplib::Result r = b.get("/v1/runs/" + std::to_string(ghost) + "/replay");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->body == body_of(ghost_replay));

    char error[256] = "";
    Store* store = store_open(primary.c_str(), error, sizeof error);
    ASSERT_NE(store, nullptr) << error;
    std::vector<StoreRow> rows;
    EXPECT_TRUE(store_board_top(store, 0, 10, &rows)) << store->error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "poster");
    store_close(store);
}

TEST(BoardServer, ReadsGoToTheReadDatabase) {
    TempDir dir;
    reads_go_to_the_read_database("sqlite:" + dir.path + "/primary.db",
                                  "sqlite:" + dir.path + "/replica.db");
}

#ifdef TORVANE_BOARD_PG
TEST(BoardServer, ReadsGoToTheReadDatabaseOnPostgresql) {
    PgCluster cluster;
    ASSERT_TRUE(pg_cluster_start(&cluster)) << cluster.error;
    std::string replica;
    ASSERT_TRUE(pg_cluster_new_database(&cluster, &replica)) << cluster.error;
    reads_go_to_the_read_database(cluster.address, replica);
    pg_cluster_stop(&cluster);
}
#endif

// A read database that cannot serve this build's boards stops the server
// at its start, in one line.
TEST(BoardServer, AnUnreadableReadDatabaseStopsTheStart) {
    TempDir dir;
    BoardServer s;
    EXPECT_FALSE(board_server_start(&s,
                                    {"--db", "sqlite:" + dir.path + "/board.db", "--read-db",
                                     "sqlite:" + dir.path + "/missing.db"},
                                    dir.path + "/log"));
    const std::string log = board_server_log(s);
    EXPECT_NE(log.find("--read-db: store: sqlite:" + dir.path + "/missing.db: no such file"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/missing.db"));
}

// The live processes whose parent is `parent` (from /proc).
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "stat");
        std::string stat;
        std::getline(f, stat);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            state != 'Z')
            out.push_back(pid_t(std::stoi(name)));
    }
    return out;
}

// A worker killed while idle is replaced before the next run reaches it:
// that run is not refused for it.
TEST(BoardServer, WorkersKilledBetweenRunsAreReplaced) {
    Board b({"--workers", "1", "--post-limit", "0"});
    ASSERT_TRUE(b.up());
    const std::vector<pid_t> spawner = children_of(b.server.pid);
    ASSERT_EQ(spawner.size(), 1u);
    const std::vector<pid_t> workers = children_of(spawner[0]);
    ASSERT_EQ(workers.size(), 1u);
    kill(workers[0], SIGKILL);
    for (int i = 0; i < 1000 && !children_of(spawner[0]).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string key = board_new_key();
    expect_accepted(b, "survivor", key, board_record(61, 300));
    const std::vector<pid_t> now = children_of(spawner[0]);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], workers[0]);
    expect_accepted(b, "survivor", key, board_record(62, 300));
}

TEST(BoardServer, BrowsersMayPostFromAnyOrigin) {
    Board b;
    ASSERT_TRUE(b.up());
    httplib::Headers h = {{"Origin", "https://play.example"},
                          {"Access-Control-Request-Method", "POST"},
                          {"Access-Control-Request-Headers", "content-type,x-torvane-key"}};
    const httplib::Result r = b.client->Options("/v1/runs", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    const std::string allowed = r->get_header_value("Access-Control-Allow-Headers");
    EXPECT_NE(allowed.find("X-Torvane-Key"), std::string::npos);
    EXPECT_NE(allowed.find("Content-Type"), std::string::npos);
    EXPECT_EQ(b.get("/v1/boards/all-time")->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST(BoardServer, OneAddressIsHeldToItsBudgets) {
    Board b({"--post-limit", "1", "--read-limit", "2"});
    ASSERT_TRUE(b.up());
    EXPECT_EQ(b.get("/v1/boards/all-time")->status, 200);
    EXPECT_EQ(b.get("/v1/boards/all-time")->status, 200);
    const httplib::Result r = b.get("/v1/boards/all-time");
    expect_refusal(r, 429, "too many");
    EXPECT_GE(atoi(r->get_header_value("Retry-After").c_str()), 1);
    // Posts have a budget of their own.
    const std::string key = board_new_key();
    expect_accepted(b, "poster", key, board_record(31, 300));
    expect_refusal(b.post("poster", key, body_of(board_record(32, 300).bytes)), 429, "too many");
}

TEST(BoardServer, LogsEveryRequestWithoutTheKey) {
    Board b({"--read-limit", "0"});
    ASSERT_TRUE(b.up());
    const std::string key = board_new_key();
    expect_accepted(b, "logged", key, board_record(41, 300));
    b.get("/v1/boards/all-time?limit=5");
    board_server_stop(&b.server);
    const std::string log = board_server_log(b.server);
    EXPECT_NE(log.find("POST /v1/runs?name=logged 201"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /v1/boards/all-time?limit=5 200"), std::string::npos) << log;
    EXPECT_NE(log.find("sqlite:"), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos) << log;
}

// --config: the board verifies with the tunables of the file given, so a
// run of the shipped ones is another build's; one of the same file plays.
TEST(BoardServer, VerifiesWithTheConfigGiven) {
    TempDir dir;
    std::ifstream shipped("config.txt", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    std::string config = text.str();
    const size_t at = config.find("player_initial_hp=120");
    ASSERT_NE(at, std::string::npos);
    std::ofstream(dir.path + "/tougher.txt") << config.replace(at, 21, "player_initial_hp=150");
    std::ofstream(dir.path + "/same.txt") << text.str();

    const std::string key = board_new_key();
    const ScriptedRun run = board_record(71, 300);
    {
        Board b({"--config", dir.path + "/tougher.txt"});
        ASSERT_TRUE(b.up());
        expect_refusal(b.post("configured", key, body_of(run.bytes)), 422, "settings");
    }
    Board b({"--config", dir.path + "/same.txt"});
    ASSERT_TRUE(b.up());
    expect_accepted(b, "configured", key, run);
}

TEST(BoardServer, PasswordNeverPrintedAndBadOptionsRefused) {
    TempDir dir;
    BoardServer s;
    // No database answers there: the program says so in one line, without
    // the password, and exits.
    EXPECT_FALSE(board_server_start(
        &s, {"--db", "postgresql://board:hunter2hunter2@127.0.0.1:1/board"}, dir.path + "/log"));
    EXPECT_FALSE(board_server_start(
        &s,
        {"--db", "sqlite:" + dir.path + "/board.db", "--read-db",
         "postgresql://board:hunter2hunter2@127.0.0.1:1/board?password=hunter2hunter2"},
        dir.path + "/log"));
    const std::string log = board_server_log(s);
    EXPECT_NE(log.find("--read-db: store: postgresql://board@127.0.0.1:1/board"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_FALSE(board_server_start(&s, {"--workers", "0"}, dir.path + "/log2"));
    EXPECT_NE(board_server_log(s).find("--workers"), std::string::npos);
}

}  // namespace
