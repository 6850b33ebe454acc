// enemies.h: enemy motion and fire, spawning outside the view, the nearest
// enemy and contact with the player.
#pragma once
#include <cstdint>

#include "game/state.h"

// Spawn weights per type from the current level.
void update_spawn_weights();

// Step 18.
void enemies_move_and_fire();

// Step 19.
void enemies_spawn();

// Step 20, first half: the nearest enemy within game_screen.x / 2 units (first in
// slot order on ties), or null; its distance goes to *distance.
Enemy* find_nearest_enemy(float* distance);

// Step 20, second half: ramming. Returns true when the nearest enemy was
// destroyed by the contact (it then no longer counts as nearest).
bool enemy_contact(Enemy* nearest);

// How far past an enemy's hit box (enemy_hit_half_size) the player's centre
// touches it: about the player's own half-size, so tanks touch where drawn.
constexpr float CONTACT_REACH = 0.15f;
