// pool.cpp: fixed-capacity slot pools and their registry.
#include "engine/pool.h"
#include "engine/say.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PoolRegistry pool_registry;

bool pool_create(Pool* pool, uint16_t item_size, uint16_t capacity) {
    // The record is zeroed before any check, so a refused pool still reads as never created
    // (capacity 0).
    memset(pool, 0, sizeof *pool);
    if (capacity == 0 || item_size == 0) return false;
    if (pool_registry.count >= POOL_REGISTRY_CAPACITY) {
        say("pool: registry full (%d pools), pool not created\n", POOL_REGISTRY_CAPACITY);
        return false;
    }
    // calloc hands out zero bytes, which keeps the rule that free slots are all zero from the
    // start.
    pool->items = (uint8_t*)calloc(capacity, item_size);
    pool->used = (uint8_t*)calloc(capacity, 1);
    if (!pool->items || !pool->used) {
        say("pool: out of memory for %u x %u bytes\n", capacity, item_size);
        free(pool->items);
        free(pool->used);
        memset(pool, 0, sizeof *pool);
        return false;
    }
    pool->item_size = item_size;
    pool->capacity = capacity;
    pool_registry.pools[pool_registry.count++] = pool;
    return true;
}

void* pool_alloc(Pool* pool) {
    // The full check guarantees that the search loop below finds a free slot; without it the loop
    // would never end.
    if (pool->capacity == 0 || pool->count >= pool->capacity) return nullptr;
    // The cursor moves only while the search steps over used slots. With capacity 4, cursor 0 and
    // slots 0 and 1 in use, the search visits 1 and 2, leaves the cursor at 2 and hands out slot
    // 2. The next call starts at 2 and steps on to 3.
    uint16_t i = pool->cursor;
    while (pool->used[i]) {
        i += 1;
        if (i >= pool->capacity) i = 0;
        pool->cursor = i;
    }
    pool->used[i] = 1;
    pool->count += 1;
    return pool->items + size_t(i) * pool->item_size;
}

void pool_release(Pool* pool, void* record) {
    if (!record || pool->capacity == 0) return;
    uint8_t* p = static_cast<uint8_t*>(record);
    if (p < pool->items) return;
    size_t offset = size_t(p - pool->items);
    // A pointer off a slot boundary, past the end, or to a free slot is ignored. This makes a
    // double release harmless and keeps count from going below zero.
    if (offset % pool->item_size != 0) return;
    size_t i = offset / pool->item_size;
    if (i >= pool->capacity || !pool->used[i]) return;
    memset(p, 0, pool->item_size);
    pool->used[i] = 0;
    pool->count -= 1;
}

void pool_clear(Pool* pool) {
    if (!pool->items) return;
    // The size_t cast keeps capacity * item_size from overflowing int: both operands would
    // otherwise be promoted to int, and 65535 * 65535 does not fit.
    memset(pool->items, 0, size_t(pool->capacity) * pool->item_size);
    memset(pool->used, 0, pool->capacity);
    pool->count = 0;
    pool->cursor = 0;
}

// The last entry is swapped into the gap, so registry order is not kept.
static void registry_remove(Pool* pool) {
    for (int i = 0; i < pool_registry.count; i++) {
        if (pool_registry.pools[i] == pool) {
            pool_registry.count -= 1;
            pool_registry.pools[i] = pool_registry.pools[pool_registry.count];
            pool_registry.pools[pool_registry.count] = nullptr;
            return;
        }
    }
}

void pool_destroy(Pool* pool) {
    if (!pool->items) return;
    pool_clear(pool);
    registry_remove(pool);
    free(pool->items);
    free(pool->used);
    memset(pool, 0, sizeof *pool);
}

void pool_destroy_all() {
    // A pool record may itself live inside another pool's storage (a layout
    // holds its element pool), so every record is read and zeroed before any
    // storage is freed.
    uint8_t* storage[2 * POOL_REGISTRY_CAPACITY];
    // n reaches at most 2 * count, which fits the 200-entry storage array.
    int n = 0;
    for (int i = 0; i < pool_registry.count; i++) {
        Pool* pool = pool_registry.pools[i];
        storage[n++] = pool->items;
        storage[n++] = pool->used;
        memset(pool, 0, sizeof *pool);
        pool_registry.pools[i] = nullptr;
    }
    for (int i = 0; i < n; i++) free(storage[i]);
    pool_registry.count = 0;
}
