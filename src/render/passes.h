// passes.h: the two 3D passes of a frame: depth from the light into the
// shadow map, then colour from the camera with one directional light, an
// ambient level and the shadow test; then the GL state for the 2D layer.
//
// The scene itself is drawn by a routine the game supplies, called once per
// pass; it uses the begin/end helpers below for the per-pass state.
#pragma once
#include <cstdint>

#include "engine/types.h"
#include "render/batch.h"
#include "render/shadow_grid.h"
#include "render/transform.h"

enum class ScenePass : uint8_t { shadow, color };
using DrawSceneFn = void (*)(ScenePass pass);

// What one frame's passes need to know.
struct PassSetup {
    Vec3 camera_focus;   // the light box is centred on it
    Vec3 camera_target;  // what the camera looks at this frame
    Vec3 camera_offset;  // eye = camera_target + camera_offset
    float camera_half;   // R: half extent of the camera box on the short screen side
    float camera_near, camera_far;
    Vec3 light_dir;       // the configured vector: the light's eye is focus - light_dir
    Vec3 light_dir_unit;  // what the shader receives
    float light_ambiance;
    float shadow_half;  // r: the light box is 2r x 2r
    float shadow_near, shadow_far;
    // Every surface that takes a shadow lies between these heights: the
    // shadow pass draws only the part of the map that such surfaces in the
    // camera's view can sample.
    float shadowed_low = -1.0f, shadowed_high = 4.0f;
    // The ground's unit cells (render/shadow_grid.h), from (ground_x, ground_z);
    // none: every cell counts as reached by a shadow.
    float ground_x = 0.0f, ground_z = 0.0f;
    int ground_cols = 0, ground_rows = 0;
};

// A rectangle of texels; empty when w or h is 0.
struct TexelRect {
    int x, y, w, h;
};

// The texels of the shadow map that surfaces seen through `camera` and lying
// between heights `low` and `high` can sample: the light-space bounds of the
// camera's box cut to those heights, grown by the filter's reach, within the
// map. Both matrices are orthographic projection x view.
TexelRect shadow_sampled_texels(const Mat4& camera, const Mat4& light, float low, float high);

extern uint32_t shadow_map_texture;
extern uint32_t shadow_map_framebuffer;
extern Mat4 light_matrix;   // light projection x view of the current frame
extern Mat4 camera_matrix;  // camera projection x view of the current frame

// Creates the depth texture (compare mode, linear) and its depth-only
// framebuffer. An incomplete framebuffer is reported once on stderr.
void shadow_map_create();
// Deletes the framebuffer, then the texture.
void shadow_map_destroy();

// Runs both passes with the given scene routine and leaves the state ready
// for 2D drawing (program_2d current, 2D projection uploaded). The colour
// pass draws at the render scale and tier of render/scene_target.h: below
// the full picture into the scene's target, then scaled up onto the window. The shadow
// pass draws only the texels the colour pass can sample, and its copies
// outside them are dropped unplaced. The benchmark's floor mode
// (renderer.h) leaves the shadow pass out.
void scene_passes_run(const PassSetup& setup, DrawSceneFn draw);

// The camera box for a screen of w x h: ortho with half width/height from R.
void camera_box(float half, float near_z, float far_z, float w, float h);

// Per-pass state for the scene routine.
void shadow_pass_begin();  // cull front faces
void shadow_pass_end();    // back to culling back faces
void color_pass_begin();   // shadow map on unit 1; flags: unlit, untextured, shadowed
void color_pass_end();     // draws what is pending; lighting, texture and shadow flags off
// The flags of the objects placed next are scene_set_flags (render/batch.h).
