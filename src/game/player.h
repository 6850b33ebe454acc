// player.h: the player's tank: upgradable values, steering and movement,
// turret aim and automatic fire.
#pragma once
#include <cstdint>

#include "game/state.h"

// base grown n times: v += step * v (or -= when shrinks), the step decaying
// by `decay` each time but never below 0.01.
float grow_stat(float base, uint8_t n, float step, float decay, bool shrinks);

// The value at n upgrades of each kind, tank-model bonuses included.
float bullet_damage_at(uint8_t n);
float bullet_speed_at(uint8_t n);
float fire_interval_at(uint8_t n);
float shoot_radius_at(uint8_t n);
float move_speed_at(uint8_t n);
float max_health_at(uint8_t n);
float bomb_damage_at(uint8_t n);
float bomb_radius_at(uint8_t n);
float magnet_duration_at(uint8_t n);
float magnet_radius_at(uint8_t n);

// The value of `kind` at n upgrades (dispatches to the ten functions).
float upgrade_value_at(uint8_t kind, uint8_t n);

// Step 17: steering from joystick or keys, movement within the map, hull turn.
void player_steer_and_move();
// Step 21: the turret turns toward the nearest enemy near range, else along the hull.
void player_aim(const Enemy* nearest, float distance);
// Step 23: automatic fire at the nearest enemy in range.
void player_fire(const Enemy* nearest, float distance);
