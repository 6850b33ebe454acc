// Engine utility benchmarks: the config parse at start-up and the per-frame
// pool walk and tween advance.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "engine/config.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/tunables.h"

// asset_path fills the path that file_read_whole then reads, so the file is looked up beside the
// benchmark. Only config_parse is timed, once per iteration, against the game's registered keys.
static void BM_ParseShippedConfig(benchmark::State& state) {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    if (!text) {
        state.SkipWithError("config.txt not found beside the benchmark");
        return;
    }
    // The registry is cleared and the game's keys registered before parsing, and cleared again at
    // the end, so no keys are left over from another benchmark.
    config_clear();
    register_game_config();
    for (auto _ : state) {
        config_parse(text);
        benchmark::ClobberMemory();
    }
    free(text);
    config_clear();
}
BENCHMARK(BM_ParseShippedConfig);

struct Entity {
    float pos[3], dir[3], speed;
};

// Allocate/release churn plus a full walk of a 300-slot pool, as a frame does.
static void BM_PoolChurnAndWalk(benchmark::State& state) {
    // Each iteration tries ten allocations, and pool_new gives null once all 300 slots are used.
    // It then walks every slot index and releases entities slower than 0.1 as it passes them, so
    // the pool keeps churning.
    Pool pool{};
    pool_create(&pool, sizeof(Entity), 300);
    // A fixed seed gives the same speeds, and so the same churn, on every run.
    rng_seed(1);
    for (auto _ : state) {
        for (int i = 0; i < 10; i++) {
            if (Entity* e = pool_new<Entity>(&pool)) e->speed = rng_float();
        }
        float sum = 0;
        for (int i = 0; i < pool.capacity; i++) {
            if (!pool_slot_used(&pool, i)) continue;
            Entity* e = pool_at<Entity>(&pool, i);
            sum += e->speed;
            if (e->speed < 0.1f) pool_release(&pool, e);
        }
        benchmark::DoNotOptimize(sum);
    }
    pool_destroy(&pool);
}
BENCHMARK(BM_PoolChurnAndWalk);

static void BM_TweenAdvanceFull(benchmark::State& state) {
    // values is static so the addresses handed to tween_start stay valid across iterations.
    // Filling the table and cancelling its tweens are untimed, so only the single 0.016 s advance
    // over TWEEN_CAPACITY tweens is measured.
    static float values[TWEEN_CAPACITY];
    for (auto _ : state) {
        state.PauseTiming();
        for (float& v : values) {
            v = 0;
            tween_start(&v, 1.0f, 1000.0f, ease_out_quad, nullptr);
        }
        state.ResumeTiming();
        tween_advance(0.016f);
        state.PauseTiming();
        for (float& v : values) tween_cancel(&v);
        state.ResumeTiming();
    }
    pool_destroy_all();
}
BENCHMARK(BM_TweenAdvanceFull);

static void BM_RngFloat(benchmark::State& state) {
    rng_seed(7);
    for (auto _ : state) benchmark::DoNotOptimize(rng_float());
}
BENCHMARK(BM_RngFloat);

BENCHMARK_MAIN();
