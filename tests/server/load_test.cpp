// torvane-board under load: 200 players post a run each and read the board
// at once against two verifiers and a queue of two, so some posts are told
// to come back (503) and do; halfway through the server is killed with
// SIGKILL and started again on the same database. Every run answered 201 is
// then stored once, byte for byte, and nothing crashed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board_server.h"

namespace {

using Json = nlohmann::json;

constexpr int PLAYERS = 200;
constexpr int KILL_AFTER = PLAYERS / 4;  // runs answered 201 before the kill
constexpr int ATTEMPTS = 200;            // per player, 503s and lost connections alike

struct Player {
    std::string name, key, body;
    int64_t id = 0;          // from the 201
    bool answered = false;   // 201, or 409 after an answer was lost: stored either way
    int refused_status = 0;  // any other answer
};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(BoardLoad, EveryAcceptedRunSurvivesAKillOnce) {
    std::vector<Player> players(PLAYERS);
    for (int i = 0; i < PLAYERS; i++) {
        const ScriptedRun run = board_record(1000 + uint32_t(i), 600);
        players[i].name = "load" + std::to_string(i);
        players[i].key = board_new_key();
        players[i].body.assign(run.bytes.begin(), run.bytes.end());
    }
    TempDir dir;
    const std::string db = "sqlite:" + dir.path + "/board.db";
    BoardServer server;
    ASSERT_TRUE(board_server_start(
        &server,
        {"--db", db, "--workers", "2", "--queue", "2", "--post-limit", "0", "--read-limit", "0"},
        dir.path + "/server.log"));
    const int port = server.port;
    const std::vector<std::string> restart = {
        "--db",         db,  "--workers",    "2", "--queue",  "2",
        "--post-limit", "0", "--read-limit", "0", "--listen", "127.0.0.1:" + std::to_string(port)};

    std::atomic<int> accepted{0}, busy{0}, lost{0}, bad_reads{0};
    std::atomic<bool> go{false};
    auto play = [&](Player& p) {
        while (!go) std::this_thread::yield();
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2, 0);
        client.set_read_timeout(30, 0);
        const httplib::Headers key = {{"X-Torvane-Key", p.key}};
        bool lost_answer = false;
        for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
            const httplib::Result r = client.Post(("/v1/runs?name=" + p.name).c_str(), key, p.body,
                                                  "application/octet-stream");
            const httplib::Result read = client.Get("/v1/boards/all-time?limit=10");
            if (read && read->status != 200) bad_reads++;
            if (!r) {  // the server is down, or went down mid-answer
                lost++;
                lost_answer = true;
                sleep_ms(20);
                continue;
            }
            if (r->status == 503) {
                busy++;
                sleep_ms(10 + attempt % 20);
                continue;
            }
            if (r->status == 201) {
                p.id = Json::parse(r->body, nullptr, false).value("id", int64_t(0));
                p.answered = true;
                accepted++;
            } else if (r->status == 409 && lost_answer) {
                p.answered = true;  // stored before the kill; its 201 never arrived
            } else {
                p.refused_status = r->status;
            }
            return;
        }
    };
    std::vector<std::thread> threads;
    for (Player& p : players) threads.emplace_back(play, std::ref(p));
    go = true;

    // Kill the server mid-load, start it again on the same database and port.
    for (int i = 0; i < 6000 && accepted < KILL_AFTER; i++) sleep_ms(5);
    board_server_stop(&server, true);
    sleep_ms(100);
    const bool restarted = board_server_start(&server, restart, dir.path + "/server.log");
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(restarted) << board_server_log(server);

    EXPECT_GT(busy, 0) << "the queue never filled";
    EXPECT_EQ(bad_reads, 0);
    printf("load: %d accepted, %d answers of 503, %d connections lost around the kill\n",
           accepted.load(), busy.load(), lost.load());

    // Every run is stored once: its replay by id, its name once on the
    // board, and the same bytes again a duplicate.
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(30, 0);
    int stored = 0;
    for (const Player& p : players) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.answered) << "refused with " << p.refused_status;
        if (!p.answered) continue;
        const Json around =
            Json::parse(client.Get(("/v1/boards/all-time?limit=3&around=" + p.name).c_str())->body,
                        nullptr, false);
        int rows = 0;
        int64_t id = 0;
        for (const Json& row : around["runs"])
            if (row["name"] == p.name) rows++, id = row["id"];
        EXPECT_EQ(rows, 1) << around;
        if (p.id) {
            EXPECT_EQ(id, p.id);
        }
        const httplib::Result replay =
            client.Get(("/v1/runs/" + std::to_string(id) + "/replay").c_str());
        ASSERT_TRUE(replay);
        EXPECT_TRUE(replay->status == 200 && replay->body == p.body);
        const httplib::Result again =
            client.Post(("/v1/runs?name=" + p.name).c_str(), {{"X-Torvane-Key", p.key}}, p.body,
                        "application/octet-stream");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 409);
        stored++;
    }
    EXPECT_EQ(stored, PLAYERS);
    const int status = board_server_stop(&server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << board_server_log(server);
}

}  // namespace
