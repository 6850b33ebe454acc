// shadow_grid.h: which parts of the shadow map hold a caster's depth in the
// current frame. Every copy the shadow pass places marks the cells its
// light-space bounds touch, grown by the shadow filter's reach; a surface
// whose filter reads only unmarked cells reads the cleared depth alone and
// is fully lit, so it can be drawn without sampling the map at all.
//
// Bounds are light clip coordinates (x and y in [-1, 1] across the map).
#pragma once

constexpr int SHADOW_MAP_SIZE = 2048;  // texels per side
// How far from a shaded point, in texels, the shadow filter's taps read.
constexpr int SHADOW_FILTER_REACH = 3;
constexpr int SHADOW_GRID_CELLS = 128;  // per side: 16 texels each

// Starts a frame's shadow pass: nothing marked.
void shadow_grid_clear();
// Marks the cells within the filter's reach of a caster's bounds; the whole
// map for a caster that cannot be bounded.
void shadow_grid_mark(float x0, float y0, float x1, float y1);
void shadow_grid_mark_all();
// True when a marked cell lies within the filter's reach of the box. Parts
// of the box beyond the map are never marked: the filter counts them lit.
bool shadow_grid_any(float x0, float y0, float x1, float y1);
