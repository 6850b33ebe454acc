// Bullets, hits, kills, the player's death and the hit-particle ring.
#include <string>
#include <vector>

#include "engine/rng.h"
#include "game/combat.h"
#include "sim_fixture.h"

namespace {

// The next n values of the generator after seeding it with `seed`.
std::vector<float> draws_after(uint32_t seed, int n) {
    // The draws are recorded and the same seed is set again before the code under test runs. The
    // code then consumes this exact sequence, so the expected values can be built from `v`.
    rng_seed(seed);
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(rng_float());
    return v;
}

// Counts the active flag across the whole ring, not only the slots the last emission wrote.
int active_hit_particles() {
    int n = 0;
    for (const Particle& p : game.hit_particles.slots) n += p.active;
    return n;
}

bool same_rgb(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Deaths may write the best_score file: SimTest runs each case in a
// temporary directory.
class CombatTest : public SimTest {
protected:
    // The fixed tunables set after SimTest's setup give the worked numbers below: damage 10 takes
    // hp 100 to 90, a blink lasts 0.25, and a hit throws 5 sparks while a kill throws 15.
    void SetUp() override {
        SimTest::SetUp();
        Tunables& t = tunables;
        // The cases below keep bullets within (map − 1) / 2 of the centre on x and z: a width of
        // 21 allows ±10, and a width of 20 allows ±9.5.
        t.map_w = 21;
        t.map_h = 21;
        t.player_initial_hp = 100;
        t.player_bullet_damage = 10;
        t.hit_blink_duration = 0.25f;
        t.hit_particles_per_hit = 5;
        t.hit_particles_duration_range[0] = 0.5f;
        t.hit_particles_duration_range[1] = 1.5f;
        t.hit_particles_size_range[0] = 0.1f;
        t.hit_particles_size_range[1] = 0.3f;
        t.hit_particles_gravity = -9.8f;
        t.enemy_bullet_damages[3] = 15;
        t.game_over_death_duration = 2.0f;
        t.game_over_appear_duration = 0.7f;
        t.camera_shake_duration = 0.4f;

        // The player starts at the origin; cases that must not hit the player move them away.
        game.player_pos = {0.0f, 0.5f, 0.0f};
        game.player_hp = 100;
        game.world_dt = 1.0f / 60.0f;
    }

    // hp and max_hp start equal. After a pool_clear, the first enemy added lands in slot 0, which
    // is the slot enemy_alive(0) checks.
    static Enemy* add_enemy(Vec3 position, float hp, uint8_t type = 0) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = position;
        e->hp = e->max_hp = hp;
        e->type = type;
        return e;
    }

    // The default speed of 0 leaves the bullet where it was placed during a step, so only the
    // bounds and hit checks act on it.
    static Bullet* add_bullet(Vec3 position, uint8_t owner, Vec3 direction = {1, 0, 0},
                              float speed = 0.0f) {
        Bullet* b = pool_new<Bullet>(&game.bullet_pool);
        b->position = position;
        b->direction = direction;
        b->speed = speed;
        b->owner = owner;
        return b;
    }

    static bool enemy_alive(int slot) { return pool_slot_used(&game.enemy_pool, slot); }
    static bool bullet_alive(int slot) { return pool_slot_used(&game.bullet_pool, slot); }
};

// ---------------------------------------------------------------- bullets

TEST_F(CombatTest, BulletMapLimitsAreInclusive) {
    struct Case {
        int16_t map_w, map_h;
        Vec3 position;
        bool kept;
    };
    const Case cases[] = {
        {21, 21, {10.0f, 0.5f, 0.0f}, true},   {21, 21, {10.01f, 0.5f, 0.0f}, false},
        {21, 21, {-10.0f, 0.5f, 0.0f}, true},  {21, 21, {-10.01f, 0.5f, 0.0f}, false},
        {21, 15, {0.0f, 0.5f, 7.0f}, true},    {21, 15, {0.0f, 0.5f, 7.01f}, false},
        {21, 15, {0.0f, 0.5f, -7.0f}, true},   {21, 15, {0.0f, 0.5f, -7.01f}, false},
        {20, 20, {9.5f, 0.5f, -9.5f}, true},   {20, 20, {9.6f, 0.5f, 0.0f}, false},
        {21, 21, {3.0f, -0.5f, 3.0f}, true},   {21, 21, {3.0f, 0.51f, 3.0f}, false},
        {21, 21, {3.0f, -0.51f, 3.0f}, false},
    };
    // pool_clear before each case puts the single bullet in slot 0.
    for (const Case& c : cases) {
        tunables.map_w = c.map_w;
        tunables.map_h = c.map_h;
        pool_clear(&game.bullet_pool);
        add_bullet(c.position, 0);
        bullets_step();
        EXPECT_EQ(bullet_alive(0), c.kept)
            << "map " << c.map_w << "x" << c.map_h << " at " << c.position.x << ", " << c.position.y
            << ", " << c.position.z;
    }
}

TEST_F(CombatTest, BulletsMoveByWorldTimeAndLeaveTheMapWithinTheFrame) {
    // At speed 10 and dt 0.1 a bullet moves 1 unit along its direction: (0.6, 0, 0.8) from the
    // origin gives (0.6, 0.5, 0.8). The second bullet's 9.9 + 1 passes the limit of 10, so it is
    // removed in the same step.
    game.world_dt = 0.1f;
    Bullet* flying = add_bullet({0.0f, 0.5f, 0.0f}, 0, {0.6f, 0.0f, 0.8f}, 10.0f);
    add_bullet({9.9f, 0.5f, 0.0f}, 0, {1.0f, 0.0f, 0.0f}, 10.0f);  // ends at 10.9
    game.player_pos = {-5.0f, 0.5f, -5.0f};
    bullets_step();
    EXPECT_NEAR(flying->position.x, 0.6f, 1e-5);
    EXPECT_NEAR(flying->position.y, 0.5f, 1e-6);
    EXPECT_NEAR(flying->position.z, 0.8f, 1e-5);
    EXPECT_FALSE(bullet_alive(1));
}

// Each type's own box (0.35 but for the boss's 0.85), edges included.
TEST_F(CombatTest, PlayerBulletHitBoxIsInclusiveAndSizedByType) {
    struct Case {
        uint8_t type;
        float dx, dz;
        bool hit;
    };
    // A bullet hits only when both |dx| and |dz| are within the half size. That is why (0.35,
    // 0.36) misses although 0.35 alone is on the edge.
    const Case cases[] = {
        {0, 0.35f, 0.0f, true},
        {0, -0.35f, 0.35f, true},
        {3, 0.0f, -0.35f, true},
        {0, 0.36f, 0.0f, false},
        {6, 0.0f, -0.36f, false},
        {0, 0.35f, 0.36f, false},
        // The boss is hit at its hull's front and sides, not only near its centre.
        {5, -0.85f, 0.0f, true},
        {5, 0.6f, -0.85f, true},
        {5, -0.86f, 0.0f, false},
        {5, 0.0f, 0.86f, false},
    };
    game.player_pos = {-6.0f, 0.5f, -6.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " at " << c.dx << ", " << c.dz);
        pool_clear(&game.enemy_pool);
        pool_clear(&game.bullet_pool);
        Enemy* e = add_enemy({0.0f, 0.5f, 0.0f}, 100, c.type);
        add_bullet({c.dx, 0.5f, c.dz}, 0);
        bullets_step();
        EXPECT_EQ(!bullet_alive(0), c.hit);
        EXPECT_FLOAT_EQ(e->hp, c.hit ? 90.0f : 100.0f);
    }
    // The sizes come from the tunables.
    tunables.enemy_hit_half_size[2] = 0.6f;
    pool_clear(&game.enemy_pool);
    pool_clear(&game.bullet_pool);
    add_enemy({0.0f, 0.5f, 0.0f}, 100, 2);
    add_bullet({0.0f, 0.5f, 0.6f}, 0);
    bullets_step();
    EXPECT_FALSE(bullet_alive(0));
}

TEST_F(CombatTest, BulletInsideTwoEnemyBoxesHitsOnlyTheLowerSlot) {
    // The lower slot wins even though the other enemy sits exactly on the bullet.
    Enemy* lower = add_enemy({0.3f, 0.5f, 0.0f}, 100);
    Enemy* upper = add_enemy({0.0f, 0.5f, 0.0f}, 100);
    game.player_pos = {5.0f, 0.5f, 5.0f};
    add_bullet({0.0f, 0.5f, 0.0f}, 0);
    bullets_step();
    EXPECT_FLOAT_EQ(lower->hp, 90.0f);
    EXPECT_FLOAT_EQ(upper->hp, 100.0f);
    EXPECT_EQ(upper->blink_timer, 0.0f);
    EXPECT_EQ(game.bullet_pool.count, 0);
}

TEST_F(CombatTest, PlayerBulletDamageFollowsTheUpgradeAndModel) {
    struct Case {
        uint8_t level, model;
        float damage;
    };
    // With base damage 10: level 1 deals 12, level 2 deals 13.92, and model 1 at level 0 deals 12.
    // The 1e-4 tolerance covers float products.
    const Case cases[] = {{0, 0, 10.0f}, {1, 0, 12.0f}, {2, 0, 13.92f}, {0, 1, 12.0f}};
    game.player_pos = {5.0f, 0.5f, 5.0f};
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        game.upgrade_levels[UPGRADE_BULLET_DAMAGE] = c.level;
        game.skin_model = c.model;
        Enemy* e = add_enemy({0.0f, 0.5f, 0.0f}, 100);
        add_bullet({0.0f, 0.5f, 0.0f}, 0);
        bullets_step();
        EXPECT_NEAR(e->hp, 100.0f - c.damage, 1e-4) << int(c.level) << " " << int(c.model);
    }
}

TEST_F(CombatTest, BulletsNeverHitTheirOwnSide) {
    struct Case {
        uint8_t owner;
        Vec3 position;
    };
    game.player_pos = {5.0f, 0.5f, 5.0f};
    // Owner 0 is the player's side and owner 3 an enemy's. Each bullet sits exactly on its own
    // side's body and must survive the step untouched.
    const Case cases[] = {
        {0, {5.0f, 0.5f, 5.0f}},    // the player's bullet over the player
        {3, {-5.0f, 0.5f, -5.0f}},  // an enemy bullet over an enemy
    };
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        pool_clear(&game.bullet_pool);
        Enemy* e = add_enemy({-5.0f, 0.5f, -5.0f}, 100);
        add_bullet(c.position, c.owner);
        bullets_step();
        EXPECT_TRUE(bullet_alive(0)) << int(c.owner);
        EXPECT_FLOAT_EQ(e->hp, 100.0f);
        EXPECT_FLOAT_EQ(game.player_hp, 100.0f);
        EXPECT_FALSE(game.game_over);
    }
}

TEST_F(CombatTest, EnemyBulletHurtsOrKillsThePlayer) {
    struct Case {
        float hp, damage;
        bool dies;
        float hp_after;
    };
    // Damage equal to or above the health kills and refills the bar; 15.5 − 15 leaves 0.5. The
    // bullet at (0.35, −0.35) is at the corner of the player's box, and every case blinks and uses
    // up the bullet.
    const Case cases[] = {
        {100.0f, 15.0f, false, 85.0f},
        {15.5f, 15.0f, false, 0.5f},
        {15.0f, 15.0f, true, 100.0f},  // not below the health: dead, bar full again
        {10.0f, 15.0f, true, 100.0f},
    };
    for (const Case& c : cases) {
        game.game_over = 0;
        game.player_blink_timer = 0;
        game.player_hp = c.hp;
        pool_clear(&game.bullet_pool);
        tunables.enemy_bullet_damages[3] = c.damage;
        add_bullet({0.35f, 0.5f, -0.35f}, 3);
        bullets_step();
        EXPECT_EQ(game.game_over, c.dies ? 1 : 0) << c.hp;
        EXPECT_NEAR(game.player_hp, c.hp_after, 1e-5) << c.hp;
        EXPECT_FLOAT_EQ(game.player_blink_timer, 0.25f) << c.hp;
        EXPECT_EQ(game.bullet_pool.count, 0) << c.hp;
    }
}

TEST_F(CombatTest, EnemyBulletThatKillsStopsTheFrame) {
    game.world_dt = 0.1f;
    game.player_hp = 10;
    // Slot 0 steps before the killing bullet in slot 1, so it moves 1 unit to z = 1. Slot 2 is
    // never moved, so it neither reaches the enemy at z = 1 nor damages it.
    Bullet* before = add_bullet({-5.0f, 0.5f, 0.0f}, 0, {0, 0, 1}, 10.0f);
    add_bullet({0.0f, 0.5f, 0.0f}, 3);
    Bullet* after = add_bullet({5.0f, 0.5f, 0.0f}, 0, {0, 0, 1}, 10.0f);
    Enemy* e = add_enemy({5.0f, 0.5f, 1.0f}, 100);  // where `after` would arrive
    bullets_step();
    EXPECT_TRUE(game.game_over);
    EXPECT_NEAR(before->position.z, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(after->position.z, 0.0f);
    EXPECT_FLOAT_EQ(e->hp, 100.0f);
    EXPECT_FALSE(bullet_alive(1));
}

// ----------------------------------------------------------- damage_enemy

TEST_F(CombatTest, DamageKillsWhenNotBelowHealth) {
    struct Case {
        float hp, damage;
        bool killed;
        float hp_after;
        int sparks;
    };
    // Damage at or above the health kills and throws 3 × 5 sparks; anything less, even 0, is a hit
    // with 5 sparks and a blink.
    const Case cases[] = {
        {10.0f, 10.0f, true, 0.0f, 15},
        {10.0f, 9.9f, false, 0.1f, 5},
        {10.0f, 25.0f, true, 0.0f, 15},
        {10.0f, 0.0f, false, 10.0f, 5},
    };
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        // The ring's slots, cursor and active flag are reset so each case counts only its own
        // sparks.
        memset(game.hit_particles.slots, 0, sizeof game.hit_particles.slots);
        game.hit_particles.next = 0;
        game.hit_particles.active = 0;
        Enemy* e = add_enemy({2.0f, 0.5f, 2.0f}, c.hp);
        damage_enemy(e, c.damage);
        EXPECT_EQ(enemy_alive(0), !c.killed) << c.damage;
        EXPECT_EQ(active_hit_particles(), c.sparks) << c.damage;
        EXPECT_TRUE(game.hit_particles.active);
        if (!c.killed) {
            EXPECT_NEAR(e->hp, c.hp_after, 1e-5) << c.damage;
            EXPECT_FLOAT_EQ(e->blink_timer, 0.25f) << c.damage;
        }
    }
}

TEST_F(CombatTest, KillThrowsThreeTimesTheSparksHalfAgainAsFast) {
    Enemy* e = add_enemy({1.0f, 0.5f, 1.0f}, 100);
    // The same seed before both calls makes the hit and the kill draw the same values, so slots 0
    // to 4 can be compared one for one.
    rng_seed(77);
    damage_enemy(e, 1.0f);
    std::vector<Particle> hit(game.hit_particles.slots, game.hit_particles.slots + 5);
    ASSERT_EQ(active_hit_particles(), 5);

    memset(game.hit_particles.slots, 0, sizeof game.hit_particles.slots);
    // Setting the cursor back to 0 makes the kill's first five sparks overwrite the slots the hit
    // used.
    game.hit_particles.next = 0;
    rng_seed(77);
    damage_enemy(e, 1000.0f);
    ASSERT_EQ(active_hit_particles(), 15);
    for (int i = 0; i < 5; i++) {
        const Particle& k = game.hit_particles.slots[i];
        EXPECT_FLOAT_EQ(k.duration, hit[i].duration) << i;
        EXPECT_FLOAT_EQ(k.velocity.x, 1.5f * hit[i].velocity.x) << i;
        EXPECT_FLOAT_EQ(k.velocity.y, 1.5f * hit[i].velocity.y) << i;
        EXPECT_FLOAT_EQ(k.velocity.z, 1.5f * hit[i].velocity.z) << i;
        EXPECT_FLOAT_EQ(k.size, hit[i].size) << i;
        EXPECT_FLOAT_EQ(k.rotation_speed, hit[i].rotation_speed) << i;
    }
}

TEST_F(CombatTest, SparkTakesItsDrawsInOrder) {
    Enemy* e = add_enemy({1.0f, 0.5f, -2.0f}, 100, 4);
    // Each spark takes 8 draws in this order: duration, three velocity parts, size, rotation, spin
    // size and spin sign. 16 draws therefore cover two sparks; for example, d[1] = 0.5 gives a
    // velocity x of 0.
    const std::vector<float> r = draws_after(99, 16);
    rng_seed(99);
    damage_enemy(e, 1.0f);

    for (int i = 0; i < 2; i++) {
        const Particle& p = game.hit_particles.slots[i];
        const float* d = &r[size_t(i) * 8];
        EXPECT_FLOAT_EQ(p.duration, 0.5f + d[0] * 1.0f);
        EXPECT_FLOAT_EQ(p.velocity.x, 4 * d[1] - 2);
        EXPECT_FLOAT_EQ(p.velocity.y, d[2] + 1);
        EXPECT_FLOAT_EQ(p.velocity.z, 4 * d[3] - 2);
        EXPECT_NEAR(p.size, 0.1f + d[4] * 0.2f, 1e-6);
        EXPECT_FLOAT_EQ(p.start_size, p.size);
        EXPECT_FLOAT_EQ(p.end_size, p.size * 0.2f);
        EXPECT_FLOAT_EQ(p.rotation, 360 * d[5]);
        const float spin = 200 + 200 * d[6];
        EXPECT_FLOAT_EQ(p.rotation_speed, d[7] > 0.5f ? spin : -spin);
        EXPECT_FLOAT_EQ(p.position.x, 1.0f);
        EXPECT_FLOAT_EQ(p.position.z, -2.0f);
        EXPECT_EQ(p.t, 0.0f);
        EXPECT_TRUE(same_rgb(p.color, {255, 255, 255}));
        EXPECT_TRUE(same_rgb(p.start_color, {255, 255, 255}));
    }
}

TEST_F(CombatTest, SparkEndColourFollowsTheEnemyType) {
    struct Case {
        uint8_t type;
        Rgb end;
    };
    // Types 0 and 2 share one end colour, 3 and 5 share another, and 6 has its own. Only slot 0 is
    // checked.
    const Case cases[] = {
        {0, {251, 242, 54}}, {2, {251, 242, 54}}, {3, {223, 113, 38}},
        {5, {223, 113, 38}}, {6, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        game.hit_particles.next = 0;
        memset(game.hit_particles.slots, 0, sizeof game.hit_particles.slots);
        damage_enemy(add_enemy({0, 0.5f, 0}, 100, c.type), 1.0f);
        const Rgb got = game.hit_particles.slots[0].end_color;
        EXPECT_TRUE(same_rgb(got, c.end)) << "type " << int(c.type) << ": " << int(got.r) << ","
                                          << int(got.g) << "," << int(got.b);
    }
}

TEST_F(CombatTest, KillScoresCountsAndDropsADiamond) {
    struct Case {
        uint8_t type;
        uint64_t score;
    };
    const Case cases[] = {{0, 20}, {1, 50}, {2, 100}, {3, 150}, {4, 300}, {5, 1000}, {6, 500}};
    for (const Case& c : cases) {
        pool_clear(&game.enemy_pool);
        pool_clear(&game.diamond_pool);
        memset(game.kills_by_type, 0, sizeof game.kills_by_type);
        // A starting score above 2^32 makes any 32-bit truncation in the score or its text show
        // up.
        game.score = 5000000000ull;  // beyond 32 bits
        // An enemy with hp 10 taking 10 dies. The expected gains per type are 20, 50, 100, 150,
        // 300, 1000 and 500, and one diamond is dropped at the enemy's position.
        damage_enemy(add_enemy({3.0f, 0.5f, -2.0f}, 10, c.type), 10.0f);
        EXPECT_EQ(game.score, 5000000000ull + c.score) << int(c.type);
        EXPECT_EQ(texts[GameText::score], "Score: " + std::to_string(5000000000ull + c.score));
        EXPECT_EQ(game.kills_by_type[c.type], 1);
        EXPECT_EQ(game.enemy_pool.count, 0);
        ASSERT_EQ(game.diamond_pool.count, 1);
        const Diamond* d = pool_at<Diamond>(&game.diamond_pool, 0);
        EXPECT_FLOAT_EQ(d->position.x, 3.0f);
        EXPECT_FLOAT_EQ(d->position.y, 0.5f);
        EXPECT_FLOAT_EQ(d->position.z, -2.0f);
        EXPECT_EQ(d->remove_timer, 0.0f);
    }
}

TEST_F(CombatTest, KillWithFullDiamondPoolStillScores) {
    // The diamond pool is filled to capacity first. The kill must still score and count while the
    // pool stays full.
    for (int i = 0; i < DIAMOND_CAPACITY; i++) pool_new<Diamond>(&game.diamond_pool);
    damage_enemy(add_enemy({3.0f, 0.5f, 3.0f}, 10, 1), 10.0f);
    EXPECT_EQ(game.diamond_pool.count, DIAMOND_CAPACITY);
    EXPECT_EQ(game.score, 50u);
    EXPECT_EQ(game.kills_by_type[1], 1);
    EXPECT_EQ(game.enemy_pool.count, 0);
}

TEST_F(CombatTest, EmissionSkipsLiveSlotsAndGivesUpAfter999Checks) {
    struct Case {
        const char* name;
        // free_slot −1 marks every slot live, −2 leaves every slot free, and any other value is
        // the one free slot.
        int free_slot;  // -1: none, -2: all free
        uint16_t next;
        float damage;  // 1 = a hit (5 sparks), 100 = a kill (15)
        int emitted;
        uint16_t next_after;
    };
    // The expectations fit a ring whose cursor wraps from 999 to 0 and stops after 999 checks.
    // From 998, five sparks take 998, 999, 0, 1 and 2 and leave the cursor at 3. From 10 on a full
    // ring, 999 checks end at 9. From 0, slot 999 is never reached.
    const Case cases[] = {
        {"empty ring wraps", -2, 998, 1.0f, 5, 3},
        {"one free slot", 500, 0, 100.0f, 1, 999},
        {"full ring", -1, 10, 1.0f, 0, 9},
        {"free slot past the last check", 999, 0, 1.0f, 0, 999},
    };
    for (const Case& c : cases) {
        memset(game.hit_particles.slots, 0, sizeof game.hit_particles.slots);
        if (c.free_slot != -2)
            for (Particle& p : game.hit_particles.slots) p.active = 1;
        if (c.free_slot >= 0) game.hit_particles.slots[c.free_slot].active = 0;
        const int before = active_hit_particles();
        game.hit_particles.next = c.next;
        pool_clear(&game.enemy_pool);
        damage_enemy(add_enemy({0, 0.5f, 0}, 10), c.damage);
        EXPECT_EQ(active_hit_particles() - before, c.emitted) << c.name;
        EXPECT_EQ(game.hit_particles.next, c.next_after) << c.name;
        // The one slot a kill fills must start fresh at t 0 with a positive duration.
        if (c.free_slot >= 0 && c.emitted == 1) {
            EXPECT_EQ(game.hit_particles.slots[c.free_slot].t, 0.0f);
            EXPECT_GT(game.hit_particles.slots[c.free_slot].duration, 0.0f) << c.name;
        }
    }
}

TEST_F(CombatTest, LiveCountFollowsTheRingAndAFullRingOnlyMovesTheCursor) {
    damage_enemy(add_enemy({0, 0.5f, 0}, 10), 1.0f);  // a hit: 5 sparks
    EXPECT_EQ(game.hit_particles.live, 5);
    // Sparks last at most 1.5, so a 10-second step ends them all and the live count returns to 0.
    hit_particles_step(10.0f);  // all die of age
    EXPECT_EQ(game.hit_particles.live, 0);

    // Every slot live and counted: the same cursor move as a walk of 999
    // checks, and nothing drawn from the generator.
    for (Particle& p : game.hit_particles.slots) p.active = 1, p.duration = 100.0f;
    game.hit_particles.live = HIT_PARTICLE_CAPACITY;
    game.hit_particles.next = 10;
    rng_seed(7);
    // The lambda draws once and then reseeds, so the generator is back at its start. The check at
    // the end then shows that the emission took no draw.
    const float next_draw = [] {
        float f = rng_float();
        rng_seed(7);
        return f;
    }();
    damage_enemy(add_enemy({0, 0.5f, 0}, 10), 1.0f);
    EXPECT_EQ(game.hit_particles.next, 9);
    EXPECT_EQ(rng_float(), next_draw);
}

// --------------------------------------------------------------- the death

TEST_F(CombatTest, PlayerDeathEndsTheRun) {
    // The expectations show max-health level 1 refilling to 130. The hull's target is set to its
    // current angle, input and slow motion are cleared, 100 sparks are thrown, and a best of 5000
    // stays above the score of 1200.
    game.upgrade_levels[UPGRADE_MAX_HEALTH] = 1;
    game.player_hp = 3;
    game.slow_motion_timer = 0.4f;
    game.hull_angle = 33.0f;
    game.hull_target_angle = -90.0f;
    game.joystick_active = 1;
    game.move_up = game.move_left = game.move_down = game.move_right = 1;
    game.score = 1200;
    game.best_score = 5000;
    game.player_pos = {2.0f, 0.5f, -1.0f};
    player_die();

    EXPECT_TRUE(game.game_over);
    EXPECT_EQ(game.slow_motion_timer, 0.0f);
    EXPECT_FLOAT_EQ(game.player_hp, 130.0f);
    EXPECT_FLOAT_EQ(game.death_timer, 2.0f);
    EXPECT_FLOAT_EQ(game.player_blink_timer, 0.25f);
    EXPECT_FLOAT_EQ(game.game_over_appear_timer, 0.7f);
    EXPECT_FLOAT_EQ(game.hull_target_angle, 33.0f);
    EXPECT_FLOAT_EQ(game.camera_shake_timer, 0.4f);
    EXPECT_FALSE(game.joystick_active);
    EXPECT_FALSE(game.move_up || game.move_left || game.move_down || game.move_right);
    EXPECT_TRUE(game.hit_particles.active);
    EXPECT_EQ(active_hit_particles(), 100);
    EXPECT_EQ(texts[GameText::game_over_score], "Score: 1200");
    EXPECT_EQ(game.best_score, 5000u);
}

TEST_F(CombatTest, DeathSparksTakeTheirDrawsInOrder) {
    game.player_pos = {2.0f, 0.5f, -1.0f};
    // A death spark takes 9 draws: duration, three velocity parts scaled by 1.5, a spread, size,
    // rotation, spin size and spin sign. It is placed along its velocity at 0.1 × r[4] from the
    // player.
    const std::vector<float> r = draws_after(5, 9);
    rng_seed(5);
    player_die();
    const Particle& p = game.hit_particles.slots[0];
    const Vec3 v = {(4 * r[1] - 2) * 1.5f, (r[2] + 1) * 1.5f, (4 * r[3] - 2) * 1.5f};
    EXPECT_FLOAT_EQ(p.duration, 0.5f + r[0] * 1.0f);
    EXPECT_FLOAT_EQ(p.velocity.x, v.x);
    EXPECT_FLOAT_EQ(p.velocity.y, v.y);
    EXPECT_FLOAT_EQ(p.velocity.z, v.z);
    const float spread = 0.1f * r[4];
    EXPECT_NEAR(p.position.x, 2.0f + v.x * spread, 1e-5);
    EXPECT_NEAR(p.position.y, 0.5f + v.y * spread, 1e-5);
    EXPECT_NEAR(p.position.z, -1.0f + v.z * spread, 1e-5);
    EXPECT_NEAR(p.size, 0.08f + 0.12f * r[5], 1e-6);
    EXPECT_FLOAT_EQ(p.end_size, p.size * 0.2f);
    EXPECT_FLOAT_EQ(p.rotation, 360 * r[6]);
    const float spin = 200 + 200 * r[7];
    EXPECT_FLOAT_EQ(p.rotation_speed, r[8] > 0.5f ? spin : -spin);
    EXPECT_TRUE(same_rgb(p.end_color, {0, 0, 0}));
    EXPECT_TRUE(same_rgb(p.color, {255, 255, 255}));
}

// The death raises the best score only past it; writing it is presentation's.
TEST_F(CombatTest, DeathRaisesOnlyABetterScore) {
    struct Case {
        uint64_t score, best;
        uint64_t best_after;
    };
    // The best is raised only by a higher score: 1200 against 1200 and 0 against 500 leave it
    // unchanged.
    const Case cases[] = {
        {1200, 1000, 1200}, {5000000000ull, 0, 5000000000ull}, {1200, 1200, 1200}, {0, 0, 0},
        {0, 500, 500},
    };
    for (const Case& c : cases) {
        game.score = c.score;
        game.best_score = c.best;
        // game_over is cleared before each case, so every case dies from a living state.
        game.game_over = 0;
        player_die();
        EXPECT_EQ(game.best_score, c.best_after) << c.score << " vs " << c.best;
        EXPECT_EQ(texts[GameText::game_over_score], "Score: " + std::to_string(c.score));
    }
    // The best_score file must still be missing after the deaths, so the simulation does no file
    // writing.
    EXPECT_EQ(file_bytes("best_score"), "<missing>");  // the simulation writes no file
}

// ---------------------------------------------------------- hit particles

class HitParticleStepTest : public CombatTest {
protected:
    // Slot 7 is reset to known values: a life of 2, size from 1 to 0.2, a white start, and spin
    // −300. The ring is flagged active because the step does nothing while it is quiet.
    static Particle& one_particle() {
        Particle& p = game.hit_particles.slots[7];
        p = Particle{};
        p.active = 1;
        p.duration = 2.0f;
        p.size = p.start_size = 1.0f;
        p.end_size = 0.2f;
        p.color = p.start_color = {255, 255, 255};
        p.end_color = {251, 242, 54};
        p.rotation_speed = -300.0f;
        p.position = {1.0f, 2.0f, 3.0f};
        game.hit_particles.active = 1;
        return p;
    }
};

TEST_F(HitParticleStepTest, FallsAndBouncesDamped) {
    struct Case {
        float gravity, y, vy, dt;
        float y_after, vy_after;
    };
    // Gravity changes the velocity before the move. A particle ending below y 0 is mirrored above
    // it, and its vertical speed is reversed and halved: 0.2 − 0.4 gives −0.2, then 0.2 with vy 2.
    // x and z move at their own speed without damping.
    const Case cases[] = {
        {0.0f, 0.2f, -4.0f, 0.1f, 0.2f, 2.0f},    // ends at -0.2: mirrored, half speed up
        {-10.0f, 0.3f, -4.0f, 0.1f, 0.2f, 2.5f},  // gravity first: -5, ends at -0.2
        {0.0f, 1.0f, -4.0f, 0.1f, 0.6f, -4.0f},   // still above the ground
        {-10.0f, 1.0f, 2.0f, 0.1f, 1.1f, 1.0f},
    };
    for (const Case& c : cases) {
        tunables.hit_particles_gravity = c.gravity;
        Particle& p = one_particle();
        p.position.y = c.y;
        p.velocity = {1.0f, c.vy, -2.0f};
        hit_particles_step(c.dt);
        EXPECT_NEAR(p.position.y, c.y_after, 1e-5) << c.gravity << " " << c.y;
        EXPECT_NEAR(p.velocity.y, c.vy_after, 1e-5) << c.gravity << " " << c.y;
        EXPECT_NEAR(p.position.x, 1.0f + 1.0f * c.dt, 1e-5);
        EXPECT_NEAR(p.position.z, 3.0f - 2.0f * c.dt, 1e-5);
    }
}

TEST_F(HitParticleStepTest, ShrinksRecoloursAndFadesWithAge) {
    struct Case {
        float t_after;
        float size;
        Rgb color;
        float alpha;
    };
    // k is t over the life of 2. The cases fit a size of 1 − 0.8·k² (0.95 at k 0.25, 0.8 at k 0.5)
    // and an alpha of 255·(1 − k²) cut to a whole number (239, 191, 0).
    const Case cases[] = {
        {0.5f, 0.95f, {254, 251, 204}, 239.0f},  // k 0.25: colour a quarter of the way
        {1.0f, 0.8f, {251, 242, 54}, 191.0f},    // k 0.5: colour arrived
        {2.0f, 0.2f, {251, 242, 54}, 0.0f},      // k 1: still alive on the last instant
    };
    tunables.hit_particles_gravity = 0.0f;
    for (const Case& c : cases) {
        Particle& p = one_particle();
        hit_particles_step(c.t_after);
        ASSERT_TRUE(p.active) << c.t_after;
        EXPECT_NEAR(p.size, c.size, 1e-5) << c.t_after;
        EXPECT_TRUE(same_rgb(p.color, c.color)) << c.t_after << ": " << int(p.color.r) << ","
                                                << int(p.color.g) << "," << int(p.color.b);
        EXPECT_EQ(p.alpha, c.alpha) << c.t_after;
        EXPECT_FLOAT_EQ(p.rotation, -300.0f * c.t_after);
    }
}

TEST_F(HitParticleStepTest, DiesPastItsLifeAndTheRingGoesQuiet) {
    Particle& p = one_particle();
    // A life of 2 survives 1.9 seconds, and 0.2 more passes it. The death of the last live
    // particle marks the whole ring quiet.
    hit_particles_step(1.9f);
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(game.hit_particles.active);
    hit_particles_step(0.2f);
    EXPECT_FALSE(p.active);
    EXPECT_FALSE(game.hit_particles.active);

    // With the ring marked quiet nothing is stepped.
    Particle& q = one_particle();
    // With the ring flagged quiet the step returns at once, so t and the position stay where
    // one_particle set them.
    game.hit_particles.active = 0;
    hit_particles_step(0.5f);
    EXPECT_EQ(q.t, 0.0f);
    EXPECT_FLOAT_EQ(q.position.y, 2.0f);
}

}  // namespace
