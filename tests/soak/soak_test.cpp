// A soak run: a simple bot (harness/bot.h) plays twenty minutes of simulated
// time with the shipped configuration, starting a new run after every death.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer by the test
// command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>

#include "engine/config.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/player.h"
#include "game/progression.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "harness/bot.h"

namespace {

// One fixed 60 Hz step per update; FRAMES is 72000 updates, which is 1200 simulated seconds.
constexpr float DT = 1.0f / 60.0f;
constexpr int FRAMES = 20 * 60 * 60;  // twenty minutes

// Reads the shipped config.txt from beside the test program.
void load_shipped_config() {
    char path[PATH_MAX];
    // readlink does not add a terminator, so one byte is held back for the one written on the next
    // lines.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(n, 0);
    path[n] = '\0';
    *strrchr(path, '/') = '\0';
    // Moving into the program's own directory lets config_load find config.txt there.
    ASSERT_EQ(chdir(path), 0);
    config_clear();
    register_game_config();
    config_load();
}

// Used for the first run and again after each death, so every run starts from the same reset.
void start_run() {
    reset_run();
    game.in_lobby = 0;
}

// The shared bot's keys, set on the simulation's steering state.
void bot_input() {
    const BotSteer s = bot_steer();
    game.move_up = s.up;
    game.move_down = s.down;
    game.move_left = s.left;
    game.move_right = s.right;
}

void expect_pool_sane(const Pool& p, const char* name) {
    int used = 0;
    // Every slot up to capacity is scanned, so a slot marked used that count does not include is
    // caught.
    for (int i = 0; i < p.capacity; i++) used += p.used[i] != 0;
    ASSERT_EQ(used, p.count) << name;
    ASSERT_LE(p.count, p.capacity) << name;
}

TEST(Soak, TwentyMinutesOfBotPlay) {
    load_shipped_config();
    // mkdtemp replaces the XXXXXX in place; the directory is removed with rm -rf at the end.
    char dir[] = "/tmp/soak_XXXXXX";  // a scratch working directory
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    game_screen = {540, 960};
    // The state is zeroed before game_create_pools, because the pools live inside it and a later
    // memset would wipe them.
    memset(&game, 0, sizeof game);
    rng_seed(2026);
    game_create_pools();
    build_xp_tables();
    const int half_w = tunables.map_w / 2, half_h = tunables.map_h / 2;
    // Bounds keep 1.5 units off each edge: with map_w 40, half_w is 20 and x stays within -18.5 to
    // 18.5.
    game.move_min_x = 1.5f - half_w, game.move_max_x = half_w - 1.5f;
    game.move_min_z = 1.5f - half_h, game.move_max_z = half_h - 1.5f;
    start_run();

    int runs = 1, best_level = 1;
    for (int frame = 0; frame < FRAMES; frame++) {
        if (game.game_over) {
            game.move_up = game.move_down = game.move_left = game.move_right = 0;
            if (game.game_over_ready) {
                // The level is read before start_run resets it.
                best_level = std::max<int>(best_level, game.level);
                start_run();
                runs++;
            }
        } else if (game.level_up_open) {
            // Option a is taken only once the menu reports ready; the frames before that just
            // update.
            if (game.level_up_ready) apply_upgrade(game.level_up_option_a);
        } else {
            bot_input();
        }
        game_update(DT);
        tween_advance(DT);

        const GameState& g = game;
        ASSERT_GE(g.player_pos.x, g.move_min_x) << frame;
        ASSERT_LE(g.player_pos.x, g.move_max_x) << frame;
        ASSERT_GE(g.player_pos.z, g.move_min_z) << frame;
        ASSERT_LE(g.player_pos.z, g.move_max_z) << frame;
        // The 1e-3 slack allows for float rounding at full health.
        ASSERT_LE(g.player_hp, max_health_at(g.upgrade_levels[UPGRADE_MAX_HEALTH]) + 1e-3f)
            << frame;
        // Every 600 frames is every ten seconds, starting at frame 0.
        if (frame % 600 == 0) {
            expect_pool_sane(g.bullet_pool, "bullets");
            expect_pool_sane(g.enemy_pool, "enemies");
            expect_pool_sane(g.diamond_pool, "diamonds");
            expect_pool_sane(g.bomb_pool, "bombs");
            expect_pool_sane(g.heal_pool, "heals");
            expect_pool_sane(g.magnet_pool, "magnets");
        }
    }
    // The last run may still be alive, so its level is counted here.
    best_level = std::max<int>(best_level, game.level);
    printf("soak: %d runs, best level %d, best score %llu\n", runs, best_level,
           (unsigned long long)game.best_score);
    EXPECT_GE(best_level, 5);
    pool_destroy_all();
    config_clear();
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

}  // namespace
