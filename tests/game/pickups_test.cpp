// Diamonds, bombs and the blast area, heals, magnets, sparkles and the
// placement of new pickups.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rng.h"
#include "engine/tween.h"
#include "game/pickups.h"
#include "game/progression.h"
#include "sim_fixture.h"

namespace {

// A fixed seed lets the placement test replay exactly the draws the spawn code will take.
constexpr uint32_t PLACEMENT_SEED = 777;

// Seeds the generator and records the next n draws; seeding again with the same value afterwards
// makes the code under test take the same numbers, so expectations can be built from them.
std::vector<float> draws_after(uint32_t seed, int n) {
    rng_seed(seed);
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(rng_float());
    return v;
}

float distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Counts slots whose own active flag is set, independent of the system-wide
// pickup_particles.active flag.
int active_sparkles() {
    int n = 0;
    for (const Particle& p : game.pickup_particles.slots) n += p.active;
    return n;
}

// Compares red, green and blue only.
bool same_rgb(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class PickupsTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        Tunables& t = tunables;
        // As the tests below read them, the seven entries are: count (2.9 emits 2), duration min
        // and max, size min and max, velocity spread (the diamond's 2 gives d * 4 - 2) and the
        // end-size factor.
        const float diamond_sparkles[7] = {3, 0.4f, 0.8f, 0.1f, 0.3f, 2.0f, 0.5f};
        const float heal_sparkles[7] = {5, 0.5f, 1.0f, 0.2f, 0.4f, 3.0f, 0.25f};
        memcpy(t.diamond_particles_settings, diamond_sparkles, sizeof diamond_sparkles);
        memcpy(t.heal_particles_settings, heal_sparkles, sizeof heal_sparkles);
        t.diamond_remove_duration = 0.25f;
        t.bomb_spawn_interval = 5.0f;
        t.bomb_appear_duration = 0.5f;
        t.bomb_damage = 10.0f;
        t.bomb_radius = 2.0f;
        t.bomb_area_disappear_duration = 0.6f;
        t.heal_spawn_interval = 7.0f;
        t.heal_appear_duration = 0.4f;
        t.heal_remove_duration = 0.25f;
        t.magnet_spawn_interval = 9.0f;
        t.magnet_radius = 6.0f;
        t.magnet_duration = 10.0f;
        t.magnet_appear_duration = 0.4f;
        t.camera_shake_duration = 0.5f;
        t.player_initial_hp = 100.0f;
        t.level_up_appear_duration = 0.5f;
        t.hit_particles_per_hit = 2;
        t.hit_particles_duration_range[0] = 0.5f;
        t.hit_particles_duration_range[1] = 1.0f;
        t.hit_particles_size_range[0] = 0.1f;
        t.hit_particles_size_range[1] = 0.2f;
        // Set explicitly here so the worked numbers in the tests below do not depend on the
        // shipped values.
        t.hit_blink_duration = 0.25f;

        GameState& g = game;
        build_xp_tables();
        g.level = 1;
        load_level_entries(1);
        g.player_pos = {0.0f, 0.5f, 0.0f};
        g.player_hp = 100.0f;
        // A movement range of ±8.5 and a 0.05 s step are what every timer and bound expectation
        // below is counted from.
        g.move_min_x = g.move_min_z = -8.5f;
        g.move_max_x = g.move_max_z = 8.5f;
        g.world_dt = 0.05f;
    }

    // These helpers only place a pickup; its timers stay at their pool defaults, which count as
    // already appeared.
    static Diamond* add_diamond(Vec3 p) {
        Diamond* d = pool_new<Diamond>(&game.diamond_pool);
        d->position = p;
        return d;
    }
    static Bomb* add_bomb(Vec3 p) {
        Bomb* b = pool_new<Bomb>(&game.bomb_pool);
        b->position = p;
        return b;
    }
    static Heal* add_heal(Vec3 p) {
        Heal* h = pool_new<Heal>(&game.heal_pool);
        h->position = p;
        return h;
    }
    static Magnet* add_magnet(Vec3 p) {
        Magnet* m = pool_new<Magnet>(&game.magnet_pool);
        m->position = p;
        return m;
    }
    // hp and max_hp start equal, so blast damage can be read straight off hp.
    static Enemy* add_enemy(Vec3 p, float hp) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = p;
        e->hp = e->max_hp = hp;
        return e;
    }
};

// ---------------------------------------------------------------- diamonds

TEST_F(PickupsTest, DiamondBoxIsInclusive) {
    struct Case {
        float dx, dz;
        bool collected;
    };
    // With the player at the origin, a diamond is taken when both |dx| and |dz| are at most 0.8;
    // 0.81 on either axis misses.
    const Case cases[] = {
        {0.8f, 0.8f, true},   {-0.8f, -0.8f, true},  {0.8f, -0.8f, true},  {0.0f, 0.0f, true},
        {0.81f, 0.0f, false}, {0.0f, -0.81f, false}, {0.8f, 0.81f, false},
    };
    for (const Case& c : cases) {
        pool_clear(&game.diamond_pool);
        game.xp = 0;
        Diamond* d = add_diamond({c.dx, 0.5f, c.dz});
        diamonds_step();
        // Each diamond gives 10 xp, and remove_timer starts at diamond_remove_duration, 0.25.
        EXPECT_EQ(game.xp, c.collected ? 10u : 0u) << c.dx << ", " << c.dz;
        EXPECT_FLOAT_EQ(d->remove_timer, c.collected ? 0.25f : 0.0f) << c.dx << ", " << c.dz;
    }
}

TEST_F(PickupsTest, MagnetPullsDiamondsWithinReach) {
    struct Case {
        const char* name;
        float magnet_timer;
        uint8_t range_level;
        Vec3 start, end;
        bool collected;
    };
    // world_dt 0.05: a pull covers 0.75 units.
    const Case cases[] = {
        {"straight", 2.0f, 0, {5, 0.5f, 0}, {4.25f, 0.5f, 0}, false},
        {"diagonal", 2.0f, 0, {3, 0.5f, 4}, {2.55f, 0.5f, 3.4f}, false},
        {"exactly at reach", 2.0f, 0, {6, 0.5f, 0}, {6, 0.5f, 0}, false},
        {"beyond reach", 2.0f, 0, {0, 0.5f, -7}, {0, 0.5f, -7}, false},
        {"upgraded reach", 2.0f, 1, {0, 0.5f, -7}, {0, 0.5f, -6.25f}, false},
        {"magnet off", 0.0f, 0, {5, 0.5f, 0}, {5, 0.5f, 0}, false},
        {"pulled into the box", 2.0f, 0, {1.5f, 0.5f, 0}, {0.75f, 0.5f, 0}, true},
    };
    for (const Case& c : cases) {
        pool_clear(&game.diamond_pool);
        game.xp = 0;
        game.magnet_timer = c.magnet_timer;
        // Level 1 of the range upgrade must reach past 7 units, since that row is pulled and the
        // level 0 row is not.
        game.upgrade_levels[UPGRADE_MAGNET_RANGE] = c.range_level;
        Diamond* d = add_diamond(c.start);
        diamonds_step();
        EXPECT_NEAR(d->position.x, c.end.x, 1e-5) << c.name;
        EXPECT_NEAR(d->position.y, c.end.y, 1e-5) << c.name;
        EXPECT_NEAR(d->position.z, c.end.z, 1e-5) << c.name;
        EXPECT_EQ(game.xp, c.collected ? 10u : 0u) << c.name;
        EXPECT_EQ(game.magnet_timer, c.magnet_timer) << c.name;  // counted down elsewhere
    }
}

TEST_F(PickupsTest, CollectedDiamondSparklesThenVanishes) {
    struct Case {
        float count;
        int sparkles;
    };
    const Case cases[] = {{0.0f, 0}, {3.0f, 3}, {2.9f, 2}};
    // Steps of 0.1 s against a 0.25 s removal: 0.25, 0.15, 0.05, then -0.05 on the fourth call,
    // when the pool empties.
    game.world_dt = 0.1f;
    for (const Case& c : cases) {
        pool_clear(&game.diamond_pool);
        memset(game.pickup_particles.slots, 0, sizeof game.pickup_particles.slots);
        game.pickup_particles.active = 0;
        game.xp = 0;
        // Overrides only the count entry; the row with count 0 still expects the particle system
        // flagged active.
        tunables.diamond_particles_settings[0] = c.count;
        add_diamond({0.2f, 0.5f, 0.0f});
        diamonds_step();
        EXPECT_EQ(active_sparkles(), c.sparkles) << c.count;
        EXPECT_TRUE(game.pickup_particles.active) << c.count;
        // 0.25 s to vanish, the player still on top of it: never collected twice.
        diamonds_step();
        diamonds_step();
        EXPECT_EQ(game.diamond_pool.count, 1) << c.count;
        diamonds_step();
        EXPECT_EQ(game.diamond_pool.count, 0) << c.count;
        // The diamond sits under the player on every step, yet xp stays at 10.
        EXPECT_EQ(game.xp, 10u) << c.count;
    }
}

// 40 + 10 = 50 xp against level 1's 80-xp span gives a target of 0.625; halfway through the
// one-second tween, an ease-out covers 0.75 of the 0.125 change.
TEST_F(PickupsTest, ExperienceBarEasesTowardTheNewFraction) {
    game.xp = 40;
    game.xp_bar_value = 0.5f;
    add_diamond({0, 0.5f, 0});
    diamonds_step();
    EXPECT_EQ(game.xp, 50u);
    EXPECT_FLOAT_EQ(game.xp_bar_target, 50.0f / 80.0f);
    EXPECT_EQ(tween_count(), 1);
    tween_advance(0.5f);  // halfway through one second, eased out
    EXPECT_NEAR(game.xp_bar_value, 0.5f + 0.125f * 0.75f, 1e-5);
    tween_advance(0.5f);
    EXPECT_FLOAT_EQ(game.xp_bar_value, 0.625f);
    EXPECT_FALSE(game.level_up_open);
}

TEST_F(PickupsTest, TwoDiamondsInOneFrameBothCountAndTheFirstLevelsUp) {
    // The first diamond lifts 70 to 80 and levels up; the second still counts, giving 90, which is
    // 10 into level 2's 100-xp span, so the bar target is 0.1.
    game.xp = 70;
    Diamond* first = add_diamond({0.1f, 0.5f, 0});
    Diamond* second = add_diamond({-0.1f, 0.5f, 0});
    diamonds_step();
    EXPECT_EQ(game.xp, 90u);
    EXPECT_TRUE(game.level_up_open);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(texts[GameText::level], "Level 2");
    // Level 2 runs from 80 to 180 xp.
    EXPECT_FLOAT_EQ(game.xp_bar_target, 0.1f);
    EXPECT_FLOAT_EQ(first->remove_timer, 0.25f);
    EXPECT_FLOAT_EQ(second->remove_timer, 0.25f);
    // Both pickups and the level-up leave a single xp-bar tween running.
    EXPECT_EQ(tween_count(), 1);
}

TEST_F(PickupsTest, DiamondSparklesTakeTheirDrawsInOrder) {
    // Three sparkles at eight draws each: duration, three velocity components, size, rotation,
    // spin magnitude and spin sign, in that order.
    const std::vector<float> r = draws_after(31, 24);
    rng_seed(31);
    add_diamond({1.0f, 0.5f, -2.0f});
    // The player stands 0.5 away on both axes, inside the box; the sparkles must start at the
    // diamond, not at the player.
    game.player_pos = {1.5f, 0.5f, -2.5f};
    diamonds_step();
    ASSERT_EQ(active_sparkles(), 3);
    for (int i = 0; i < 3; i++) {
        const Particle& p = game.pickup_particles.slots[i];
        const float* d = &r[size_t(i) * 8];
        EXPECT_NEAR(p.duration, 0.4f + d[0] * 0.4f, 1e-6) << i;
        EXPECT_FLOAT_EQ(p.velocity.x, d[1] * 4.0f - 2.0f) << i;
        EXPECT_FLOAT_EQ(p.velocity.y, d[2] * 4.0f - 2.0f) << i;
        EXPECT_FLOAT_EQ(p.velocity.z, d[3] * 4.0f - 2.0f) << i;
        EXPECT_FLOAT_EQ(p.start_velocity.z, p.velocity.z) << i;
        EXPECT_EQ(p.end_velocity.x, 0.0f);
        EXPECT_NEAR(p.size, 0.1f + d[4] * 0.2f, 1e-6) << i;
        EXPECT_FLOAT_EQ(p.start_size, p.size) << i;
        EXPECT_FLOAT_EQ(p.end_size, p.size * 0.5f) << i;
        EXPECT_FLOAT_EQ(p.rotation, 360.0f * d[5]) << i;
        const float spin = 200.0f + 200.0f * d[6];
        // A draw above 0.5 makes the spin positive; otherwise it is negated.
        EXPECT_FLOAT_EQ(p.rotation_speed, d[7] > 0.5f ? spin : -spin) << i;
        EXPECT_FLOAT_EQ(p.position.x, 1.0f);
        EXPECT_FLOAT_EQ(p.position.y, 0.5f);
        EXPECT_FLOAT_EQ(p.position.z, -2.0f);
        EXPECT_TRUE(same_rgb(p.color, {255, 255, 255}));
        EXPECT_TRUE(same_rgb(p.end_color, {128, 255, 255}));
    }
}

// Rows imply a ring of 100 slots and a budget of 99 checks shared by one pickup's sparkles: from
// 98 an empty ring fills 98, 99 and 0 and leaves next at 1; a full ring from 10 ends at 9 (10 + 99
// wraps past 100); with only slot 99 free, starting at 0, the checks stop at 98 and nothing is
// emitted.
TEST_F(PickupsTest, SparkleRingSkipsLiveSlotsAndGivesUpAfter99Checks) {
    struct Case {
        const char* name;
        int free_slot;  // -1: none, -2: all free
        uint16_t next;
        int emitted;
        uint16_t next_after;
    };
    const Case cases[] = {
        {"empty ring wraps", -2, 98, 3, 1},
        {"one free slot", 40, 0, 1, 99},
        {"full ring", -1, 10, 0, 9},
        {"free slot past the last check", 99, 0, 0, 99},
    };
    for (const Case& c : cases) {
        memset(game.pickup_particles.slots, 0, sizeof game.pickup_particles.slots);
        if (c.free_slot != -2)
            for (Particle& p : game.pickup_particles.slots) p.active = 1;
        if (c.free_slot >= 0) game.pickup_particles.slots[c.free_slot].active = 0;
        // Counting before the pickup isolates what this one collection emitted from the slots
        // pre-marked live.
        const int before = active_sparkles();
        game.pickup_particles.next = c.next;
        game.xp = 0;
        pool_clear(&game.diamond_pool);
        add_diamond({0, 0.5f, 0});
        diamonds_step();
        EXPECT_EQ(active_sparkles() - before, c.emitted) << c.name;
        EXPECT_EQ(game.pickup_particles.next, c.next_after) << c.name;
    }
}

// The numbers follow an ease of k squared, where k is time over duration: at k 0.5, size 1 - 0.5 ×
// 0.25 = 0.875, velocity 2 × 0.75 = 1.5, and alpha int(255 × 0.75) = 191.
TEST_F(PickupsTest, SparklesSlowDownShrinkAndFadeWithoutGravity) {
    Particle& p = game.pickup_particles.slots[3];
    p.active = 1;
    p.duration = 1.0f;
    p.size = p.start_size = 1.0f;
    p.end_size = 0.5f;
    p.color = p.start_color = {255, 255, 255};
    p.end_color = {128, 255, 128};
    p.position = {0.0f, 0.1f, 0.0f};
    p.velocity = p.start_velocity = {2.0f, -2.0f, 0.0f};
    p.rotation_speed = 100.0f;
    game.pickup_particles.active = 1;

    pickup_particles_step(0.5f);  // k 0.5
    EXPECT_NEAR(p.size, 0.875f, 1e-6);
    EXPECT_TRUE(same_rgb(p.color, {128, 255, 128}));
    EXPECT_NEAR(p.velocity.x, 1.5f, 1e-6);
    EXPECT_NEAR(p.velocity.y, -1.5f, 1e-6);
    // Position moves by the already eased velocity: 1.5 × 0.5 = 0.75 on x, and 0.1 - 0.75 = -0.65
    // on y.
    EXPECT_NEAR(p.position.x, 0.75f, 1e-6);
    EXPECT_NEAR(p.position.y, -0.65f, 1e-6);  // below the ground, no bounce
    EXPECT_EQ(p.alpha, 191.0f);
    EXPECT_FLOAT_EQ(p.rotation, 50.0f);

    pickup_particles_step(0.25f);  // k 0.75: the colour arrived at k 0.5
    EXPECT_TRUE(same_rgb(p.color, {128, 255, 128}));
    EXPECT_EQ(p.alpha, float(int(255.0f - 255.0f * 0.5625f)));
    pickup_particles_step(0.25f);  // exactly the duration: still alive
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.alpha, 0.0f);
    pickup_particles_step(0.01f);
    EXPECT_FALSE(p.active);
    EXPECT_FALSE(game.pickup_particles.active);
}

// ------------------------------------------------------------------- bombs

TEST_F(PickupsTest, BlastHurtsEnemiesStrictlyInsideTheRadius) {
    // The player at (1.5, 0.5, 0.5) is inside the bomb's 0.8 box, so every row blows the bomb on
    // the first step.
    struct Case {
        const char* name;
        uint8_t radius_level, damage_level;
        Vec3 enemy;
        float hp, hp_after;
        bool alive;
    };
    // The bomb lies at (1, 0.5, 1); radius 2 (2.2 at level 1); damage 10 (12 at level 1).
    const Case cases[] = {
        {"inside", 0, 0, {2.99f, 0.5f, 1}, 50, 40, true},
        {"exactly at the radius", 0, 0, {3, 0.5f, 1}, 50, 50, true},
        {"at the radius along z", 0, 0, {1, 0.5f, -1}, 50, 50, true},
        {"upgraded radius", 1, 0, {3.1f, 0.5f, 1}, 50, 40, true},
        {"upgraded damage", 0, 1, {1, 0.5f, 2}, 50, 38, true},
        {"killed", 0, 0, {1, 0.5f, 1}, 10, 0, false},
    };
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        pool_clear(&game.bomb_pool);
        game.upgrade_levels[UPGRADE_BOMB_RANGE] = c.radius_level;
        game.upgrade_levels[UPGRADE_BOMB_DAMAGE] = c.damage_level;
        game.player_pos = {1.5f, 0.5f, 0.5f};
        add_bomb({1, 0.5f, 1});
        Enemy* e = add_enemy(c.enemy, c.hp);
        bombs_step();
        EXPECT_EQ(game.bomb_pool.count, 0) << c.name;
        // The enemy is the only one in the pool, so slot 0 being free means the blast killed it.
        EXPECT_EQ(pool_slot_used(&game.enemy_pool, 0), c.alive) << c.name;
        if (c.alive) {
            EXPECT_NEAR(e->hp, c.hp_after, 1e-4) << c.name;
        }
    }
}

TEST_F(PickupsTest, BlastSetsShakeSlowMotionAndTheNextCountdown) {
    // The fields are visible, position, appear timer and disappear timer, in that order.
    game.bomb_area = {1, {2, 0.02f, 2}, 0.0f, 0.0f};
    game.bomb_spawn_timer = -0.01f;
    // The bomb sits exactly on the box corner, so it is taken.
    Bomb* bomb = add_bomb({0.8f, 0.5f, -0.8f});
    bomb->appear_timer = 0.5f;  // still appearing: it blows all the same
    bombs_step();
    EXPECT_EQ(game.bomb_pool.count, 0);
    EXPECT_FLOAT_EQ(game.camera_shake_timer, 0.5f);
    EXPECT_FLOAT_EQ(game.slow_motion_timer, 0.2f);
    // The next countdown restarts at bomb_spawn_interval, and the shake at camera_shake_duration.
    EXPECT_FLOAT_EQ(game.bomb_spawn_timer, 5.0f);
    // The area starts vanishing in the same call.
    EXPECT_TRUE(game.bomb_area.visible);
    // 0.6 of vanish time, less this step's 0.05.
    EXPECT_NEAR(game.bomb_area.disappear_timer, 0.55f, 1e-6);
}

TEST_F(PickupsTest, UntouchedBombStaysAndOnlyAppears) {
    // The bomb is 0.01 outside the box, and the enemy beside it is expected to keep all 50 hp.
    Bomb* bomb = add_bomb({0.81f, 0.5f, 0.0f});
    bomb->appear_timer = 0.5f;
    add_enemy({1.0f, 0.5f, 0.0f}, 50);
    bombs_step();
    EXPECT_EQ(game.bomb_pool.count, 1);
    EXPECT_FLOAT_EQ(bomb->appear_timer, 0.45f);
    EXPECT_EQ(game.camera_shake_timer, 0.0f);
    EXPECT_FLOAT_EQ(pool_at<Enemy>(&game.enemy_pool, 0)->hp, 50.0f);
}

TEST_F(PickupsTest, BombSpawnsOnceWhenItsCountdownRunsOut) {
    // 0.06 - 0.05 leaves 0.01, so the first step spawns nothing and the second does.
    game.bomb_spawn_timer = 0.06f;
    bombs_step();  // 0.01 left
    EXPECT_EQ(game.bomb_pool.count, 0);
    bombs_step();
    ASSERT_EQ(game.bomb_pool.count, 1);
    const Bomb* bomb = pool_at<Bomb>(&game.bomb_pool, 0);
    EXPECT_FLOAT_EQ(bomb->position.y, 0.5f);
    EXPECT_GE(distance(bomb->position, game.player_pos), 3.0f);
    // The blast circle fits inside the movement range.
    EXPECT_GE(bomb->position.x, -6.5f);
    EXPECT_LE(bomb->position.x, 6.5f);
    EXPECT_GE(bomb->position.z, -6.5f);
    EXPECT_LE(bomb->position.z, 6.5f);
    // 0.5 of appear time, less this step's 0.05; the area gets the same 0.45.
    EXPECT_FLOAT_EQ(bomb->appear_timer, 0.45f);  // the same call starts its appearance

    const BombArea& area = game.bomb_area;
    EXPECT_TRUE(area.visible);
    EXPECT_FLOAT_EQ(area.position.x, bomb->position.x);
    EXPECT_NEAR(area.position.y, 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(area.position.z, bomb->position.z);
    EXPECT_FLOAT_EQ(area.appear_timer, 0.45f);

    // One at a time: the countdown waits for the blast.
    for (int i = 0; i < 300; i++) bombs_step();
    EXPECT_EQ(game.bomb_pool.count, 1);
}

TEST_F(PickupsTest, BombsKeepClearOfTheMapEdgeOrSitOnTheCentreLine) {
    struct Case {
        const char* name;
        float min_x, max_x, min_z, max_z;
        bool x_fixed, z_fixed;
        float x, z;
    };
    // When an axis is narrower than twice the radius (4), the bomb sits at its centre: (-1, 1)
    // gives 0, (2, 4) gives 3 and (-3, 0) gives -1.5; a width of 4.1 still leaves random room.
    const Case cases[] = {
        {"narrow in x", -1.0f, 1.0f, -8.5f, 8.5f, true, false, 0.0f, 0.0f},
        {"narrow off-centre", 2.0f, 4.0f, -8.5f, 8.5f, true, false, 3.0f, 0.0f},
        {"narrow in z", -8.5f, 8.5f, -3.0f, 0.0f, false, true, 0.0f, -1.5f},
        {"just fits", -8.5f, -4.4f, -8.5f, 8.5f, false, false, 0.0f, 0.0f},
        {"narrow both ways", -1.0f, 1.0f, -1.0f, 1.0f, true, true, 0.0f, 0.0f},
    };
    // Close enough that the centre fails every try, far enough not to touch it.
    game.player_pos = {0.0f, 0.5f, 1.0f};
    for (const Case& c : cases) {
        pool_clear(&game.bomb_pool);
        game.move_min_x = c.min_x;
        game.move_max_x = c.max_x;
        game.move_min_z = c.min_z;
        game.move_max_z = c.max_z;
        game.bomb_spawn_timer = 0.01f;
        bombs_step();
        ASSERT_EQ(game.bomb_pool.count, 1) << c.name;
        const Vec3 p = pool_at<Bomb>(&game.bomb_pool, 0)->position;
        if (c.x_fixed) {
            EXPECT_FLOAT_EQ(p.x, c.x) << c.name;
        } else {
            EXPECT_TRUE(p.x >= c.min_x + 2 && p.x <= c.max_x - 2) << c.name << " " << p.x;
        }
        if (c.z_fixed) {
            EXPECT_FLOAT_EQ(p.z, c.z) << c.name;
        } else {
            EXPECT_TRUE(p.z >= c.min_z + 2 && p.z <= c.max_z - 2) << c.name << " " << p.z;
        }
    }
}

TEST_F(PickupsTest, BlastAreaShowsUntilItHasVanished) {
    struct Case {
        float appear, disappear;
        float appear_after, disappear_after;
        bool visible_after;
    };
    // A disappear timer already at zero means no vanish has started; one that counts down to zero
    // or below hides the area, as 0.05 reaching 0.0 does in the last row.
    const Case cases[] = {
        {0.3f, 0.0f, 0.25f, 0.0f, true},  // a bomb lies there: no end yet
        {0.0f, 0.12f, 0.0f, 0.07f, true},
        {0.0f, 0.03f, 0.0f, -0.02f, false},
        {0.02f, 0.05f, -0.03f, 0.0f, false},
    };
    for (const Case& c : cases) {
        game.bomb_area = {1, {0, 0.02f, 0}, c.appear, c.disappear};
        bombs_step();
        EXPECT_EQ(game.bomb_area.visible, c.visible_after ? 1 : 0) << c.disappear;
        EXPECT_NEAR(game.bomb_area.appear_timer, c.appear_after, 1e-6) << c.appear;
        EXPECT_NEAR(game.bomb_area.disappear_timer, c.disappear_after, 1e-6) << c.disappear;
    }
    // A hidden area is left alone.
    game.bomb_area = {0, {0, 0.02f, 0}, 0.3f, 0.3f};
    bombs_step();
    EXPECT_FLOAT_EQ(game.bomb_area.appear_timer, 0.3f);
    EXPECT_FLOAT_EQ(game.bomb_area.disappear_timer, 0.3f);
}

// -------------------------------------------------------------------- heals

TEST_F(PickupsTest, HealRestoresFullHealth) {
    struct Case {
        float hp;
        uint8_t health_level;
        float hp_after;
    };
    // Healing sets hp to the maximum, 100 at level 0 and 130 with one max-health level, even when
    // hp is already full.
    const Case cases[] = {{30.0f, 0, 100.0f}, {100.0f, 0, 100.0f}, {30.0f, 1, 130.0f}};
    for (const Case& c : cases) {
        pool_clear(&game.heal_pool);
        game.player_hp = c.hp;
        game.upgrade_levels[UPGRADE_MAX_HEALTH] = c.health_level;
        Heal* heal = add_heal({0.8f, 0.5f, 0.8f});
        heals_step();
        EXPECT_FLOAT_EQ(game.player_hp, c.hp_after) << c.hp;
        EXPECT_FLOAT_EQ(heal->remove_timer, 0.25f) << c.hp;
    }
}

TEST_F(PickupsTest, HealAtFullHealthStillVanishesAndRestartsTheCountdown) {
    game.world_dt = 0.1f;
    // While a heal is on the map, its negative countdown is expected to hold still.
    game.heal_spawn_timer = -0.5f;  // waiting for this heal to go
    add_heal({0.0f, 0.5f, 0.0f});
    heals_step();  // taken: 0.25 s to vanish
    EXPECT_FLOAT_EQ(game.player_hp, 100.0f);
    heals_step();
    heals_step();
    // With steps of 0.1 s, the heal is still there after three calls (0.05 left) and goes on the
    // fourth.
    EXPECT_EQ(game.heal_pool.count, 1);
    EXPECT_FLOAT_EQ(game.heal_spawn_timer, -0.5f);
    heals_step();
    EXPECT_EQ(game.heal_pool.count, 0);
    // Once the heal is gone, the countdown restarts at heal_spawn_interval.
    EXPECT_FLOAT_EQ(game.heal_spawn_timer, 7.0f);
}

TEST_F(PickupsTest, HealSparklesRiseAboveTheHeal) {
    const std::vector<float> r = draws_after(8, 8);
    rng_seed(8);
    add_heal({-0.5f, 0.5f, 0.5f});
    heals_step();
    // The heal settings ask for five sparkles.
    ASSERT_EQ(active_sparkles(), 5);
    const Particle& p = game.pickup_particles.slots[0];
    EXPECT_FLOAT_EQ(p.position.x, -0.5f);
    // Sparkles start 0.25 above the heal's 0.5 height, and their spread, 3, gives r * 6 - 3.
    EXPECT_FLOAT_EQ(p.position.y, 0.75f);
    EXPECT_FLOAT_EQ(p.position.z, 0.5f);
    EXPECT_NEAR(p.duration, 0.5f + r[0] * 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(p.velocity.x, r[1] * 6.0f - 3.0f);
    EXPECT_FLOAT_EQ(p.end_size, p.size * 0.25f);
    EXPECT_TRUE(same_rgb(p.end_color, {128, 255, 128}));
}

TEST_F(PickupsTest, HealSpawnsAwayFromThePlayer) {
    game.heal_spawn_timer = 0.01f;
    heals_step();
    ASSERT_EQ(game.heal_pool.count, 1);
    const Heal* heal = pool_at<Heal>(&game.heal_pool, 0);
    EXPECT_GE(distance(heal->position, game.player_pos), 3.0f);
    EXPECT_FLOAT_EQ(heal->position.y, 0.5f);
    // 0.4 of appear time, less this call's 0.05.
    EXPECT_FLOAT_EQ(heal->appear_timer, 0.35f);  // appearing from the same call
    EXPECT_EQ(heal->remove_timer, 0.0f);
    // No second heal spawns while one is on the map.
    for (int i = 0; i < 300; i++) heals_step();
    EXPECT_EQ(game.heal_pool.count, 1);
}

// ------------------------------------------------------------------ magnets

TEST_F(PickupsTest, TakingAMagnetStartsAFullDuration) {
    struct Case {
        float left;
        uint8_t duration_level;
        float after;
    };
    // Taken and counted down by this frame's 0.05 s.
    const Case cases[] = {{0.0f, 0, 9.95f}, {2.5f, 0, 9.95f}, {9.99f, 0, 9.95f}, {2.5f, 1, 12.95f}};
    for (const Case& c : cases) {
        pool_clear(&game.magnet_pool);
        game.magnet_timer = c.left;
        game.magnet_spawn_timer = -0.2f;
        game.upgrade_levels[UPGRADE_MAGNET_DURATION] = c.duration_level;
        add_magnet({-0.8f, 0.5f, 0.8f});
        magnets_step();
        EXPECT_NEAR(game.magnet_timer, c.after, 1e-5) << c.left;
        EXPECT_EQ(game.magnet_pool.count, 0) << c.left;
        EXPECT_FLOAT_EQ(game.magnet_spawn_timer, 9.0f) << c.left;
    }
}

TEST_F(PickupsTest, MagnetEffectCountsDownToZeroOrBelowAndStops) {
    // The magnet is 0.01 outside the box, so it is only counted toward appearing.
    Magnet* magnet = add_magnet({0.81f, 0.5f, 0.0f});
    magnet->appear_timer = 0.4f;
    game.magnet_timer = 0.03f;
    magnets_step();
    // The effect runs from 0.03 to -0.02 and then stops: the second step leaves it there.
    EXPECT_NEAR(game.magnet_timer, -0.02f, 1e-6);
    EXPECT_FLOAT_EQ(magnet->appear_timer, 0.35f);
    magnets_step();
    EXPECT_NEAR(game.magnet_timer, -0.02f, 1e-6);
    EXPECT_EQ(game.magnet_pool.count, 1);
}

TEST_F(PickupsTest, MagnetSpawnsOnceWhenItsCountdownRunsOut) {
    // 0.05 - 0.05 reaches exactly zero, which is enough to spawn on this step.
    game.magnet_spawn_timer = 0.05f;
    magnets_step();
    ASSERT_EQ(game.magnet_pool.count, 1);
    const Magnet* magnet = pool_at<Magnet>(&game.magnet_pool, 0);
    EXPECT_GE(distance(magnet->position, game.player_pos), 3.0f);
    EXPECT_FLOAT_EQ(magnet->appear_timer, 0.35f);
    for (int i = 0; i < 300; i++) magnets_step();
    EXPECT_EQ(game.magnet_pool.count, 1);
}

TEST_F(PickupsTest, ZeroIntervalsNeverSpawn) {
    tunables.bomb_spawn_interval = 0;
    tunables.heal_spawn_interval = 0;
    tunables.magnet_spawn_interval = 0;
    // With a zero interval, even countdowns already at zero must never spawn.
    game.bomb_spawn_timer = game.heal_spawn_timer = game.magnet_spawn_timer = 0;
    for (int i = 0; i < 500; i++) {
        bombs_step();
        heals_step();
        magnets_step();
    }
    EXPECT_EQ(game.bomb_pool.count, 0);
    EXPECT_EQ(game.heal_pool.count, 0);
    EXPECT_EQ(game.magnet_pool.count, 0);
}

// ---------------------------------------------------------------- placement

TEST_F(PickupsTest, PlacementTakesTheFirstTryFarEnoughElseTheLast) {
    struct Case {
        const char* name;
        // Both axes share one range, so one pair of bounds sets a square map.
        float min, max;  // the movement range on both axes
    };
    const Case cases[] = {
        {"open map", -8.5f, 8.5f},
        {"every try too close", -1.0f, 1.0f},
    };
    // A heal placed on the player is taken at once; without sparkles that
    // draws nothing more from the generator.
    tunables.heal_particles_settings[0] = 0;
    for (const Case& c : cases) {
        pool_clear(&game.heal_pool);
        game.move_min_x = game.move_min_z = c.min;
        // At ±1 no point is farther than about 1.41 from the origin, so with the player there
        // every try falls short of 3.
        game.move_max_x = game.move_max_z = c.max;

        // Replay the tries: x then z per try, at most 100 of them.
        const std::vector<float> r = draws_after(PLACEMENT_SEED, 201);
        // Placement keeps the height at 0.5; only x and z are drawn.
        Vec3 expected = {0, 0.5f, 0};
        size_t used = 0;
        for (int i = 0; i < 100; i++) {
            expected.x = c.min + r[used++] * (c.max - c.min);
            expected.z = c.min + r[used++] * (c.max - c.min);
            // The first try at least 3 units away wins; if none does, the loop ends on the 100th
            // try, as the placement is expected to.
            if (distance(expected, game.player_pos) >= 3.0f) break;
        }
        rng_seed(PLACEMENT_SEED);
        game.heal_spawn_timer = 0.01f;
        heals_step();
        ASSERT_EQ(game.heal_pool.count, 1) << c.name;
        const Vec3 p = pool_at<Heal>(&game.heal_pool, 0)->position;
        EXPECT_FLOAT_EQ(p.x, expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.z, expected.z) << c.name;
        // The next draw must be r[used], which shows the placement took exactly as many draws as
        // the replay.
        EXPECT_FLOAT_EQ(rng_float(), r[used]) << c.name << ": draws used";
        if (c.min == -1.0f) {
            // When every try fails, all 100 tries at two draws each are spent.
            EXPECT_EQ(used, 200u) << c.name;
        }
    }
}

}  // namespace
