// combat.h: bullets and their hits, damage and kills, the player's death,
// and the hit-particle ring.
#pragma once
#include <cstdint>

#include "game/state.h"

// Score of a kill per enemy type.
constexpr uint32_t SCORE_BY_TYPE[ENEMY_TYPE_COUNT] = {20, 50, 100, 150, 300, 1000, 500};

// Step 22: moves bullets, removes those off the map, applies hits.
void bullets_step();

// Damages an enemy; a hit that is not below its hp kills it (score, kill
// count, diamond, particles, release).
void damage_enemy(Enemy* enemy, float damage);

// Any hit on the player, by an enemy bullet or by contact: damage below the
// health left takes it off and blinks the tank; anything more ends the run.
void damage_player(float damage);

// Ends the run: slow-down, explosion, best score raised, texts updated.
void player_die();

// Step 12: ages, moves and fades the hit particles.
void hit_particles_step(float dt);
