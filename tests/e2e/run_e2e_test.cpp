// A whole run as a player meets it: lobby, play, kills, a diamond, level-up,
// death, game over and back to the lobby with the best score saved; and a
// second start in the same process that plays the same run again.
#include <cmath>
#include <vector>

#include "e2e_util.h"
#include "engine/tween.h"
#include "game/player.h"
#include "game/tunables.h"
#include "presentation/camera.h"
#include "render/label.h"

namespace {

// Holds the arrow keys that steer toward a point (released when close).
void steer_toward(float x, float z) {
    const GameState& g = game;
    const float dx = x - g.player_pos.x, dz = z - g.player_pos.z;
    harness_key(GLFW_KEY_RIGHT, dx > 0.3f ? GLFW_PRESS : GLFW_RELEASE);
    harness_key(GLFW_KEY_LEFT, dx < -0.3f ? GLFW_PRESS : GLFW_RELEASE);
    harness_key(GLFW_KEY_DOWN, dz > 0.3f ? GLFW_PRESS : GLFW_RELEASE);
    harness_key(GLFW_KEY_UP, dz < -0.3f ? GLFW_PRESS : GLFW_RELEASE);
}

void release_keys() {
    for (int k : {GLFW_KEY_RIGHT, GLFW_KEY_LEFT, GLFW_KEY_DOWN, GLFW_KEY_UP})
        harness_key(k, GLFW_RELEASE);
}

const Diamond* any_diamond() {
    for (int i = 0; i < game.diamond_pool.capacity; i++)
        if (pool_slot_used(&game.diamond_pool, i)) {
            const Diamond* d = pool_at<Diamond>(&game.diamond_pool, i);
            if (d->remove_timer <= 0.0f) return d;
        }
    return nullptr;
}

int total_kills() {
    int n = 0;
    for (uint16_t k : game.kills_by_type) n += k;
    return n;
}

bool near_colour(Color got, Color want, int tolerance) {
    for (int i = 0; i < 3; i++) {
        int a = int((got >> (8 * i)) & 0xFF), b = int((want >> (8 * i)) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

using RunE2e = GameE2e;

TEST_F(RunE2e, LobbyPlayLevelUpDeathGameOverLobby) {
    // Lobby: nothing saved yet, so no best score and no hint.
    frames(10);
    shot("run_1_lobby");
    ASSERT_TRUE(game.in_lobby);
    EXPECT_STREQ(layout_find_label(assets.lobby_layout, "Best Score")->text, "");
    EXPECT_EQ(layout_find_label_element(assets.lobby_layout, "Tap to change tank")->color, 0u);

    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.in_lobby);

    // Steer right for a second with the keyboard.
    harness_key(GLFW_KEY_D, GLFW_PRESS);
    frames(30);
    harness_key(GLFW_KEY_D, GLFW_RELEASE);
    EXPECT_GT(game.player_pos.x, 1.0f);
    EXPECT_NEAR(game.hull_target_angle, -180.0f, 0.01f);

    // Enemies arrive from outside the view and the turret shoots them.
    ASSERT_TRUE(run_until([] { return game.enemy_pool.count > 0; }, 30));
    ASSERT_TRUE(run_until([] { return total_kills() > 0; }, 40 * 30));
    EXPECT_GT(game.score, 0u);
    shot("run_2_play");

    // Drive onto a diamond; it is the one that completes the level.
    const Color ground_before = pixel(20, 900);
    game.xp = game.xp_next_threshold - 10;
    ASSERT_TRUE(run_until(
        [] {
            if (game.level_up_open) return true;
            if (const Diamond* d = any_diamond()) steer_toward(d->position.x, d->position.z);
            return false;
        },
        40 * 30));
    release_keys();
    EXPECT_EQ(game.level, 2);
    ASSERT_TRUE(run_until([] { return game.level_up_ready != 0; }, 60));
    frames(1);
    shot("run_3_level_up");
    // The veil halves the world's brightness behind the cards.
    EXPECT_LT(lum(pixel(20, 900)), lum(ground_before) * 2 / 3);

    const uint8_t option = game.level_up_option_a;
    harness_press_key(GLFW_KEY_1);
    frames(2);  // a held continuation runs at the start of the next update
    EXPECT_FALSE(game.level_up_open);
    EXPECT_EQ(game.upgrade_levels[option], 1);
    EXPECT_GT(game.world_dt, 0.0f);

    // The experience bar: shown part, freshly earned part, background (once
    // the level-up confetti has fallen past it).
    ASSERT_TRUE(run_until([] { return !game.confetti_active; }, 5 * 30));
    tween_cancel(&game.xp_bar_value);
    game.xp_bar_value = 0.2f;
    game.xp_bar_target = 0.8f;
    frames(1);
    tween_cancel(&game.xp_bar_value);
    game.xp_bar_value = 0.2f;
    game.xp_bar_target = 0.8f;
    frames(1);
    const Tunables& t = tunables;
    const float left = 270 - t.xp_bar_w / 2, y = t.xp_bar_y_portrait;
    EXPECT_TRUE(near_colour(pixel(int(left + 0.1f * t.xp_bar_w), int(y)), t.xp_bar_fill_color2, 8));
    EXPECT_TRUE(near_colour(pixel(int(left + 0.7f * t.xp_bar_w), int(y)), t.xp_bar_fill_color1, 8));
    Color bg = pixel(int(left + 0.92f * t.xp_bar_w), int(y));
    EXPECT_FALSE(near_colour(bg, t.xp_bar_fill_color1, 8));
    EXPECT_FALSE(near_colour(bg, t.xp_bar_fill_color2, 8));
    shot("run_4_xp_bar");

    // A damaged tank shows its health bar.
    const float max_hp = max_health_at(game.upgrade_levels[UPGRADE_MAX_HEALTH]);
    game.player_hp = max_hp * 0.5f;
    frames(1);
    Vec2 s = world_to_screen(game.player_pos);
    EXPECT_TRUE(near_colour(pixel(int(s.x - t.hp_bar_w * 0.3f), int(s.y + t.hp_bar_offset_y)),
                            t.hp_bar_fill_color, 8));
    shot("run_5_health_bar");

    // The nearest enemy rams the weakened tank: the run ends with a white flash.
    game.player_hp = 1.0f;
    ASSERT_TRUE(run_until(
        [] {
            if (game.game_over) return true;
            for (int i = 0; i < game.enemy_pool.capacity; i++)
                if (pool_slot_used(&game.enemy_pool, i))
                    pool_at<Enemy>(&game.enemy_pool, i)->position = game.player_pos;
            return false;
        },
        30 * 30));
    EXPECT_GT(lum(pixel(270, 600)), 700);
    shot("run_6_death_flash");
    const uint64_t score = game.score;
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 30 * 30));
    frames(1);
    shot("run_7_game_over");
    char expected[64];
    snprintf(expected, sizeof expected, "Score: %llu", (unsigned long long)score);
    EXPECT_STREQ(layout_find_label(assets.game_over_layout, "#s1")->text, expected);

    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 3));
    frames(2);
    shot("run_8_lobby_again");
    snprintf(expected, sizeof expected, "Best Score: %llu", (unsigned long long)score);
    EXPECT_STREQ(layout_find_label(assets.lobby_layout, "Best Score")->text, expected);
    std::string bytes = saved_file("best_score");
    ASSERT_EQ(bytes.size(), 8u) << testing::PrintToString(bytes);
    uint64_t saved = 0;
    for (int i = 7; i >= 0; i--) saved = (saved << 8) | uint8_t(bytes[i]);
    EXPECT_EQ(saved, score);
}

// A game stopped and started again in the same process (as the harness and
// the tests do) keeps nothing of the run before: the same input plays the
// same run, to the pixel.
TEST_F(RunE2e, StartAfterAStopInOneProcessIsAFreshGame) {
    auto play = [] {
        harness_press_key(GLFW_KEY_ENTER);
        harness_key(GLFW_KEY_D, GLFW_PRESS);
        frames(90);
        harness_key(GLFW_KEY_D, GLFW_RELEASE);
        int w = 0, h = 0;
        return harness_read_frame(&w, &h);
    };
    const std::vector<uint8_t> first = play();
    const uint64_t first_score = game.score;
    EXPECT_GT(game.enemy_pool.count, 0);

    harness_stop();
    harness_clear_saves();
    engine_start_seed = 2026;
    ASSERT_TRUE(harness_start(&game_hooks));
    rng_seed(2026);
    EXPECT_TRUE(game.in_lobby);
    EXPECT_EQ(game.score, 0u);
    const std::vector<uint8_t> second = play();
    EXPECT_EQ(game.score, first_score);
    EXPECT_TRUE(first == second) << "the second start played a different run";
}

}  // namespace
