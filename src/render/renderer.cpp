// renderer.cpp: shader programs, uniforms, built-in meshes.
#include "render/renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>
#endif

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/say.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/scene_target.h"
#include "render/transform.h"

ShaderProgram program_2d;
ShaderProgram program_3d;
ShaderProgram program_shadowmap;
ShaderProgram program_texture;
ShaderProgram program_3d_unlit_shadowed;
ShaderProgram program_3d_unlit_textured;
ShaderProgram program_3d_flat;
ShaderProgram program_3d_lit_unshadowed;
ShaderProgram program_3d_one_tap;
ShaderProgram program_3d_unlit_shadowed_one_tap;
ShaderProgram* current_program = &program_2d;

uint32_t unit_quad;
uint32_t centered_quad;
uint32_t plane_mesh;
uint32_t cube_mesh;

static uint32_t mesh_buffers[4];  // the vertex buffer behind each built-in mesh

namespace {

// The uniform names in record order, with each one's slot.
struct UniformSlot {
    const char* name;
    int32_t ShaderProgram::*slot;
};

constexpr UniformSlot UNIFORMS[] = {
    {"u_projection_matrix", &ShaderProgram::u_projection_matrix},
    {"u_model_matrix", &ShaderProgram::u_model_matrix},
    {"u_light_matrix", &ShaderProgram::u_light_matrix},
    {"u_color", &ShaderProgram::u_color},
    {"u_alpha", &ShaderProgram::u_alpha},
    {"u_diffuse_enabled", &ShaderProgram::u_diffuse_enabled},
    {"u_light_dir", &ShaderProgram::u_light_dir},
    {"u_light_ambiance", &ShaderProgram::u_light_ambiance},
    {"u_texture_enabled", &ShaderProgram::u_texture_enabled},
    {"u_texture", &ShaderProgram::u_texture},
    {"u_shadow_enabled", &ShaderProgram::u_shadow_enabled},
    {"u_shadow_map", &ShaderProgram::u_shadow_map},
    {"u_uv_offset", &ShaderProgram::u_uv_offset},
    {"u_uv_scale_enabled", &ShaderProgram::u_uv_scale_enabled},
    {"u_uv_scale", &ShaderProgram::u_uv_scale},
    {"u_fog_enabled", &ShaderProgram::u_fog_enabled},
    {"u_fog_distance", &ShaderProgram::u_fog_distance},
    {"u_fog_color", &ShaderProgram::u_fog_color},
    {"u_fog_pow", &ShaderProgram::u_fog_pow},
    {"u_camera_pos", &ShaderProgram::u_camera_pos},
};
constexpr int UNIFORM_COUNT = sizeof UNIFORMS / sizeof UNIFORMS[0];

// Uniform lists per program, as indices into UNIFORMS.
constexpr int UNIFORMS_2D[] = {0, 1, 3, 4, 8, 9, 12, 13, 14};
constexpr int UNIFORMS_SHADOWMAP[] = {0, 1};

}  // namespace

bool renderer_load_gl(GlProcLoader loader) {
    return gladLoadGLES2(reinterpret_cast<GLADloadfunc>(loader)) != 0;
}

// Compiles `text` into `shader` after the version line and `defines`;
// `name` names the source in a message.
static bool shader_compile_text(uint32_t shader, const char* name, const char* text,
                                const char* defines) {
    // The version line always comes first, then the variant's defines, then
    // the text. The buffer is sized to the text, so no source is ever cut.
    static const char VERSION_LINE[] = "#version 300 es";
    if (!defines) defines = "";
    size_t size = strlen(text) + strlen(defines) + sizeof VERSION_LINE + 1;
    char* source = (char*)malloc(size);
    if (!source) return false;
    snprintf(source, size, "%s\n%s%s", VERSION_LINE, defines, text);
    const GLchar* sources[1] = {source};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    free(source);

    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        say("shader: %s failed to compile:\n%s\n", name, log);
        return false;
    }
    return true;
}

bool shader_compile_file(uint32_t shader, const char* name, const char* defines) {
    char relative[128];
    format_into(relative, sizeof relative, "shaders/%s", name);
    asset_path(relative);
    char* text = file_read_whole(nullptr);
    if (!text) {
        say("shader: cannot read %s: %s\n", path_buffer, file_read_problem());
        return false;
    }
    const bool ok = shader_compile_text(shader, relative, text, defines);
    free(text);
    return ok;
}

// Builds `p` from two shader files, or from a vertex shader file and
// `fragment_text`, a fragment source of its own that `fragment_name` then
// only names in messages.
static bool build_program(ShaderProgram* p, const char* vertex_name, const char* fragment_name,
                          const int* uniforms, int uniform_count,
                          const char* fragment_defines = nullptr,
                          const char* fragment_text = nullptr) {
    p->vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    bool ok = shader_compile_file(p->vertex_shader, vertex_name);
    p->fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    if (fragment_text)
        ok = shader_compile_text(p->fragment_shader, fragment_name, fragment_text,
                                 fragment_defines) &&
             ok;
    else
        ok = shader_compile_file(p->fragment_shader, fragment_name, fragment_defines) && ok;
    p->program = glCreateProgram();
    glAttachShader(p->program, p->vertex_shader);
    glAttachShader(p->program, p->fragment_shader);
    glLinkProgram(p->program);
    if (ok) {
        GLint linked = GL_FALSE;
        glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = "";
            glGetProgramInfoLog(p->program, sizeof log, nullptr, log);
            say("shader: program %s + %s failed to link:\n%s\n", vertex_name, fragment_name, log);
            ok = false;
        }
    }
    for (int i = 0; i < uniform_count; i++) {
        const UniformSlot& u = UNIFORMS[uniforms[i]];
        p->*(u.slot) = glGetUniformLocation(p->program, u.name);
    }
    return ok;
}

// --- built-in meshes --------------------------------------------------------

static uint32_t make_mesh(uint32_t* buffer, const float* data, size_t bytes, bool is_3d) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, *buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
    if (is_3d) {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (void*)0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, (void*)12);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, (void*)24);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
    } else {
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void*)0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (void*)8);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vao;
}

struct Vertex3 {
    float x, y, z, nx, ny, nz, u, v;
};

struct Corner {
    float x, y, z, u, v;
};

// Emits a face's two triangles from its corners in the given vertex order.
static void emit_face(Vertex3* out, const Corner c[4], const int order[6], Vec3 n) {
    for (int i = 0; i < 6; i++) {
        const Corner& k = c[order[i]];
        out[i] = {k.x, k.y, k.z, n.x, n.y, n.z, k.u, k.v};
    }
}

static void build_meshes() {
    const float unit[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    unit_quad = make_mesh(&mesh_buffers[0], unit, sizeof unit, false);

    const float centered[] = {-0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 1, 0,
                              -0.5f, 0.5f,  0, 1, 0.5f, 0.5f,  1, 1};
    centered_quad = make_mesh(&mesh_buffers[1], centered, sizeof centered, false);

    constexpr int ORDER_A[6] = {0, 3, 2, 0, 1, 3};  // c0 c3 c2 c0 c1 c3
    constexpr int ORDER_B[6] = {0, 3, 1, 0, 2, 3};  // c0 c3 c1 c0 c2 c3

    Vertex3 plane[6];
    const Corner pc[4] = {{-0.5f, -0.5f, 0, 0, 1},
                          {0.5f, -0.5f, 0, 1, 1},
                          {-0.5f, 0.5f, 0, 0, 0},
                          {0.5f, 0.5f, 0, 1, 0}};
    emit_face(plane, pc, ORDER_A, {0, 0, 1});
    plane_mesh = make_mesh(&mesh_buffers[2], &plane[0].x, sizeof plane, true);

    struct Face {
        Vec3 normal;
        Corner c[4];
        const int* order;
    };
    const float h = 0.5f;
    const Face faces[6] = {
        {{-1, 0, 0},
         {{-h, -h, -h, 0, 1}, {-h, -h, h, 1, 1}, {-h, h, -h, 0, 0}, {-h, h, h, 1, 0}},
         ORDER_A},
        {{1, 0, 0},
         {{h, -h, -h, 1, 1}, {h, -h, h, 0, 1}, {h, h, -h, 1, 0}, {h, h, h, 0, 0}},
         ORDER_B},
        {{0, 1, 0},
         {{-h, h, -h, 0, 0}, {-h, h, h, 0, 1}, {h, h, -h, 1, 0}, {h, h, h, 1, 1}},
         ORDER_A},
        {{0, -1, 0},
         {{-h, -h, -h, 0, 1}, {-h, -h, h, 0, 0}, {h, -h, -h, 1, 1}, {h, -h, h, 1, 0}},
         ORDER_B},
        {{0, 0, -1},
         {{-h, -h, -h, 0, 1}, {-h, h, -h, 0, 0}, {h, -h, -h, 1, 1}, {h, h, -h, 1, 0}},
         ORDER_A},
        {{0, 0, 1},
         {{-h, -h, h, 1, 1}, {-h, h, h, 1, 0}, {h, -h, h, 0, 1}, {h, h, h, 0, 0}},
         ORDER_B},
    };
    Vertex3 cube[36];
    for (int f = 0; f < 6; f++)
        emit_face(&cube[f * 6], faces[f].c, faces[f].order, faces[f].normal);
    cube_mesh = make_mesh(&mesh_buffers[3], &cube[0].x, sizeof cube, true);
}

namespace {
bool context_ready;  // between renderer_init and renderer_shutdown
}  // namespace

bool renderer_ready() { return context_ready; }

bool renderer_init() {
    context_ready = true;
    bool ok = build_program(&program_2d, "2d_vertex.c", "2d_fragment.c", UNIFORMS_2D,
                            int(std::size(UNIFORMS_2D)));
    int all[UNIFORM_COUNT];
    for (int i = 0; i < UNIFORM_COUNT; i++) all[i] = i;
    ok = build_program(&program_3d, "3d_vertex.c", "3d_fragment.c", all, UNIFORM_COUNT) && ok;
    ok = build_program(&program_shadowmap, "shadowmap_vertex.c", "shadowmap_fragment.c",
                       UNIFORMS_SHADOWMAP, int(std::size(UNIFORMS_SHADOWMAP))) &&
         ok;
    ok =
        build_program(&program_texture, "texture_vertex.c", "texture_fragment.c", nullptr, 0) && ok;
    // The same 3D source with the flags fixed, so that the ground and the
    // particles, which cover the most pixels, skip what they never use.
    ok = build_program(&program_3d_unlit_shadowed, "3d_vertex.c", "3d_fragment.c", all,
                       UNIFORM_COUNT, "#define FIXED_FLAGS vec3(0.0, 0.0, 1.0)\n") &&
         ok;
    ok = build_program(&program_3d_unlit_textured, "3d_vertex.c", "3d_fragment.c", all,
                       UNIFORM_COUNT, "#define FIXED_FLAGS vec3(0.0, 1.0, 0.0)\n") &&
         ok;
    ok = build_program(&program_3d_flat, "3d_vertex.c", "3d_fragment.c", all, UNIFORM_COUNT,
                       "#define FIXED_FLAGS vec3(0.0, 0.0, 0.0)\n") &&
         ok;
    ok = build_program(&program_3d_lit_unshadowed, "3d_vertex.c", "3d_fragment.c", all,
                       UNIFORM_COUNT, "#define FIXED_FLAGS vec3(1.0, 1.0, 0.0)\n") &&
         ok;
    // The shadowed programs again with the cheaper shadow test of the lower tiers.
    ok = build_program(&program_3d_one_tap, "3d_vertex.c", "3d_fragment.c", all, UNIFORM_COUNT,
                       "#define ONE_SHADOW_TAP\n") &&
         ok;
    ok = build_program(&program_3d_unlit_shadowed_one_tap, "3d_vertex.c", "3d_fragment.c", all,
                       UNIFORM_COUNT,
                       "#define FIXED_FLAGS vec3(0.0, 0.0, 1.0)\n#define ONE_SHADOW_TAP\n") &&
         ok;
    build_meshes();
    batch_init();
    return ok;
}

static void delete_program(ShaderProgram* p) {
    glDetachShader(p->program, p->vertex_shader);
    glDetachShader(p->program, p->fragment_shader);
    glDeleteShader(p->vertex_shader);
    glDeleteShader(p->fragment_shader);
    glDeleteProgram(p->program);
    *p = ShaderProgram{};
}

// --- the floor mode of the play benchmark -----------------------------------

namespace {

// The one-line fragment shader of the floor: every fragment one colour.
constexpr char FLOOR_FRAGMENT[] =
    "precision mediump float;\n"
    "out vec4 frag_color;\n"
    "void main() { frag_color = vec4(0.8, 0.3, 0.6, 1.0); }\n";

// The programs the floor replaces in place (so every pointer to them stays
// good), each rebuilt from its own vertex shader.
struct FloorProgram {
    ShaderProgram* program;
    const char* vertex_name;
    bool is_2d;
};
const FloorProgram FLOOR_PROGRAMS[] = {
    {&program_2d, "2d_vertex.c", true},
    {&program_3d, "3d_vertex.c", false},
    {&program_3d_unlit_shadowed, "3d_vertex.c", false},
    {&program_3d_unlit_textured, "3d_vertex.c", false},
    {&program_3d_flat, "3d_vertex.c", false},
    {&program_3d_lit_unshadowed, "3d_vertex.c", false},
    {&program_3d_one_tap, "3d_vertex.c", false},
    {&program_3d_unlit_shadowed_one_tap, "3d_vertex.c", false},
};
constexpr int FLOOR_PROGRAM_COUNT = int(std::size(FLOOR_PROGRAMS));

ShaderProgram floor_saved[FLOOR_PROGRAM_COUNT];  // the real programs while the floor is on
bool floor_on;

}  // namespace

bool renderer_floor_mode_for_bench(bool on) {
    if (on == floor_on) return true;
    if (!context_ready) return false;
    render_flush();
    if (on) {
        int all[UNIFORM_COUNT];
        for (int i = 0; i < UNIFORM_COUNT; i++) all[i] = i;
        bool ok = true;
        for (int i = 0; i < FLOOR_PROGRAM_COUNT; i++) {
            const FloorProgram& f = FLOOR_PROGRAMS[i];
            floor_saved[i] = *f.program;
            ok = build_program(f.program, f.vertex_name, "the floor's fragment shader",
                               f.is_2d ? UNIFORMS_2D : all,
                               f.is_2d ? int(std::size(UNIFORMS_2D)) : UNIFORM_COUNT, nullptr,
                               FLOOR_FRAGMENT) &&
                 ok;
        }
        floor_on = true;
        if (!ok) {
            renderer_floor_mode_for_bench(false);
            return false;
        }
    } else {
        for (int i = 0; i < FLOOR_PROGRAM_COUNT; i++) {
            delete_program(FLOOR_PROGRAMS[i].program);
            *FLOOR_PROGRAMS[i].program = floor_saved[i];
        }
        floor_on = false;
    }
    glUseProgram(current_program->program);
    return true;
}

bool renderer_in_floor_mode() { return floor_on; }

void renderer_shutdown() {
    renderer_floor_mode_for_bench(false);
    context_ready = false;
    batch_shutdown();
    uint32_t* vaos[4] = {&unit_quad, &centered_quad, &plane_mesh, &cube_mesh};
    for (uint32_t* vao : vaos) {
        glDeleteVertexArrays(1, vao);
        *vao = 0;
    }
    glDeleteBuffers(4, mesh_buffers);
    memset(mesh_buffers, 0, sizeof mesh_buffers);
    scene_target_free();
    ShaderProgram* programs[] = {&program_2d,
                                 &program_3d,
                                 &program_shadowmap,
                                 &program_texture,
                                 &program_3d_unlit_shadowed,
                                 &program_3d_unlit_textured,
                                 &program_3d_flat,
                                 &program_3d_lit_unshadowed,
                                 &program_3d_one_tap,
                                 &program_3d_unlit_shadowed_one_tap};
    for (ShaderProgram* p : programs) delete_program(p);
    current_program = &program_2d;
}

void use_program(ShaderProgram* program) {
    render_flush();  // pending draws belong to the program they were placed under
    current_program = program;
    glUseProgram(program->program);
}

void renderer_viewport(int width, int height) {
    render_flush();
    glViewport(0, 0, width, height);
}

void renderer_clear_color(float r, float g, float b, float a) { glClearColor(r, g, b, a); }

void renderer_clear_color_buffer() {
    render_flush();
    glClear(GL_COLOR_BUFFER_BIT);
}

void renderer_clear_all() {
    render_flush();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void renderer_enable_blending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

const char* renderer_gl_name() {
#ifdef __EMSCRIPTEN__
    // A browser's GL_RENDERER names the browser ("WebKit WebGL"); the
    // renderer behind it (a GPU's driver, or SwiftShader) is named by the
    // WEBGL_debug_renderer_info extension where the browser offers it.
    constexpr GLenum UNMASKED_RENDERER_WEBGL = 0x9246;
    if (emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                          "WEBGL_debug_renderer_info")) {
        const GLubyte* unmasked = glGetString(UNMASKED_RENDERER_WEBGL);
        if (unmasked && *unmasked) return reinterpret_cast<const char*>(unmasked);
    }
#endif
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

int renderer_samples() {
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    return samples;
}

void renderer_read_pixels(int x, int y, int w, int h, uint8_t* rgba) {
    render_flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    GLint sample_buffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
    if (sample_buffers == 0) {
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return;
    }
    // A resolving blit needs the same rectangle on both sides and the same
    // colour format, so the copy spans the origin to the far corner and has
    // an alpha channel only when the window's buffer has one.
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    GLuint colour = 0, copy = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, alpha_bits > 0 ? GL_RGBA8 : GL_RGB8, x + w, y + h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &copy);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // Earlier errors must not be taken for the blit's (a lost context repeats its own).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; i++) {
    }
    glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // A driver that refuses the blit is read directly: unresolved beats nothing.
    const bool resolved = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved ? copy : 0);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &copy);
    glDeleteRenderbuffers(1, &colour);
}

void draw_quad(uint32_t quad) {
    if (quad == centered_quad)
        batch_2d_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 1, 1, 0);
    else
        batch_2d_quad(0, 0, 1, 1, 0, 0, 1, 1, 0);
}

void draw_triangles(uint32_t vao, int count) {
    float bound = NEVER_CULLED;
    if (vao == plane_mesh) bound = PLANE_MESH_RADIUS;
    if (vao == cube_mesh) bound = CUBE_MESH_RADIUS;
    batch_mesh(vao, uint32_t(count), bound);
}

void upload_model_matrix() {
    // Batched draws carry their own matrix; only a program that still looks
    // the uniform up receives it.
    if (current_program->u_model_matrix < 0) return;
    glUniformMatrix4fv(current_program->u_model_matrix, 1, GL_FALSE, model_matrix.m);
}

void upload_projection_matrix() {
    render_flush();  // pending draws belong to the projection they were placed under
    glUniformMatrix4fv(current_program->u_projection_matrix, 1, GL_FALSE, projection_matrix.m);
}

void set_2d_projection() {
    use_program(&program_2d);
    ortho(0.0f, screen_w, screen_h, 0.0f, -1.0f, 1.0f);
    upload_projection_matrix();
}
