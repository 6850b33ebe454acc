// renderer.h: building and switching the four shader programs (program.h),
// the matrix uploads, the built-in meshes, and the few GL state calls the
// engine makes through the renderer (loading entry points, viewport, clears,
// blend).
#pragma once
#include <cstdint>

#include "engine/types.h"
#include "render/batch.h"
#include "render/program.h"

// Built-in vertex arrays (GL VAO names). unit_quad and centered_quad are
// 2D triangle strips of 4; plane_mesh (6) and cube_mesh (36) are 3D triangles.
extern uint32_t unit_quad;
extern uint32_t centered_quad;
extern uint32_t plane_mesh;
extern uint32_t cube_mesh;

using GlProcLoader = void* (*)(const char* name);

// Loads the GL ES 3.0 entry points; false when the context does not offer them.
bool renderer_load_gl(GlProcLoader loader);

// Builds the four programs, then the built-in meshes. A shader file that is
// missing or fails to compile, or a program that fails to link, is reported
// on stderr with the file name and GL's log, and the result is false.
bool renderer_init();

// Deletes the built-in meshes, then each program's shaders and the program.
void renderer_shutdown();

// True between renderer_init and renderer_shutdown: a GL context is current
// and may be asked (a reader run without a window gets false).
bool renderer_ready();

// Compiles shaders/<name> into `shader`, "#version 300 es" first, then
// `defines` (lines of a variant) when given. False, with a message, when the
// file is missing or does not compile.
bool shader_compile_file(uint32_t shader, const char* name, const char* defines = nullptr);

// A benchmark aid (bench/play_bench's floor), off in the game: while on, the
// 2D layer and every program of the 3D colour pass shade each fragment in one
// constant colour (a one-line fragment shader, the programs rebuilt in place
// from their own vertex shaders), and scene_passes_run skips the shadow pass,
// so a frame costs its triangles alone. Switching it on builds those
// programs, off frees them and puts the real ones back: nothing drawn while
// it is off differs. False when the programs do not build (it stays off) or
// no context is current.
bool renderer_floor_mode_for_bench(bool on);
bool renderer_in_floor_mode();

// Makes `program` current, drawing what is pending under the last one first.
void use_program(ShaderProgram* program);

// Uploads to the current program's u_model_matrix / u_projection_matrix.
void upload_model_matrix();
void upload_projection_matrix();

// use_program(program_2d), ortho over the logical screen (y down), upload.
void set_2d_projection();

// GL state the engine sets through the renderer.
void renderer_viewport(int width, int height);
void renderer_clear_color(float r, float g, float b, float a);
void renderer_clear_color_buffer();
void renderer_clear_all();  // colour, depth and stencil
void renderer_enable_blending();

// What the current context says about itself (start-up chooses anti-aliasing
// from them). The GL_RENDERER string, "" when the context gives none; in a
// browser, the renderer's own name behind it (WEBGL_debug_renderer_info's
// UNMASKED_RENDERER_WEBGL) where the browser tells it.
const char* renderer_gl_name();
// Samples per pixel of the bound draw framebuffer (GL_SAMPLES); 0 without
// multisampling.
int renderer_samples();

// Reads the w x h rectangle at (x, y) of the window's back buffer (the frame
// drawn last, before it is presented) as RGBA bytes, rows from the bottom, as
// glReadPixels does. A multisampled framebuffer is first resolved into a
// single-sample copy, so the values are those the window shows: Mesa's
// llvmpipe, for one, hands glReadPixels one sample per pixel there. Pending
// draws are flushed first.
void renderer_read_pixels(int x, int y, int w, int h, uint8_t* rgba);

// Bounding-sphere radii of the built-in 3D meshes around their origin.
constexpr float PLANE_MESH_RADIUS = 0.7072f;  // half the diagonal of the unit square
constexpr float CUBE_MESH_RADIUS = 0.8661f;   // half the diagonal of the unit cube

// Draws a built-in quad (unit_quad or centered_quad), untextured, in the
// current colour with the current model matrix (2D, batched).
void draw_quad(uint32_t quad);
// Places `count` vertices of a 3D vertex array as triangles with the current
// model matrix, colour and flags (plane_mesh: 6, cube_mesh: 36; batched).
// Built-in meshes are culled against the projection; other arrays never are.
void draw_triangles(uint32_t vao, int count);
