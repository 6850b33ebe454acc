// combat.cpp: bullets in flight and their hits, damage and kills of enemies,
// the player's death, and the hit-particle ring.
#include "game/combat.h"
#include "game/particles.h"

#include <algorithm>

#include "engine/files.h"
#include "engine/rng.h"
#include "game/events.h"
#include "game/player.h"
#include "game/texts.h"

namespace {

constexpr float PLAYER_HIT_HALF = 0.35f;   // half-size of the player's hit box
constexpr int HIT_EMIT_MAX_CHECKS = 999;   // ring slots looked at per emission, at most
constexpr int DEATH_PARTICLE_COUNT = 100;  // sparks of the player's explosion
constexpr float KILL_SPEED_FACTOR = 1.5f;  // kills and the death throw sparks faster
constexpr float END_SIZE_FACTOR = 0.2f;    // sparks shrink to a fifth
constexpr float BOUNCE_DAMPING = -0.5f;    // vertical speed kept after a ground bounce

constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb BLACK = {0, 0, 0};
constexpr Rgb SPARK_LIGHT = {251, 242, 54};   // enemy types 0 to 2
constexpr Rgb SPARK_ORANGE = {223, 113, 38};  // armed types 3 to 5
constexpr Rgb SPARK_RED = {255, 0, 0};        // type 6

// Box test with inclusive bounds: p lies within `half` of c on every axis.
bool within_box(const Vec3& p, const Vec3& c, float half) {
    return p.x >= c.x - half && p.x <= c.x + half && p.y >= c.y - half && p.y <= c.y + half &&
           p.z >= c.z - half && p.z <= c.z + half;
}

Rgb spark_color_of(uint8_t type) {
    if (type <= 2) return SPARK_LIGHT;
    if (type <= 5) return SPARK_ORANGE;
    return SPARK_RED;
}

// Sparks: up to n from the hit ring (see particle_ring_emit).
template <typename Fill>
void emit_hit_particles(int n, Fill fill) {
    particle_ring_emit(game.hit_particles, n, HIT_EMIT_MAX_CHECKS, fill);
}

// Lifetime drawn from the configured range.
float draw_hit_duration() {
    const float* range = tunables.hit_particles_duration_range;
    return range[0] + rng_float() * (range[1] - range[0]);
}

// A spark's throw: sideways up to 2 either way, upward 1 to 2.
Vec3 draw_hit_velocity(float factor) {
    float x = 4.0f * rng_float() - 2.0f;
    float y = rng_float() + 1.0f;
    float z = 4.0f * rng_float() - 2.0f;
    return {x * factor, y * factor, z * factor};
}

// Roll angle and spin, with the spin's sign drawn last.
void draw_hit_spin(Particle& p) {
    p.rotation = 360.0f * rng_float();
    p.rotation_speed = 200.0f + 200.0f * rng_float();
    if (!(rng_float() > 0.5f)) p.rotation_speed = -p.rotation_speed;
}

void start_hit_particle(Particle& p, Vec3 position, Vec3 velocity, float duration, float size,
                        Rgb end_color) {
    p.position = position;
    p.velocity = velocity;
    p.t = 0.0f;
    p.duration = duration;
    p.size = p.start_size = size;
    p.end_size = size * END_SIZE_FACTOR;
    p.color = p.start_color = WHITE;
    p.end_color = end_color;
}

void set_score_text(GameText which) {
    char text[128];
    format_into(text, sizeof text, "Score: %llu", (unsigned long long)game.score);
    game_set_text(which, text);
}

// A player bullet: the first enemy in slot order whose box holds it.
Enemy* enemy_hit_by(const Vec3& position) {
    Pool* enemies = &game.enemy_pool;
    for (int i = 0; i < enemies->capacity; i++) {
        if (!pool_slot_used(enemies, i)) continue;
        Enemy* e = pool_at<Enemy>(enemies, i);
        const float half = tunables.enemy_hit_half_size[e->type % ENEMY_TYPE_COUNT];
        if (within_box(position, e->position, half)) return e;
    }
    return nullptr;
}

}  // namespace

void bullets_step() {
    GameState& g = game;
    const Tunables& t = tunables;
    // The map limits sit half a tile inside the map's edge.
    const float hx = float(int(t.map_w) - 1) * 0.5f;
    const float hz = float(int(t.map_h) - 1) * 0.5f;
    Pool* bullets = &g.bullet_pool;
    for (int i = 0; i < bullets->capacity; i++) {
        if (!pool_slot_used(bullets, i)) continue;
        Bullet* b = pool_at<Bullet>(bullets, i);
        const float step = b->speed * g.world_dt;
        b->position.x += b->direction.x * step;
        b->position.y += b->direction.y * step;
        b->position.z += b->direction.z * step;

        const Vec3 p = b->position;
        if (p.x < -hx || p.x > hx || p.y < -0.5f || p.y > 0.5f || p.z < -hz || p.z > hz) {
            pool_release(bullets, b);
            continue;
        }

        if (b->owner == 0) {
            Enemy* target = enemy_hit_by(p);
            if (!target) continue;
            pool_release(bullets, b);
            damage_enemy(target, bullet_damage_at(g.upgrade_levels[UPGRADE_BULLET_DAMAGE]));
            continue;
        }

        if (!within_box(p, g.player_pos, PLAYER_HIT_HALF)) continue;
        const float damage = t.enemy_bullet_damages[b->owner];
        damage_player(damage);
        pool_release(bullets, b);
        // The run has ended: nothing else moves in this frame.
        if (g.game_over) return;
    }
}

void damage_enemy(Enemy* enemy, float damage) {
    GameState& g = game;
    const Tunables& t = tunables;
    const bool kill = !(damage < enemy->hp);
    int n = t.hit_particles_per_hit;
    if (kill) {
        n *= 3;  // hp is left alone: the record is released below
    } else {
        enemy->hp -= damage;
        enemy->blink_timer = t.hit_blink_duration;
        game_event_push(GameEvent::enemy_hit, enemy->type);
    }

    g.hit_particles.active = 1;
    const float speed_factor = kill ? KILL_SPEED_FACTOR : 1.0f;
    const Vec3 origin = enemy->position;
    const Rgb end_color = spark_color_of(enemy->type);
    const float* sizes = t.hit_particles_size_range;
    emit_hit_particles(n, [&](Particle& p) {
        const float duration = draw_hit_duration();
        const Vec3 velocity = draw_hit_velocity(speed_factor);
        const float size = sizes[0] + rng_float() * (sizes[1] - sizes[0]);
        start_hit_particle(p, origin, velocity, duration, size, end_color);
        draw_hit_spin(p);
        p.active = 1;
    });

    if (!kill) return;
    const uint8_t type = enemy->type;
    game_event_push(GameEvent::enemy_destroyed, type);
    g.kills_by_type[type] += 1;
    g.score += SCORE_BY_TYPE[type];
    set_score_text(GameText::score);
    if (g.diamond_pool.count < g.diamond_pool.capacity) {
        Diamond* d = pool_new<Diamond>(&g.diamond_pool);
        if (d) {
            d->position = origin;
            d->remove_timer = 0.0f;
        }
    }
    pool_release(&g.enemy_pool, enemy);
}

void damage_player(float damage) {
    GameState& g = game;
    if (damage < g.player_hp) {
        g.player_hp -= damage;
        g.player_blink_timer = tunables.hit_blink_duration;
        game_event_push(GameEvent::player_hit);
    } else {
        player_die();
    }
}

void player_die() {
    GameState& g = game;
    const Tunables& t = tunables;
    g.slow_motion_timer = 0.0f;
    g.game_over = 1;
    game_event_push(GameEvent::player_destroyed);
    // The health bar shows full again behind the game-over screen.
    g.player_hp = max_health_at(g.upgrade_levels[UPGRADE_MAX_HEALTH]);

    g.death_timer = t.game_over_death_duration;
    g.player_blink_timer = t.hit_blink_duration;
    g.game_over_appear_timer = t.game_over_appear_duration;
    g.hull_target_angle = g.hull_angle;
    g.camera_shake_timer = t.camera_shake_duration;

    g.joystick_active = 0;
    g.move_up = g.move_left = g.move_down = g.move_right = 0;

    // The tank bursts: sparks start scattered a little along their throw.
    g.hit_particles.active = 1;
    const Vec3 centre = g.player_pos;
    emit_hit_particles(DEATH_PARTICLE_COUNT, [&](Particle& p) {
        const float duration = draw_hit_duration();
        const Vec3 velocity = draw_hit_velocity(KILL_SPEED_FACTOR);
        const float spread = 0.1f * rng_float();
        const Vec3 position = {centre.x + velocity.x * spread, centre.y + velocity.y * spread,
                               centre.z + velocity.z * spread};
        const float size = 0.08f + 0.12f * rng_float();
        start_hit_particle(p, position, velocity, duration, size, BLACK);
        draw_hit_spin(p);
        p.active = 1;
    });

    // Presentation writes the raised best score after this update.
    if (g.score > g.best_score) g.best_score = g.score;
    set_score_text(GameText::game_over_score);
}

void hit_particles_step(float dt) {
    GameState& g = game;
    if (!g.hit_particles.active) return;
    const float gravity = tunables.hit_particles_gravity;
    bool any_alive = false;
    for (Particle& p : g.hit_particles.slots) {
        if (!p.active) continue;
        p.t += dt;
        if (p.t > p.duration) {
            particle_ring_end(g.hit_particles, p);
            continue;
        }
        any_alive = true;
        const float k = p.t / p.duration;
        const float k2 = k * k;
        p.size = p.start_size + (p.end_size - p.start_size) * k2;

        p.color = particle_color_at(p.start_color, p.end_color, k);

        p.velocity.y += gravity * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.position.z += p.velocity.z * dt;
        // A damped bounce off the ground.
        if (p.position.y < 0.0f) {
            p.position.y = -p.position.y;
            p.velocity.y *= BOUNCE_DAMPING;
        }

        p.rotation += p.rotation_speed * dt;
        p.alpha = float(int(255.0f - 255.0f * k2));
    }
    if (!any_alive) g.hit_particles.active = 0;
}
