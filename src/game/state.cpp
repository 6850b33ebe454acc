// state.cpp: the game's state record and its pools.
#include "game/state.h"

#include <initializer_list>

// As a static object it starts zeroed, so every pool's capacity reads 0 until game_create_pools
// runs.
GameState game;
Vec2 game_screen = {540.0f, 960.0f};

void game_create_pools() {
    struct PoolShape {
        Pool* pool;
        uint16_t size, capacity;
    };
    // Created in this order; destroyed in the same order.
    const PoolShape shapes[] = {
        {&game.bullet_pool, sizeof(Bullet), BULLET_CAPACITY},
        {&game.enemy_pool, sizeof(Enemy), ENEMY_CAPACITY},
        {&game.diamond_pool, sizeof(Diamond), DIAMOND_CAPACITY},
        {&game.bomb_pool, sizeof(Bomb), BOMB_CAPACITY},
        {&game.heal_pool, sizeof(Heal), HEAL_CAPACITY},
        {&game.magnet_pool, sizeof(Magnet), MAGNET_CAPACITY},
    };
    // A capacity of 0 marks a pool as not yet created, so a repeat call leaves existing pools and
    // their contents alone.
    for (const PoolShape& s : shapes)
        if (s.pool->capacity == 0) pool_create(s.pool, s.size, s.capacity);
}

void game_destroy_pools() {
    // The list runs in the same order as creation in game_create_pools.
    for (Pool* p : {&game.bullet_pool, &game.enemy_pool, &game.diamond_pool, &game.bomb_pool,
                    &game.heal_pool, &game.magnet_pool})
        pool_destroy(p);
}
