// tunables.cpp: the game's configuration variables: their built-in values,
// their registration, their valid ranges and the post-load check and
// derivation.
#include "game/tunables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "engine/config.h"
#include "engine/say.h"
#include "game/capacities.h"

const Tunables TUNABLE_DEFAULTS = {
    // Camera, light and ground
    .desc_color = color_rgba(255, 255, 255, 255),
    .camera_offset = {0, 18, 12},
    .frustum_z_scale = 1.2f,
    .light_dir = {8, -18, 5},
    .light_ambiance = 0.5f,
    .bg_color = {90, 175, 235},
    .ground_color = {140, 200, 105},
    .shadow_ortho = {24, 1, 50},
    .shadow_ortho_lobby = {8, 1, 50},
    .iso_ortho = {7, 1, 60},

    // Player and player bullets
    .player_move_speed = 4,
    .player_rotation_speed = 500,
    .player_top_rotation_speed = 360,
    .player_initial_hp = 120,
    .player_bullet_damage = 12,
    .bullet_interval = 0.35f,
    .bullet_speed = 14,
    .bullet_shoot_radius = 6,

    // Hit particles and steering
    .hit_particles_gravity = -14,
    .hit_particles_per_hit = 5,
    .hit_particles_duration_range = {0.3f, 0.7f},
    .hit_particles_size_range = {0.1f, 0.25f},
    .drag_radius = 60,
    .joystick_area_color = color_rgba(255, 255, 255, 80),
    .joystick_grab_color = color_rgba(255, 255, 255, 190),

    // Enemies
    .enemy_rotation_speed = 200,
    .enemy_spawn_interval = 1.2f,
    .enemy_initial_hps = {16, 26, 75, 40, 110, 380, 60},
    .enemy_move_speeds = {1.4f, 2.1f, 0.9f, 1.3f, 1.1f, 0.8f, 4},
    .enemy_bullet_damages = {0, 0, 0, 8, 14, 12, 0},
    .enemy_bullet_intervals = {0, 0, 0, 2, 2.6f, 1.8f, 0},
    .enemy_bullet_speeds = {0, 0, 0, 6, 5.5f, 7, 0},
    .enemy_bullet_shoot_radius = {0, 0, 0, 6, 7, 7.5f, 0},
    .enemy_hit_half_size = {0.35f, 0.35f, 0.35f, 0.35f, 0.35f, 0.85f, 0.35f},
    .hit_blink_duration = 0.1f,

    // Heads-up display and map
    .hp_bar_size = {40, 6},
    .hp_bar_bg_padding = 3,
    .hp_bar_offset_y = -32,
    .hp_bar_bg_color = color_rgba(20, 20, 20, 170),
    .hp_bar_fill_color = color_rgba(240, 70, 60, 255),
    .map_w = 30,
    .map_h = 52,
    .xp_bar_size = {320, 32},
    .xp_bar_y_portrait = 46,
    .xp_bar_y_landscape = 38,
    .xp_bar_bg_color = color_rgba(25, 35, 60, 210),
    .xp_bar_fill_color1 = color_rgba(255, 220, 90, 255),
    .xp_bar_fill_color2 = color_rgba(50, 150, 255, 255),
    .xp_bar_label_color = color_rgba(160, 205, 255, 255),
    .score_label_y_portrait = 88,
    .score_label_y_landscape = 78,
    .score_label_color = color_rgba(255, 255, 255, 255),

    // Pickups, effects and screen timings
    .diamond_particles_settings = {8, 0.25f, 0.5f, 0.1f, 0.22f, 2, 0.2f},
    .diamond_remove_duration = 0.25f,
    .diamond_remove_scale = 1.4f,
    .diamond_rotation_speed = 150,
    .bomb_spawn_interval = 20,
    .bomb_appear_duration = 0.5f,
    .bomb_damage = 100,
    .bomb_radius = 4.5f,
    .bomb_area_color = color_rgba(255, 80, 60, 110),
    .bomb_area_disappear_duration = 0.6f,
    .heal_particles_settings = {14, 0.3f, 0.6f, 0.12f, 0.25f, 2.5f, 0.2f},
    .heal_spawn_interval = 30,
    .heal_appear_duration = 0.5f,
    .heal_remove_duration = 0.3f,
    .heal_remove_scale = 1.4f,
    .magnet_spawn_interval = 35,
    .magnet_radius = 9,
    .magnet_duration = 6,
    .magnet_above_player_offset = 1.6f,
    .magnet_appear_duration = 0.5f,
    .slow_motion_duration = 0.8f,
    .camera_shake_duration = 0.35f,
    .camera_shake_amp = 0.3f,
    .level_up_appear_duration = 0.4f,
    .game_over_death_duration = 1.5f,
    .game_over_appear_duration = 0.5f,

    // Skins screen and water
    .skins_appear_duration = 0.35f,
    .skins_disappear_duration = 0.25f,
    .skins_camera_offset_x = 3.8f,
    .skins_camera_zoom = 1.3f,
    .skins_bg_offset_x = 95,
    .skin_model_button_size = 72,
    .skin_model_button_spacing = 8,
    .skin_color_button_size = 64,
    .skin_color_button_spacing = 8,
    .water_amplitude = 0.08f,
    .water_roughness = 1.2f,
    .water_speed = 2,

    // Derived by derive_config
    .light_dir_unit = {0, 0, 0},
    .hp_bar_w = 0,
    .hp_bar_h = 0,
    .xp_bar_w = 0,
    .xp_bar_h = 0,
};

Tunables tunables = TUNABLE_DEFAULTS;

namespace {

constexpr uint8_t F_INT16 = CONFIG_INT16;
constexpr uint8_t F_FLOAT = CONFIG_FLOAT;
constexpr uint8_t F_VEC3 = CONFIG_VEC3;

// --- valid ranges -----------------------------------------------------------
// Wide enough for any deliberate setting; what they exclude is what breaks
// the game: zero durations (divisors), things that must move but stand still,
// counts past their stores, and sizes so large that sums lose all precision.

constexpr float MIN_SECONDS = 0.001f;  // a duration is never 0: timers divide by it
constexpr float MAX_SECONDS = 3600.0f;
constexpr float MIN_SPEED = 0.01f;  // world units per second, for what must move
constexpr float MAX_SPEED = 1000.0f;
constexpr float MIN_TURN = 1.0f;  // degrees per second, for what must turn
constexpr float MAX_TURN = 100000.0f;
constexpr float MIN_AMOUNT = 0.01f;  // health and damage that must be there
constexpr float MAX_AMOUNT = 1e6f;
constexpr float MAX_WORLD = 1000.0f;        // world units: distances, offsets, radii
constexpr float MIN_HIT_HALF_SIZE = 0.01f;  // a box any smaller could not be hit
constexpr float MAX_SIZE = 100.0f;          // world units: particle sizes
constexpr float MAX_SCALE = 100.0f;         // factors
constexpr float MAX_POINTS = 10000.0f;      // screen points
constexpr float MIN_BOX_DEPTH = 0.1f;       // an orthographic box's far plane past its near one
constexpr float MIN_MAP_TILES = 6;          // the ground decals need 13 inner cells
constexpr float MAX_MAP_TILES = 1000;
// A camera or light offset of under a unit would vanish in the world
// coordinates it is added to.
constexpr float MIN_EYE_DISTANCE = 1.0f;
// Width the camera keeps when the skins popup zooms in (world units).
constexpr float MIN_ZOOMED_HALF_WIDTH = 0.5f;

constexpr TunableLimit range(float lo, float hi) { return {TunableCheck::range, lo, hi}; }
constexpr TunableLimit off_or(float lo, float hi) { return {TunableCheck::off_or_range, lo, hi}; }
constexpr TunableLimit after_previous(float gap, float hi) {
    return {TunableCheck::after_previous, gap, hi};
}
constexpr TunableLimit NO_LIMIT = {TunableCheck::none, 0, 0};
constexpr TunableLimit DURATION = range(MIN_SECONDS, MAX_SECONDS);
constexpr TunableLimit SPAWN_INTERVAL = off_or(MIN_SECONDS, MAX_SECONDS);  // 0: never spawns
constexpr TunableLimit MUST_MOVE = range(MIN_SPEED, MAX_SPEED);
constexpr TunableLimit MUST_TURN = range(MIN_TURN, MAX_TURN);
constexpr TunableLimit AMOUNT = range(MIN_AMOUNT, MAX_AMOUNT);
constexpr TunableLimit DAMAGE = range(0, MAX_AMOUNT);
constexpr TunableLimit DISTANCE = range(0, MAX_WORLD);
constexpr TunableLimit WORLD_OFFSET = range(-MAX_WORLD, MAX_WORLD);
constexpr TunableLimit SCALE = range(0, MAX_SCALE);
constexpr TunableLimit POINTS = range(0, MAX_POINTS);
constexpr TunableLimit POINT_OFFSET = range(-MAX_POINTS, MAX_POINTS);
constexpr TunableLimit DIRECTION = {TunableCheck::direction, MIN_EYE_DISTANCE, MAX_WORLD};
constexpr TunableLimit MAP_TILES = range(MIN_MAP_TILES, MAX_MAP_TILES);

// Orthographic boxes: half-size, near, far (far past near, or the projection
// divides by zero).
constexpr TunableLimit ORTHO_BOX[3] = {
    range(0.1f, MAX_WORLD),
    range(-MAX_WORLD, MAX_WORLD - MIN_BOX_DEPTH),
    after_previous(MIN_BOX_DEPTH, MAX_WORLD),
};
// Smallest and largest particle lifetime; smallest and largest start size.
constexpr TunableLimit LIFETIMES[2] = {DURATION, after_previous(0, MAX_SECONDS)};
constexpr TunableLimit SIZES[2] = {range(0, MAX_SIZE), after_previous(0, MAX_SIZE)};
// Sparkles: count (within their ring), shortest and longest life, smallest and
// largest size, speed, end-size factor.
constexpr TunableLimit SPARKLES[7] = {
    range(0, PICKUP_PARTICLE_CAPACITY),
    DURATION,
    after_previous(0, MAX_SECONDS),
    range(0, MAX_SIZE),
    after_previous(0, MAX_SIZE),
    range(0, MAX_SPEED),
    SCALE,
};

#define T_FLOAT(k, lim) \
    { #k, offsetof(Tunables, k), F_FLOAT, 0, 0, lim, nullptr }
#define T_INT16(k, lim) \
    { #k, offsetof(Tunables, k), F_INT16, 0, 0, lim, nullptr }
#define T_VEC3(k, lim) \
    { #k, offsetof(Tunables, k), F_VEC3, 0, 0, lim, nullptr }
#define T_RGB(k) \
    { #k, offsetof(Tunables, k), 0, CONFIG2_RGB, 0, NO_LIMIT, nullptr }
#define T_RGBA(k) \
    { #k, offsetof(Tunables, k), 0, CONFIG2_RGBA, 0, NO_LIMIT, nullptr }
#define T_LIST(k, n, lim) \
    { #k, offsetof(Tunables, k), 0, CONFIG2_FLOAT_ARRAY, n, lim, nullptr }
#define T_LIST_OF(k, limits)                                                           \
    {                                                                                  \
#k, offsetof(Tunables, k), 0, CONFIG2_FLOAT_ARRAY, uint8_t(std::size(limits)), \
            {TunableCheck::elements, 0, 0 }, limits                                    \
    }

// Each element list covers its field exactly.
static_assert(sizeof Tunables::iso_ortho == std::size(ORTHO_BOX) * sizeof(float));
static_assert(sizeof Tunables::shadow_ortho == sizeof Tunables::iso_ortho);
static_assert(sizeof Tunables::hit_particles_duration_range ==
              std::size(LIFETIMES) * sizeof(float));
static_assert(sizeof Tunables::hit_particles_size_range == std::size(SIZES) * sizeof(float));
static_assert(sizeof Tunables::diamond_particles_settings == std::size(SPARKLES) * sizeof(float));
static_assert(sizeof Tunables::heal_particles_settings == std::size(SPARKLES) * sizeof(float));

}  // namespace

const TunableInfo TUNABLE_TABLE[GAME_CONFIG_VAR_COUNT] = {
    // Camera, light and ground
    T_RGBA(desc_color),
    T_VEC3(camera_offset, DIRECTION),
    T_FLOAT(frustum_z_scale, range(0.01f, MAX_SCALE)),
    T_VEC3(light_dir, DIRECTION),
    T_FLOAT(light_ambiance, range(0, 1)),
    T_RGB(bg_color),
    T_RGB(ground_color),
    T_LIST_OF(shadow_ortho, ORTHO_BOX),
    T_LIST_OF(shadow_ortho_lobby, ORTHO_BOX),
    T_LIST_OF(iso_ortho, ORTHO_BOX),
    // Player and player bullets
    T_FLOAT(player_move_speed, MUST_MOVE),
    T_FLOAT(player_rotation_speed, MUST_TURN),
    T_FLOAT(player_top_rotation_speed, MUST_TURN),
    T_FLOAT(player_initial_hp, AMOUNT),
    T_FLOAT(player_bullet_damage, AMOUNT),
    T_FLOAT(bullet_interval, DURATION),
    T_FLOAT(bullet_speed, MUST_MOVE),
    T_FLOAT(bullet_shoot_radius, range(0.1f, MAX_WORLD)),
    // Hit particles and steering
    T_FLOAT(hit_particles_gravity, WORLD_OFFSET),
    // A kill emits three times as many.
    T_INT16(hit_particles_per_hit, range(0, HIT_PARTICLE_CAPACITY / 3)),
    T_LIST_OF(hit_particles_duration_range, LIFETIMES),
    T_LIST_OF(hit_particles_size_range, SIZES),
    T_FLOAT(drag_radius, range(1, MAX_POINTS)),
    T_RGBA(joystick_area_color),
    T_RGBA(joystick_grab_color),
    // Enemies
    T_FLOAT(enemy_rotation_speed, MUST_TURN),
    T_FLOAT(enemy_spawn_interval, DURATION),
    T_LIST(enemy_initial_hps, ENEMY_TYPE_COUNT, AMOUNT),
    T_LIST(enemy_move_speeds, ENEMY_TYPE_COUNT, MUST_MOVE),
    T_LIST(enemy_bullet_damages, ENEMY_TYPE_COUNT, DAMAGE),
    T_LIST(enemy_bullet_intervals, ENEMY_TYPE_COUNT, off_or(MIN_SECONDS, MAX_SECONDS)),
    // Checked after the intervals: a type that fires needs moving bullets.
    T_LIST(enemy_bullet_speeds, ENEMY_TYPE_COUNT,
           (TunableLimit{TunableCheck::armed_speed, MIN_SPEED, MAX_SPEED})),
    T_LIST(enemy_bullet_shoot_radius, ENEMY_TYPE_COUNT, DISTANCE),
    T_LIST(enemy_hit_half_size, ENEMY_TYPE_COUNT, range(MIN_HIT_HALF_SIZE, MAX_WORLD)),
    T_FLOAT(hit_blink_duration, DURATION),
    // Heads-up display and map
    T_LIST(hp_bar_size, 2, POINTS),
    T_FLOAT(hp_bar_bg_padding, POINTS),
    T_FLOAT(hp_bar_offset_y, POINT_OFFSET),
    T_RGBA(hp_bar_bg_color),
    T_RGBA(hp_bar_fill_color),
    T_INT16(map_w, MAP_TILES),
    T_INT16(map_h, MAP_TILES),
    T_LIST(xp_bar_size, 2, POINTS),
    T_FLOAT(xp_bar_y_portrait, POINT_OFFSET),
    T_FLOAT(xp_bar_y_landscape, POINT_OFFSET),
    T_RGBA(xp_bar_bg_color),
    T_RGBA(xp_bar_fill_color1),
    T_RGBA(xp_bar_fill_color2),
    T_RGBA(xp_bar_label_color),
    T_FLOAT(score_label_y_portrait, POINT_OFFSET),
    T_FLOAT(score_label_y_landscape, POINT_OFFSET),
    T_RGBA(score_label_color),
    // Pickups, effects and screen timings
    T_LIST_OF(diamond_particles_settings, SPARKLES),
    T_FLOAT(diamond_remove_duration, DURATION),
    T_FLOAT(diamond_remove_scale, SCALE),
    T_FLOAT(diamond_rotation_speed, range(-MAX_TURN, MAX_TURN)),
    T_FLOAT(bomb_spawn_interval, SPAWN_INTERVAL),
    T_FLOAT(bomb_appear_duration, DURATION),
    T_FLOAT(bomb_damage, DAMAGE),
    T_FLOAT(bomb_radius, DISTANCE),
    T_RGBA(bomb_area_color),
    T_FLOAT(bomb_area_disappear_duration, DURATION),
    T_LIST_OF(heal_particles_settings, SPARKLES),
    T_FLOAT(heal_spawn_interval, SPAWN_INTERVAL),
    T_FLOAT(heal_appear_duration, DURATION),
    T_FLOAT(heal_remove_duration, DURATION),
    T_FLOAT(heal_remove_scale, SCALE),
    T_FLOAT(magnet_spawn_interval, SPAWN_INTERVAL),
    T_FLOAT(magnet_radius, DISTANCE),
    T_FLOAT(magnet_duration, DURATION),
    T_FLOAT(magnet_above_player_offset, WORLD_OFFSET),
    T_FLOAT(magnet_appear_duration, DURATION),
    T_FLOAT(slow_motion_duration, range(BLAST_SLOW_MOTION_SECONDS, MAX_SECONDS)),
    T_FLOAT(camera_shake_duration, DURATION),
    T_FLOAT(camera_shake_amp, SCALE),
    T_FLOAT(level_up_appear_duration, DURATION),
    T_FLOAT(game_over_death_duration, DURATION),
    T_FLOAT(game_over_appear_duration, DURATION),
    // Skins screen and water
    T_FLOAT(skins_appear_duration, DURATION),
    T_FLOAT(skins_disappear_duration, DURATION),
    T_FLOAT(skins_camera_offset_x, WORLD_OFFSET),
    // Checked after iso_ortho, whose half-size it subtracts from.
    T_FLOAT(skins_camera_zoom,
            (TunableLimit{TunableCheck::zoom, -MAX_WORLD, MIN_ZOOMED_HALF_WIDTH})),
    T_FLOAT(skins_bg_offset_x, POINT_OFFSET),
    T_FLOAT(skin_model_button_size, range(1, MAX_POINTS)),
    T_FLOAT(skin_model_button_spacing, POINTS),
    T_FLOAT(skin_color_button_size, range(1, MAX_POINTS)),
    T_FLOAT(skin_color_button_spacing, POINTS),
    T_FLOAT(water_amplitude, range(0, MAX_SIZE)),
    T_FLOAT(water_roughness, WORLD_OFFSET),
    T_FLOAT(water_speed, WORLD_OFFSET),
};

void register_game_config() {
    // Every key starts from its built-in value; the file overrides.
    tunables = TUNABLE_DEFAULTS;
    config_begin_section("torvane");
    char* base = reinterpret_cast<char*>(&tunables);
    for (const TunableInfo& t : TUNABLE_TABLE) {
        void* target = base + t.offset;
        if (t.list_count > 0)
            config_register_float_array(t.key, static_cast<float*>(target), t.list_count);
        else
            config_register_typed(t.key, target, t.type_flags, t.type_flags2);
    }
    config_end_section();
    config_add_hook(derive_config);
}

// --- the check ------------------------------------------------------------------

namespace {

// The nearest value within lo..hi; NaN becomes `fallback` (the built-in
// value), itself held within lo..hi.
float nearest_in(float x, float lo, float hi, float fallback) {
    hi = std::max(hi, lo);
    if (std::isnan(x)) x = fallback;
    if (std::isnan(x)) x = lo;
    return std::clamp(x, lo, hi);
}

// The nearest of 0 and lo..hi.
float nearest_off_or_in(float x, float lo, float hi, float fallback) {
    if (x == 0.0f) return x;
    if (std::isnan(x)) x = fallback;
    if (!(x >= lo * 0.5f)) return 0.0f;  // NaN included: a NaN fallback switches off
    return std::clamp(x, lo, std::max(hi, lo));
}

void report_change(const char* key, int index, const char* read, const char* used,
                   const char* why) {
    char name[96];
    if (index >= 0)
        snprintf(name, sizeof name, "%s[%d]", key, index);
    else
        snprintf(name, sizeof name, "%s", key);
    say("config: config.txt: %s = %s %s; using %s\n", name, read, why, used);
}

// Checks one float element against lo..hi (or 0 and lo..hi); reports a change.
bool check_float(float* x, float lo, float hi, bool off_allowed, float fallback, const char* key,
                 int index) {
    float y =
        off_allowed ? nearest_off_or_in(*x, lo, hi, fallback) : nearest_in(*x, lo, hi, fallback);
    if (y == *x) return false;
    char read[32], used[32], why[80];
    snprintf(read, sizeof read, "%g", double(*x));
    snprintf(used, sizeof used, "%g", double(y));
    snprintf(why, sizeof why, "is %swithin %g to %g", off_allowed ? "neither 0 nor " : "not ",
             double(lo), double(std::max(hi, lo)));
    report_change(key, index, read, used, why);
    *x = y;
    return true;
}

// A direction: finite, of length lo..hi, with a horizontal part of at least
// VERTICAL_TILT of its length, since look_at has no way to orient a view
// straight along the vertical. The tilt is small enough that the unit
// direction of a vertical light still reads (0, -1, 0) in floats.
constexpr float VERTICAL_TILT = 5e-4f;

bool check_direction(Vec3* v, float lo, float hi, Vec3 fallback, const char* key) {
    // In doubles, so that the length of a huge vector does not overflow.
    double x = v->x, y = v->y, z = v->z;
    double len = std::sqrt(x * x + y * y + z * z);
    const char* why = nullptr;
    if (!std::isfinite(len) || len == 0.0) {
        // No direction to stay near.
        why = "has no direction";
        x = fallback.x, y = fallback.y, z = fallback.z;
        len = std::sqrt(x * x + y * y + z * z);
    }
    // The corrected vector is rounded to floats: the slack keeps it valid.
    constexpr double SLACK = 1e-5;
    if (len < lo * (1.0 - SLACK) || len > hi * (1.0 + SLACK)) {
        if (!why) why = len < lo ? "is too short" : "is too long";
        double s = std::clamp(len, double(lo), double(hi)) / len;
        x *= s, y *= s, z *= s;
        len *= s;
    }
    double flat = std::sqrt(x * x + z * z);
    if (flat < VERTICAL_TILT * len * (1.0 - 100 * SLACK)) {
        if (!why) why = "points straight up or down";
        // Lean it the least amount, the way it already leans (else toward +z,
        // toward the camera).
        if (flat > 0.0) {
            double s = VERTICAL_TILT * len / flat;
            x *= s, z *= s;
        } else {
            z = VERTICAL_TILT * len;
        }
    }
    if (!why) return false;
    char read[64], used[64], reason[128];
    snprintf(read, sizeof read, "%g,%g,%g", double(v->x), double(v->y), double(v->z));
    *v = {float(x), float(y), float(z)};
    snprintf(used, sizeof used, "%g,%g,%g", double(v->x), double(v->y), double(v->z));
    snprintf(reason, sizeof reason, "%s (a length of %g to %g, not vertical)", why, double(lo),
             double(hi));
    report_change(key, -1, read, used, reason);
    return true;
}

}  // namespace

int tunables_check() {
    Tunables& t = tunables;
    char* base = reinterpret_cast<char*>(&t);
    const char* defaults = reinterpret_cast<const char*>(&TUNABLE_DEFAULTS);
    int changed = 0;
    for (const TunableInfo& info : TUNABLE_TABLE) {
        const TunableLimit& lim = info.limit;
        bool any = false;
        if (lim.check == TunableCheck::none) continue;
        if (info.type_flags == CONFIG_INT16) {
            int16_t* p = reinterpret_cast<int16_t*>(base + info.offset);
            float x = float(*p);
            if (check_float(&x, lim.lo, lim.hi, false, x, info.key, -1)) {
                *p = int16_t(std::lround(x));
                any = true;
            }
        } else if (lim.check == TunableCheck::direction) {
            any = check_direction(reinterpret_cast<Vec3*>(base + info.offset), lim.lo, lim.hi,
                                  *reinterpret_cast<const Vec3*>(defaults + info.offset), info.key);
        } else {
            float* p = reinterpret_cast<float*>(base + info.offset);
            const float* d = reinterpret_cast<const float*>(defaults + info.offset);
            const int n = info.list_count > 0 ? info.list_count : 1;
            for (int i = 0; i < n; i++) {
                const TunableLimit& e =
                    lim.check == TunableCheck::elements ? info.elements[i] : lim;
                const int index = info.list_count > 0 ? i : -1;
                float lo = e.lo, hi = e.hi;
                bool off = false;
                switch (e.check) {
                case TunableCheck::off_or_range:
                    off = true;
                    break;
                case TunableCheck::after_previous:
                    lo = p[i - 1] + e.lo;
                    break;
                case TunableCheck::armed_speed:
                    if (!(t.enemy_bullet_intervals[i] > 0.0f)) lo = 0.0f;
                    break;
                case TunableCheck::zoom:
                    hi = t.iso_ortho[0] - e.hi;
                    break;
                default:
                    break;
                }
                any |= check_float(&p[i], lo, hi, off, d[i], info.key, index);
            }
        }
        changed += any;
    }
    return changed;
}

void derive_config() {
    tunables_check();
    Tunables& t = tunables;
    Vec3 d = t.light_dir;
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // tunables_check keeps the length positive; the guard only spares a
    // division should it ever be skipped.
    t.light_dir_unit = len > 0.0f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{0, -1, 0};
    t.hp_bar_w = t.hp_bar_size[0];
    t.hp_bar_h = t.hp_bar_size[1];
    t.xp_bar_w = t.xp_bar_size[0];
    t.xp_bar_h = t.xp_bar_size[1];
}
