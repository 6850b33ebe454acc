// Enemy tanks: spawn weights and pace, placement outside the view, motion
// and fire, the nearest enemy and ramming.
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/pool.h"
#include "engine/rng.h"
#include "game/heading.h"
#include "game/enemies.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "sim_fixture.h"

namespace {

// Tolerance for positions, directions and timers that come out of float arithmetic in the code
// under test.
constexpr float EPS = 1e-5f;
// SetUp seeds the shared generator with this value, so the draw-counting checks compare against
// draws_after(SEED, n) and rely on nothing between SetUp and the checked call drawing a number.
constexpr uint32_t SEED = 2024;

// The first n draws of the generator after seeding it with `seed`.
std::vector<float> draws_after(uint32_t seed, int n) {
    // Reseeds the one shared generator, so a caller that wants the code under test to see these
    // same draws must call rng_seed(seed) again afterwards, as the placement and type tests do.
    rng_seed(seed);
    std::vector<float> out;
    for (int i = 0; i < n; i++) out.push_back(rng_float());
    return out;
}

// A 40 x 40 movement area with the player at its centre and a view of 6 x 6
// units around him; once grown by the spawn margin it reaches 4.5 units out.
class EnemiesTest : public SimTest {
protected:
    // Holds the global screen size across a test so TearDown can give the next test the value it
    // had before.
    Vec2 saved_screen = {};

    void SetUp() override {
        SimTest::SetUp();
        saved_screen = game_screen;
        // Half of this width, 270, is the reach that the nearest-enemy table expects.
        game_screen = {540.0f, 960.0f};
        // Seeded before reset_world, which does not reseed; rows that call reset_world again keep
        // drawing from the same stream unless they reseed themselves.
        rng_seed(SEED);
        reset_world();
    }
    void TearDown() override {
        game_screen = saved_screen;
        SimTest::TearDown();
    }

    // A fresh world for each row of a table.
    void reset_world() {
        // Pools are destroyed before the memset and created after it; zeroing first would wipe the
        // pool handles and leave whatever they held behind.
        game_destroy_pools();
        memset(&game, 0, sizeof game);
        // Every tunable not set below stays zero: rotation speed 0 keeps hulls still, and types 0
        // to 2 and 6 get a zero fire interval.
        memset(&tunables, 0, sizeof tunables);
        game_create_pools();
        tunables.player_move_speed = 10.0f;
        tunables.player_initial_hp = 20.0f;
        tunables.enemy_spawn_interval = 1.0f;
        tunables.hit_blink_duration = 0.2f;
        for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
            // Health 10, 20, ... by type, speeds 1, 1.25, 1.5, ... and bullet speeds 3, 4, 5, ...;
            // distinct values let a check tell which type's tunable was used.
            tunables.enemy_initial_hps[i] = 10.0f * float(i + 1);
            tunables.enemy_move_speeds[i] = 1.0f + 0.25f * float(i);
            tunables.enemy_bullet_speeds[i] = 3.0f + float(i);
            tunables.enemy_bullet_shoot_radius[i] = 5.0f;
            // Hit boxes keep the default sizes, so the ramming rows measure those boxes.
            tunables.enemy_hit_half_size[i] = TUNABLE_DEFAULTS.enemy_hit_half_size[i];
        }
        // Only the types 3 to 5 are armed.
        tunables.enemy_bullet_intervals[3] = 1.5f;
        tunables.enemy_bullet_intervals[4] = 2.0f;
        tunables.enemy_bullet_intervals[5] = 2.5f;

        game.level = 1;
        // At level 1 this gives types 0 to 2 the weights 6, 3 and 1 and a total of 10.
        update_spawn_weights();
        // Each frame advances 0.1 s; the timer and motion numbers in the tables are counted in
        // steps of this.
        game.world_dt = 0.1f;
        // A height of 0.5 is also the height the spawn test expects of every new enemy.
        game.player_pos = {0.0f, 0.5f, 0.0f};
        game.player_hp = 20.0f;
        // The movement area spans -20 to 20 on x and z, wide enough that spawns found just outside
        // the view stay on the map.
        game.move_min_x = game.move_min_z = -20.0f;
        game.move_max_x = game.move_max_z = 20.0f;
        // A 6 x 6 view around the player; grown by 1.5 per side it reaches 4.5 out.
        set_view_half(3.0f);
    }

    // Centres the view on the player's current position, so callers move the player first. A
    // negative h turns the box inside out.
    void set_view_half(float h) {
        const Vec3 p = game.player_pos;
        game.view_min_x = p.x - h;
        game.view_max_x = p.x + h;
        game.view_min_z = p.z - h;
        game.view_max_z = p.z + h;
    }

    // A view that the spawn margin grows into just the player's point: every
    // candidate one unit away is already out of sight.
    void set_point_view() { set_view_half(-1.5f); }

    // Places an enemy directly, without spending random draws; health and fire timer come from its
    // type's tunables, so the timer starts a full interval away. Fields not set here keep what
    // pool_new gives them.
    Enemy* add_enemy(Vec3 pos, uint8_t type = 0) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = pos;
        e->type = type;
        e->hp = e->max_hp = tunables.enemy_initial_hps[type];
        e->fire_timer = tunables.enemy_bullet_intervals[type];
        return e;
    }

    // Fills every free slot with enemies at (100, 100), far off the 40 x 40 area, so the spawn
    // code finds the pool full.
    void fill_enemy_pool() {
        while (game.enemy_pool.count < ENEMY_CAPACITY) add_enemy({100.0f, 0.5f, 100.0f});
    }

    // Slot index by pointer difference from slot 0, which assumes the pool's slots lie in one
    // array.
    int slot_of(const Enemy* e) { return int(e - pool_at<Enemy>(&game.enemy_pool, 0)); }

    // The enemy added by the last spawn (the pool holds no other).
    Enemy* only_enemy() {
        // Returns the first used slot, so with more than one enemy it is the lowest, not the
        // newest.
        for (int i = 0; i < game.enemy_pool.capacity; i++)
            if (pool_slot_used(&game.enemy_pool, i)) return pool_at<Enemy>(&game.enemy_pool, i);
        return nullptr;
    }

    // Copies the live bullets in slot order; the muzzle table compares them with its rows in this
    // order.
    std::vector<Bullet> bullets() {
        std::vector<Bullet> out;
        for (int i = 0; i < game.bullet_pool.capacity; i++)
            if (pool_slot_used(&game.bullet_pool, i))
                out.push_back(*pool_at<Bullet>(&game.bullet_pool, i));
        return out;
    }

    // The view grown by the 1.5 spawn margin on each side; new enemies must appear outside this
    // box.
    bool inside_grown_view(float x, float z) {
        return x >= game.view_min_x - 1.5f && x <= game.view_max_x + 1.5f &&
               z >= game.view_min_z - 1.5f && z <= game.view_max_z + 1.5f;
    }
};

// ---- Spawn weights and pace ------------------------------------------------

TEST_F(EnemiesTest, SpawnWeightsFollowTheLevel) {
    // Each row pins the weight of every type and their sum at one level.
    struct Case {
        uint16_t level;
        float weights[ENEMY_TYPE_COUNT];
        float total;
    } cases[] = {
        {1, {6, 3, 1, 0, 0, 0, 0}, 10},       {4, {9, 6, 4, 0, 0, 0, 0}, 19},
        {5, {10, 7, 5, 2, 0, 0, 0}, 24},      {9, {14, 11, 9, 10, 0, 0, 0}, 44},
        {10, {15, 12, 10, 12, 3, 0, 0}, 52},  {14, {19, 16, 14, 20, 15, 0, 0}, 84},
        {15, {20, 17, 15, 22, 18, 4, 1}, 97}, {20, {25, 22, 20, 32, 33, 24, 6}, 162},
    };
    // In these rows type 0 has level + 5, type 1 level + 2 and type 2 the level; type 3 joins at
    // level 5 with 2 and gains 2 per level, type 4 at 10 with 3 gaining 3, type 5 at 15 with 4
    // gaining 4, type 6 at 15 with 1 gaining 1. At level 10: 15 + 12 + 10 + 12 + 3 = 52.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        game.level = c.level;
        update_spawn_weights();
        for (int i = 0; i < ENEMY_TYPE_COUNT; i++)
            EXPECT_EQ(game.spawn_weights[i], c.weights[i]) << "type " << i;
        EXPECT_EQ(game.spawn_weight_total, c.total);
    }
}

// In these rows the interval below level 30 is the configured one less 0.04 per level past 1,
// floored at 0.08: level 20 gives 1 - 0.76 = 0.24, and base 0.3 at level 10 gives 0.3 - 0.36, held
// at 0.08. From level 30 it is 0.07, dropping 0.01 every 10 levels down to 0.01 from level 90.
TEST_F(EnemiesTest, SpawnIntervalShrinksWithTheLevel) {
    // A full pool stops the spawn right after the reload, so only the timer moves.
    struct Case {
        uint16_t level;
        float base, want;
    } cases[] = {
        {1, 1.0f, 1.0f},   {2, 1.0f, 0.96f},  {20, 1.0f, 0.24f},  {29, 1.0f, 0.08f},
        {30, 1.0f, 0.07f}, {39, 1.0f, 0.07f}, {40, 1.0f, 0.06f},  {89, 1.0f, 0.02f},
        {90, 1.0f, 0.01f}, {95, 1.0f, 0.01f}, {200, 1.0f, 0.01f}, {1, 0.5f, 0.5f},
        {10, 0.3f, 0.08f},  // the floor below level 30
        {30, 5.0f, 0.07f},  // from level 30 on the configured interval no longer counts
    };
    // Filled once for all rows: no row can spawn, so the pool stays full and each row sees only
    // the reload.
    fill_enemy_pool();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " base " << c.base);
        tunables.enemy_spawn_interval = c.base;
        game.level = c.level;
        // Below the 0.1 s frame, so the timer runs out this frame and is reloaded.
        game.enemy_spawn_timer = 0.05f;
        enemies_spawn();
        EXPECT_NEAR(game.enemy_spawn_timer, c.want, 1e-6f);
        EXPECT_EQ(game.enemy_pool.count, ENEMY_CAPACITY);
    }
    // No random draw is spent when the pool is full.
    const float next = rng_float();
    EXPECT_EQ(next, draws_after(SEED, 1)[0]);
}

// Five is the threshold: with five enemies the timer runs down by the frame (0.5 to 0.4) and
// spawns when it reaches zero within the frame; with fewer the spawn happens at once and the timer
// reloads to the 1.0 s interval.
TEST_F(EnemiesTest, SpawnWaitsForTheTimerOnlyWithFiveOrMoreEnemies) {
    struct Case {
        int enemies;
        float timer;
        int count_after;
        float timer_after;
    } cases[] = {
        {5, 0.5f, 5, 0.4f},  // waiting
        {5, 0.1f, 6, 1.0f},  // due this frame: spawns and reloads
        {4, 0.5f, 5, 1.0f},  // too few: the timer is forced to run out
        {0, 9.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enemies << " enemies, timer " << c.timer);
        reset_world();
        // Enemies at (15, 15) are on the map but outside the grown view.
        for (int i = 0; i < c.enemies; i++) add_enemy({15.0f, 0.5f, 15.0f});
        game.enemy_spawn_timer = c.timer;
        enemies_spawn();
        EXPECT_EQ(game.enemy_pool.count, c.count_after);
        EXPECT_NEAR(game.enemy_spawn_timer, c.timer_after, 1e-6f);
    }
}

// With a 10 s interval, frames 1 to 5 each spawn because fewer than five are present; the sixth
// frame, with five, only runs the reloaded timer down: 10 - 0.1 = 9.9.
TEST_F(EnemiesTest, FewerThanFiveEnemiesSpawnOneEveryFrame) {
    tunables.enemy_spawn_interval = 10.0f;
    for (int frame = 1; frame <= 5; frame++) {
        enemies_spawn();
        EXPECT_EQ(game.enemy_pool.count, frame);
    }
    enemies_spawn();
    EXPECT_EQ(game.enemy_pool.count, 5);
    EXPECT_NEAR(game.enemy_spawn_timer, 9.9f, 1e-5f);
}

// ---- Placement -------------------------------------------------------------

TEST_F(EnemiesTest, SpawnsJustOutsideTheGrownViewAlongTheFirstDraw) {
    const uint32_t seeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        reset_world();
        game.player_pos = {2.0f, 0.5f, -3.0f};
        set_view_half(3.0f);
        // The spawn turns its first draw into a bearing of draw * 360 degrees.
        const float angle = draws_after(seed, 1)[0] * 360.0f;
        // Reseeded so the spawn sees the very draw the angle was computed from.
        rng_seed(seed);
        enemies_spawn();
        Enemy* e = only_enemy();
        ASSERT_NE(e, nullptr);

        const float r = game.spawn_radius;
        // The kept radius grows from 0 in whole units, so it stays a whole number.
        EXPECT_EQ(r, std::floor(r));  // whole units from a start of 0
        float dx = e->position.x - game.player_pos.x;
        float dz = e->position.z - game.player_pos.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), r, 1e-4f);
        EXPECT_EQ(e->position.y, 0.5f);
        // Along the bearing of the first draw, at the first whole radius out of sight.
        const double rad = double(angle) * std::numbers::pi / 180.0;
        EXPECT_NEAR(dx, r * std::cos(rad), 1e-4);
        EXPECT_NEAR(dz, r * std::sin(rad), 1e-4);
        // The radius is the first whole one out of sight: r is outside the grown view while r - 1
        // on the same bearing is still inside. With the view reaching 4.5 out, a corner lies about
        // 6.36 away, so r is at most 7.
        EXPECT_FALSE(inside_grown_view(e->position.x, e->position.z));
        EXPECT_TRUE(inside_grown_view(game.player_pos.x + float((r - 1) * std::cos(rad)),
                                      game.player_pos.z + float((r - 1) * std::sin(rad))));
        // Facing the player.
        const float len = r;
        EXPECT_NEAR(e->direction.x, -dx / len, 1e-4f);
        EXPECT_NEAR(e->direction.z, -dz / len, 1e-4f);
        EXPECT_NEAR(e->direction.y, 0.0f, EPS);
        // Heading and target heading both start on the course toward the player, so a new enemy
        // needs no turn.
        EXPECT_FLOAT_EQ(e->target_heading, heading_of(e->direction.x, e->direction.z));
        EXPECT_EQ(e->heading, e->target_heading);
    }
}

// The search starts at the kept spawn_radius and does not shrink it when that radius is already
// out of sight.
TEST_F(EnemiesTest, SpawnSearchStartsFromTheKeptRadius) {
    struct Case {
        float radius_before, radius_after;
    } cases[] = {
        {12.0f, 12.0f},  // already out of sight: no shrinking back
        {7.0f, 7.0f},    // 7 units reach past the grown view in every bearing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius_before);
        reset_world();
        game.spawn_radius = c.radius_before;
        enemies_spawn();
        Enemy* e = only_enemy();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(game.spawn_radius, c.radius_after);
        // The player is at the origin here, so the enemy's distance from the origin is its radius.
        EXPECT_NEAR(std::hypot(e->position.x, e->position.z), c.radius_after, 1e-4f);
    }
}

// A point 1 unit from the player has |x| or |z| of at least 0.707, past the 0.5 half-size, so no
// bearing lands on the map. The candidate is dropped, the kept radius steps back from 1 to 0, and
// the timer stays at 0 so the search runs again next frame.
TEST_F(EnemiesTest, OffMapCandidateIsDroppedAndRetriedNextFrameFromOneUnitCloser) {
    // One unit out of a point view is off a movement area of half-size 0.5 in
    // every bearing.
    set_point_view();
    game.move_min_x = game.move_min_z = -0.5f;
    game.move_max_x = game.move_max_z = 0.5f;
    game.enemy_spawn_timer = 0.0f;
    enemies_spawn();
    EXPECT_EQ(game.enemy_pool.count, 0);
    EXPECT_EQ(game.spawn_radius, 0.0f);
    EXPECT_EQ(game.enemy_spawn_timer, 0.0f);
    // A dropped candidate writes nothing into the pool: every slot keeps the y of 0 from the
    // memset, where a placed enemy would have 0.5.
    for (int i = 0; i < ENEMY_CAPACITY; i++) {
        const Enemy* e = pool_at<Enemy>(&game.enemy_pool, i);
        ASSERT_EQ(e->position.y, 0.0f) << "slot " << i << " not zeroed";
    }
    // Only the angle was drawn: type and speed are never drawn for a dropped enemy.
    const float next = rng_float();
    EXPECT_EQ(next, draws_after(SEED, 2)[1]);
}

TEST_F(EnemiesTest, SpawnSearchEndsForDegenerateViews) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Rows with NaN or infinite view bounds, a view 1e9 out, and a NaN or infinite kept radius:
    // enemies_spawn must return, keep spawn_radius finite and place at most one enemy with finite
    // numbers.
    struct Case {
        const char* name;
        float view_lo, view_hi, map_half, radius;
    } cases[] = {
        {"view not a number", NaN, NaN, 20.0f, 0.0f},
        {"huge view", -1e9f, 1e9f, 1e12f, 0.0f},
        {"infinite view", -INF, INF, 20.0f, 0.0f},
        {"kept radius not a number", -3.0f, 3.0f, 20.0f, NaN},
        {"kept radius infinite", -3.0f, 3.0f, 20.0f, INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        game.view_min_x = game.view_min_z = c.view_lo;
        game.view_max_x = game.view_max_z = c.view_hi;
        game.move_min_x = game.move_min_z = -c.map_half;
        game.move_max_x = game.move_max_z = c.map_half;
        game.spawn_radius = c.radius;
        // A search that does not end hangs the test here rather than failing it.
        enemies_spawn();  // must return
        EXPECT_LE(game.enemy_pool.count, 1);
        EXPECT_TRUE(std::isfinite(game.spawn_radius));
        // Whether an enemy appears is left open; only its numbers must be finite.
        if (Enemy* e = only_enemy()) {
            EXPECT_TRUE(std::isfinite(e->position.x));
            EXPECT_TRUE(std::isfinite(e->position.z));
            EXPECT_TRUE(std::isfinite(e->direction.x));
            EXPECT_TRUE(std::isfinite(e->heading));
        }
    }
}

// ---- Type, health and speed of a new enemy ---------------------------------

TEST_F(EnemiesTest, NewEnemyTakesTypeThenSpeedFromTheDrawsInOrder) {
    // Draws: 0 = angle, 1 = type, 2 (and 3 from level 30) = speed jitter.
    struct Case {
        const char* name;
        int weighted_type;  // the only type with weight; -1 = the level's weights
        uint16_t level;
        uint8_t speed_level;  // the player's move-speed upgrades
        float base_speed;
        uint8_t want_type;
        int jitter_draws;  // how many speed draws the enemy uses
        float capped_at;   // 0 = below the player's speed
    } cases[] = {
        {"plain type 0", 0, 1, 0, 1.0f, 0, 1, 0},
        {"armed type 4", 4, 1, 0, 1.0f, 4, 1, 0},
        {"from level 30 a second jitter", 0, 30, 0, 1.0f, 0, 2, 0},
        {"faster than the player: capped", 2, 1, 0, 20.0f, 2, 1, 10.0f},
        {"capped at the upgraded speed", 2, 1, 1, 20.0f, 2, 1, 12.0f},
        {"type 6 keeps the player's pace", 6, 1, 0, 1.0f, 6, 0, 10.0f},
        {"type 6, upgraded player", 6, 40, 2, 1.0f, 6, 0, 13.68f},
        {"no weight at all: type 0", 7, 1, 0, 1.0f, 0, 1, 0},
    };
    // Speeds in the rows are the base plus 0.5 times each jitter draw, capped at the player's
    // speed: 10 with no upgrade, 12 with one. Type 6 draws no jitter and moves at the capped pace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        set_point_view();
        game.level = c.level;
        game.upgrade_levels[UPGRADE_MOVE_SPEED] = c.speed_level;
        memset(game.spawn_weights, 0, sizeof game.spawn_weights);
        game.spawn_weight_total = 0.0f;
        // An index at or past ENEMY_TYPE_COUNT leaves every weight and the total at zero; the row
        // then expects type 0.
        if (c.weighted_type < ENEMY_TYPE_COUNT) {
            // A weight of 3 on one type alone makes the type draw pick it whatever its value.
            game.spawn_weights[c.weighted_type] = 3.0f;
            game.spawn_weight_total = 3.0f;
        }
        // Set on the expected type so the base speed reaches the enemy spawned.
        tunables.enemy_move_speeds[c.want_type] = c.base_speed;
        // Five draws cover angle, type and up to two jitters, plus the first unused draw.
        const std::vector<float> d = draws_after(SEED, 5);
        rng_seed(SEED);
        enemies_spawn();
        Enemy* e = only_enemy();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, c.want_type);
        EXPECT_EQ(e->hp, tunables.enemy_initial_hps[c.want_type]);
        EXPECT_EQ(e->max_hp, tunables.enemy_initial_hps[c.want_type]);
        EXPECT_EQ(e->fire_timer, tunables.enemy_bullet_intervals[c.want_type]);
        float want_speed = c.capped_at;
        if (want_speed == 0.0f) {
            // For example, base 1 and d[2] = 0.4 give 1.2; from level 30 a second draw adds 0.5 *
            // d[3] more.
            want_speed = c.base_speed + 0.5f * d[2];
            if (c.jitter_draws == 2) want_speed += 0.5f * d[3];
        }
        EXPECT_NEAR(e->move_speed, want_speed, 1e-4f);
        // The draws used: angle, type, then the speed jitters.
        EXPECT_EQ(rng_float(), d[2 + c.jitter_draws]);
    }
}

// Spawns 4000 enemies at each level and compares each type's share with weight / total within
// 0.025; a type of weight zero must never appear.
TEST_F(EnemiesTest, TypeSharesFollowTheLevelWeights) {
    struct Case {
        uint16_t level;
        float shares[ENEMY_TYPE_COUNT];
    } cases[] = {
        {1, {0.6f, 0.3f, 0.1f, 0, 0, 0, 0}},
        {10, {15 / 52.f, 12 / 52.f, 10 / 52.f, 12 / 52.f, 3 / 52.f, 0, 0}},
        {15, {20 / 97.f, 17 / 97.f, 15 / 97.f, 22 / 97.f, 18 / 97.f, 4 / 97.f, 1 / 97.f}},
    };
    constexpr int SPAWNS = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        reset_world();
        set_point_view();
        game.level = c.level;
        update_spawn_weights();
        int counts[ENEMY_TYPE_COUNT] = {};
        for (int i = 0; i < SPAWNS; i++) {
            // Reset so each placement starts from radius 0; with the point view every candidate
            // lands 1 unit out.
            game.spawn_radius = 0.0f;
            enemies_spawn();
            Enemy* e = only_enemy();
            ASSERT_NE(e, nullptr);
            counts[e->type]++;
            // Emptying the pool keeps only_enemy on the new enemy and the count below five, so
            // every call spawns.
            pool_clear(&game.enemy_pool);
        }
        for (int t = 0; t < ENEMY_TYPE_COUNT; t++) {
            if (c.shares[t] == 0.0f)
                EXPECT_EQ(counts[t], 0) << "type " << t;
            else
                EXPECT_NEAR(float(counts[t]) / SPAWNS, c.shares[t], 0.025f) << "type " << t;
        }
    }
}

// ---- Motion and fire -------------------------------------------------------

TEST_F(EnemiesTest, EnemiesDriveAtThePlayerAndTheHullFollows) {
    struct Case {
        const char* name;
        Vec3 pos;
        float heading;
        Vec3 want_pos, want_dir;
        // In these rows a course of (-1, 0, 0) has heading 0 and (0, 0, 1) heading -90.
        float want_target, want_heading;
    } cases[] = {
        {"from +x", {10, 0.5f, 0}, 90, {9, 0.5f, 0}, {-1, 0, 0}, 0, 45},
        {"from -z", {0, 0.5f, -6}, -90, {0, 0.5f, -5}, {0, 0, 1}, -90, -90},
        {"diagonal, short turn across 180",
         {-3, 0.5f, -4},
         170,
         {-2.4f, 0.5f, -3.2f},
         {0.6f, 0, 0.8f},
         -126.869898f,
         -145},
    };
    // Rotation 90 degrees per second over a 0.5 s frame turns the hull at most 45 degrees; speed 2
    // moves the enemy 1 unit toward the player. Heading 170 toward -126.87 turns the short way
    // through 180: 170 + 45 = 215, wrapped to -145.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        tunables.enemy_rotation_speed = 90.0f;
        game.world_dt = 0.5f;
        Enemy* e = add_enemy(c.pos);
        e->move_speed = 2.0f;
        e->heading = c.heading;
        enemies_move_and_fire();
        EXPECT_NEAR(e->position.x, c.want_pos.x, EPS);
        EXPECT_NEAR(e->position.y, c.want_pos.y, EPS);
        EXPECT_NEAR(e->position.z, c.want_pos.z, EPS);
        EXPECT_NEAR(e->direction.x, c.want_dir.x, EPS);
        EXPECT_NEAR(e->direction.y, c.want_dir.y, EPS);
        EXPECT_NEAR(e->direction.z, c.want_dir.z, EPS);
        EXPECT_NEAR(e->target_heading, c.want_target, 1e-3f);
        EXPECT_NEAR(e->heading, c.want_heading, 1e-3f);
    }
}

// The blink timer drops by the 0.1 s frame while above zero and may pass below it (0.05 to -0.05);
// a timer already at 0 stays.
TEST_F(EnemiesTest, BlinkRunsDownOnlyWhileBlinking) {
    struct Case {
        float start, want;
    } cases[] = {{0.3f, 0.2f}, {0.05f, -0.05f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        reset_world();
        Enemy* e = add_enemy({10, 0.5f, 0});
        e->blink_timer = c.start;
        enemies_move_and_fire();
        EXPECT_NEAR(e->blink_timer, c.want, EPS);
    }
}

TEST_F(EnemiesTest, ArmedEnemiesFireWhenDueAndInRange) {
    // Range 5, frame 0.1 s, speed 1: the enemy closes 0.1 units per frame.
    struct Case {
        const char* name;
        uint8_t type;
        float distance, timer;
        float timer_after;
        int bullets;
    } cases[] = {
        {"out of range keeps its timer", 3, 8, 0.05f, 0.05f, 0},
        {"range is measured before the move", 3, 5.05f, 0.05f, 0.05f, 0},
        {"exactly at range", 3, 5, 0.05f, 0.05f, 0},
        {"in range, not due", 3, 4, 0.3f, 0.2f, 0},
        {"in range, due", 3, 4, 0.05f, 1.5f, 1},
        {"due this very frame", 3, 4, 0.1f, 1.5f, 1},
        {"type 4", 4, 4, 0.05f, 2.0f, 1},
        {"type 5 fires a pair", 5, 4, 0.05f, 2.5f, 2},
        {"unarmed never fires", 0, 1, 0.0f, 0.0f, 0},
        {"unarmed rammer", 6, 1, 0.0f, 0.0f, 0},
    };
    // Fire needs the distance before the move to be strictly below the range: 5.05 closes to 4.95
    // without firing, and exactly 5 does not fire either. Out of range the timer does not move; in
    // range it runs down by 0.1, fires when it reaches zero this frame (0.1 fires), then reloads
    // to the type's interval.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        Enemy* e = add_enemy({c.distance, 0.5f, 0.0f}, c.type);
        e->move_speed = 1.0f;
        e->fire_timer = c.timer;
        enemies_move_and_fire();
        EXPECT_NEAR(e->fire_timer, c.timer_after, EPS);
        std::vector<Bullet> shot = bullets();
        ASSERT_EQ(int(shot.size()), c.bullets);
        for (const Bullet& b : shot) {
            // Every shot carries the firing type as owner and that type's bullet speed.
            EXPECT_EQ(b.owner, c.type);
            EXPECT_EQ(b.speed, tunables.enemy_bullet_speeds[c.type]);
        }
    }
}

TEST_F(EnemiesTest, OutOfRangeEnemyFiresAfterTheRemainingTimeOnceInRange) {
    Enemy* e = add_enemy({20.0f, 0.5f, 0.0f}, 3);
    e->fire_timer = 0.25f;
    // The enemy's move_speed stays 0, so for all five frames it is out of range and its timer
    // holds at 0.25.
    for (int frame = 0; frame < 5; frame++) enemies_move_and_fire();  // speed 0: stays out
    EXPECT_FLOAT_EQ(e->fire_timer, 0.25f);
    // At x 16 the enemy is 4 away, inside the range of 5.
    game.player_pos.x = 16.0f;  // the player drives into its range
    enemies_move_and_fire();
    enemies_move_and_fire();
    EXPECT_EQ(game.bullet_pool.count, 0);
    // The timer runs 0.25 to 0.15, then 0.05, and this third frame fires and reloads to 1.5.
    enemies_move_and_fire();  // 0.3 s in range
    EXPECT_EQ(game.bullet_pool.count, 1);
    EXPECT_FLOAT_EQ(e->fire_timer, 1.5f);
}

TEST_F(EnemiesTest, MuzzlesFollowTheDrawnHull) {
    // The enemy sits 3 units along +x, so it drives (and aims) along -x; its
    // hull may still point elsewhere. Rotation speed 0 keeps the hull still.
    struct Muzzle {
        float dx, dz;
    };
    struct Case {
        const char* name;
        uint8_t type;
        float heading;
        std::vector<Muzzle> muzzles;
    } cases[] = {
        {"single gun along the course", 3, 0, {{-0.45f, 0}}},
        {"single gun, hull facing +z", 4, -90, {{0, 0.45f}}},
        {"twin guns, 0.4 left and 0.3 right", 5, 0, {{-0.45f, -0.4f}, {-0.45f, 0.3f}}},
        {"twin guns, hull facing +z", 5, -90, {{-0.4f, 0.45f}, {0.3f, 0.45f}}},
    };
    // Muzzles sit 0.45 ahead of the centre along the hull; type 5's two sit 0.4 to one side and
    // 0.3 to the other. Heading 0 faces -x, -90 faces +z, and the pair turns with the hull.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        Enemy* e = add_enemy({3.0f, 0.5f, 0.0f}, c.type);
        e->heading = c.heading;
        // Due on the first frame; 3 units is inside the range of 5.
        e->fire_timer = 0.01f;
        enemies_move_and_fire();
        std::vector<Bullet> shot = bullets();
        ASSERT_EQ(shot.size(), c.muzzles.size());
        for (size_t i = 0; i < shot.size(); i++) {
            SCOPED_TRACE(testing::Message() << "bullet " << i);
            const Bullet& b = shot[i];
            EXPECT_NEAR(b.position.x, 3.0f + c.muzzles[i].dx, EPS);
            EXPECT_EQ(b.position.y, 0.5f);
            EXPECT_NEAR(b.position.z, c.muzzles[i].dz, EPS);
            // Whatever the hull does, bullets fly along the course toward the player while
            // carrying the hull's heading.
            EXPECT_NEAR(b.direction.x, -1.0f, EPS);
            EXPECT_NEAR(b.direction.z, 0.0f, EPS);
            EXPECT_EQ(b.heading, c.heading);
            EXPECT_EQ(b.owner, c.type);
        }
    }
}

TEST_F(EnemiesTest, FullBulletPoolDropsEnemyShotsButReloads) {
    struct Case {
        int already, want;
    } cases[] = {{BULLET_CAPACITY, BULLET_CAPACITY}, {BULLET_CAPACITY - 1, BULLET_CAPACITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.already);
        reset_world();
        // Bullets with default fields serve only to occupy slots.
        for (int i = 0; i < c.already; i++) pool_new<Bullet>(&game.bullet_pool);
        Enemy* e = add_enemy({3.0f, 0.5f, 0.0f}, 5);
        e->fire_timer = 0.01f;
        enemies_move_and_fire();
        EXPECT_EQ(game.bullet_pool.count, c.want);
        EXPECT_FLOAT_EQ(e->fire_timer, 2.5f);
    }
}

// ---- Nearest enemy ---------------------------------------------------------

TEST_F(EnemiesTest, NearestEnemyIsTheClosestWithinHalfTheScreenWidth) {
    // Nearest by three-dimensional distance among enemies strictly closer than half the screen
    // width (270); ties go to the lower slot. With none in reach the result is null and the
    // distance out-parameter holds 270.
    struct Case {
        const char* name;
        std::vector<Vec3> enemies;  // in slot order
        int want_slot;              // -1 = none
        float want_distance;
    } cases[] = {
        {"no enemies", {}, -1, 270},
        {"a tie goes to the lower slot", {{3, 0.5f, 0}, {0, 0.5f, -3}}, 0, 3},
        {"closer in a higher slot", {{4, 0.5f, 0}, {0, 0.5f, 2}, {0, 0.5f, 2.5f}}, 1, 2},
        {"distance is three-dimensional", {{0, 3.5f, 0}, {2.5f, 0.5f, 0}}, 1, 2.5f},
        {"exactly half the screen away", {{270, 0.5f, 0}}, -1, 270},
        {"just inside half the screen", {{269.5f, 0.5f, 0}}, 0, 269.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        for (Vec3 p : c.enemies) add_enemy(p);
        // Preset to -1 so the row shows the distance is written even when nothing is found.
        float distance = -1.0f;
        Enemy* nearest = find_nearest_enemy(&distance);
        if (c.want_slot < 0) {
            EXPECT_EQ(nearest, nullptr);
        } else {
            ASSERT_NE(nearest, nullptr);
            EXPECT_EQ(slot_of(nearest), c.want_slot);
        }
        EXPECT_NEAR(distance, c.want_distance, EPS);
    }
}

// ---- Ramming ---------------------------------------------------------------

// What enemy_contact itself decides; the kill and the death are checked with
// the combat rules.
TEST_F(EnemiesTest, RammingCostsTheEnemysHealthOrTheRun) {
    // Contact is a per-axis box test, y included: for types 0 and 1 an offset of 0.5 on each axis
    // touches and 0.5001 misses. A non-lethal ram takes the enemy's health from the player's (20 -
    // 5 = 15) and sets the 0.2 s blink; a ram is lethal when the enemy's health is at least the
    // player's or its type is 6.
    struct Case {
        const char* name;
        Vec3 offset;  // enemy relative to the player
        uint8_t type;
        float hp;
        bool contact;
        float hp_after;  // the player's
        bool blink;
    } cases[] = {
        {"head-on", {0, 0, 0}, 0, 5, true, 15, true},
        {"on the box corner", {0.5f, 0.5f, -0.5f}, 1, 5, true, 15, true},
        {"just beyond the box", {0.5001f, 0, 0}, 0, 5, false, 20, false},
        {"above the box", {0, 0.6f, 0}, 0, 5, false, 20, false},
        {"almost all health", {0.2f, 0, 0.3f}, 2, 19.5f, true, 0.5f, true},
        // Lethal rams end the run instead: the player's health is not
        // reduced here (the death restores it to the full 20).
        {"as much health as the player", {0, 0, 0}, 0, 20, true, 20, false},
        {"more health than the player", {0, 0, 0}, 4, 30, true, 20, false},
        {"type 6 is lethal whatever its health", {0.1f, 0, 0}, 6, 1, true, 20, false},
        // The boss's box is bigger (0.85 + 0.15): it is touched where it is drawn.
        {"at the boss's front", {-1.0f, 0, 0.5f}, 5, 5, true, 15, true},
        {"just beyond the boss's box", {0, 0, 1.0001f}, 5, 5, false, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        game.player_pos = {2.0f, 0.5f, 3.0f};
        Enemy* e = add_enemy({2.0f + c.offset.x, 0.5f + c.offset.y, 3.0f + c.offset.z}, c.type);
        e->hp = c.hp;
        EXPECT_EQ(enemy_contact(e), c.contact);
        EXPECT_NEAR(game.player_hp, c.hp_after, EPS);
        // The blink is checked only where a hit is expected or no contact happened; lethal rows
        // leave it unchecked.
        if (c.blink) {
            EXPECT_FLOAT_EQ(game.player_blink_timer, 0.2f);
        } else if (!c.contact) {
            EXPECT_EQ(game.player_blink_timer, 0.0f);
        }
    }
    // A null enemy is no contact.
    EXPECT_FALSE(enemy_contact(nullptr));
}

// Needs the combat rules (damage_enemy, player_die): a ram destroys the enemy
// outright and a lethal ram ends the run.
TEST_F(EnemiesTest, RammingDestroysTheEnemyAndLethalRamsEndTheRun) {
    // Any contact removes the enemy and counts a kill of its type; the player ends at 20 - hp, or
    // back at 20 when the ram ends the run.
    struct Case {
        uint8_t type;
        float hp;
        bool game_over;
    } cases[] = {{0, 5, false}, {3, 19.5f, false}, {0, 20, true}, {6, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " hp " << c.hp);
        reset_world();
        // Placed on the player's own position so every row is in contact.
        Enemy* e = add_enemy(game.player_pos, c.type);
        e->hp = c.hp;
        EXPECT_TRUE(enemy_contact(e));
        EXPECT_EQ(game.enemy_pool.count, 0);
        EXPECT_EQ(game.kills_by_type[c.type], 1);
        EXPECT_EQ(game.game_over, c.game_over ? 1 : 0);
        EXPECT_NEAR(game.player_hp, c.game_over ? 20.0f : 20.0f - c.hp, EPS);
    }
}

}  // namespace
