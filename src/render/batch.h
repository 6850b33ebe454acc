// batch.h: how the renderer hands its work to GL. Drawing code still places
// every object one by one (matrix stack, set_color, flags); the calls below
// record each placement and draw the records in few GL calls:
//
// - 3D: every copy of the same vertex array with the same texture and program
//   is one instanced draw. The model matrix, the colour and the flat/lit
//   flags of each copy travel as instance attributes.
// - 2D: rectangles, sprites, panels and text are transformed on the CPU into
//   one streamed vertex buffer, drawn in order, and flushed only when the
//   texture, program or stencil state changes.
//
// Pending records are drawn by render_flush, which the renderer also calls
// itself before anything that would change their meaning: a program switch,
// a projection upload, a stencil or cull change, freeing a texture or mesh,
// and the end of the frame. Between two flushes, 3D copies of different
// meshes may be drawn in another order than they were placed (the depth test
// makes that invisible for opaque objects); a caller whose later objects must
// cover earlier ones through blending flushes in between.
#pragma once
#include <cstdint>

#include "engine/types.h"
#include "render/transform.h"

constexpr int BATCH_3D_INSTANCES = 8192;  // copies held before a flush is forced
constexpr int BATCH_3D_KEYS = 64;         // distinct meshes held before a flush is forced
constexpr int BATCH_2D_VERTICES = 16384;  // 2D vertices held before a flush is forced
constexpr float NEVER_CULLED = -1.0f;     // bound radius of geometry that is always drawn

// The colour of everything placed from now on, 2D and 3D (recorded with each
// primitive or copy; no GL call).
void set_color(Color color);
Color current_color();

// Buffers and vertex arrays of the streams; called by renderer_init and
// renderer_shutdown.
void batch_init();
void batch_shutdown();

// The flags of the 3D objects placed from now on (colour pass): lit by the
// light, multiplied by their texture, darkened by shadows. All three off is
// the flat state of a blinking tank: the colour alone.
void scene_set_flags(bool diffuse, bool textured, bool shadowed);

// Whether the 3D objects placed from now on are opaque (off by default):
// every fragment they draw hides what lies behind it, colour and alpha being
// whole. Their copies are drawn without blending and, within each mesh,
// nearest first, so the depth test spares the shading of what they hide.
// Objects placed before them still draw first: a scene that places its
// opaque objects before the ground they stand on spares the ground too.
void scene_set_opaque(bool opaque);

// The texture that textured 3D objects placed from now on sample.
void scene_set_texture(uint32_t gl_texture);

// Places one copy of `vertex_count` triangle vertices of vertex array `vao`
// with the current model matrix, colour, flags and texture. A copy whose
// bounding sphere (radius `bound` around the mesh origin, scaled by the model
// matrix) lies wholly outside the current projection's box is dropped.
void batch_mesh(uint32_t vao, uint32_t vertex_count, float bound);

// Copies placed from now on are also dropped when their bounding sphere lies
// wholly outside `rect` of the projection's clip box (the whole box, {}, by
// default): the shadow pass holds them to the part of the map it draws.
void batch_set_cull_rect(const ClipRect& rect);

// Appends 2D triangles: `count` vertices of (x, y, u, v), placed by the
// current model matrix and coloured with the current colour. A texture of 0
// draws untextured (and never breaks a batch of another texture).
void batch_2d_triangles(const float* xyuv, int count, uint32_t texture);
// Appends the quad (x0, y0)-(x1, y1) with texture coordinates (u0, v0)-(u1, v1).
void batch_2d_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   uint32_t texture);

// Draws everything pending, 3D then 2D (only one of them is pending at a time).
void render_flush();

// Stencil modes of the 2D layer; each change flushes what is pending first.
enum class StencilMode : uint8_t {
    off,    // no stencil test
    write,  // draws pass and write `ref` into the stencil buffer
    test,   // draws pass only where the stencil holds `ref`; nothing is written
};
void render_set_stencil(StencilMode mode, uint8_t ref);

// Front or back faces culled in the 3D passes (flushes first).
void render_cull_front(bool front);

// GL draw calls since the current frame began, and in the last finished frame.
uint32_t render_draw_calls();
uint32_t render_last_frame_draw_calls();
// Called by the frame loop: at the start of a frame (resets the counter) and
// at its end (flushes and keeps the count).
void render_frame_begin();
void render_frame_end();
