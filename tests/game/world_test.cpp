// Headings, turns, the world's time scale, the view rectangle, water,
// the interlude gate and reset_run.
#include <cmath>
#include <utility>

#include "game/heading.h"
#include "game/flow.h"
#include "game/progression.h"
#include "game/world.h"
#include "render/transform.h"
#include "sim_fixture.h"

namespace {

using WorldTest = SimTest;

TEST(Heading, OfDirections) {
    struct Case {
        float dx, dz, heading;
    } cases[] = {{1, 0, -180}, {-1, 0, 0}, {0, 1, -90}, {0, -1, 90}, {0.707f, -0.707f, 135}};
    for (const Case& c : cases)
        EXPECT_NEAR(heading_of(c.dx, c.dz), c.heading, 1e-4) << c.dx << "," << c.dz;
}

TEST(Heading, TurnTowardTakesTheShortWayAndStopsOnTarget) {
    struct Case {
        float current, target, step, result;
    } cases[] = {
        {170, -170, 5, 175},    // across the ±180 seam
        {175, -170, 20, -170},  // stops on the target, then normalised
        {0, 90, 30, 30},       {0, -90, 30, -30},  {10, 12, 30, 12},
        {-170, 170, 5, -175},  {-90, -90, 0, -90},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(turn_toward(c.current, c.target, c.step), c.result, 1e-4)
            << c.current << " -> " << c.target;
}

TEST_F(WorldTest, SlowMotionRampsBackToFullSpeed) {
    tunables.slow_motion_duration = 1.0f;
    game.slow_motion_timer = 1.0f;
    const float dt = 0.1f;
    game_update(dt);
    EXPECT_NEAR(game.world_dt, dt * dt, 1e-6);  // first frame after the choice: almost frozen
    for (int i = 0; i < 9; i++) game_update(dt);
    EXPECT_NEAR(game.world_dt, dt, 1e-6);
    game_update(dt);
    EXPECT_FLOAT_EQ(game.world_dt, dt);
}

TEST_F(WorldTest, DeathSlowDownThenFrozenScreen) {
    tunables.game_over_death_duration = 1.0f;
    tunables.game_over_appear_duration = 0.5f;
    game.game_over = 1;
    game.death_timer = 0.6f;
    game_update(0.1f);  // the timer falls to 0.5: a quarter of the frame's step
    EXPECT_NEAR(game.world_dt, 0.1f * 0.5f * 0.5f, 1e-6);
    game.death_timer = 0.01f;
    game_update(0.1f);
    EXPECT_TRUE(game.death_done);
    EXPECT_EQ(game.world_dt, 0.0f);
    game.game_over_appear_timer = 0.5f;
    game_update(0.1f);
    EXPECT_EQ(game.world_dt, 0.0f);  // frozen while the screen appears
    EXPECT_FALSE(game.game_over_ready);
    EXPECT_FALSE(game.pause_button_active);
}

TEST_F(WorldTest, LobbyAnimatesTheIdleTankOnly) {
    tunables.player_rotation_speed = 90;
    tunables.player_top_rotation_speed = 30;
    game.in_lobby = 1;
    game.hull_angle = -90;
    game.hull_target_angle = -135;
    game.turret_angle = game.turret_target_angle = -90;
    game.run_time = 5;
    game_update(0.1f);
    EXPECT_NEAR(game.hull_angle, -99, 1e-4);
    EXPECT_NEAR(game.turret_target_angle, -85.5f, 1e-4);  // 45 degrees per second
    EXPECT_NEAR(game.turret_angle, -87, 1e-4);            // limited by its own rate
    EXPECT_EQ(game.run_time, 5);                          // the world does not play
    EXPECT_FALSE(game.pause_button_active);
}

// The view's shorter side is the portrait window's on a portrait screen; a
// landscape or square one shows at least that and about the portrait
// window's ground in area.
TEST_F(WorldTest, ViewRectangleFollowsScreenShape) {
    tunables.iso_ortho[0] = 10;
    tunables.frustum_z_scale = 1.2f;
    game.player_pos = {2, 0.5f, 3};
    constexpr float P = 960.0f / 540.0f;    // the portrait window's height / width
    constexpr float AREA = 20.0f * 20 * P;  // its ground in view, tiles (before the slant)
    struct Case {
        float w, h, short_half;
    } cases[] = {
        {540, 960, 10},                           // the portrait window
        {1080, 1920, 10},                         // the same, larger
        {900, 1000, 10},                          // squarer, still portrait: the same rule
        {960, 540, 10},                           // 16:9 landscape: the same area already
        {1920, 1080, 10},                         // the same, larger
        {1280, 1024, 10 * std::sqrt(P / 1.25f)},  // 5:4 fullscreen: 11.9
        {1024, 1024, 10 * std::sqrt(P)},          // square: 13.3
        {2560, 1080, 10},                         // wider than 16:9: never a shorter side
    };
    const Vec2 saved_screen = game_screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        EXPECT_NEAR(view_short_half(10, c.w, c.h), c.short_half, 1e-4);
        game_screen = {c.w, c.h};
        compute_view_rect();
        const float s = c.short_half;
        const float half_x = c.h > c.w ? s : s * c.w / c.h;
        const float half_z = (c.h > c.w ? s * c.h / c.w : s) * 1.2f;
        EXPECT_NEAR(game.view_min_x, 2 - half_x, 1e-4);
        EXPECT_NEAR(game.view_max_x, 2 + half_x, 1e-4);
        EXPECT_NEAR(game.view_min_z, 3 - half_z, 1e-4);
        EXPECT_NEAR(game.view_max_z, 3 + half_z, 1e-4);
        if (c.w >= c.h && c.w / c.h <= P) {
            EXPECT_NEAR(2 * half_x * 2 * half_z / 1.2f, AREA, AREA * 1e-4);
        }
    }
    EXPECT_EQ(view_short_half(10, 0, 0), 10);  // no size yet
    game_screen = saved_screen;
}

// The light's box (shadow_ortho) holds all the camera shows on every screen
// shape after a few range upgrades widened the view: each corner of the view
// rectangle and a tile beyond it (which culling keeps), from the ground to
// above the tallest model.
TEST_F(WorldTest, ShadowBoxCoversTheViewOnEveryScreenShape) {
    tunables = TUNABLE_DEFAULTS;
    const Tunables& t = tunables;
    game.upgrade_levels[UPGRADE_RANGE] = 3;
    game.player_pos = game.camera_focus = {4, 0.5f, -6};
    const Vec3 f = game.camera_focus;
    const Mat4 saved_projection = projection_matrix;
    const float r = t.shadow_ortho[0];
    ortho(-r, r, -r, r, t.shadow_ortho[1], t.shadow_ortho[2]);
    look_at({f.x - t.light_dir.x, f.y - t.light_dir.y, f.z - t.light_dir.z}, f);
    const Mat4 light = projection_matrix;
    projection_matrix = saved_projection;
    const Vec2 saved_screen = game_screen;
    for (const auto& [w, h] :
         {std::pair{540, 960}, {1280, 1024}, {1024, 1024}, {1920, 1080}, {2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        game_screen = {float(w), float(h)};
        compute_view_rect();
        for (float x : {game.view_min_x - 1, game.view_max_x + 1})
            for (float z : {game.view_min_z - 1, game.view_max_z + 1})
                for (float y : {0.0f, 2.0f}) {
                    const Vec3 c = mat4_transform_point(light, {x, y, z});
                    EXPECT_LE(std::fabs(c.x), 1.0f) << x << "," << y << "," << z;
                    EXPECT_LE(std::fabs(c.y), 1.0f) << x << "," << y << "," << z;
                    EXPECT_LE(std::fabs(c.z), 1.0f) << x << "," << y << "," << z;
                }
    }
    game_screen = saved_screen;
}

TEST_F(WorldTest, WaterHeightsFollowTheWave) {
    tunables.water_amplitude = 0.1f;
    tunables.water_roughness = 0.5f;
    tunables.water_speed = 2.0f;
    float vertices[6] = {1, 0, 2, -3, 0, 0.5f};
    game.water_vertices = vertices;
    game.water_vertex_count = 2;
    water_step(0.25f);
    EXPECT_NEAR(vertices[1], (std::sin(1.5 + 0.5) + 1) * 0.1, 1e-6);
    EXPECT_NEAR(vertices[4], (std::sin(-1.25 + 0.5) + 1) * 0.1, 1e-6);
    game.water_vertices = nullptr;
}

int continuation_runs;
void count_continuation() { continuation_runs++; }

TEST_F(WorldTest, InterludeGateHoldsTransitionsAfterTwentySeconds) {
    continuation_runs = 0;
    game.in_lobby = 1;  // keep the rest of the update out of the way
    game.last_interlude_time = game_clock();
    interlude_gate(count_continuation);  // less than 20 s since the last: at once
    EXPECT_EQ(continuation_runs, 1);

    for (int i = 0; i < 210; i++) game_update(0.1f);  // 21 s later
    interlude_gate(count_continuation);
    EXPECT_EQ(continuation_runs, 1);  // held for the interlude
    EXPECT_TRUE(game.interlude_done);
    game_update(0.1f);
    EXPECT_EQ(continuation_runs, 2);  // runs at the start of the next update
    EXPECT_FALSE(game.interlude_done);
    interlude_gate(count_continuation);  // the interlude just happened: at once
    EXPECT_EQ(continuation_runs, 3);
}

TEST_F(WorldTest, ResetRunReturnsToTheLobby) {
    build_xp_tables();
    tunables.player_initial_hp = 100;
    tunables.bomb_spawn_interval = 20;
    tunables.heal_spawn_interval = 30;
    tunables.magnet_spawn_interval = 35;
    game.best_score = 1234;
    game.score = 999;
    game.level = 7;
    game.upgrade_levels[3] = 2;
    game.kills_by_type[5] = 4;
    game.game_over = game.death_done = game.game_over_ready = 1;
    game.player_pos = {5, 0.5f, 5};
    game.run_time = 42;
    game.hit_particles.slots[3].active = 1;
    pool_new<Enemy>(&game.enemy_pool);
    pool_new<Bullet>(&game.bullet_pool);

    reset_run();
    EXPECT_TRUE(game.in_lobby);
    EXPECT_FALSE(game.game_over);
    EXPECT_EQ(game.enemy_pool.count, 0);
    EXPECT_EQ(game.bullet_pool.count, 0);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.xp_next_threshold, 80u);
    EXPECT_EQ(game.upgrade_levels[3], 0);
    EXPECT_EQ(game.kills_by_type[5], 0);
    EXPECT_FLOAT_EQ(game.player_pos.x, 0);
    EXPECT_FLOAT_EQ(game.player_pos.y, 0.5f);
    EXPECT_FLOAT_EQ(game.hull_angle, -90);
    EXPECT_FLOAT_EQ(game.player_hp, 100);
    EXPECT_FLOAT_EQ(game.heal_spawn_timer, 30);
    EXPECT_EQ(game.run_time, 42);                     // kept
    EXPECT_TRUE(game.hit_particles.slots[3].active);  // particles are not cleared
    EXPECT_EQ(game.best_score, 1234u);
    EXPECT_EQ(texts[GameText::score], "Score: 0");
    EXPECT_EQ(texts[GameText::level], "Level 1");
    EXPECT_EQ(texts[GameText::lobby_best], "Best Score: 1234");
}

}  // namespace
