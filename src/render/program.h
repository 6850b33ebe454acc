// program.h: the shader program records and the current-program convention:
// every uniform setter writes to the slot of current_program, so the same
// drawing calls work under whichever program is current. Built, switched and
// freed by the renderer (renderer.h); read by the batcher.
#pragma once
#include <cstdint>

// One linked program and the locations of the uniforms it looks up; names a
// program does not look up keep location 0 and are never set while it is current.
struct ShaderProgram {
    uint32_t program;
    uint32_t vertex_shader;
    uint32_t fragment_shader;
    int32_t u_projection_matrix;
    int32_t u_model_matrix;
    int32_t u_light_matrix;
    int32_t u_color;
    int32_t u_alpha;
    int32_t u_diffuse_enabled;
    int32_t u_light_dir;
    int32_t u_light_ambiance;
    int32_t u_texture_enabled;
    int32_t u_texture;
    int32_t u_shadow_enabled;
    int32_t u_shadow_map;
    int32_t u_uv_offset;
    int32_t u_uv_scale_enabled;
    int32_t u_uv_scale;
    int32_t u_fog_enabled;
    int32_t u_fog_distance;
    int32_t u_fog_color;
    int32_t u_fog_pow;
    int32_t u_camera_pos;
};

extern ShaderProgram program_2d;
extern ShaderProgram program_3d;
extern ShaderProgram program_shadowmap;
extern ShaderProgram program_texture;
// Variants of program_3d for the colour pass whose flags are fixed at build
// time: the batcher draws copies with exactly these flags through them, so
// their fragments skip the branches they never take.
extern ShaderProgram program_3d_unlit_shadowed;  // the ground and the water
extern ShaderProgram program_3d_unlit_textured;  // the particles
extern ShaderProgram program_3d_flat;  // the colour alone: unshadowed ground, blinking models
extern ShaderProgram program_3d_lit_unshadowed;  // models without the shadow test (lowest tier)
// The shadowed programs with one hardware-filtered shadow tap in place of
// four, for the tiers from one_shadow_tap down (render/scene_target.h).
extern ShaderProgram program_3d_one_tap;
extern ShaderProgram program_3d_unlit_shadowed_one_tap;
extern ShaderProgram* current_program;
