// Replays in the game: a run is kept when it ends, the game-over screen's
// WATCH plays it again through the simulation to the same score, the lobby's
// WATCH plays the best run, and leaving puts the player's game back.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e_util.h"
#include "said.h"
#include "game/replay.h"
#include "game/tunables.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "render/label.h"

namespace {

using ReplayE2e = GameE2e;

// Plays the replay being watched to its end at 4x.
bool watch_to_the_end(GameE2e* t) {
    harness_press_key(GLFW_KEY_RIGHT);
    harness_press_key(GLFW_KEY_RIGHT);
    EXPECT_EQ(replays_watch_status().speed, 4);
    for (int i = 0; i < 60 * 60 && !replays_watch_status().ended; i++) harness_frames(1, E2E_DT);
    (void)t;
    return replays_watch_status().ended;
}

TEST_F(ReplayE2e, WatchTheRunThatEndedAndTheBestRun) {
    // A tank that any hit destroys, so the run ends soon; the build's own
    // tunables, so its replay plays here.
    tunables.player_initial_hp = 1.0f;
    frames(5);
    EXPECT_FALSE(replays_best_available());  // nothing kept yet
    harness_press_key(GLFW_KEY_ENTER);
    harness_key(GLFW_KEY_D, GLFW_PRESS);
    frames(20);
    harness_key(GLFW_KEY_D, GLFW_RELEASE);
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 120 * 30));
    const uint64_t score = game.score;
    const uint16_t level = game.level;

    // Kept at once: the last run, and the best one when it scored.
    EXPECT_NE(saved_file(REPLAY_LAST_FILE), "<missing>");
    EXPECT_EQ(saved_file(REPLAY_BEST_FILE) != "<missing>", score > 0);

    // The game-over screen offers it: Right rings WATCH (its hint says so),
    // Enter takes it.
    frames(1);
    shot("replay_1_game_over");
    harness_press_key(GLFW_KEY_RIGHT);
    frames(1);
    const Label* hint = layout_find_label(assets.game_over_layout, "Enter to continue");
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint->text, "Enter to watch the run");
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(replays_watching());
    EXPECT_FALSE(game.game_over);
    frames(40);
    shot("replay_2_watching");
    ASSERT_TRUE(watch_to_the_end(this));
    ReplayWatchStatus s = replays_watch_status();
    EXPECT_FALSE(s.diverged);
    EXPECT_EQ(s.played, s.updates);
    EXPECT_EQ(game.score, score);
    EXPECT_EQ(game.level, level);
    EXPECT_TRUE(game.game_over_ready);

    // Escape leaves for the lobby; the best score is the player's own.
    harness_press_key(GLFW_KEY_ESCAPE);
    frames(2);
    EXPECT_FALSE(replays_watching());
    EXPECT_TRUE(game.in_lobby);
    EXPECT_EQ(game.best_score, score);
    if (score == 0) return;

    // The lobby's WATCH plays the best run; the EXIT button leaves at once.
    ASSERT_TRUE(replays_best_available());
    shot("replay_3_lobby");
    click_placeholder(assets.lobby_watch_layout, "watch_button");
    ASSERT_TRUE(replays_watching());
    frames(30);
    click_placeholder(assets.replay_layout, "pause_button");
    EXPECT_TRUE(replays_watch_status().paused);
    const uint32_t played = replays_watch_status().played;
    frames(10);
    EXPECT_EQ(replays_watch_status().played, played);  // paused: the world stands
    click_placeholder(assets.replay_layout, "exit_button");
    frames(1);
    EXPECT_FALSE(replays_watching());
    EXPECT_TRUE(game.in_lobby);
    EXPECT_EQ(game.best_score, score);
    EXPECT_EQ(saved_file("best_score").size(), 8u);
}

// A file from another build is refused in one line and the game plays on.
TEST_F(ReplayE2e, AReplayOfAnotherBuildIsRefused) {
    tunables.player_initial_hp = 1.0f;
    frames(2);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 120 * 30));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(replay_record_bytes(&bytes));
    tunables.player_initial_hp = 2.0f;  // another build's settings
    said_start();
    EXPECT_FALSE(replays_watch_bytes(bytes.data(), uint32_t(bytes.size()), "file"));
    const std::string said = said_text();
    EXPECT_NE(said.find("other game settings"), std::string::npos) << said;
    EXPECT_FALSE(replays_watching());
    EXPECT_TRUE(game.game_over);
}

// torvane --replay FILE: a run left from the pause menu is kept; given at
// the next start, the game begins by watching it. A file that is not a
// replay is refused before anything starts, in one line naming it.
TEST_F(ReplayE2e, AReplayGivenAtStartPlaysFirst) {
    frames(2);
    harness_press_key(GLFW_KEY_ENTER);
    harness_key(GLFW_KEY_A, GLFW_PRESS);
    frames(45);
    harness_key(GLFW_KEY_A, GLFW_RELEASE);
    harness_press_key(GLFW_KEY_ESCAPE);
    frames(1);
    click_placeholder(assets.pause_layout, "lobby_button");
    frames(2);
    ASSERT_TRUE(game.in_lobby);
    const std::string kept = saved_file(REPLAY_LAST_FILE);
    ASSERT_NE(kept, "<missing>");
    const std::string path = "../replay_e2e_start.tvr";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(kept.data(), 1, kept.size(), f);
    fclose(f);

    harness_stop();
    ASSERT_TRUE(replays_read_for_start(path.c_str(), stderr));
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_TRUE(replays_watching());
    frames(20);
    EXPECT_GT(replays_watch_status().played, 0u);
    EXPECT_FALSE(replays_watch_status().diverged);
    EXPECT_LT(game.player_pos.x, -0.5f);  // the recorded drive to the left
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(game.in_lobby);

    f = fopen(path.c_str(), "wb");
    fputs("not a replay", f);
    fclose(f);
    char* text = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&text, &size);
    EXPECT_FALSE(replays_read_for_start(path.c_str(), err));
    fclose(err);
    const std::string said(text, size);
    free(text);
    EXPECT_NE(said.find("replay_e2e_start.tvr: not a replay"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    remove(path.c_str());
}

}  // namespace
