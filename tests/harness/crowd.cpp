// crowd.cpp: builds the crowded frame.
#include "harness/crowd.h"

#include "engine/pool.h"
#include "engine/rng.h"
#include "game/progression.h"
#include "game/state.h"

namespace {

// Does nothing unless the crowd asks for the level-up screen. Each confetti piece gets a 1e6 s
// duration so none expires, and a random height from 0 to 480.
void finish_level_up(const Crowd& crowd) {
    if (!crowd.level_up) return;
    level_up();  // the level-up screen and 300 confetti pieces
    game.level_up_ready = 1;
    for (ConfettiPiece& c : game.confetti) c.duration = 1e6f, c.y = 480.0f * rng_float();
}

}  // namespace

void crowd_the_world(const Crowd& crowd) {
    GameState& g = game;
    g.in_lobby = 0;
    g.level = 20;
    g.player_hp = 1e9f;
    // A fixed seed makes every crowd place the same things on each run.
    rng_seed(3);
    // The loop stops early if pool_new returns null, that is, once the pool fills before capacity
    // is reached.
    for (int i = 0; i < (crowd.enemies ? ENEMY_CAPACITY : 0); i++) {
        Enemy* e = pool_new<Enemy>(&g.enemy_pool);
        if (!e) break;
        // Enemies are spread over a 13 x 26 tile box centred on the player.
        e->position = {g.player_pos.x - 6.5f + 13.0f * rng_float(), 0.5f,
                       g.player_pos.z - 13.0f + 26.0f * rng_float()};
        e->type = uint8_t(i % ENEMY_TYPE_COUNT);
        e->max_hp = 1e6f;
        e->hp = crowd.bars ? 5e5f : 1e6f;  // damaged: every enemy shows its health bar
        e->heading = 360.0f * rng_float();
    }
    for (int i = 0; i < (crowd.bullets ? BULLET_CAPACITY : 0); i++) {
        Bullet* b = pool_new<Bullet>(&g.bullet_pool);
        if (!b) break;
        b->position = {g.player_pos.x - 6.0f + 12.0f * rng_float(), 0.5f,
                       g.player_pos.z - 12.0f + 24.0f * rng_float()};
        // Odd i gives owner 0. Even i gives 3 + i % 3: i = 0 gives 3, i = 2 gives 5, i = 4 gives
        // 4.
        b->owner = uint8_t(i % 2 ? 0 : 3 + i % 3);
    }
    // Even without particles, the level-up screen is still finished.
    if (!crowd.particles) return finish_level_up(crowd);
    for (Particle& p : g.hit_particles.slots) {
        p.active = 1;
        p.duration = 1e6f;
        p.position = {g.player_pos.x - 5 + 10 * rng_float(), 0.5f,
                      g.player_pos.z - 8 + 16 * rng_float()};
        p.size = 0.2f;
        p.alpha = 255;
        p.color = {255, 200, 80};
    }
    // Marks the ring active with every slot live, matching the slots filled above.
    g.hit_particles.active = 1;
    g.hit_particles.live = HIT_PARTICLE_CAPACITY;
    for (Particle& p : g.pickup_particles.slots) {
        p.active = 1;
        p.duration = 1e6f;
        p.position = g.player_pos;
        p.size = 0.2f;
        p.alpha = 255;
    }
    g.pickup_particles.active = 1;
    g.pickup_particles.live = PICKUP_PARTICLE_CAPACITY;
    finish_level_up(crowd);
}
