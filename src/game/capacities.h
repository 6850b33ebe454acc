// capacities.h: how many of each thing the game keeps: the pools' and rings'
// sizes and the counts of the fixed tables. Constants only, for the state
// and for the checks of the tunables alike.
#pragma once

// Pool and ring capacities; every addition checks for room and is skipped
// when the store is full.
constexpr int BULLET_CAPACITY = 100;
constexpr int ENEMY_CAPACITY = 300;
constexpr int DIAMOND_CAPACITY = 300;
constexpr int BOMB_CAPACITY = 3;
constexpr int HEAL_CAPACITY = 3;
constexpr int MAGNET_CAPACITY = 3;
constexpr int HIT_PARTICLE_CAPACITY = 1000;    // ring: live particles are never overwritten
constexpr int PICKUP_PARTICLE_CAPACITY = 100;  // ring: likewise
constexpr int CONFETTI_CAPACITY = 300;
constexpr int LEVEL_TABLE_SIZE = 1000;  // levels past the last entry reuse it
constexpr int GROUND_DETAIL_COUNT = 25;
constexpr int UPGRADE_KIND_COUNT = 10;
constexpr int SKIN_MODEL_COUNT = 4;
constexpr int SKIN_COLOR_COUNT = 12;
