// tunables.cpp: registration of the game's configuration variables.
#include "game/tunables.h"

#include <cmath>
#include <cstddef>

#include "engine/config.h"

Tunables tunables;

namespace {

constexpr uint8_t F_INT16 = CONFIG_INT16;
constexpr uint8_t F_FLOAT = CONFIG_FLOAT;
constexpr uint8_t F_VEC3 = CONFIG_VEC3;

#define T_FLOAT(k) {#k, offsetof(Tunables, k), F_FLOAT, 0, 0}
#define T_INT16(k) {#k, offsetof(Tunables, k), F_INT16, 0, 0}
#define T_VEC3(k) {#k, offsetof(Tunables, k), F_VEC3, 0, 0}
#define T_RGB(k) {#k, offsetof(Tunables, k), 0, CONFIG2_RGB, 0}
#define T_RGBA(k) {#k, offsetof(Tunables, k), 0, CONFIG2_RGBA, 0}
#define T_LIST(k, n) {#k, offsetof(Tunables, k), 0, CONFIG2_FLOAT_ARRAY, n}

}  // namespace

const TunableInfo TUNABLE_TABLE[GAME_CONFIG_VAR_COUNT] = {
    // Camera, light and ground
    T_RGBA(desc_color),
    T_VEC3(camera_offset),
    T_FLOAT(frustum_z_scale),
    T_VEC3(light_dir),
    T_FLOAT(light_ambiance),
    T_RGB(bg_color),
    T_RGB(ground_color),
    T_LIST(shadow_ortho, 3),
    T_LIST(shadow_ortho_lobby, 3),
    T_LIST(iso_ortho, 3),
    // Player and player bullets
    T_FLOAT(player_move_speed),
    T_FLOAT(player_rotation_speed),
    T_FLOAT(player_top_rotation_speed),
    T_FLOAT(player_initial_hp),
    T_FLOAT(player_bullet_damage),
    T_FLOAT(bullet_interval),
    T_FLOAT(bullet_speed),
    T_FLOAT(bullet_shoot_radius),
    // Hit particles and steering
    T_FLOAT(hit_particles_gravity),
    T_INT16(hit_particles_per_hit),
    T_LIST(hit_particles_duration_range, 2),
    T_LIST(hit_particles_size_range, 2),
    T_FLOAT(drag_radius),
    T_RGBA(joystick_area_color),
    T_RGBA(joystick_grab_color),
    // Enemies
    T_FLOAT(enemy_rotation_speed),
    T_FLOAT(enemy_spawn_interval),
    T_LIST(enemy_initial_hps, ENEMY_TYPE_COUNT),
    T_LIST(enemy_move_speeds, ENEMY_TYPE_COUNT),
    T_LIST(enemy_bullet_damages, ENEMY_TYPE_COUNT),
    T_LIST(enemy_bullet_intervals, ENEMY_TYPE_COUNT),
    T_LIST(enemy_bullet_speeds, ENEMY_TYPE_COUNT),
    T_LIST(enemy_bullet_shoot_radius, ENEMY_TYPE_COUNT),
    T_FLOAT(hit_blink_duration),
    // Heads-up display and map
    T_LIST(hp_bar_size, 2),
    T_FLOAT(hp_bar_bg_padding),
    T_FLOAT(hp_bar_offset_y),
    T_RGBA(hp_bar_bg_color),
    T_RGBA(hp_bar_fill_color),
    T_INT16(map_w),
    T_INT16(map_h),
    T_LIST(xp_bar_size, 2),
    T_FLOAT(xp_bar_y_portrait),
    T_FLOAT(xp_bar_y_landscape),
    T_RGBA(xp_bar_bg_color),
    T_RGBA(xp_bar_fill_color1),
    T_RGBA(xp_bar_fill_color2),
    T_RGBA(xp_bar_label_color),
    T_FLOAT(score_label_y_portrait),
    T_FLOAT(score_label_y_landscape),
    T_RGBA(score_label_color),
    // Pickups, effects and screen timings
    T_LIST(diamond_particles_settings, 7),
    T_FLOAT(diamond_remove_duration),
    T_FLOAT(diamond_remove_scale),
    T_FLOAT(diamond_rotation_speed),
    T_FLOAT(bomb_spawn_interval),
    T_FLOAT(bomb_appear_duration),
    T_FLOAT(bomb_damage),
    T_FLOAT(bomb_radius),
    T_RGBA(bomb_area_color),
    T_FLOAT(bomb_area_disappear_duration),
    T_LIST(heal_particles_settings, 7),
    T_FLOAT(heal_spawn_interval),
    T_FLOAT(heal_appear_duration),
    T_FLOAT(heal_remove_duration),
    T_FLOAT(heal_remove_scale),
    T_FLOAT(magnet_spawn_interval),
    T_FLOAT(magnet_radius),
    T_FLOAT(magnet_duration),
    T_FLOAT(magnet_above_player_offset),
    T_FLOAT(magnet_appear_duration),
    T_FLOAT(slow_motion_duration),
    T_FLOAT(camera_shake_duration),
    T_FLOAT(camera_shake_amp),
    T_FLOAT(level_up_appear_duration),
    T_FLOAT(game_over_death_duration),
    T_FLOAT(game_over_appear_duration),
    // Skins screen and water
    T_FLOAT(skins_appear_duration),
    T_FLOAT(skins_disappear_duration),
    T_FLOAT(skins_camera_offset_x),
    T_FLOAT(skins_camera_zoom),
    T_FLOAT(skins_bg_offset_x),
    T_FLOAT(skin_model_button_size),
    T_FLOAT(skin_model_button_spacing),
    T_FLOAT(skin_color_button_size),
    T_FLOAT(skin_color_button_spacing),
    T_FLOAT(water_amplitude),
    T_FLOAT(water_roughness),
    T_FLOAT(water_speed),
};

void register_game_config() {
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

void derive_config() {
    Tunables& t = tunables;
    Vec3 d = t.light_dir;
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero light direction would divide by zero; keep it pointing straight down.
    t.light_dir_unit = len > 0.0f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{0, -1, 0};
    t.hp_bar_w = t.hp_bar_size[0];
    t.hp_bar_h = t.hp_bar_size[1];
    t.xp_bar_w = t.xp_bar_size[0];
    t.xp_bar_h = t.xp_bar_size[1];
}
