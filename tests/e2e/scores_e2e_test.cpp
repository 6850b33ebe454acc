// The daily run and the scores in the game: DAILY starts the day's run
// (its replay names the day), the game-over screen says where the run
// stands, the lobby shows today's best daily score, and the SCORES screen
// lists the run and plays its replay again.
#include <string>

#include "e2e_util.h"
#include "game/daily.h"
#include "game/replay.h"
#include "game/tunables.h"
#include "layout/layout.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "presentation/scores.h"
#include "render/label.h"

namespace {

using ScoresE2e = GameE2e;

std::string label_text(const Layout* layout, const char* name) {
    const Label* l = layout_find_label(layout, name);
    return l ? l->text : "<no label>";
}

TEST_F(ScoresE2e, DailyRunIsKeptShownAndWatched) {
    const uint16_t today = 20804;  // the harness's day, 2026-12-17
    tunables.player_initial_hp = 40.0f;
    frames(5);
    EXPECT_EQ(label_text(assets.lobby_layout, "#daily"),
              "Daily run 2026-12-17: the same waves for everyone");
    click_placeholder(assets.lobby_layout, "daily_button");
    ASSERT_FALSE(game.in_lobby);
    EXPECT_EQ(replays_run_seed(), daily_seed(today));
    EXPECT_EQ(replays_run_daily_day(), today);
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 120 * 60));
    const uint64_t score = game.score;
    ASSERT_GT(score, 0u) << "the run must score to be kept";
    EXPECT_EQ(label_text(assets.game_over_layout, "#best"), "Your first best score!");

    // The kept replay names the day; the table has the run, daily.
    const std::string last = saved_file(REPLAY_LAST_FILE);
    Replay replay;
    char error[200];
    ASSERT_TRUE(replay_parse(reinterpret_cast<const uint8_t*>(last.data()), last.size(), &replay,
                             error, sizeof error))
        << error;
    EXPECT_EQ(replay.header.mode, ReplayMode::daily);
    EXPECT_EQ(replay.header.daily_day, today);
    const ScoreTable& t = scores_table();
    ASSERT_EQ(t.count, 1u);
    EXPECT_EQ(t.rows[0].score, score);
    EXPECT_EQ(t.rows[0].mode, ReplayMode::daily);
    EXPECT_EQ(saved_file("replays/run_1.tvr"), last);

    // Back in the lobby: today's best.
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 60));
    frames(2);
    EXPECT_EQ(
        label_text(assets.lobby_layout, "#daily").rfind("Daily run 2026-12-17   today's best ", 0),
        0u)
        << label_text(assets.lobby_layout, "#daily");

    // SCORES lists it; Enter on the row plays it again to the same score.
    click_placeholder(assets.lobby_layout, "scores_button");
    ASSERT_TRUE(menus.scores_open);
    frames(2);
    shot("scores_1_table");
    EXPECT_NE(label_text(assets.scores_layout, "#info1").find("daily"), std::string::npos);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(replays_watching());
    EXPECT_FALSE(menus.scores_open);
    harness_press_key(GLFW_KEY_RIGHT);
    harness_press_key(GLFW_KEY_RIGHT);
    for (int i = 0; i < 60 * 60 && !replays_watch_status().ended; i++) frames(1);
    EXPECT_TRUE(replays_watch_status().ended);
    EXPECT_FALSE(replays_watch_status().diverged);
    EXPECT_EQ(game.score, score);
    harness_press_key(GLFW_KEY_ESCAPE);
    frames(2);
    EXPECT_TRUE(game.in_lobby);

    // Escape leaves the scores screen for the lobby.
    click_placeholder(assets.lobby_layout, "scores_button");
    ASSERT_TRUE(menus.scores_open);
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.scores_open);
}

// At 150 % the screen shows five runs at a time, each on two lines, and so
// grows as far as asked: Down past the fifth, or a press on the page
// button, goes on to the other five.
TEST_F(ScoresE2e, TenRunsAtTheLargestScaleShowFiveAtATime) {
    ScoreTable t = {};
    t.count = SCORES_KEPT;
    for (uint32_t i = 0; i < SCORES_KEPT; i++)
        t.rows[i] = {1000u * (SCORES_KEPT - i), 1797500000, 10 * i, 0, uint16_t(i + 1), 0,
                     ReplayMode::free_run};
    t.next_replay_id = 1;
    uint8_t bytes[SCORES_FILE_SIZE];
    scores_encode(t, bytes);
    FILE* f = fopen(harness_saved_file(SCORES_FILE).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes, 1, sizeof bytes, f);
    fclose(f);
    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    ASSERT_EQ(scores_table().count, SCORES_KEPT);
    layout_set_ui_scale(1.5f);
    game_reload_layouts();

    click_placeholder(assets.lobby_layout, "scores_button");
    ASSERT_TRUE(menus.scores_open);
    EXPECT_EQ(layout_scale(assets.scores_layout), 1.5f);
    EXPECT_EQ(label_text(assets.scores_layout, "#score1"), "1.  10 000");
    EXPECT_EQ(label_text(assets.scores_layout, "#more"), "Runs 6-10");
    for (int i = 0; i < 5; i++) harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(menus.scores_focus, 5);
    EXPECT_EQ(label_text(assets.scores_layout, "#score1"), "6.  5 000");
    EXPECT_EQ(label_text(assets.scores_layout, "#info5").rfind("Level 10  90 kills", 0), 0u);
    EXPECT_EQ(label_text(assets.scores_layout, "#more"), "Runs 1-5");
    frames(1);
    shot("scores_150");
    click_placeholder(assets.scores_layout, "more_button");
    EXPECT_EQ(label_text(assets.scores_layout, "#score1"), "1.  10 000");
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.scores_open);
    layout_set_ui_scale(1.0f);
}

// A tap on CONTINUE while the game-over panel still pops in is not lost.
TEST_F(ScoresE2e, ContinueTakesATapWhileThePanelPopsIn) {
    tunables.player_initial_hp = 1.0f;
    frames(3);
    harness_press_key(GLFW_KEY_ENTER);
    harness_key(GLFW_KEY_D, GLFW_PRESS);
    ASSERT_TRUE(run_until([] { return game.death_done != 0; }, 120 * 60));
    harness_key(GLFW_KEY_D, GLFW_RELEASE);
    ASSERT_FALSE(game.game_over_ready) << "the panel is still popping in";
    click_placeholder(assets.game_over_layout, "continue_button");
    ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 10));
}

}  // namespace
