// state.h: GameState, the one record that holds a run and the world, and the
// entity records kept in its pools and rings.
//
// World conventions: the ground is the plane y = 0 spanned by x and z, one
// tile is one unit, the map is centred on the origin, and every tank,
// bullet and pickup lives at height 0.5. Headings are degrees: heading h
// faces the ground direction (cos(h + 180), sin(h + 180)) in (x, z), so
// heading 0 faces -x and -90 faces +z. Screen right is +x, screen down +z.
#pragma once
#include <cstdint>

#include "engine/pool.h"
#include "engine/types.h"
#include "game/capacities.h"
#include "game/particles.h"
#include "game/tunables.h"

enum UpgradeKind : uint8_t {
    UPGRADE_BULLET_DAMAGE = 0,
    UPGRADE_BULLET_SPEED = 1,
    UPGRADE_FIRE_RATE = 2,
    UPGRADE_RANGE = 3,
    UPGRADE_MOVE_SPEED = 4,
    UPGRADE_MAX_HEALTH = 5,
    UPGRADE_BOMB_DAMAGE = 6,
    UPGRADE_BOMB_RANGE = 7,
    UPGRADE_MAGNET_DURATION = 8,
    UPGRADE_MAGNET_RANGE = 9,
};

struct Enemy {
    Vec3 position;
    Vec3 direction;        // unit vector toward the player, refreshed every playing frame
    float move_speed;      // units per second
    float target_heading;  // heading_of(direction)
    float heading;         // drawn hull heading, turned toward target_heading
    float max_hp;
    float hp;
    float blink_timer;  // seconds of hit blink left
    uint8_t type;       // 0..6
    float fire_timer;   // seconds to the next shot; stays 0 for types that never fire
};

struct Bullet {
    Vec3 position;
    Vec3 direction;  // unit
    float speed;     // units per second
    float heading;   // for drawing
    uint8_t owner;   // 0 = the player's, else the type of the enemy that fired it
};

struct Diamond {
    Vec3 position;
    float remove_timer;  // 0 while collectable, positive while vanishing
};

struct Bomb {
    Vec3 position;
    float appear_timer;
};

struct Heal {
    Vec3 position;
    float appear_timer;
    float remove_timer;  // 0 while collectable
};

struct Magnet {
    Vec3 position;
    float appear_timer;
};

struct BombArea {
    uint8_t visible;
    Vec3 position;  // the bomb's x and z, y = 0.02
    float appear_timer;
    float disappear_timer;
};

struct ConfettiPiece {
    float x, y;         // screen points, y down
    float vx, vy;       // points per second
    float t, duration;  // seconds
    float size, start_size;
    Rgb color;
    uint8_t active;
    float rotation;        // degrees
    float rotation_speed;  // degrees per second
};

struct GroundDetail {
    Vec3 position;          // tile column as x, 0.01, tile row as z
    uint8_t quarter_turns;  // 0..4
    uint8_t alpha;          // 32..128; 0 = empty slot
};

using Continuation = void (*)();

struct GameState {
    // Phase flags (0 or 1)
    uint8_t in_lobby;
    uint8_t skins_open;
    uint8_t skins_ready;
    uint8_t skins_closing;
    uint8_t paused;
    uint8_t level_up_open;
    uint8_t level_up_ready;
    uint8_t game_over;
    uint8_t death_done;
    uint8_t game_over_ready;
    uint8_t pause_button_active;  // only in frames in which the world played
    uint8_t interlude_done;

    // Phase timers, seconds
    float level_up_appear_timer;
    float death_timer;
    float game_over_appear_timer;
    float slow_motion_timer;
    float camera_shake_timer;
    float run_time;  // seconds of active play, never reset
    float world_dt;  // the scaled step of the current frame

    // Player
    Vec3 player_pos;
    Vec3 camera_focus;  // player_pos after each playing frame
    float hull_angle, hull_target_angle;
    float turret_angle, turret_target_angle;
    float player_hp;
    float player_blink_timer;
    float fire_timer;
    Vec3 steer_dir;  // y always 0

    // Input (set by the presentation's input handlers)
    uint8_t move_up, move_left, move_down, move_right;
    uint8_t joystick_active;
    Vec2 joystick_origin;  // logical screen points
    Vec2 joystick_grab;
    Vec2 pad_stick;  // a gamepad's left stick: unit circle, y down; zero with no pad
    uint8_t level_up_pick;  // 0, or the offer picked (1 left, 2 right), taken by the next update

    // Progression
    uint16_t level;
    uint32_t xp;
    uint32_t xp_level_start;
    uint32_t xp_needed;
    uint32_t xp_next_threshold;
    float xp_bar_value;  // shown fraction, tweened toward xp_bar_target
    float xp_bar_target;
    uint64_t score;
    uint64_t best_score;
    uint16_t kills_by_type[ENEMY_TYPE_COUNT];
    uint8_t upgrade_levels[UPGRADE_KIND_COUNT];
    uint8_t level_up_option_a;
    uint8_t level_up_option_b;
    uint32_t xp_level_start_table[LEVEL_TABLE_SIZE];
    uint32_t xp_needed_table[LEVEL_TABLE_SIZE];
    uint32_t xp_threshold_table[LEVEL_TABLE_SIZE];

    // Skin
    uint8_t skin_model;  // 0..3
    uint8_t skin_color;  // 0..11

    // Spawning
    float enemy_spawn_timer;
    float spawn_radius;
    float spawn_weights[ENEMY_TYPE_COUNT];
    float spawn_weight_total;

    // Pickups
    float bomb_spawn_timer;
    float heal_spawn_timer;
    float magnet_spawn_timer;
    float magnet_timer;  // seconds of magnet effect left
    float diamond_spin;  // degrees
    BombArea bomb_area;

    // Geometry
    float move_min_x, move_max_x, move_min_z, move_max_z;
    float view_min_x, view_max_x, view_min_z, view_max_z;
    float* water_vertices;  // x, y, z per vertex, heap
    uint32_t water_vertex_count;
    float water_time;
    GroundDetail ground_details[GROUND_DETAIL_COUNT];

    // Pools and rings
    Pool bullet_pool;
    Pool enemy_pool;
    Pool diamond_pool;
    Pool bomb_pool;
    Pool heal_pool;
    Pool magnet_pool;
    ParticleRing<HIT_PARTICLE_CAPACITY> hit_particles;        // sparks of hits and kills
    ParticleRing<PICKUP_PARTICLE_CAPACITY> pickup_particles;  // sparkles of pickups
    ConfettiPiece confetti[CONFETTI_CAPACITY];
    uint8_t confetti_active;

    // Flow (interlude gate)
    double last_interlude_time;  // seconds since start-up
    Continuation pending_continuation;
};

extern GameState game;

// The logical screen size the simulation lays out against (the aim radius,
// the confetti, the skins buttons, the shape of the view): presentation
// hands it down before every update. Until then the portrait design size.
extern Vec2 game_screen;

// Creates the six pools (in the fixed order) when they do not exist yet.
void game_create_pools();
// Destroys the six pools in creation order.
void game_destroy_pools();
