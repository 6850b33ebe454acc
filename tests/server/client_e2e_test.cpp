// The game as the board's client, end to end: the desktop game (through
// the test harness) turns online scores on, plays the day's run, sends it
// to a torvane-board started by the test and shows the board's rank; a run
// played while the board is down waits in the outbox and goes at the next
// start; SCORES shows the day's board and plays a run fetched from it.
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>

#include "board_server.h"
#include "e2e/e2e_util.h"
#include "game/tunables.h"
#include "presentation/menus.h"
#include "presentation/online.h"
#include "presentation/replays.h"
#include "presentation/settings.h"
#include "render/label.h"

namespace {

std::string label_text(const Layout* layout, const char* name) {
    const Label* l = layout_find_label(layout, name);
    return l ? l->text : "<no label>";
}

void point_at(const BoardServer& server) {
    snprintf(engine.board_url, sizeof engine.board_url, "http://127.0.0.1:%d/", server.port);
}

// A tank that does not last long, so a run ends soon: the board verifies
// with a config.txt that says the same.
constexpr float TANK_HEALTH = 40.0f;

// The shipped config.txt with the tank's health changed, for the board.
std::string board_config(const std::string& dir) {
    std::ifstream in("config.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string key = "\nplayer_initial_hp=";
    const size_t at = s.find(key);
    if (at == std::string::npos) return "";
    const size_t end = s.find('\n', at + 1);
    s.replace(at, end - at, key + "40");
    const std::string path = dir + "/config.txt";
    std::ofstream(path) << s;
    return path;
}

class BoardClientE2e : public GameE2e {
protected:
    // Plays today's daily run to its game-over screen with a tank that
    // lasts a while.
    void play_daily_run() {
        tunables.player_initial_hp = TANK_HEALTH;
        click_placeholder(assets.lobby_layout, "daily_button");
        ASSERT_FALSE(game.in_lobby);
        ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 120 * 60));
    }
};

nlohmann::json board_today(const BoardServer& server) {
    httplib::Client c("127.0.0.1", server.port);
    auto r = c.Get("/v1/boards/daily/2026-12-17?limit=10");
    if (!r || r->status != 200) return nlohmann::json();
    return nlohmann::json::parse(r->body, nullptr, false);
}

TEST_F(BoardClientE2e, DailyRunIsSentRankedWaitsOfflineAndShowsOnTheBoard) {
    TempDir dir;
    BoardServer server;
    const std::string db = "sqlite:" + dir.path + "/board.db";
    const std::string config = board_config(dir.path);
    ASSERT_FALSE(config.empty());
    ASSERT_TRUE(board_server_start(&server, {"--db", db, "--workers", "1", "--config", config},
                                   dir.path + "/log"));
    point_at(server);
    frames(3);

    // Settings: online scores for daily runs, and a name typed in.
    click_placeholder(assets.lobby_layout, "settings_button");
    ASSERT_TRUE(menus.settings_open);
    click_placeholder(assets.settings_layout, "tab_2");
    click_placeholder(assets.settings_layout, "online_row");
    EXPECT_EQ(settings.online, OnlineScores::daily);
    EXPECT_TRUE(player_name_valid(settings.player_name)) << "a name is given at once";
    harness_press_key(GLFW_KEY_DOWN);
    for (int i = 0; i < 20; i++) harness_press_key(GLFW_KEY_BACKSPACE);
    harness_press_key(GLFW_KEY_A, GLFW_MOD_SHIFT);
    harness_press_key(GLFW_KEY_C);
    harness_press_key(GLFW_KEY_E);
    harness_press_key(GLFW_KEY_MINUS);
    harness_press_key(GLFW_KEY_1);
    EXPECT_STREQ(settings.player_name, "Ace-1");
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.settings_open);

    // The day's run is sent, verified and ranked.
    play_daily_run();
    const uint64_t score = game.score;
    ASSERT_TRUE(run_until([] { return online_waiting() == 0; }, 60 * 60));
    frames(2);
    EXPECT_EQ(label_text(assets.game_over_layout, "#online"), "Rank 1 on today's board");
    nlohmann::json b = board_today(server);
    ASSERT_TRUE(b.is_object()) << board_server_log(server);
    ASSERT_EQ(b["runs"].size(), 1u);
    EXPECT_EQ(b["runs"][0]["name"], "Ace-1");
    EXPECT_EQ(b["runs"][0]["score"].get<uint64_t>(), score);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 60));

    // The board is down: the next run waits in the outbox, and says so.
    board_server_stop(&server);
    play_daily_run();
    ASSERT_TRUE(run_until(
        [] { return std::string(online_last_run_status()).rfind("Waiting to send", 0) == 0; },
        60 * 30));
    EXPECT_EQ(online_waiting(), 1u);
    EXPECT_TRUE(std::filesystem::exists(harness_saved_file("outbox/2.tvr")));

    // At the next start, with the board back, it goes.
    harness_stop();
    ASSERT_TRUE(board_server_start(&server, {"--db", db, "--workers", "1", "--config", config},
                                   dir.path + "/log"));
    ASSERT_TRUE(harness_start(&game_hooks));
    tunables.player_initial_hp = TANK_HEALTH;  // the runs' own, to watch them
    point_at(server);
    EXPECT_EQ(online_waiting(), 1u);
    ASSERT_TRUE(run_until([] { return online_waiting() == 0; }, 60 * 60));
    EXPECT_FALSE(std::filesystem::exists(harness_saved_file("outbox/2.tvr")));
    b = board_today(server);
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["runs"].size(), 2u);  // the same waves, and the same inputs: a run of its own

    // SCORES, TODAY: the day's board and the player's rank; a row plays the
    // run fetched from the board.
    frames(2);
    click_placeholder(assets.lobby_layout, "scores_button");
    harness_press_key(GLFW_KEY_RIGHT);
    ASSERT_TRUE(menus.scores_today);
    ASSERT_TRUE(
        run_until([] { return online_today().loaded && !online_today().loading; }, 60 * 20));
    frames(2);
    EXPECT_EQ(label_text(assets.scores_layout, "#score1"), "1.  Ace-1");
    EXPECT_EQ(label_text(assets.scores_layout, "#note").rfind("You: rank 1 today", 0), 0u)
        << label_text(assets.scores_layout, "#note");
    shot("scores_2_today");
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(run_until([] { return replays_watching(); }, 60 * 20));
    EXPECT_FALSE(menus.scores_open);
    harness_press_key(GLFW_KEY_ESCAPE);
    frames(2);
    board_server_stop(&server);
}

}  // namespace
