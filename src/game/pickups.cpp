// pickups.cpp: diamonds (experience and the magnet pull), bombs and their
// blast area, heals, magnets, the sparkle ring, and where new pickups land.
#include "game/pickups.h"
#include "game/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/rng.h"
#include "engine/tween.h"
#include "game/combat.h"
#include "game/events.h"
#include "game/player.h"
#include "game/progression.h"

namespace {

constexpr float PICKUP_HALF = 0.8f;         // half-size of the box the player drives into
constexpr float MAGNET_PULL_SPEED = 15.0f;  // units per second toward the player
constexpr uint32_t XP_PER_DIAMOND = 10;
constexpr float XP_BAR_TWEEN_SECONDS = 1.0f;
constexpr int SPARKLE_MAX_CHECKS = 99;  // ring slots looked at per emission, at most
constexpr int PLACEMENT_TRIES = 100;
constexpr float PLACEMENT_MIN_DISTANCE = 3.0f;  // from the player
constexpr float PICKUP_HEIGHT = 0.5f;
constexpr float BOMB_AREA_DROP = 0.48f;    // the blast marker lies just above the ground
constexpr float BLAST_SLOW_MOTION = 0.2f;  // seconds of the dip in world time after a blast
constexpr float HEAL_SPARKLE_RISE = 0.25f;

constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb DIAMOND_SPARKLE_END = {128, 255, 255};
constexpr Rgb HEAL_SPARKLE_END = {128, 255, 128};

// Indices into the seven sparkle settings.
enum SparkleSetting {
    SPARKLE_COUNT,
    SPARKLE_LIFE_MIN,
    SPARKLE_LIFE_MAX,
    SPARKLE_SIZE_MIN,
    SPARKLE_SIZE_MAX,
    SPARKLE_SPEED,
    SPARKLE_END_SIZE,
};

// Box test with inclusive bounds: p lies within `half` of c on every axis.
bool within_box(const Vec3& p, const Vec3& c, float half) {
    return p.x >= c.x - half && p.x <= c.x + half && p.y >= c.y - half && p.y <= c.y + half &&
           p.z >= c.z - half && p.z <= c.z + half;
}

bool player_on(const Vec3& pickup) { return within_box(game.player_pos, pickup, PICKUP_HALF); }

float distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool has_room(const Pool* pool) { return pool->count < pool->capacity; }

// Counts a spawn timer down; true on the frame it runs out. A timer already
// at or below 0 (a pickup is waiting on the map, or the kind is switched off
// by a zero interval) stays put.
bool spawn_due(float* timer) {
    if (!(*timer > 0.0f)) return false;
    *timer -= game.world_dt;
    return *timer <= 0.0f;
}

// A random spot in the x and z ranges, at least PLACEMENT_MIN_DISTANCE from
// the player; after PLACEMENT_TRIES misses the last try stays.
Vec3 place_pickup(float min_x, float max_x, float min_z, float max_z) {
    Vec3 p = {0.0f, PICKUP_HEIGHT, 0.0f};
    for (int i = 0; i < PLACEMENT_TRIES; i++) {
        p.x = min_x + rng_float() * (max_x - min_x);
        p.z = min_z + rng_float() * (max_z - min_z);
        if (distance(p, game.player_pos) >= PLACEMENT_MIN_DISTANCE) break;
    }
    return p;
}

Vec3 place_on_map() {
    const GameState& g = game;
    return place_pickup(g.move_min_x, g.move_max_x, g.move_min_z, g.move_max_z);
}

// The movement range shrunk by r on both ends; when r leaves nothing, the
// range collapses onto its centre.
void inset_range(float lo, float hi, float r, float* out_lo, float* out_hi) {
    *out_lo = lo + r;
    *out_hi = hi - r;
    if (*out_hi < *out_lo) *out_lo = *out_hi = (lo + hi) * 0.5f;
}

// Emits up to n sparkles at `at` from the pickup ring (see
// particle_ring_emit), looking at no more than SPARKLE_MAX_CHECKS slots.
void emit_sparkles(int n, const Vec3& at, const float* s, Rgb end_color) {
    particle_ring_emit(game.pickup_particles, n, SPARKLE_MAX_CHECKS, [&](Particle& p) {
        p.position = at;
        p.t = 0.0f;
        const float life_span = s[SPARKLE_LIFE_MAX] - s[SPARKLE_LIFE_MIN];
        p.duration = s[SPARKLE_LIFE_MIN] + rng_float() * life_span;
        const float vx = rng_float() * 2.0f * s[SPARKLE_SPEED] - s[SPARKLE_SPEED];
        const float vy = rng_float() * 2.0f * s[SPARKLE_SPEED] - s[SPARKLE_SPEED];
        const float vz = rng_float() * 2.0f * s[SPARKLE_SPEED] - s[SPARKLE_SPEED];
        p.velocity = p.start_velocity = {vx, vy, vz};
        p.end_velocity = {0.0f, 0.0f, 0.0f};
        const float size_span = s[SPARKLE_SIZE_MAX] - s[SPARKLE_SIZE_MIN];
        p.size = p.start_size = s[SPARKLE_SIZE_MIN] + rng_float() * size_span;
        p.end_size = p.size * s[SPARKLE_END_SIZE];
        p.color = p.start_color = WHITE;
        p.end_color = end_color;
        p.rotation = 360.0f * rng_float();
        p.rotation_speed = 200.0f + 200.0f * rng_float();
        if (!(rng_float() > 0.5f)) p.rotation_speed = -p.rotation_speed;
        p.active = 1;
    });
}

void spawn_bomb() {
    GameState& g = game;
    const Tunables& t = tunables;
    Bomb* bomb = pool_new<Bomb>(&g.bomb_pool);
    if (!bomb) return;
    // The whole blast circle stays inside the movement range when it fits.
    const float r = bomb_radius_at(g.upgrade_levels[UPGRADE_BOMB_RANGE]);
    float min_x, max_x, min_z, max_z;
    inset_range(g.move_min_x, g.move_max_x, r, &min_x, &max_x);
    inset_range(g.move_min_z, g.move_max_z, r, &min_z, &max_z);
    bomb->position = place_pickup(min_x, max_x, min_z, max_z);
    bomb->appear_timer = t.bomb_appear_duration;

    BombArea& area = g.bomb_area;
    area.visible = 1;
    area.position = {bomb->position.x, bomb->position.y - BOMB_AREA_DROP, bomb->position.z};
    area.appear_timer = t.bomb_appear_duration;
}

void blow_bomb(Bomb* bomb) {
    GameState& g = game;
    const Tunables& t = tunables;
    const float radius = bomb_radius_at(g.upgrade_levels[UPGRADE_BOMB_RANGE]);
    const float damage = bomb_damage_at(g.upgrade_levels[UPGRADE_BOMB_DAMAGE]);
    const Vec3 centre = bomb->position;
    game_event_push(GameEvent::bomb_blast);
    Pool* enemies = &g.enemy_pool;
    for (int i = 0; i < enemies->capacity; i++) {
        if (!pool_slot_used(enemies, i)) continue;
        Enemy* e = pool_at<Enemy>(enemies, i);
        if (distance(e->position, centre) < radius) damage_enemy(e, damage);
    }
    g.camera_shake_timer = t.camera_shake_duration;
    pool_release(&g.bomb_pool, bomb);
    g.bomb_area.disappear_timer = t.bomb_area_disappear_duration;
    g.bomb_spawn_timer = t.bomb_spawn_interval;
    g.slow_motion_timer = BLAST_SLOW_MOTION;
}

void bomb_area_step() {
    GameState& g = game;
    BombArea& area = g.bomb_area;
    if (!area.visible) return;
    if (area.appear_timer > 0.0f) area.appear_timer -= g.world_dt;
    if (area.disappear_timer > 0.0f) {
        area.disappear_timer -= g.world_dt;
        if (area.disappear_timer <= 0.0f) area.visible = 0;
    }
}

}  // namespace

void diamonds_step() {
    GameState& g = game;
    const float reach = magnet_radius_at(g.upgrade_levels[UPGRADE_MAGNET_RANGE]);
    Pool* diamonds = &g.diamond_pool;
    for (int i = 0; i < diamonds->capacity; i++) {
        if (!pool_slot_used(diamonds, i)) continue;
        Diamond* d = pool_at<Diamond>(diamonds, i);
        if (d->remove_timer <= 0.0f) {
            if (g.magnet_timer > 0.0f) {
                const Vec3 v = {g.player_pos.x - d->position.x, g.player_pos.y - d->position.y,
                                g.player_pos.z - d->position.z};
                const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                if (len < reach && len != 0.0f) {
                    d->position.x += v.x / len * MAGNET_PULL_SPEED * g.world_dt;
                    d->position.y += v.y / len * MAGNET_PULL_SPEED * g.world_dt;
                    d->position.z += v.z / len * MAGNET_PULL_SPEED * g.world_dt;
                }
            }
            if (player_on(d->position)) collect_diamond(d);
        } else {
            d->remove_timer -= g.world_dt;
            if (d->remove_timer <= 0.0f) pool_release(diamonds, d);
        }
    }
}

void collect_diamond(Diamond* diamond) {
    GameState& g = game;
    const Tunables& t = tunables;
    g.xp += XP_PER_DIAMOND;
    game_event_push(GameEvent::diamond_picked);
    const float fraction = float(g.xp - g.xp_level_start) / float(g.xp_needed);
    g.xp_bar_target = fraction;
    tween_cancel(&g.xp_bar_value);
    tween_start(&g.xp_bar_value, fraction, XP_BAR_TWEEN_SECONDS, ease_out_quad, nullptr);
    if (g.xp >= g.xp_next_threshold) level_up();

    g.pickup_particles.active = 1;
    const float* s = t.diamond_particles_settings;
    emit_sparkles(int(s[SPARKLE_COUNT]), diamond->position, s, DIAMOND_SPARKLE_END);
    // It stays where it is, no longer collectable, and shrinks away.
    diamond->remove_timer = t.diamond_remove_duration;
}

void bombs_step() {
    GameState& g = game;
    if (spawn_due(&g.bomb_spawn_timer) && has_room(&g.bomb_pool)) spawn_bomb();
    // The spawn timer is reloaded only by a blast: one bomb at a time.

    Pool* bombs = &g.bomb_pool;
    for (int i = 0; i < bombs->capacity; i++) {
        if (!pool_slot_used(bombs, i)) continue;
        Bomb* bomb = pool_at<Bomb>(bombs, i);
        if (bomb->appear_timer > 0.0f) bomb->appear_timer -= g.world_dt;
        // A bomb blows as soon as it is touched, even while still appearing.
        if (player_on(bomb->position)) blow_bomb(bomb);
    }
    bomb_area_step();
}

void heals_step() {
    GameState& g = game;
    const Tunables& t = tunables;
    if (spawn_due(&g.heal_spawn_timer) && has_room(&g.heal_pool)) {
        Heal* heal = pool_new<Heal>(&g.heal_pool);
        if (heal) {
            heal->position = place_on_map();
            heal->appear_timer = t.heal_appear_duration;
            heal->remove_timer = 0.0f;
        }
    }

    Pool* heals = &g.heal_pool;
    for (int i = 0; i < heals->capacity; i++) {
        if (!pool_slot_used(heals, i)) continue;
        Heal* heal = pool_at<Heal>(heals, i);
        if (heal->appear_timer > 0.0f) heal->appear_timer -= g.world_dt;
        if (heal->remove_timer <= 0.0f) {
            if (player_on(heal->position)) collect_heal(heal);
            continue;
        }
        heal->remove_timer -= g.world_dt;
        if (heal->remove_timer <= 0.0f) {
            pool_release(heals, heal);
            // The next heal's countdown starts once this one has vanished.
            g.heal_spawn_timer = t.heal_spawn_interval;
        }
    }
}

void collect_heal(Heal* heal) {
    GameState& g = game;
    const Tunables& t = tunables;
    g.player_hp = max_health_at(g.upgrade_levels[UPGRADE_MAX_HEALTH]);
    game_event_push(GameEvent::heal);
    g.pickup_particles.active = 1;
    const float* s = t.heal_particles_settings;
    const Vec3 at = {heal->position.x, heal->position.y + HEAL_SPARKLE_RISE, heal->position.z};
    emit_sparkles(int(s[SPARKLE_COUNT]), at, s, HEAL_SPARKLE_END);
    heal->remove_timer = t.heal_remove_duration;
}

void magnets_step() {
    GameState& g = game;
    const Tunables& t = tunables;
    if (spawn_due(&g.magnet_spawn_timer) && has_room(&g.magnet_pool)) {
        Magnet* magnet = pool_new<Magnet>(&g.magnet_pool);
        if (magnet) {
            magnet->position = place_on_map();
            magnet->appear_timer = t.magnet_appear_duration;
        }
    }

    Pool* magnets = &g.magnet_pool;
    for (int i = 0; i < magnets->capacity; i++) {
        if (!pool_slot_used(magnets, i)) continue;
        Magnet* magnet = pool_at<Magnet>(magnets, i);
        if (magnet->appear_timer > 0.0f) magnet->appear_timer -= g.world_dt;
        if (!player_on(magnet->position)) continue;
        // A fresh full duration, not added to what is left.
        g.magnet_timer = magnet_duration_at(g.upgrade_levels[UPGRADE_MAGNET_DURATION]);
        game_event_push(GameEvent::magnet);
        pool_release(magnets, magnet);
        g.magnet_spawn_timer = t.magnet_spawn_interval;
    }

    if (g.magnet_timer > 0.0f) g.magnet_timer -= g.world_dt;
}

void pickup_particles_step(float dt) {
    GameState& g = game;
    if (!g.pickup_particles.active) return;
    bool any_alive = false;
    for (Particle& p : g.pickup_particles.slots) {
        if (!p.active) continue;
        p.t += dt;
        if (p.t > p.duration) {
            particle_ring_end(g.pickup_particles, p);
            continue;
        }
        any_alive = true;
        const float k = p.t / p.duration;
        const float k2 = k * k;
        p.size = p.start_size + (p.end_size - p.start_size) * k2;

        p.color = particle_color_at(p.start_color, p.end_color, k);

        // Sparkles slow to a stop; no gravity, no bounce.
        p.velocity.x = p.start_velocity.x + (p.end_velocity.x - p.start_velocity.x) * k2;
        p.velocity.y = p.start_velocity.y + (p.end_velocity.y - p.start_velocity.y) * k2;
        p.velocity.z = p.start_velocity.z + (p.end_velocity.z - p.start_velocity.z) * k2;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.position.z += p.velocity.z * dt;

        p.rotation += p.rotation_speed * dt;
        p.alpha = float(int(255.0f - 255.0f * k2));
    }
    if (!any_alive) g.pickup_particles.active = 0;
}
