// shadow_grid.h: which unit cells of the ground (the plane y = 0) a shadow
// can reach in the current frame. Every copy the shadow pass places marks
// the cells under its bounding sphere's shadow, the sphere grown by the
// shadow filter's reach; a cell no mark reaches reads only the cleared depth,
// so the shadow test would find all of it fully lit.
#pragma once
#include "engine/types.h"

constexpr int SHADOW_MAP_SIZE = 2048;  // texels per side
// How far from a shaded point, in texels, the shadow filter's taps read.
constexpr int SHADOW_FILTER_REACH = 3;
constexpr int SHADOW_GRID_MAX_CELLS = 256;  // per side

// Starts a frame's shadow pass over `cols` x `rows` unit cells from
// (x_min, z_min), nothing marked, for light travelling along `light_dir`
// (a unit vector pointing down) and spheres grown by `grow`. With no cells,
// or more than the grid holds, every cell counts as reached.
void shadow_grid_begin(float x_min, float z_min, int cols, int rows, Vec3 light_dir, float grow);
// Marks the cells under the shadow of the sphere at `centre`.
void shadow_grid_mark(Vec3 centre, float radius);
// Marks every cell: a caster that cannot be bounded.
void shadow_grid_mark_all();
// True when a mark reaches cell (col, row).
bool shadow_grid_reaches(int col, int row);
