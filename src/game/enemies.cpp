// enemies.cpp: enemy tanks: their motion toward the player and their fire,
// spawning just outside the camera's view, the search for the nearest enemy
// and ramming.
#include "game/sim_math.h"
#include "game/enemies.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/rng.h"
#include "game/combat.h"
#include "game/events.h"
#include "game/player.h"
#include "game/heading.h"

namespace {

constexpr int FORCED_SPAWN_BELOW = 5;          // fewer enemies than this: spawn every frame
constexpr uint16_t FAST_SPAWN_LEVEL = 30;      // from here the interval drops by tens of levels
constexpr float SPAWN_INTERVAL_STEP = 0.04f;   // seconds less per level below level 30
constexpr float SPAWN_INTERVAL_FLOOR = 0.08f;  // shortest interval below level 30
constexpr float FAST_SPAWN_STEP = 0.01f;       // seconds less per ten levels from level 30
constexpr float FAST_SPAWN_FLOOR = 0.01f;      // shortest interval of all
constexpr float SPAWN_VIEW_MARGIN = 1.5f;      // spawn at least this far outside the view
constexpr float SPEED_JITTER = 0.5f;           // random extra speed per draw
constexpr float SPAWN_HEIGHT = 0.5f;
constexpr uint8_t TWIN_GUN_TYPE = 5;  // fires two bullets per shot
constexpr uint8_t RAMMER_TYPE = 6;    // matches the player's speed; ramming it is fatal
constexpr double MUZZLE_FORWARD = 0.45;
constexpr double TWIN_LEFT_SIDE = 0.4;  // the twin guns sit asymmetrically
constexpr double TWIN_RIGHT_SIDE = 0.3;
// The spawn search grows the radius by one unit per pass. Far more passes
// than any view needs; it only bounds the loop should the view rectangle be
// absurdly large (a float radius stops growing at 2^24).
constexpr int SPAWN_SEARCH_MAX_PASSES = 100000;

// The ground direction (x, z) a heading in degrees faces, in double precision.
void heading_direction(double heading, double* x, double* z) {
    double rad = (heading + 180.0) * std::numbers::pi / 180.0;
    sim_sincos(rad, z, x);
}

float distance3(Vec3 a, Vec3 b) {
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Seconds until the next spawn at a level: shorter with every level.
float spawn_interval_at(uint16_t level) {
    if (level < FAST_SPAWN_LEVEL)
        return std::max(tunables.enemy_spawn_interval - float(level - 1) * SPAWN_INTERVAL_STEP,
                        SPAWN_INTERVAL_FLOOR);
    uint8_t k = uint8_t(level / 10 - 2);  // wraps for absurd levels, as a byte does
    return std::max(SPAWN_INTERVAL_FLOOR - float(k) * FAST_SPAWN_STEP, FAST_SPAWN_FLOOR);
}

bool inside_grown_view(float x, float z) {
    const GameState& g = game;
    return x >= g.view_min_x - SPAWN_VIEW_MARGIN && x <= g.view_max_x + SPAWN_VIEW_MARGIN &&
           z >= g.view_min_z - SPAWN_VIEW_MARGIN && z <= g.view_max_z + SPAWN_VIEW_MARGIN;
}

// Type by the level's weights: the first type whose running weight reaches u.
uint8_t pick_spawn_type() {
    const GameState& g = game;
    float u = rng_float() * g.spawn_weight_total;
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        u -= g.spawn_weights[i];
        if (u <= 0.0f) return uint8_t(i);
    }
    return 0;
}

void add_enemy_bullet(const Enemy& e, double x, double z) {
    GameState& g = game;
    if (g.bullet_pool.count >= g.bullet_pool.capacity) return;
    Bullet* b = pool_new<Bullet>(&g.bullet_pool);
    if (!b) return;
    b->position = {float(x), e.position.y, float(z)};
    b->direction = e.direction;
    b->speed = tunables.enemy_bullet_speeds[e.type];
    b->heading = e.heading;
    b->owner = e.type;
}

// The muzzles follow the drawn hull, not the course toward the player.
void enemy_shoot(const Enemy& e) {
    game_event_push(GameEvent::enemy_shot, e.type);
    double fx, fz;
    heading_direction(e.heading, &fx, &fz);
    if (e.type == TWIN_GUN_TYPE) {
        double sx, sz;
        heading_direction(double(e.heading) + 90.0, &sx, &sz);
        add_enemy_bullet(e, e.position.x + TWIN_LEFT_SIDE * sx + MUZZLE_FORWARD * fx,
                         e.position.z + TWIN_LEFT_SIDE * sz + MUZZLE_FORWARD * fz);
        heading_direction(double(e.heading) + 270.0, &sx, &sz);
        add_enemy_bullet(e, e.position.x + TWIN_RIGHT_SIDE * sx + MUZZLE_FORWARD * fx,
                         e.position.z + TWIN_RIGHT_SIDE * sz + MUZZLE_FORWARD * fz);
    } else {
        add_enemy_bullet(e, e.position.x + MUZZLE_FORWARD * fx, e.position.z + MUZZLE_FORWARD * fz);
    }
}

}  // namespace

void update_spawn_weights() {
    GameState& g = game;
    const int level = g.level;
    const int weights[ENEMY_TYPE_COUNT] = {
        level + 5,
        level + 2,
        level,
        level >= 5 ? 2 * level - 8 : 0,
        level >= 10 ? 3 * (level - 9) : 0,
        level >= 15 ? 4 * level - 56 : 0,
        level >= 15 ? level - 14 : 0,
    };
    g.spawn_weight_total = 0.0f;
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        g.spawn_weights[i] = float(weights[i]);
        g.spawn_weight_total += g.spawn_weights[i];
    }
}

void enemies_move_and_fire() {
    GameState& g = game;
    const Tunables& t = tunables;
    for (int i = 0; i < g.enemy_pool.capacity; i++) {
        if (!pool_slot_used(&g.enemy_pool, i)) continue;
        Enemy& e = *pool_at<Enemy>(&g.enemy_pool, i);

        // Straight at the player, who has already moved this frame.
        Vec3 v = {g.player_pos.x - e.position.x, g.player_pos.y - e.position.y,
                  g.player_pos.z - e.position.z};
        float dist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (dist > 0.0f) {
            // An enemy standing exactly on the player has no course: it keeps
            // its last direction and stays put.
            e.direction = {v.x / dist, v.y / dist, v.z / dist};
            float step = e.move_speed * g.world_dt;
            e.position.x += e.direction.x * step;
            e.position.y += e.direction.y * step;
            e.position.z += e.direction.z * step;
        }

        // The course changes at once; only the drawn hull turns gradually.
        e.target_heading = heading_of(e.direction.x, e.direction.z);
        e.heading = turn_toward(e.heading, e.target_heading, t.enemy_rotation_speed * g.world_dt);
        if (e.blink_timer > 0.0f) e.blink_timer -= g.world_dt;

        // Types that never fire keep a zero timer. The timer runs down only
        // while the player is in range (measured before this frame's move).
        if (e.fire_timer > 0.0f && dist < t.enemy_bullet_shoot_radius[e.type]) {
            e.fire_timer -= g.world_dt;
            if (e.fire_timer > 0.0f) continue;
            e.fire_timer = t.enemy_bullet_intervals[e.type];
            enemy_shoot(e);
        }
    }
}

void enemies_spawn() {
    GameState& g = game;
    const Tunables& t = tunables;
    if (g.enemy_pool.count < FORCED_SPAWN_BELOW) g.enemy_spawn_timer = 0.0f;
    g.enemy_spawn_timer -= g.world_dt;
    if (g.enemy_spawn_timer > 0.0f) return;
    g.enemy_spawn_timer = spawn_interval_at(g.level);

    if (g.enemy_pool.count >= g.enemy_pool.capacity) return;
    Enemy* e = pool_new<Enemy>(&g.enemy_pool);
    if (!e) return;
    e->position.y = SPAWN_HEIGHT;

    // Walk outward along a random bearing until the point is out of sight.
    // The radius carries over, so the next spawn usually needs few passes.
    double a = double(rng_float() * 360.0f) * std::numbers::pi / 180.0;
    double ca, sa;
    sim_sincos(a, &sa, &ca);
    // A radius spoilt by a broken frame (not finite) would stall spawning for
    // good; start such a search afresh from the player.
    float r = std::isfinite(g.spawn_radius) ? g.spawn_radius : 0.0f;
    e->position.x = float(g.player_pos.x + r * ca);
    e->position.z = float(g.player_pos.z + r * sa);
    int passes = 0;
    while (inside_grown_view(e->position.x, e->position.z) && passes++ < SPAWN_SEARCH_MAX_PASSES) {
        r += 1.0f;
        e->position.x = float(g.player_pos.x + r * ca);
        e->position.z = float(g.player_pos.z + r * sa);
    }
    g.spawn_radius = r;

    // Off the map: give up for this frame; the next frame tries a new bearing
    // from one unit closer in.
    float hw = (g.move_max_x - g.move_min_x) * 0.5f;
    float hh = (g.move_max_z - g.move_min_z) * 0.5f;
    bool on_map =
        e->position.x >= -hw && e->position.x <= hw && e->position.z >= -hh && e->position.z <= hh;
    if (!on_map) {
        pool_release(&g.enemy_pool, e);
        g.spawn_radius = r - 1.0f;
        g.enemy_spawn_timer = 0.0f;
        return;
    }

    Vec3 v = {g.player_pos.x - e->position.x, g.player_pos.y - e->position.y,
              g.player_pos.z - e->position.z};
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0.0f) e->direction = {v.x / len, v.y / len, v.z / len};
    e->heading = e->target_heading = heading_of(e->direction.x, e->direction.z);

    e->type = pick_spawn_type();
    e->max_hp = e->hp = t.enemy_initial_hps[e->type];
    e->fire_timer = t.enemy_bullet_intervals[e->type];

    // No enemy is ever faster than the player; the rammer keeps exact pace.
    float player_speed = move_speed_at(g.upgrade_levels[UPGRADE_MOVE_SPEED]);
    if (e->type == RAMMER_TYPE) {
        e->move_speed = player_speed;
    } else {
        float speed = t.enemy_move_speeds[e->type] + SPEED_JITTER * rng_float();
        if (g.level >= FAST_SPAWN_LEVEL) speed += SPEED_JITTER * rng_float();
        if (!(player_speed > speed)) speed = player_speed;
        e->move_speed = speed;
    }
}

Enemy* find_nearest_enemy(float* distance) {
    GameState& g = game;
    float best = game_screen.x * 0.5f;
    Enemy* nearest = nullptr;
    for (int i = 0; i < g.enemy_pool.capacity; i++) {
        if (!pool_slot_used(&g.enemy_pool, i)) continue;
        Enemy* e = pool_at<Enemy>(&g.enemy_pool, i);
        float dist = distance3(g.player_pos, e->position);
        if (dist < best) {  // strict: the lower slot wins a tie
            best = dist;
            nearest = e;
        }
    }
    *distance = best;
    return nearest;
}

bool enemy_contact(Enemy* nearest) {
    GameState& g = game;
    if (!nearest) return false;
    const Vec3 p = g.player_pos;
    const Vec3 c = nearest->position;
    const float h = tunables.enemy_hit_half_size[nearest->type % ENEMY_TYPE_COUNT] + CONTACT_REACH;
    bool touching = p.x >= c.x - h && p.x <= c.x + h && p.y >= c.y - h && p.y <= c.y + h &&
                    p.z >= c.z - h && p.z <= c.z + h;
    if (!touching) return false;

    // Read before the kill releases (zeroes) the record.
    float hp = nearest->hp;
    float damage = nearest->type == RAMMER_TYPE ? g.player_hp : hp;
    damage_enemy(nearest, hp);
    damage_player(damage);
    return true;
}
