// pickups.h: diamonds (experience, magnet pull), bombs and the blast area,
// heals, magnets, and the sparkle ring.
#pragma once
#include "game/state.h"

void diamonds_step();  // step 24
void collect_diamond(Diamond* diamond);
void bombs_step();  // steps 26 and 27
void heals_step();  // step 28
void collect_heal(Heal* heal);
void magnets_step();                   // steps 29 and 30
void pickup_particles_step(float dt);  // step 13
