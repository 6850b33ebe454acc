// game_update on a worst-case frame: every pool and ring full of live,
// moving things in view of the player.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/config.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "game/progression.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"

namespace {

// A saved copy of the whole world, pools included, restored before every
// measured update so each one sees the same crowded frame.
struct Snapshot {
    // The GameState copy holds the pool headers with their storage pointers. items and used hold
    // separate byte copies of each pool's storage and slot flags.
    GameState state;
    std::unique_ptr<uint8_t[]> items[6], used[6];
};

Pool* pools() { return &game.bullet_pool; }  // the six pools are consecutive

// A plain struct copy keeps only the pools' pointers. Each pool's capacity times item_size bytes
// and its used flags therefore have to be copied out by hand.
void take(Snapshot& s) {
    s.state = game;
    for (int i = 0; i < 6; i++) {
        const Pool& p = pools()[i];
        s.items[i].reset(new uint8_t[size_t(p.capacity) * p.item_size]);
        s.used[i].reset(new uint8_t[p.capacity]);
        memcpy(s.items[i].get(), p.items, size_t(p.capacity) * p.item_size);
        memcpy(s.used[i].get(), p.used, p.capacity);
    }
}

// Assigning the snapshot would replace the live pool headers with the snapshot's. The live headers
// are saved first and put back afterwards, so the bytes below go into the storage the game
// actually uses.
void restore(const Snapshot& s) {
    Pool saved[6];
    memcpy(saved, pools(), sizeof saved);  // keep the live storage pointers
    game = s.state;
    memcpy(pools(), saved, sizeof saved);
    for (int i = 0; i < 6; i++) {
        Pool& p = pools()[i];
        memcpy(p.items, s.items[i].get(), size_t(p.capacity) * p.item_size);
        memcpy(p.used, s.used[i].get(), p.capacity);
    }
    // The headers put back came from the live pools, whose counts the last update changed. Only
    // count is taken from the snapshot.
    for (int i = 0; i < 6; i++) pools()[i].count = (&s.state.bullet_pool)[i].count;
}

void crowd_the_world() {
    char path[PATH_MAX];
    // The working directory is moved to the executable's folder so config_load finds its files. If
    // readlink fails, the path stays empty, chdir fails, and the function returns without crowding
    // the world.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    if (char* slash = strrchr(path, '/')) *slash = '\0';
    if (chdir(path) != 0) return;
    config_clear();
    register_game_config();
    config_load();
    game_screen = {540, 960};
    // The game state is zeroed before game_create_pools, so the pools are built into a clean
    // state.
    memset(&game, 0, sizeof game);
    rng_seed(1);
    game_create_pools();
    build_xp_tables();
    game.move_min_x = -13.5f, game.move_max_x = 13.5f, game.move_min_z = -24.5f,
    game.move_max_z = 24.5f;
    reset_run();
    game.in_lobby = 0;
    game.level = 20;
    game.player_hp = 1e9f;  // nothing ends the frame early
    game.move_right = 1;

    // Every pool is filled to capacity. Enemy types cycle with i, so each type is present, and
    // each fire_timer starts at its type's interval.
    for (int i = 0; i < ENEMY_CAPACITY; i++) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = {-7.0f + 14.0f * rng_float(), 0.5f, -15.0f + 30.0f * rng_float()};
        e->type = uint8_t(i % ENEMY_TYPE_COUNT);
        e->max_hp = e->hp = 1e6f;  // bullets hit but never kill
        e->move_speed = 1.0f;
        e->fire_timer = tunables.enemy_bullet_intervals[e->type];
    }
    for (int i = 0; i < BULLET_CAPACITY; i++) {
        Bullet* b = pool_new<Bullet>(&game.bullet_pool);
        b->position = {-8.0f + 16.0f * rng_float(), 0.5f, -16.0f + 32.0f * rng_float()};
        b->direction = {1, 0, 0};
        b->speed = 0.1f;
    }
    for (int i = 0; i < DIAMOND_CAPACITY; i++) {
        Diamond* d = pool_new<Diamond>(&game.diamond_pool);
        d->position = {-12.0f + 24.0f * rng_float(), 0.5f, -20.0f + 40.0f * rng_float()};
    }
    game.magnet_timer = 100.0f;  // every diamond is pulled
    // Each particle ring is marked fully live with long durations, so no particle expires during
    // the measured frame.
    for (Particle& p : game.hit_particles.slots) {
        p.active = 1;
        p.duration = 100.0f;
        p.position = {0, 1, 0};
        p.velocity = {1, 1, 1};
    }
    game.hit_particles.active = 1;
    game.hit_particles.live = HIT_PARTICLE_CAPACITY;
    for (Particle& p : game.pickup_particles.slots) {
        p.active = 1;
        p.duration = 100.0f;
    }
    game.pickup_particles.active = 1;
    game.pickup_particles.live = PICKUP_PARTICLE_CAPACITY;
    level_up();              // 300 confetti pieces...
    game.level_up_open = 0;  // ...while the world keeps playing
}

void BM_GameUpdateWorstCase(benchmark::State& state) {
    // The world is crowded and snapshotted once. Each iteration restores the snapshot untimed and
    // times one 1/60 s update, so every sample starts from the same frame.
    crowd_the_world();
    Snapshot snap;
    take(snap);
    for (auto _ : state) {
        state.PauseTiming();
        restore(snap);
        state.ResumeTiming();
        game_update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    // These counters report the pool counts left by the last measured update.
    state.counters["enemies"] = game.enemy_pool.count;
    state.counters["bullets"] = game.bullet_pool.count;
    pool_destroy_all();
    config_clear();
}
BENCHMARK(BM_GameUpdateWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
