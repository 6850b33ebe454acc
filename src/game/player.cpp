// player.cpp: the player's tank: the upgradable values, steering and motion
// of the hull, the turret's aim and the automatic fire.
#include "game/sim_math.h"
#include "game/player.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "engine/gamepad.h"
#include "game/events.h"
#include "game/heading.h"

namespace {

constexpr float MODEL_BONUS = 1.2f;       // base bonus of the better tank models
constexpr float DIAGONAL_SCALE = 0.707f;  // two keys at once: about 1 / sqrt(2) each
constexpr double MUZZLE_FORWARD = 0.45;   // muzzle distance ahead of the tank's centre
constexpr double TWIN_MUZZLE_SIDE = 0.2;  // sideways offset of each twin barrel
constexpr uint8_t TWIN_BARREL_MODEL = 3;  // the model that fires two bullets per shot

// The ground direction (x, z) a heading in degrees faces, in double precision.
void heading_direction(double heading, double* x, double* z) {
    double rad = (heading + 180.0) * std::numbers::pi / 180.0;
    sim_sincos(rad, z, x);
}

float length3(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Unit vector from `from` to `to`; the zero vector when the points coincide.
Vec3 unit_toward(Vec3 from, Vec3 to) {
    Vec3 v = {to.x - from.x, to.y - from.y, to.z - from.z};
    float len = length3(v);
    if (len > 0.0f) v = {v.x / len, v.y / len, v.z / len};
    return v;
}

void add_player_bullet(Vec3 position, Vec3 direction, float speed) {
    GameState& g = game;
    if (g.bullet_pool.count >= g.bullet_pool.capacity) return;
    Bullet* b = pool_new<Bullet>(&g.bullet_pool);
    if (!b) return;
    b->position = position;
    b->direction = direction;
    b->speed = speed;
    b->heading = heading_of(direction.x, direction.z);
    // owner stays 0 from the zeroed slot: a player bullet.
}

}  // namespace

float grow_stat(float base, uint8_t n, float step, float decay, bool shrinks) {
    float v = base;
    float s = step;
    for (int i = 0; i < n; i++) {
        v = shrinks ? v - s * v : v + s * v;
        s = std::max(0.01f, s * decay);
    }
    return v;
}

float bullet_damage_at(uint8_t n) {
    float base = tunables.player_bullet_damage;
    if (game.skin_model >= 1) base *= MODEL_BONUS;
    return grow_stat(base, n, 0.2f, 0.8f, false);
}

float bullet_speed_at(uint8_t n) { return grow_stat(tunables.bullet_speed, n, 0.2f, 0.8f, false); }

float fire_interval_at(uint8_t n) {
    return grow_stat(tunables.bullet_interval, n, 0.2f, 0.8f, true);
}

float shoot_radius_at(uint8_t n) {
    float base = tunables.bullet_shoot_radius;
    if (game.skin_model >= 2) base *= MODEL_BONUS;
    return grow_stat(base, n, 0.2f, 0.7f, false);
}

float move_speed_at(uint8_t n) {
    return grow_stat(tunables.player_move_speed, n, 0.2f, 0.7f, false);
}

float max_health_at(uint8_t n) {
    return grow_stat(tunables.player_initial_hp, n, 0.3f, 0.8f, false);
}

float bomb_damage_at(uint8_t n) { return grow_stat(tunables.bomb_damage, n, 0.2f, 0.8f, false); }

float bomb_radius_at(uint8_t n) { return grow_stat(tunables.bomb_radius, n, 0.1f, 0.7f, false); }

float magnet_duration_at(uint8_t n) {
    return grow_stat(tunables.magnet_duration, n, 0.3f, 0.7f, false);
}

float magnet_radius_at(uint8_t n) {
    return grow_stat(tunables.magnet_radius, n, 0.2f, 0.8f, false);
}

float upgrade_value_at(uint8_t kind, uint8_t n) {
    switch (kind) {
    case UPGRADE_BULLET_DAMAGE:
        return bullet_damage_at(n);
    case UPGRADE_BULLET_SPEED:
        return bullet_speed_at(n);
    case UPGRADE_FIRE_RATE:
        return fire_interval_at(n);
    case UPGRADE_RANGE:
        return shoot_radius_at(n);
    case UPGRADE_MOVE_SPEED:
        return move_speed_at(n);
    case UPGRADE_MAX_HEALTH:
        return max_health_at(n);
    case UPGRADE_BOMB_DAMAGE:
        return bomb_damage_at(n);
    case UPGRADE_BOMB_RANGE:
        return bomb_radius_at(n);
    case UPGRADE_MAGNET_DURATION:
        return magnet_duration_at(n);
    case UPGRADE_MAGNET_RANGE:
        return magnet_radius_at(n);
    default:
        return 0.0f;
    }
}

void player_steer_and_move() {
    GameState& g = game;
    const Tunables& t = tunables;
    g.steer_dir = {0.0f, 0.0f, 0.0f};

    // A gamepad's stick steers like the on-screen joystick when that is not
    // held; at rest (within the dead zone) it leaves the keys to steer.
    Vec2 pad = gamepad_steer(g.pad_stick, t.drag_radius);
    if (g.joystick_active) {
        // The drag from where the finger went down; screen down is world +z.
        Vec2 drag = {g.joystick_grab.x - g.joystick_origin.x,
                     g.joystick_grab.y - g.joystick_origin.y};
        JoystickSteer j = joystick_steer(drag, t.drag_radius);
        if (j.on_rim) {
            g.joystick_grab.x = g.joystick_origin.x + j.knob.x;
            g.joystick_grab.y = g.joystick_origin.y + j.knob.y;
        }
        g.steer_dir.x = j.steer.x;
        g.steer_dir.z = j.steer.y;
    } else if (pad.x != 0.0f || pad.y != 0.0f) {
        g.steer_dir.x = pad.x;
        g.steer_dir.z = pad.y;
    } else {
        if (g.move_up) g.steer_dir.z = -1.0f;
        if (g.move_left) g.steer_dir.x = -1.0f;
        if (g.move_down) g.steer_dir.z += 1.0f;
        if (g.move_right) g.steer_dir.x += 1.0f;
        if (g.steer_dir.x != 0.0f && g.steer_dir.z != 0.0f) {
            g.steer_dir.x *= DIAGONAL_SCALE;
            g.steer_dir.z *= DIAGONAL_SCALE;
        }
    }

    // With no steering the hull keeps its last target.
    if (g.steer_dir.x != 0.0f || g.steer_dir.z != 0.0f)
        g.hull_target_angle = heading_of(g.steer_dir.x, g.steer_dir.z);

    // The tank moves along the steering at once; the hull only follows visually.
    float d = move_speed_at(g.upgrade_levels[UPGRADE_MOVE_SPEED]) * g.world_dt;
    g.player_pos.x += g.steer_dir.x * d;
    g.player_pos.z += g.steer_dir.z * d;

    if (g.player_pos.x < g.move_min_x)
        g.player_pos.x = g.move_min_x;
    else
        g.player_pos.x = std::min(g.player_pos.x, g.move_max_x);
    if (g.player_pos.z < g.move_min_z)
        g.player_pos.z = g.move_min_z;
    else
        g.player_pos.z = std::min(g.player_pos.z, g.move_max_z);

    g.camera_focus = g.player_pos;
    g.hull_angle =
        turn_toward(g.hull_angle, g.hull_target_angle, t.player_rotation_speed * g.world_dt);
    if (g.player_blink_timer > 0.0f) g.player_blink_timer -= g.world_dt;
}

void player_aim(const Enemy* nearest, float distance) {
    GameState& g = game;
    // With no target the turret lines up with the hull. It starts turning
    // toward an enemy one unit before the enemy comes into range.
    g.turret_target_angle = g.hull_angle;
    float range = shoot_radius_at(g.upgrade_levels[UPGRADE_RANGE]);
    if (nearest && distance < range + 1.0f) {
        Vec3 dir = unit_toward(g.player_pos, nearest->position);
        g.turret_target_angle = heading_of(dir.x, dir.z);
    }
    g.turret_angle = turn_toward(g.turret_angle, g.turret_target_angle,
                                 tunables.player_top_rotation_speed * g.world_dt);
}

void player_fire(const Enemy* nearest, float distance) {
    GameState& g = game;
    // The timer keeps falling while nothing is in range, so the first enemy
    // to come into range is shot at once.
    g.fire_timer -= g.world_dt;
    if (!(g.fire_timer <= 0.0f) || !nearest) return;
    if (!(distance < shoot_radius_at(g.upgrade_levels[UPGRADE_RANGE]))) return;

    g.fire_timer = fire_interval_at(g.upgrade_levels[UPGRADE_FIRE_RATE]);
    game_event_push(GameEvent::player_shot);
    g.turret_angle = g.turret_target_angle;  // the turret snaps onto the target

    double t = g.turret_target_angle;
    double fx, fz;
    heading_direction(t, &fx, &fz);
    double muzzle_x = g.player_pos.x + MUZZLE_FORWARD * fx;
    double muzzle_z = g.player_pos.z + MUZZLE_FORWARD * fz;

    // Bullets fly from the player's centre line toward the enemy, whatever
    // the muzzle offset.
    Vec3 dir = unit_toward(g.player_pos, nearest->position);
    float speed = bullet_speed_at(g.upgrade_levels[UPGRADE_BULLET_SPEED]);

    if (g.skin_model == TWIN_BARREL_MODEL) {
        // Two parallel barrels, one to each side of the turret.
        for (double side_heading : {t + 90.0, t + 270.0}) {
            double sx, sz;
            heading_direction(side_heading, &sx, &sz);
            Vec3 pos = {float(muzzle_x + TWIN_MUZZLE_SIDE * sx), g.player_pos.y,
                        float(muzzle_z + TWIN_MUZZLE_SIDE * sz)};
            add_player_bullet(pos, dir, speed);
        }
    } else {
        add_player_bullet({float(muzzle_x), g.player_pos.y, float(muzzle_z)}, dir, speed);
    }
}
