// pickups.cpp: placeholder bodies, replaced by the real pickup steps.
#include "game/pickups.h"

void diamonds_step() {}
void collect_diamond(Diamond*) {}
void bombs_step() {}
void heals_step() {}
void collect_heal(Heal*) {}
void magnets_step() {}
void pickup_particles_step(float) {}
