// batch.cpp: instanced 3D copies and the streamed 2D vertex buffer.
#include "render/batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gl.h"
#include "render/program.h"
#include "render/scene_target.h"
#include "render/shadow_grid.h"

namespace {

// --- recorded state ---------------------------------------------------------

Color color_now = 0xFFFFFFFFu;
uint8_t flags_now[4] = {255, 255, 255, 0};  // diffuse, textured, shadowed (as 0 / 255)
uint32_t scene_texture_now;
bool opaque_now;
ClipRect cull_rect;

uint32_t draw_calls;        // since the frame began
uint32_t last_frame_calls;  // of the last finished frame

void count_draw() { draw_calls += 1; }

// --- 3D instances -------------------------------------------------------------

// One placed copy, exactly as the vertex shader reads it.
struct Instance {
    float model[16];
    Color color;
    uint8_t flags[4];
};
static_assert(sizeof(Instance) == 72);

// Instance attribute locations: the model matrix's four columns, colour, flags.
constexpr GLuint ATTR_MODEL = 3;
constexpr GLuint ATTR_COLOR = 7;
constexpr GLuint ATTR_FLAGS = 8;

struct Key {
    uint32_t vao;
    uint32_t vertex_count;
    uint32_t texture;  // 0 when the copies sample none
    const ShaderProgram* program;
    bool opaque;  // drawn unblended, nearest copy first
};

Key keys[BATCH_3D_KEYS];
int key_count;
int key_cursor;  // the key of the last copy: consecutive copies rarely change mesh

Instance instances[BATCH_3D_INSTANCES];
uint8_t instance_key[BATCH_3D_INSTANCES];
int instance_count;
Instance sorted[BATCH_3D_INSTANCES];

GLuint instance_buffer;

// --- 2D vertices --------------------------------------------------------------

struct Vertex2 {
    float x, y, u, v;
    Color color;
    uint8_t textured[4];  // first byte 255 when the texel multiplies the colour
};
static_assert(sizeof(Vertex2) == 24);

Vertex2 vertices[BATCH_2D_VERTICES];
int vertex_count;
uint32_t vertex_texture;  // texture of the textured vertices pending; 0 while none

GLuint stream_vao;
GLuint stream_buffer;

// Depth of a copy's origin under the current projection: smaller is nearer.
float copy_depth(const Instance& c) {
    const float* p = projection_matrix.m;
    return p[2] * c.model[12] + p[6] * c.model[13] + p[10] * c.model[14] + p[14];
}

void flush_3d() {
    if (instance_count == 0) return;
    // Counting sort by key keeps each mesh's copies in the order they were placed.
    int start[BATCH_3D_KEYS + 1] = {};
    for (int i = 0; i < instance_count; i++) start[instance_key[i] + 1] += 1;
    for (int k = 0; k < key_count; k++) start[k + 1] += start[k];
    int fill[BATCH_3D_KEYS];
    memcpy(fill, start, sizeof(int) * size_t(key_count));
    for (int i = 0; i < instance_count; i++) sorted[fill[instance_key[i]]++] = instances[i];
    // Opaque copies nearest first: the depth test then rejects what they
    // hide before it is shaded. Only equal depths could tell the orders apart.
    for (int k = 0; k < key_count; k++) {
        if (!keys[k].opaque || start[k + 1] - start[k] < 2) continue;
        std::stable_sort(
            sorted + start[k], sorted + start[k + 1],
            [](const Instance& a, const Instance& b) { return copy_depth(a) < copy_depth(b); });
    }

    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Instance) * size_t(instance_count)), sorted,
                 GL_STREAM_DRAW);
    const ShaderProgram* in_use = current_program;
    bool blend_off = false;  // blending is on between flushes
    for (int k = 0; k < key_count; k++) {
        const int n = start[k + 1] - start[k];
        if (n == 0) continue;
        const Key& key = keys[k];
        if (key.program != in_use) {
            // A variant of the current program; the pass set its other uniforms.
            in_use = key.program;
            glUseProgram(in_use->program);
            glUniformMatrix4fv(in_use->u_projection_matrix, 1, GL_FALSE, projection_matrix.m);
        }
        glBindVertexArray(key.vao);
        const uintptr_t base = sizeof(Instance) * size_t(start[k]);
        for (GLuint c = 0; c < 4; c++) {
            glVertexAttribPointer(ATTR_MODEL + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  (const void*)(base + 16 * c));
            glVertexAttribDivisor(ATTR_MODEL + c, 1);
            glEnableVertexAttribArray(ATTR_MODEL + c);
        }
        glVertexAttribPointer(ATTR_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Instance),
                              (const void*)(base + 64));
        glVertexAttribDivisor(ATTR_COLOR, 1);
        glEnableVertexAttribArray(ATTR_COLOR);
        glVertexAttribPointer(ATTR_FLAGS, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Instance),
                              (const void*)(base + 68));
        glVertexAttribDivisor(ATTR_FLAGS, 1);
        glEnableVertexAttribArray(ATTR_FLAGS);
        if (key.texture) glBindTexture(GL_TEXTURE_2D, key.texture);
        // A fragment that covers what lies behind it needs no blending.
        if (key.opaque != blend_off) {
            blend_off = key.opaque;
            if (blend_off)
                glDisable(GL_BLEND);
            else
                glEnable(GL_BLEND);
        }
        glDrawArraysInstanced(GL_TRIANGLES, 0, GLsizei(key.vertex_count), n);
        count_draw();
    }
    if (blend_off) glEnable(GL_BLEND);
    glBindVertexArray(0);
    if (in_use != current_program) glUseProgram(current_program->program);
    instance_count = 0;
    key_count = 0;
    key_cursor = 0;
}

// The stream is always drawn by the 2D program, the one that reads its
// vertex layout: 2D primitives placed while another program is current (a
// 3D pass) are drawn through the current projection, and that program is
// current again afterwards.
void flush_2d() {
    if (vertex_count == 0) return;
    const bool borrowed = current_program != &program_2d;
    if (borrowed) {
        glUseProgram(program_2d.program);
        glUniformMatrix4fv(program_2d.u_projection_matrix, 1, GL_FALSE, projection_matrix.m);
    }
    glBindVertexArray(stream_vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Vertex2) * size_t(vertex_count)), vertices,
                 GL_STREAM_DRAW);
    if (vertex_texture) glBindTexture(GL_TEXTURE_2D, vertex_texture);
    glDrawArrays(GL_TRIANGLES, 0, vertex_count);
    count_draw();
    glBindVertexArray(0);
    if (borrowed) glUseProgram(current_program->program);
    vertex_count = 0;
    vertex_texture = 0;
}

bool same_key(const Key& a, const Key& b) {
    return a.vao == b.vao && a.vertex_count == b.vertex_count && a.texture == b.texture &&
           a.program == b.program && a.opaque == b.opaque;
}

int find_key(const Key& key) {
    if (key_cursor < key_count && same_key(keys[key_cursor], key)) return key_cursor;
    for (int i = 0; i < key_count; i++)
        if (same_key(keys[i], key)) return i;
    if (key_count == BATCH_3D_KEYS) flush_3d();
    keys[key_count] = key;
    return key_count++;
}

// The program that draws a copy: in the colour pass, a variant built for
// the copy's flags when there is one.
const ShaderProgram* program_for(const uint8_t flags[4]) {
    if (current_program != &program_3d) return current_program;
    const bool lit = flags[0], textured = flags[1], shadowed = flags[2];
    const bool one_tap = scene_target_tier() >= QualityTier::one_shadow_tap;
    if (!lit && !textured && shadowed)
        return one_tap ? &program_3d_unlit_shadowed_one_tap : &program_3d_unlit_shadowed;
    if (!lit && textured && !shadowed) return &program_3d_unlit_textured;
    if (!lit && !textured && !shadowed) return &program_3d_flat;
    if (lit && textured && !shadowed) return &program_3d_lit_unshadowed;
    return one_tap ? &program_3d_one_tap : &program_3d;
}

// Makes room for `n` more 2D vertices of `texture` (0: untextured), flushing
// when the buffer is full or the texture changes.
void reserve_2d(int n, uint32_t texture) {
    if (instance_count) flush_3d();
    if (texture && vertex_texture && texture != vertex_texture) flush_2d();
    if (vertex_count + n > BATCH_2D_VERTICES) flush_2d();
    if (texture) vertex_texture = texture;
}

void put_2d(float x, float y, float u, float v, uint8_t textured) {
    const float* m = model_matrix.m;
    Vertex2& out = vertices[vertex_count++];
    out.x = m[0] * x + m[4] * y + m[12];
    out.y = m[1] * x + m[5] * y + m[13];
    out.u = u;
    out.v = v;
    out.color = color_now;
    out.textured[0] = textured;
    out.textured[1] = out.textured[2] = out.textured[3] = 0;
}

}  // namespace

void batch_init() {
    glGenBuffers(1, &instance_buffer);
    glGenVertexArrays(1, &stream_vao);
    glGenBuffers(1, &stream_buffer);
    glBindVertexArray(stream_vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2), (void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2), (void*)8);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2), (void*)16);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2), (void*)20);
    for (GLuint a = 0; a < 4; a++) glEnableVertexAttribArray(a);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    instance_count = key_count = key_cursor = vertex_count = 0;
    vertex_texture = 0;
    color_now = 0xFFFFFFFFu;
    scene_set_flags(true, true, true);
    scene_texture_now = 0;
    opaque_now = false;
    cull_rect = {};
}

void batch_shutdown() {
    instance_count = key_count = key_cursor = vertex_count = 0;
    glDeleteBuffers(1, &instance_buffer);
    glDeleteBuffers(1, &stream_buffer);
    glDeleteVertexArrays(1, &stream_vao);
    instance_buffer = stream_buffer = stream_vao = 0;
}

void set_color(Color color) { color_now = color; }

Color current_color() { return color_now; }

void scene_set_flags(bool diffuse, bool textured, bool shadowed) {
    flags_now[0] = diffuse ? 255 : 0;
    flags_now[1] = textured ? 255 : 0;
    flags_now[2] = shadowed ? 255 : 0;
}

void scene_set_texture(uint32_t gl_texture) { scene_texture_now = gl_texture; }

void scene_set_opaque(bool opaque) { opaque_now = opaque; }

void batch_set_cull_rect(const ClipRect& rect) { cull_rect = rect; }

void batch_mesh(uint32_t vao, uint32_t count, float bound) {
    if (count == 0 || vao == 0) return;
    const bool caster = current_program == &program_shadowmap;
    if (bound >= 0.0f) {
        const float* m = model_matrix.m;
        // The largest stretch of the model matrix scales the sphere.
        float s = 0.0f;
        for (int c = 0; c < 3; c++)
            s = fmaxf(
                s, m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2]);
        const Vec3 centre = {m[12], m[13], m[14]};
        const float r = bound * sqrtf(s);
        if (!sphere_in_clip_rect(projection_matrix, centre, r, cull_rect)) return;
        if (caster) shadow_grid_mark(centre, r);
    } else if (caster) {
        shadow_grid_mark_all();
    }
    if (vertex_count) flush_2d();
    if (instance_count == BATCH_3D_INSTANCES) flush_3d();
    // Copies that sample no texture batch together whatever is bound; the
    // depth-only pass samples nothing at all.
    const bool textured = flags_now[1] && current_program != &program_shadowmap;
    const int k = find_key(
        {vao, count, textured ? scene_texture_now : 0, program_for(flags_now), opaque_now});
    key_cursor = k;
    Instance& out = instances[instance_count];
    memcpy(out.model, model_matrix.m, sizeof out.model);
    out.color = color_now;
    memcpy(out.flags, flags_now, sizeof out.flags);
    instance_key[instance_count] = uint8_t(k);
    instance_count += 1;
}

void batch_2d_triangles(const float* xyuv, int count, uint32_t texture) {
    if (count <= 0) return;
    const uint8_t textured = texture ? 255 : 0;
    // Whole triangles only, so a flush in between never splits one.
    for (int i = 0; i + 3 <= count; i += 3) {
        reserve_2d(3, texture);
        for (int j = 0; j < 3; j++) {
            const float* v = xyuv + 4 * (i + j);
            put_2d(v[0], v[1], v[2], v[3], textured);
        }
    }
}

void batch_2d_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   uint32_t texture) {
    reserve_2d(6, texture);
    const uint8_t t = texture ? 255 : 0;
    put_2d(x0, y0, u0, v0, t);
    put_2d(x1, y0, u1, v0, t);
    put_2d(x0, y1, u0, v1, t);
    put_2d(x1, y0, u1, v0, t);
    put_2d(x0, y1, u0, v1, t);
    put_2d(x1, y1, u1, v1, t);
}

void render_flush() {
    flush_3d();
    flush_2d();
}

void render_set_stencil(StencilMode mode, uint8_t ref) {
    render_flush();
    switch (mode) {
    case StencilMode::off:
        glStencilMask(0xFF);
        glDisable(GL_STENCIL_TEST);
        break;
    case StencilMode::write:
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, ref, 0xFF);
        glStencilMask(0xFF);
        break;
    case StencilMode::test:
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, ref, 0xFF);
        glStencilMask(0);
        break;
    }
}

void render_cull_front(bool front) {
    render_flush();
    glCullFace(front ? GL_FRONT : GL_BACK);
}

uint32_t render_draw_calls() { return draw_calls; }
uint32_t render_last_frame_draw_calls() { return last_frame_calls; }

void render_frame_begin() { draw_calls = 0; }

void render_frame_end() {
    render_flush();
    last_frame_calls = draw_calls;
}
