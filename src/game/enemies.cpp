// enemies.cpp: placeholder bodies, replaced by the real enemy steps.
#include "game/enemies.h"

void update_spawn_weights() {}
void enemies_move_and_fire() {}
void enemies_spawn() {}
Enemy* find_nearest_enemy(float* distance) {
    *distance = 0;
    return nullptr;
}
bool enemy_contact(Enemy*) { return false; }
