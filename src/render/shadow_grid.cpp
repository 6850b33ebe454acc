// shadow_grid.cpp: a bit per cell, each row in whole 64-bit words.
#include "render/shadow_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int WORDS = SHADOW_GRID_CELLS / 64;  // 64-bit words per row
static_assert(WORDS * 64 == SHADOW_GRID_CELLS, "whole words per row");
uint64_t rows[SHADOW_GRID_CELLS][WORDS];
constexpr float REACH = SHADOW_FILTER_REACH * 2.0f / SHADOW_MAP_SIZE;  // in clip units

// The cell range [c0, c1] a clip range covers, held to the map; false when
// the range misses the map (or is not a number).
bool cell_range(float lo, float hi, int* c0, int* c1) {
    if (!(lo <= hi) || hi < -1.0f || lo > 1.0f) return false;
    const float scale = 0.5f * SHADOW_GRID_CELLS;
    *c0 = std::clamp(int(floorf((lo + 1.0f) * scale)), 0, SHADOW_GRID_CELLS - 1);
    *c1 = std::clamp(int(floorf((hi + 1.0f) * scale)), 0, SHADOW_GRID_CELLS - 1);
    return true;
}

// The bits of columns [c0, c1] that fall in word w of a row.
uint64_t word_mask(int w, int c0, int c1) {
    const int lo = std::max(c0 - 64 * w, 0), hi = std::min(c1 - 64 * w, 63);
    if (lo > hi) return 0;
    const uint64_t upto = hi == 63 ? ~0ull : (1ull << (hi + 1)) - 1;
    return upto & ~((1ull << lo) - 1);
}

}  // namespace

void shadow_grid_clear() { memset(rows, 0, sizeof rows); }

void shadow_grid_mark_all() { memset(rows, 0xFF, sizeof rows); }

void shadow_grid_mark(float x0, float y0, float x1, float y1) {
    int cx0, cx1, cy0, cy1;
    if (!cell_range(x0 - REACH, x1 + REACH, &cx0, &cx1)) return;
    if (!cell_range(y0 - REACH, y1 + REACH, &cy0, &cy1)) return;
    for (int w = 0; w < WORDS; w++) {
        const uint64_t mask = word_mask(w, cx0, cx1);
        if (mask == 0) continue;
        for (int y = cy0; y <= cy1; y++) rows[y][w] |= mask;
    }
}

bool shadow_grid_any(float x0, float y0, float x1, float y1) {
    int cx0, cx1, cy0, cy1;
    if (!cell_range(x0 - REACH, x1 + REACH, &cx0, &cx1)) return false;
    if (!cell_range(y0 - REACH, y1 + REACH, &cy0, &cy1)) return false;
    for (int w = 0; w < WORDS; w++) {
        const uint64_t mask = word_mask(w, cx0, cx1);
        if (mask == 0) continue;
        for (int y = cy0; y <= cy1; y++)
            if (rows[y][w] & mask) return true;
    }
    return false;
}
