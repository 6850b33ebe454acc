// The player's tank: upgradable values, steering and motion, turret aim and
// automatic fire.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/pool.h"
#include "engine/rng.h"
#include "game/player.h"
#include "game/state.h"
#include "game/tunables.h"
#include "sim_fixture.h"

namespace {

// Tolerance for steering, position and timer comparisons, where the expected value is a product of
// a few float steps.
constexpr float EPS = 1e-5f;
constexpr float UNCHANGED = 33.0f;  // a hull target no steering case produces

// A small world: the player at the origin of a 20 x 20 movement area, moving
// one unit per frame at full steering.
class PlayerTest : public SimTest {
protected:
    // Seeding the RNG with a fixed value makes any random draw inside the player code repeat from
    // run to run, so table rows stay deterministic.
    void SetUp() override {
        SimTest::SetUp();
        rng_seed(7);
        reset_world();
    }

    // A fresh world for each row of a table.
    void reset_world() {
        // The pools live inside game, so they are destroyed while their state is still intact, and
        // only after game is zeroed are fresh ones created.
        game_destroy_pools();
        memset(&game, 0, sizeof game);
        memset(&tunables, 0, sizeof tunables);
        game_create_pools();
        // Speed 2 times world_dt 0.5 gives one unit of motion per frame at full steering, which is
        // what lets the steering tables compare position directly against steer_dir.
        tunables.player_move_speed = 2.0f;
        tunables.drag_radius = 40.0f;
        game.world_dt = 0.5f;
        game.player_pos = {0.0f, 0.5f, 0.0f};
        // Every table that checks clamping pushes against these bounds of -10 and +10 on x and z.
        game.move_min_x = game.move_min_z = -10.0f;
        game.move_max_x = game.move_max_z = 10.0f;
        game.hull_angle = game.hull_target_angle = UNCHANGED;
    }

    // Takes a slot from the enemy pool and sets only the position, which is all the aim and fire
    // code reads in these tests.
    Enemy* add_enemy(Vec3 pos) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = pos;
        return e;
    }

    // Scans every slot up to the pool capacity and copies only the used ones, so bullets come back
    // in slot order; the muzzle table relies on that order.
    std::vector<Bullet> bullets() {
        std::vector<Bullet> out;
        for (int i = 0; i < game.bullet_pool.capacity; i++)
            if (pool_slot_used(&game.bullet_pool, i))
                out.push_back(*pool_at<Bullet>(&game.bullet_pool, i));
        return out;
    }
};

// ---- Upgradable values -----------------------------------------------------

TEST_F(PlayerTest, GrowStatGrowsShrinksAndFloorsTheStep) {
    // Worked numbers with step 0.2 and decay 0.8: level 1 is 10 x 1.2 = 12, level 2 is 12 x 1.16 =
    // 13.92, and level 3 is 13.92 x 1.128 = 15.70176. Shrinking uses 10 x 0.8 = 8, then 8 x 0.84 =
    // 6.72. In the floor rows the step 0.02 would decay to 0.002 but is held at 0.01, so 102
    // becomes 102 x 1.01 = 103.02.
    struct Case {
        float base;
        uint8_t n;
        float step, decay;
        bool shrinks;
        float want;
    } cases[] = {
        {10, 0, 0.2f, 0.8f, false, 10.0f},
        {10, 1, 0.2f, 0.8f, false, 12.0f},
        {10, 2, 0.2f, 0.8f, false, 13.92f},
        {10, 3, 0.2f, 0.8f, false, 15.70176f},
        {10, 1, 0.2f, 0.8f, true, 8.0f},
        {10, 2, 0.2f, 0.8f, true, 6.72f},
        // The step never decays below 0.01.
        {100, 2, 0.02f, 0.1f, false, 103.02f},
        {100, 3, 0.02f, 0.1f, false, 104.0502f},
        {0, 5, 0.2f, 0.8f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "base " << c.base << " n " << int(c.n) << (c.shrinks ? " shrinking" : ""));
        // The tolerance scales with the expected value, so the base-0 row demands exactly 0 at
        // every level.
        EXPECT_NEAR(grow_stat(c.base, c.n, c.step, c.decay, c.shrinks), c.want, c.want * 1e-5f);
    }
}

TEST_F(PlayerTest, EachUpgradeKindGrowsItsOwnBase) {
    // Every base is 10 in its own row and every other base 0, so a function
    // reading the wrong tunable gives 0.
    struct Case {
        UpgradeKind kind;
        float (*fn)(uint8_t);
        // A pointer to member lets each row write 10 into its own tunable after the memset has
        // zeroed the rest.
        float Tunables::*base;
        // The expected pairs encode each kind's growth. Range grows 10 to 12 to 12 x 1.14, a 0.2
        // step decaying by 0.7. Max health grows 10 to 13 to 13 x 1.24, a 0.3 step decaying by
        // 0.8. Fire rate shrinks, because a shorter interval means faster fire.
        float at1, at2;
    } cases[] = {
        {UPGRADE_BULLET_DAMAGE, bullet_damage_at, &Tunables::player_bullet_damage, 12.0f, 13.92f},
        {UPGRADE_BULLET_SPEED, bullet_speed_at, &Tunables::bullet_speed, 12.0f, 13.92f},
        {UPGRADE_FIRE_RATE, fire_interval_at, &Tunables::bullet_interval, 8.0f, 6.72f},
        {UPGRADE_RANGE, shoot_radius_at, &Tunables::bullet_shoot_radius, 12.0f, 13.68f},
        {UPGRADE_MOVE_SPEED, move_speed_at, &Tunables::player_move_speed, 12.0f, 13.68f},
        {UPGRADE_MAX_HEALTH, max_health_at, &Tunables::player_initial_hp, 13.0f, 16.12f},
        {UPGRADE_BOMB_DAMAGE, bomb_damage_at, &Tunables::bomb_damage, 12.0f, 13.92f},
        {UPGRADE_BOMB_RANGE, bomb_radius_at, &Tunables::bomb_radius, 11.0f, 11.77f},
        {UPGRADE_MAGNET_DURATION, magnet_duration_at, &Tunables::magnet_duration, 13.0f, 15.73f},
        {UPGRADE_MAGNET_RANGE, magnet_radius_at, &Tunables::magnet_radius, 12.0f, 13.92f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        memset(&tunables, 0, sizeof tunables);
        tunables.*c.base = 10.0f;
        EXPECT_FLOAT_EQ(c.fn(0), 10.0f);
        EXPECT_NEAR(c.fn(1), c.at1, 1e-4f);
        EXPECT_NEAR(c.fn(2), c.at2, 1e-4f);
        // The generic dispatcher must match the per-kind function exactly at levels 0, 1, 2 and 7,
        // so any kind routed to the wrong function shows up here.
        for (uint8_t n : {0, 1, 2, 7}) EXPECT_EQ(upgrade_value_at(c.kind, n), c.fn(n));
    }
}

// The model bonus multiplies the base before growth, so level 1 damage for model 1 is 10 x 1.2 x
// 1.2 = 14.4. The damage bonus starts at model 1 and the range bonus at model 2.
TEST_F(PlayerTest, TankModelBonusesMultiplyTheBase) {
    tunables.player_bullet_damage = 10.0f;
    tunables.bullet_shoot_radius = 10.0f;
    tunables.bullet_speed = 10.0f;
    tunables.player_move_speed = 10.0f;
    struct Case {
        uint8_t model;
        float damage, damage1, range, range1;
    } cases[] = {
        {0, 10.0f, 12.0f, 10.0f, 12.0f},
        {1, 12.0f, 14.4f, 10.0f, 12.0f},
        {2, 12.0f, 14.4f, 12.0f, 14.4f},
        {3, 12.0f, 14.4f, 12.0f, 14.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model));
        game.skin_model = c.model;
        EXPECT_NEAR(bullet_damage_at(0), c.damage, 1e-5f);
        EXPECT_NEAR(bullet_damage_at(1), c.damage1, 1e-5f);
        EXPECT_NEAR(shoot_radius_at(0), c.range, 1e-5f);
        EXPECT_NEAR(shoot_radius_at(1), c.range1, 1e-5f);
        // No model changes the other values.
        EXPECT_FLOAT_EQ(bullet_speed_at(0), 10.0f);
        EXPECT_FLOAT_EQ(move_speed_at(0), 10.0f);
    }
}

// ---- Steering and motion ---------------------------------------------------

TEST_F(PlayerTest, KeysSteerAndSetTheHullTarget) {
    // Keys map to directions with up as -z and right as +x. The hull target follows the same
    // mapping: right gives -180, left 0, up 90 and down -90.
    struct Case {
        const char* name;
        uint8_t up, left, down, right;
        float x, z;
        float target;
    } cases[] = {
        {"none", 0, 0, 0, 0, 0.0f, 0.0f, UNCHANGED},
        {"up", 1, 0, 0, 0, 0.0f, -1.0f, 90.0f},
        {"down", 0, 0, 1, 0, 0.0f, 1.0f, -90.0f},
        {"left", 0, 1, 0, 0, -1.0f, 0.0f, 0.0f},
        {"right", 0, 0, 0, 1, 1.0f, 0.0f, -180.0f},
        {"up+right", 1, 0, 0, 1, 0.707f, -0.707f, 135.0f},
        {"up+left", 1, 1, 0, 0, -0.707f, -0.707f, 45.0f},
        {"down+right", 0, 0, 1, 1, 0.707f, 0.707f, -135.0f},
        {"down+left", 0, 1, 1, 0, -0.707f, 0.707f, -45.0f},
        {"left+right cancel", 0, 1, 0, 1, 0.0f, 0.0f, UNCHANGED},
        {"up+down cancel", 1, 0, 1, 0, 0.0f, 0.0f, UNCHANGED},
        {"all four", 1, 1, 1, 1, 0.0f, 0.0f, UNCHANGED},
        {"up+down+right", 1, 0, 1, 1, 1.0f, 0.0f, -180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        game.move_up = c.up;
        game.move_left = c.left;
        game.move_down = c.down;
        game.move_right = c.right;
        player_steer_and_move();
        EXPECT_FLOAT_EQ(game.steer_dir.x, c.x);
        EXPECT_EQ(game.steer_dir.y, 0.0f);
        EXPECT_FLOAT_EQ(game.steer_dir.z, c.z);
        EXPECT_NEAR(game.hull_target_angle, c.target, 1e-3f);
        // Speed 2 for half a second: one unit of motion at full steering.
        EXPECT_FLOAT_EQ(game.player_pos.x, c.x);
        EXPECT_FLOAT_EQ(game.player_pos.z, c.z);
        EXPECT_EQ(game.player_pos.y, 0.5f);
        // The camera focus is copied from the final position after clamping, on x and z.
        EXPECT_EQ(game.camera_focus.x, game.player_pos.x);
        EXPECT_EQ(game.camera_focus.z, game.player_pos.z);
    }
}

// The drag is divided by drag_radius 40. A drag of 8 points still counts as dead, while 9 gives
// 9/40. A drag longer than 40 is scaled back onto the rim: (-30, -40) has length 50 and becomes
// (-24, -32), which steers at (-0.6, -0.8).
TEST_F(PlayerTest, JoystickSteersPastTheDeadZoneAndHoldsTheKnobOnTheRim) {
    struct Case {
        const char* name;
        float dx, dy;          // drag in screen points, y down
        float x, z;            // expected steering
        float grab_x, grab_y;  // expected grab relative to the origin
    } cases[] = {
        {"8 points: dead zone", 8, 0, 0, 0, 8, 0},
        {"8 points down: dead zone", 0, 8, 0, 0, 0, 8},
        {"9 points right", 9, 0, 9.0f / 40, 0, 9, 0},
        {"9 points down is +z", 0, 9, 0, 9.0f / 40, 0, 9},
        {"partial diagonal", 6, 8, 0.15f, 0.2f, 6, 8},
        {"exactly on the rim", 40, 0, 1, 0, 40, 0},
        {"beyond the rim", 80, 0, 1, 0, 40, 0},
        {"beyond the rim, up-left", -30, -40, -0.6f, -0.8f, -24, -32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        // Keys are ignored while the joystick is held, even in its dead zone.
        game.move_left = 1;
        // move_left would otherwise steer to x = -1, so the zero rows prove that the keys are
        // ignored while the joystick is active.
        game.joystick_active = 1;
        game.joystick_origin = {100.0f, 200.0f};
        // Grab and origin are absolute screen points, and the offset from the origin is the drag.
        game.joystick_grab = {100.0f + c.dx, 200.0f + c.dy};
        player_steer_and_move();
        EXPECT_NEAR(game.steer_dir.x, c.x, EPS);
        EXPECT_NEAR(game.steer_dir.z, c.z, EPS);
        // The grab point itself is written back when it is clamped, which keeps the knob drawn on
        // the rim.
        EXPECT_NEAR(game.joystick_grab.x - 100.0f, c.grab_x, 1e-4f);
        EXPECT_NEAR(game.joystick_grab.y - 200.0f, c.grab_y, 1e-4f);
        EXPECT_NEAR(game.player_pos.x, c.x, EPS);
        EXPECT_NEAR(game.player_pos.z, c.z, EPS);
        // The hull target is touched only when steering is nonzero, exactly as with the keys.
        if (c.x == 0 && c.z == 0)
            EXPECT_EQ(game.hull_target_angle, UNCHANGED);
        else
            EXPECT_NE(game.hull_target_angle, UNCHANGED);
    }
}

// Clamping applies per axis after the move: 9.75 + 1 = 10.75 is cut to 10. Along the edge, the
// blocked x axis does not stop z from sliding 0.707. The hull target is still set while the tank
// is pinned.
TEST_F(PlayerTest, MovementIsClampedToTheMovementArea) {
    struct Case {
        const char* name;
        float x, z;
        uint8_t up, left, down, right;
        float want_x, want_z, target;
    } cases[] = {
        {"at max x pressing right", 10, 0, 0, 0, 0, 1, 10, 0, -180},
        {"short of max x overshooting", 9.75f, 0, 0, 0, 0, 1, 10, 0, -180},
        {"at min x pressing left", -10, 3, 0, 1, 0, 0, -10, 3, 0},
        {"at min z pressing up", 2, -10, 1, 0, 0, 0, 2, -10, 90},
        {"at max z pressing down", 2, 10, 0, 0, 1, 0, 2, 10, -90},
        {"corner, diagonal", 10, 10, 0, 0, 1, 1, 10, 10, -135},
        {"along the edge", 10, 0, 0, 0, 1, 1, 10, 0.707f, -135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        game.player_pos = {c.x, 0.5f, c.z};
        game.move_up = c.up;
        game.move_left = c.left;
        game.move_down = c.down;
        game.move_right = c.right;
        player_steer_and_move();
        EXPECT_FLOAT_EQ(game.player_pos.x, c.want_x);
        EXPECT_FLOAT_EQ(game.player_pos.z, c.want_z);
        EXPECT_EQ(game.camera_focus.x, game.player_pos.x);
        EXPECT_EQ(game.camera_focus.z, game.player_pos.z);
        EXPECT_NEAR(game.hull_target_angle, c.target, 1e-3f);
    }
}

// At 90 degrees per second and a world step of 0.5, the hull turns 45 degrees per frame: from -90
// to -135, then to -180. It then stays there without overshooting, even though the tank is pinned
// at max x the whole time.
TEST_F(PlayerTest, HullTurnsAtItsRateWhileBlockedAtTheEdge) {
    tunables.player_rotation_speed = 90.0f;  // 45 degrees per frame
    game.hull_angle = game.hull_target_angle = -90.0f;
    game.player_pos.x = game.move_max_x;
    game.move_right = 1;
    const float hull_after[] = {-135.0f, -180.0f, -180.0f};
    for (float want : hull_after) {
        player_steer_and_move();
        EXPECT_EQ(game.player_pos.x, game.move_max_x);
        EXPECT_FLOAT_EQ(game.hull_target_angle, -180.0f);
        EXPECT_FLOAT_EQ(game.hull_angle, want);
    }
}

TEST_F(PlayerTest, SpeedFollowsTheUpgradeAndTheWorldStep) {
    struct Case {
        uint8_t level;
        float dt, want_x;
    } cases[] = {
        {0, 0.5f, 1.0f},
        {1, 0.5f, 1.2f},  // 2 x 1.2 per second
        {2, 0.5f, 1.368f},
        {0, 0.0f, 0.0f},  // a frozen world does not move the tank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << " dt " << c.dt);
        reset_world();
        game.upgrade_levels[UPGRADE_MOVE_SPEED] = c.level;
        game.world_dt = c.dt;
        game.move_right = 1;
        player_steer_and_move();
        EXPECT_NEAR(game.player_pos.x, c.want_x, EPS);
    }
}

TEST_F(PlayerTest, BlinkTimerRunsDownOnlyWhileBlinking) {
    struct Case {
        float start, want;
    } cases[] = {{0.3f, 0.2f}, {0.05f, -0.05f}, {0.0f, 0.0f}, {-0.5f, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        reset_world();
        game.world_dt = 0.1f;
        game.player_blink_timer = c.start;
        player_steer_and_move();
        EXPECT_NEAR(game.player_blink_timer, c.want, EPS);
    }
}

// ---- Turret aim ------------------------------------------------------------

TEST_F(PlayerTest, TurretAimsAtTheNearestEnemyFromOneUnitBeyondRange) {
    // The aim reach is the shoot radius plus one, with the upper end excluded: with radius 5, a
    // distance of 5.99 is aimed at but 6 is not. At range level 1 the radius is 6, so 6.5 falls
    // inside 7. The turret turns 20 degrees per second times 0.5, which is 10 degrees a frame.
    // Toward -180 from 10 it takes the shorter way, through +170 degrees, and ends at 20.
    struct Case {
        const char* name;
        bool has_enemy;
        Vec3 offset;  // enemy relative to the player
        uint8_t range_level;
        float target;
        float turret;  // after one frame at 20 degrees per second, from 10
    } cases[] = {
        {"no enemy: along the hull", false, {}, 0, 10, 10},
        {"well in range", true, {3, 0, 0}, 0, -180, 20},
        {"exactly at range", true, {5, 0, 0}, 0, -180, 20},
        {"just short of range + 1", true, {5.99f, 0, 0}, 0, -180, 20},
        {"at range + 1", true, {6, 0, 0}, 0, 10, 10},
        {"upgraded range reaches further", true, {6.5f, 0, 0}, 1, -180, 20},
        {"enemy up the screen", true, {0, 0, -4}, 0, 90, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        tunables.bullet_shoot_radius = 5.0f;
        tunables.player_top_rotation_speed = 20.0f;
        game.player_pos = {1.0f, 0.5f, -2.0f};
        game.hull_angle = game.turret_angle = 10.0f;
        // This preset must be overwritten in every row. With no enemy, the target follows the hull
        // angle of 10.
        game.turret_target_angle = -45.0f;
        game.upgrade_levels[UPGRADE_RANGE] = c.range_level;
        Enemy* e = nullptr;
        float dist = 0.0f;
        if (c.has_enemy) {
            const Vec3 p = game.player_pos;
            e = add_enemy({p.x + c.offset.x, p.y + c.offset.y, p.z + c.offset.z});
            // The distance is measured on the x-z plane and passed in alongside the enemy, so
            // player_aim uses the caller's value.
            dist = std::sqrt(c.offset.x * c.offset.x + c.offset.z * c.offset.z);
        }
        player_aim(e, dist);
        EXPECT_NEAR(game.turret_target_angle, c.target, 1e-3f);
        EXPECT_NEAR(game.turret_angle, c.turret, 1e-3f);
    }
}

// ---- Automatic fire --------------------------------------------------------

TEST_F(PlayerTest, FiresOnlyWhenDueAndInRange) {
    // Each call lowers the timer by world_dt 0.1. A shot needs the timer to reach zero and the
    // distance to be strictly below radius 5. A shot resets the timer to the interval instead of
    // adding to it, so a deeply negative timer with a 0.001 interval still yields a single bullet.
    struct Case {
        const char* name;
        bool has_enemy;
        float distance;
        float timer;
        float interval;
        int shots;
        float timer_after;
    } cases[] = {
        {"due and in range", true, 3, 0, 0.25f, 1, 0.25f},
        {"just inside range", true, 4.99f, 0, 0.25f, 1, 0.25f},
        {"exactly at range: aimed, not shot", true, 5, 0, 0.25f, 0, -0.1f},
        {"not due yet", true, 3, 0.3f, 0.25f, 0, 0.2f},
        {"due this very frame", true, 3, 0.1f, 0.25f, 1, 0.25f},
        {"no enemy: the timer keeps falling", false, 0, -1, 0.25f, 0, -1.1f},
        {"interval below the frame: one shot", true, 3, -5, 0.001f, 1, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_world();
        tunables.bullet_shoot_radius = 5.0f;
        tunables.bullet_interval = c.interval;
        tunables.bullet_speed = 9.0f;
        game.world_dt = 0.1f;
        game.fire_timer = c.timer;
        game.turret_angle = 30.0f;
        game.turret_target_angle = -180.0f;
        // The enemy sits on the x axis at the row's distance, so the distance passed in matches
        // its true position.
        Enemy* e = c.has_enemy ? add_enemy({c.distance, 0.5f, 0.0f}) : nullptr;
        player_fire(e, c.distance);
        EXPECT_EQ(game.bullet_pool.count, c.shots);
        EXPECT_NEAR(game.fire_timer, c.timer_after, EPS);
        // The turret snaps onto its target only when it fires.
        EXPECT_EQ(game.turret_angle, c.shots ? -180.0f : 30.0f);
    }
}

// While no enemy is present the timer keeps falling, reaching -1 after ten frames, so the first
// enemy is shot at once. The timer then reads 0.25, 0.15 and 0.05, and on the fourth call it drops
// to -0.05 and fires again.
TEST_F(PlayerTest, FirstEnemyInRangeIsShotAtOnceAfterAQuietSpell) {
    tunables.bullet_shoot_radius = 5.0f;
    tunables.bullet_interval = 0.25f;
    game.world_dt = 0.1f;
    for (int frame = 0; frame < 10; frame++) player_fire(nullptr, 0.0f);
    EXPECT_EQ(game.bullet_pool.count, 0);
    Enemy* e = add_enemy({2.0f, 0.5f, 0.0f});
    player_fire(e, 2.0f);
    EXPECT_EQ(game.bullet_pool.count, 1);
    player_fire(e, 2.0f);  // 0.15 s still to wait
    player_fire(e, 2.0f);
    EXPECT_EQ(game.bullet_pool.count, 1);
    player_fire(e, 2.0f);  // 0.3 s after the first shot
    EXPECT_EQ(game.bullet_pool.count, 2);
}

// The direction is (3, 4) / 5 = (0.6, 0.8). The speed is 7 x 1.2 = 8.4 at bullet-speed level 1.
// The heading follows that flight direction, not the turret's -180.
TEST_F(PlayerTest, BulletsLeaveTheMuzzlesTowardTheEnemy) {
    // The turret faces +x while the enemy lies at (3, 4) from the player:
    // bullets start at the muzzle but fly along the line from the player's
    // centre to the enemy.
    struct Muzzle {
        float dx, dz;
    };
    struct Case {
        // Models 0 to 2 fire one bullet 0.45 ahead of the player. Model 3 fires two, offset 0.2 to
        // each side, with +0.2 first in slot order.
        uint8_t model;
        std::vector<Muzzle> muzzles;
    } cases[] = {
        {0, {{0.45f, 0.0f}}},
        {1, {{0.45f, 0.0f}}},
        {2, {{0.45f, 0.0f}}},
        {3, {{0.45f, 0.2f}, {0.45f, -0.2f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model));
        reset_world();
        tunables.bullet_shoot_radius = 10.0f;
        tunables.bullet_interval = 1.0f;
        tunables.bullet_speed = 7.0f;
        game.skin_model = c.model;
        game.upgrade_levels[UPGRADE_BULLET_SPEED] = 1;
        game.player_pos = {1.0f, 0.5f, 2.0f};
        game.turret_target_angle = -180.0f;
        Enemy* e = add_enemy({4.0f, 0.5f, 6.0f});
        player_fire(e, 5.0f);
        std::vector<Bullet> shot = bullets();
        ASSERT_EQ(shot.size(), c.muzzles.size());
        for (size_t i = 0; i < shot.size(); i++) {
            SCOPED_TRACE(testing::Message() << "bullet " << i);
            const Bullet& b = shot[i];
            EXPECT_NEAR(b.position.x, 1.0f + c.muzzles[i].dx, EPS);
            EXPECT_EQ(b.position.y, 0.5f);
            EXPECT_NEAR(b.position.z, 2.0f + c.muzzles[i].dz, EPS);
            EXPECT_NEAR(b.direction.x, 0.6f, EPS);
            EXPECT_NEAR(b.direction.y, 0.0f, EPS);
            EXPECT_NEAR(b.direction.z, 0.8f, EPS);
            EXPECT_NEAR(b.speed, 8.4f, EPS);
            EXPECT_NEAR(b.heading, -126.869898f, 1e-3f);
            // An owner of 0 marks the player's bullets; the full-pool test counts on this.
            EXPECT_EQ(b.owner, 0);
        }
    }
}

TEST_F(PlayerTest, FullBulletPoolLosesTheShotButResetsTheTimer) {
    struct Case {
        uint8_t model;
        int already, want;
    } cases[] = {
        {0, BULLET_CAPACITY, BULLET_CAPACITY},
        {3, BULLET_CAPACITY, BULLET_CAPACITY},
        {3, BULLET_CAPACITY - 1, BULLET_CAPACITY},  // only the first of the pair fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model) << ", " << c.already);
        reset_world();
        tunables.bullet_shoot_radius = 10.0f;
        tunables.bullet_interval = 0.5f;
        game.skin_model = c.model;
        // Filler bullets get owner 4, so they can be told apart from the player's own shots when
        // the pool is counted.
        for (int i = 0; i < c.already; i++) pool_new<Bullet>(&game.bullet_pool)->owner = 4;
        Enemy* e = add_enemy({3.0f, 0.5f, 0.0f});
        player_fire(e, 3.0f);
        EXPECT_EQ(game.bullet_pool.count, c.want);
        EXPECT_FLOAT_EQ(game.fire_timer, 0.5f);
        int player_bullets = 0;
        for (const Bullet& b : bullets()) player_bullets += b.owner == 0;
        // With one free slot, model 3 places only its first bullet.
        EXPECT_EQ(player_bullets, c.want - c.already);
    }
}

}  // namespace
