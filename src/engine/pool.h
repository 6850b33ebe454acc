// pool.h: fixed-capacity slot pools, the program's only collection type.
//
// A pool is a plain record owned by its user. Free slots are always all zero
// bytes: creation zero-fills and release zeroes before freeing. Slots are
// handed out in rotation from a search cursor. Every created pool joins
// pool_registry so the engine can free whatever is left at teardown.
#pragma once
#include <cstdint>

struct Pool {
    uint8_t* items;      // capacity * item_size bytes
    uint16_t item_size;  // bytes per record
    uint16_t capacity;   // slots; 0 = not created yet
    uint16_t count;      // slots in use
    uint8_t* used;       // one flag byte per slot, 1 = in use
    uint16_t cursor;     // slot where the next free-slot search starts
};

constexpr int POOL_REGISTRY_CAPACITY = 100;  // pools alive at once

struct PoolRegistry {
    Pool* pools[POOL_REGISTRY_CAPACITY];
    uint16_t count;
};
extern PoolRegistry pool_registry;

// Zeroes the record, allocates zeroed storage and registers the pool.
// Returns false (pool left empty, message on stderr) when memory or the
// registry runs out.
bool pool_create(Pool* pool, uint16_t item_size, uint16_t capacity);

// A zeroed record, or null when every slot is in use: full pools refuse the
// addition and the caller skips it.
void* pool_alloc(Pool* pool);

// Zeroes the record and frees its slot; ignores anything that is not a used
// slot of this pool. The cursor does not move.
void pool_release(Pool* pool, void* record);

// Empties every slot (records and flags zeroed, count and cursor 0) without
// freeing the storage.
void pool_clear(Pool* pool);

// Frees the storage, removes the pool from the registry and zeroes the record
// so it can be created anew. A pool never created is left alone.
void pool_destroy(Pool* pool);

// Frees every pool still registered and empties the registry (teardown).
void pool_destroy_all();

inline bool pool_slot_used(const Pool* pool, int i) { return pool->used[i] != 0; }

template <typename T>
inline T* pool_at(Pool* pool, int i) {
    return reinterpret_cast<T*>(pool->items + i * pool->item_size);
}

template <typename T>
inline T* pool_new(Pool* pool) {
    return static_cast<T*>(pool_alloc(pool));
}
