// shadow_grid.cpp: a bit per cell, rows of whole 64-bit words.
#include "render/shadow_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int WORDS = SHADOW_GRID_MAX_CELLS / 64;  // 64-bit words per row
static_assert(WORDS * 64 == SHADOW_GRID_MAX_CELLS, "whole words per row");
uint64_t rows_bits[SHADOW_GRID_MAX_CELLS][WORDS];
float grid_x, grid_z;
int grid_cols, grid_rows;
bool everything = true;  // no usable grid, or a caster without bounds
Vec3 light = {0, -1, 0};
float spread_x, spread_z;  // how far a unit sphere's shadow reaches along x and z
float grown;

}  // namespace

void shadow_grid_begin(float x_min, float z_min, int cols, int rows, Vec3 light_dir, float grow) {
    grid_x = x_min, grid_z = z_min;
    grid_cols = cols, grid_rows = rows;
    everything = cols <= 0 || rows <= 0 || cols > SHADOW_GRID_MAX_CELLS ||
                 rows > SHADOW_GRID_MAX_CELLS || !(light_dir.y < -1e-3f) || !std::isfinite(x_min) ||
                 !std::isfinite(z_min);
    light = light_dir;
    // A point u of the sphere lands at u - (u.y / L.y) L on the ground: along
    // x that is u.x - u.y L.x / L.y, at most |u| sqrt(1 + (L.x / L.y)^2).
    const float kx = light.x / light.y, kz = light.z / light.y;
    spread_x = sqrtf(1.0f + kx * kx);
    spread_z = sqrtf(1.0f + kz * kz);
    grown = std::max(grow, 0.0f);
    memset(rows_bits, 0, sizeof rows_bits);
}

void shadow_grid_mark_all() { everything = true; }

void shadow_grid_mark(Vec3 c, float radius) {
    if (everything) return;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !(radius >= 0.0f) ||
        !std::isfinite(radius)) {
        everything = true;
        return;
    }
    // The sphere's centre carried down to the ground along the light.
    const float t = -c.y / light.y;
    const float gx = c.x + t * light.x, gz = c.z + t * light.z;
    const float r = radius + grown;
    const float x0 = gx - r * spread_x - grid_x, x1 = gx + r * spread_x - grid_x;
    const float z0 = gz - r * spread_z - grid_z, z1 = gz + r * spread_z - grid_z;
    if (x1 < 0 || z1 < 0 || x0 >= float(grid_cols) || z0 >= float(grid_rows)) return;
    const int c0 = std::max(int(floorf(x0)), 0), c1 = std::min(int(floorf(x1)), grid_cols - 1);
    const int r0 = std::max(int(floorf(z0)), 0), r1 = std::min(int(floorf(z1)), grid_rows - 1);
    for (int row = r0; row <= r1; row++)
        for (int col = c0; col <= c1; col++) rows_bits[row][col / 64] |= 1ull << (col % 64);
}

bool shadow_grid_reaches(int col, int row) {
    if (everything) return true;
    if (col < 0 || row < 0 || col >= grid_cols || row >= grid_rows) return false;
    return (rows_bits[row][col / 64] >> (col % 64)) & 1;
}
