// world.cpp: game_update and its time scale, the view rectangle, the water
// and lobby animations, and reset_run.
#include "game/sim_math.h"
#include "game/world.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "engine/engine.h"
#include "engine/tween.h"
#include "game/combat.h"
#include "game/enemies.h"
#include "game/events.h"
#include "game/flow.h"
#include "game/heading.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/progression.h"
#include "game/skins.h"
#include "game/texts.h"
#include "engine/files.h"

namespace {

constexpr float LOBBY_TURRET_SPIN = 45.0f;  // degrees per second

// Time scale step 1: the slow-motion ramp after a level-up choice or a blast.
void scale_for_slow_motion(float dt) {
    GameState& g = game;
    if (g.slow_motion_timer > 0.0f) {
        g.slow_motion_timer = std::max(g.slow_motion_timer - dt, 0.0f);
        g.world_dt = dt * (1.0f - g.slow_motion_timer / tunables.slow_motion_duration);
    } else {
        g.world_dt = dt;
    }
}

// Time scale step 2: the death slow-down, then the frozen game-over screen.
void scale_for_game_over() {
    GameState& g = game;
    if (!g.game_over) return;
    if (!g.death_done) {
        g.death_timer -= g.world_dt;
        if (g.death_timer <= 0.0f) {
            g.death_timer = 0.0f;
            g.death_done = 1;
            game_event_push(GameEvent::game_over);
            g.world_dt = 0.0f;
        } else {
            g.world_dt = g.world_dt * (g.death_timer / tunables.game_over_death_duration) * 0.5f;
        }
    } else if (!g.game_over_ready) {
        g.game_over_appear_timer -= g.world_dt;
        if (g.game_over_appear_timer <= 0.0f) g.game_over_ready = 1;
        g.world_dt = 0.0f;
    }
}

void lobby_animation(float dt) {
    GameState& g = game;
    const Tunables& t = tunables;
    g.hull_angle = turn_toward(g.hull_angle, g.hull_target_angle, t.player_rotation_speed * dt);
    g.turret_target_angle = normalise_once(g.turret_target_angle + LOBBY_TURRET_SPIN * dt);
    g.turret_angle =
        turn_toward(g.turret_angle, g.turret_target_angle, t.player_top_rotation_speed * dt);
}

}  // namespace

float view_half_extent() {
    const Tunables& t = tunables;
    const float range = shoot_radius_at(game.upgrade_levels[UPGRADE_RANGE]);
    return t.iso_ortho[0] + (range - t.bullet_shoot_radius) * 0.5f;
}

float view_short_half(float e, float w, float h) {
    if (!(w > 0.0f && h > 0.0f) || h > w) return e;
    constexpr float PORTRAIT = float(WINDOW_HEIGHT) / float(WINDOW_WIDTH);
    return e * std::max(1.0f, std::sqrt(PORTRAIT / (w / h)));
}

void compute_view_rect() {
    GameState& g = game;
    const Tunables& t = tunables;
    const float w = game_screen.x, h = game_screen.y;
    const float s = view_short_half(view_half_extent(), w, h);
    float half_x, half_z;
    if (h > w) {
        half_x = s;
        half_z = s / w * h * t.frustum_z_scale;
    } else {
        half_x = s / h * w;
        half_z = s * t.frustum_z_scale;
    }
    g.view_min_x = g.player_pos.x - half_x;
    g.view_max_x = g.player_pos.x + half_x;
    g.view_min_z = g.player_pos.z - half_z;
    g.view_max_z = g.player_pos.z + half_z;
}

void world_set_move_bounds() {
    GameState& g = game;
    const int half_w = uint16_t(tunables.map_w) / 2, half_h = uint16_t(tunables.map_h) / 2;
    g.move_min_x = 1.5f - float(half_w);
    g.move_max_x = float(half_w) - 1.5f;
    g.move_min_z = 1.5f - float(half_h);
    g.move_max_z = float(half_h) - 1.5f;
}

void water_step(float dt) {
    GameState& g = game;
    const Tunables& t = tunables;
    g.water_time += dt;
    for (uint32_t i = 0; i < g.water_vertex_count; i++) {
        float* v = &g.water_vertices[i * 3];
        double phase =
            double(v[0] + v[2]) * t.water_roughness + double(t.water_speed) * g.water_time;
        v[1] = float((sim_sin(phase) + 1.0) * t.water_amplitude);
    }
}

void game_update(float dt) {
    GameState& g = game;
    // (0) A level-up card picked since the last update.
    level_up_take_pick();
    game_clock_advance(dt);

    // (1) A continuation held for an interlude runs once the interlude is done.
    if (g.interlude_done) {
        g.interlude_done = 0;
        g.last_interlude_time = game_clock();
        Continuation next = g.pending_continuation;
        g.pending_continuation = nullptr;
        if (next) next();
    }

    // Every frame, in the lobby too: the ground the camera shows (2), the
    // water's waves (3), the pause button off until a run is under way (4),
    // the idling tank (5) and the skins popup (6). The lobby stops here (7).
    compute_view_rect();
    water_step(dt);
    g.pause_button_active = 0;
    if (g.in_lobby) lobby_animation(dt);
    if (g.skins_open) skins_step(dt);
    if (g.in_lobby) return;

    // The world's time: slow motion after a choice or a blast (8), the
    // level-up cards appearing (9), the death slow-down and the game-over
    // screen (10).
    scale_for_slow_motion(dt);
    if (g.level_up_open && !g.level_up_ready) {
        g.level_up_appear_timer -= g.world_dt;
        if (g.level_up_appear_timer <= 0.0f) {
            g.level_up_ready = 1;
            tween_cancel(&g.xp_bar_value);
            g.xp_bar_value = g.xp_bar_target = float(g.xp - g.xp_level_start) / float(g.xp_needed);
        }
    }
    scale_for_game_over();

    // What moves on through pauses and game over: confetti (11), hit sparks
    // (12, at full speed once the run has ended), pickup sparkles (13) and
    // the camera shake (14). A stopped world goes no further (15).
    confetti_step(dt);
    hit_particles_step(g.game_over ? dt : g.world_dt);
    pickup_particles_step(g.world_dt);
    if (g.camera_shake_timer > 0.0f) g.camera_shake_timer -= g.world_dt;
    if (g.game_over || g.level_up_open || g.paused) return;

    // The run: its clock and the pause button (16), the tank driving (17),
    // the enemies moving and firing (18) and arriving (19), the nearest one
    // and whether it rams the tank (20), the turret turning to it (21).
    g.run_time += g.world_dt;
    g.pause_button_active = 1;
    player_steer_and_move();
    enemies_move_and_fire();
    enemies_spawn();
    float distance = 0.0f;
    Enemy* nearest = find_nearest_enemy(&distance);
    if (enemy_contact(nearest)) nearest = nullptr;
    if (g.game_over) return;
    player_aim(nearest, distance);

    // Bullets fly and hit (22); a bullet may have destroyed the nearest
    // enemy, whose slot is then free. The turret fires (23).
    bullets_step();
    if (g.game_over) return;
    if (nearest && !pool_slot_used(&g.enemy_pool, int(nearest - pool_at<Enemy>(&g.enemy_pool, 0))))
        nearest = nullptr;
    player_fire(nearest, distance);

    // Pickups: diamonds drawn in and collected (24) and spinning (25),
    // bombs and their blast (26, 27), heals (28), magnets and their pull
    // (29, 30).
    diamonds_step();
    g.diamond_spin += tunables.diamond_rotation_speed * g.world_dt;
    bombs_step();
    heals_step();
    magnets_step();
}

void start_run_state() {
    GameState& g = game;
    // The tank at the centre of the map, hull and turret facing -90 degrees.
    g.player_pos = g.camera_focus = {0.0f, 0.5f, 0.0f};
    g.hull_angle = g.hull_target_angle = g.turret_target_angle = g.turret_angle = -90.0f;
    // No score, level 1 with an empty experience bar, level 1's enemies.
    g.score = 0;
    g.level = 1;
    load_level_entries(g.level);
    g.xp = 0;
    g.xp_bar_target = g.xp_bar_value = 0.0f;
    update_spawn_weights();
    // Full health, and the first pickups a whole interval away.
    g.player_hp = max_health_at(g.upgrade_levels[UPGRADE_MAX_HEALTH]);
    g.bomb_spawn_timer = tunables.bomb_spawn_interval;
    g.heal_spawn_timer = tunables.heal_spawn_interval;
    g.magnet_spawn_timer = tunables.magnet_spawn_interval;
}

void abandon_run() {
    GameState& g = game;
    // The score earned so far counts, as at a death.
    if (g.score > g.best_score) g.best_score = g.score;
    g.paused = g.level_up_open = g.level_up_ready = 0;
    g.level_up_appear_timer = g.slow_motion_timer = g.camera_shake_timer = 0.0f;
    g.move_up = g.move_left = g.move_down = g.move_right = g.joystick_active = 0;
    g.hit_particles = {};
    g.pickup_particles = {};
    for (ConfettiPiece& c : g.confetti) c.active = 0;
    g.confetti_active = 0;
    reset_run();
}

void reset_run() {
    GameState& g = game;
    // What the last run left: its end, its objects, its counts and upgrades.
    g.game_over = g.game_over_ready = g.death_done = 0;
    for (Pool* p : {&g.bullet_pool, &g.enemy_pool, &g.diamond_pool, &g.bomb_pool, &g.heal_pool,
                    &g.magnet_pool})
        pool_clear(p);
    tween_cancel(&g.xp_bar_value);
    g.player_blink_timer = 0.0f;
    std::fill(std::begin(g.kills_by_type), std::end(g.kills_by_type), 0);
    std::fill(std::begin(g.upgrade_levels), std::end(g.upgrade_levels), 0);
    g.bomb_area = BombArea{};
    g.magnet_timer = 0.0f;

    start_run_state();
    char text[128];
    format_into(text, sizeof text, "Score: %d", 0);
    game_set_text(GameText::score, text);
    format_into(text, sizeof text, "Level %d", 1);
    game_set_text(GameText::level, text);
    g.spawn_radius = 0.0f;
    format_into(text, sizeof text, "Best Score: %llu", (unsigned long long)g.best_score);
    game_set_text(GameText::lobby_best, text);
    g.in_lobby = 1;
}
