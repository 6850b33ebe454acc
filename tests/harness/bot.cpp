// bot.cpp: the simple player of long scripted runs.
#include "harness/bot.h"

#include <cmath>

#include "engine/pool.h"
#include "game/state.h"

namespace {

constexpr float FLEE_DISTANCE = 2.5f;  // tiles: closer than this, the bot backs away
constexpr float DEAD_ZONE = 0.2f;      // tiles: no key for a smaller offset on an axis

// Scans each used enemy slot for the one nearest the player on the ground plane (height is
// ignored) and writes its distance to *dist. With no enemies it returns null and leaves *dist at
// 1e9, which the caller's FLEE_DISTANCE test never passes.
const Enemy* closest_enemy(float* dist) {
    const Enemy* best = nullptr;
    *dist = 1e9f;
    for (int i = 0; i < game.enemy_pool.capacity; i++) {
        if (!pool_slot_used(&game.enemy_pool, i)) continue;
        const Enemy* e = pool_at<Enemy>(&game.enemy_pool, i);
        float dx = e->position.x - game.player_pos.x, dz = e->position.z - game.player_pos.z;
        float d = std::sqrt(dx * dx + dz * dz);
        if (d < *dist) *dist = d, best = e;
    }
    return best;
}

// Ranks by squared distance, since only the order matters, and passes over diamonds whose
// remove_timer is still positive.
const Diamond* closest_diamond() {
    const Diamond* best = nullptr;
    float best_d = 1e9f;
    for (int i = 0; i < game.diamond_pool.capacity; i++) {
        if (!pool_slot_used(&game.diamond_pool, i)) continue;
        const Diamond* d = pool_at<Diamond>(&game.diamond_pool, i);
        if (d->remove_timer > 0) continue;
        float dx = d->position.x - game.player_pos.x, dz = d->position.z - game.player_pos.z;
        float dist = dx * dx + dz * dz;
        if (dist < best_d) best_d = dist, best = d;
    }
    return best;
}

// The keys toward an offset (dx, dz).
BotSteer toward(float dx, float dz) {
    // A key is held only when the offset on its axis passes DEAD_ZONE. For example, (dx, dz) =
    // (0.5, -0.1) holds right alone.
    return {dz<-DEAD_ZONE, dz> DEAD_ZONE, dx<-DEAD_ZONE, dx> DEAD_ZONE};
}

}  // namespace

// The enemy's offset is reversed, so the bot backs away from it. An enemy 2 tiles off is fled; one
// 3 tiles off is ignored in favour of diamonds.
BotSteer bot_steer() {
    float dist;
    const Enemy* e = closest_enemy(&dist);
    if (e && dist < FLEE_DISTANCE)
        return toward(game.player_pos.x - e->position.x, game.player_pos.z - e->position.z);
    if (const Diamond* d = closest_diamond())
        return toward(d->position.x - game.player_pos.x, d->position.z - game.player_pos.z);
    // The offset to the world origin (0, 0).
    return toward(-game.player_pos.x, -game.player_pos.z);
}
