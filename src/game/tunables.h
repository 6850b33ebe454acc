// tunables.h: every number that shapes the game's play, look and timing.
//
// Each has a built-in value (TUNABLE_DEFAULTS, the same as the shipped
// "config.txt"), which the "torvane" section of "config.txt" overrides; a key
// missing from the file, or a file that cannot be read, keeps the built-in
// value. After loading, every value is brought into its valid range from
// TUNABLE_TABLE, so no file can make the game divide by zero or overrun a
// store.
#pragma once
#include <cstdint>

#include "engine/types.h"

constexpr int ENEMY_TYPE_COUNT = 7;
constexpr int GAME_CONFIG_VAR_COUNT = 90;

struct Tunables {
    // Camera, light and ground
    Color desc_color;       // registered, unused
    Vec3 camera_offset;     // eye offset from camera_focus, world units
    float frustum_z_scale;  // view-rectangle depth per unit of half-extent
    Vec3 light_dir;         // direction the light travels (any length)
    float light_ambiance;   // ambient level 0..1
    Rgb bg_color;
    Rgb ground_color;
    float shadow_ortho[3];        // light box half-size, near, far while playing
    float shadow_ortho_lobby[3];  // the same in the lobby
    float iso_ortho[3];           // camera box half-size, near, far

    // Player and player bullets
    float player_move_speed;          // world units per second
    float player_rotation_speed;      // degrees per second
    float player_top_rotation_speed;  // degrees per second
    float player_initial_hp;
    float player_bullet_damage;
    float bullet_interval;      // seconds between shots
    float bullet_speed;         // world units per second
    float bullet_shoot_radius;  // world units

    // Hit particles and steering
    float hit_particles_gravity;  // world units per second squared
    int16_t hit_particles_per_hit;
    float hit_particles_duration_range[2];  // seconds
    float hit_particles_size_range[2];
    float drag_radius;  // screen points of full joystick deflection
    Color joystick_area_color;
    Color joystick_grab_color;

    // Enemies: one entry per enemy type
    float enemy_rotation_speed;  // degrees per second
    float enemy_spawn_interval;  // seconds at level 1
    float enemy_initial_hps[ENEMY_TYPE_COUNT];
    float enemy_move_speeds[ENEMY_TYPE_COUNT];
    float enemy_bullet_damages[ENEMY_TYPE_COUNT];
    float enemy_bullet_intervals[ENEMY_TYPE_COUNT];  // 0 = never fires
    float enemy_bullet_speeds[ENEMY_TYPE_COUNT];
    float enemy_bullet_shoot_radius[ENEMY_TYPE_COUNT];
    // Half-size of the box around an enemy that the player's bullets hit, on
    // each axis (world units); the player touches it within a box of this
    // plus CONTACT_REACH.
    float enemy_hit_half_size[ENEMY_TYPE_COUNT];
    float hit_blink_duration;  // seconds

    // Heads-up display and map
    float hp_bar_size[2];
    float hp_bar_bg_padding;
    float hp_bar_offset_y;
    Color hp_bar_bg_color;
    Color hp_bar_fill_color;
    int16_t map_w;  // tiles along x
    int16_t map_h;  // tiles along z
    float xp_bar_size[2];
    float xp_bar_y_portrait;
    float xp_bar_y_landscape;
    Color xp_bar_bg_color;
    Color xp_bar_fill_color1;
    Color xp_bar_fill_color2;
    Color xp_bar_label_color;
    float score_label_y_portrait;
    float score_label_y_landscape;
    Color score_label_color;

    // Pickups, effects and screen timings
    float
        diamond_particles_settings[7];  // count, life min/max, size min/max, speed, end-size factor
    float diamond_remove_duration;
    float diamond_remove_scale;
    float diamond_rotation_speed;  // degrees per second
    float bomb_spawn_interval;
    float bomb_appear_duration;
    float bomb_damage;
    float bomb_radius;
    Color bomb_area_color;
    float bomb_area_disappear_duration;
    float heal_particles_settings[7];
    float heal_spawn_interval;
    float heal_appear_duration;
    float heal_remove_duration;
    float heal_remove_scale;
    float magnet_spawn_interval;
    float magnet_radius;
    float magnet_duration;
    float magnet_above_player_offset;
    float magnet_appear_duration;
    float slow_motion_duration;
    float camera_shake_duration;
    float camera_shake_amp;
    float level_up_appear_duration;
    float game_over_death_duration;
    float game_over_appear_duration;

    // Skins screen and water
    float skins_appear_duration;
    float skins_disappear_duration;
    float skins_camera_offset_x;
    float skins_camera_zoom;
    float skins_bg_offset_x;
    float skin_model_button_size;
    float skin_model_button_spacing;
    float skin_color_button_size;
    float skin_color_button_spacing;
    float water_amplitude;
    float water_roughness;
    float water_speed;

    // Derived by derive_config after loading
    Vec3 light_dir_unit;  // light_dir / |light_dir|
    float hp_bar_w, hp_bar_h;
    float xp_bar_w, xp_bar_h;
};

extern Tunables tunables;

// The built-in values: those of the shipped "config.txt" (a test keeps the
// two equal); the derived fields are zero.
extern const Tunables TUNABLE_DEFAULTS;

// The seconds of the dip in world time after a bomb's blast (blow_bomb starts
// the slow-motion ramp there); slow_motion_duration may not be shorter, or
// world time would run backwards.
constexpr float BLAST_SLOW_MOTION_SECONDS = 0.2f;

// How a value is kept within its valid range (TunableLimit::check).
enum class TunableCheck : uint8_t {
    none,            // every value is usable (colours)
    range,           // each element within lo..hi
    off_or_range,    // each element 0 (switched off) or within lo..hi
    direction,       // vec3: length within lo..hi, and not straight up or down
    after_previous,  // list element: within (previous element + lo)..hi
    armed_speed,     // per enemy type: lo..hi where the type fires, else 0..hi
    zoom,            // lo..(iso_ortho[0] - hi): the zoomed camera keeps a width of hi
    elements,        // list: each element has its own limit in TunableInfo::elements
};

struct TunableLimit {
    TunableCheck check;
    float lo, hi;
};

// One registered variable: its key, where it lives in Tunables and its valid
// range.
struct TunableInfo {
    const char* key;
    uint32_t offset;  // byte offset inside Tunables
    uint8_t type_flags;
    uint8_t type_flags2;
    uint8_t list_count;  // float lists: elements; 0 otherwise
    TunableLimit limit;
    const TunableLimit* elements;  // check == elements: list_count limits, else null
};

// The 90 variables in registration order, with their valid ranges: the one
// place that says what each value may be.
extern const TunableInfo TUNABLE_TABLE[GAME_CONFIG_VAR_COUNT];

// The register_config hook: installs the built-in values, registers section
// "torvane" and derive_config.
void register_game_config();

// Brings every tunable within its range from TUNABLE_TABLE. A value outside
// it (NaN and infinities included) is replaced by the nearest valid one (NaN
// by the built-in value), with one stderr line naming the key, the value read
// and the value used. Returns the number of keys changed.
int tunables_check();

// Post-load hook: tunables_check, then the unit light direction and the bar
// sizes.
void derive_config();
