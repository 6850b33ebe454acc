// combat.cpp: placeholder bodies, replaced by the real combat steps.
#include "game/combat.h"

void bullets_step() {}
void damage_enemy(Enemy*, float) {}
void player_die() {}
void hit_particles_step(float) {}
