// Shader programs, uniforms and the built-in quads on a real context.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "harness/harness.h"
#include "render/draw2d.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/transform.h"
#include "said.h"

namespace {

// Each test gets its own harness: SetUp starts it and ends the test at once through ASSERT_TRUE if
// that fails, and TearDown stops it, so no GL state, program or buffer contents carry from one
// test to the next.
class ShaderGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness_start(nullptr)); }
    void TearDown() override { harness_stop(); }
};

TEST_F(ShaderGl, AllFourProgramsLink) {
    // GL_FALSE is the starting value, so a query that writes nothing still fails the check rather
    // than passing on an uninitialised value.
    for (ShaderProgram* p : {&program_2d, &program_3d, &program_shadowmap, &program_texture}) {
        GLint linked = GL_FALSE;
        glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    // The uniforms the callers set are live in the programs that look them
    // up; model matrices and colours travel with the vertices instead.
    EXPECT_GE(program_2d.u_projection_matrix, 0);
    // glGetUniformLocation gives -1 for a name that is not an active uniform, which includes one
    // the GLSL compiler dropped as unused, so each check proves that uniform is both declared and
    // used in that program.
    EXPECT_GE(program_3d.u_projection_matrix, 0);
    EXPECT_GE(program_3d.u_light_dir, 0);
    EXPECT_GE(program_3d.u_light_ambiance, 0);
    EXPECT_GE(program_3d.u_shadow_map, 0);
    EXPECT_GE(program_3d.u_light_matrix, 0);
    EXPECT_GE(program_shadowmap.u_projection_matrix, 0);
}

// set_color is recorded with each primitive: every rectangle keeps the
// colour and alpha that were current when it was placed, even though all of
// them reach GL in one draw.
TEST_F(ShaderGl, EachPrimitiveKeepsTheColourSetBeforeIt) {
    // The expected channels are the colour blended over the clear colour by its alpha: for black
    // at alpha 32 each channel keeps (255 - 32) / 255 of the clear value, 100 to 87, 170 to 148
    // and 250 to 219, within the tolerance of 1 used below.
    struct Case {
        Color c;
        uint8_t r, g, b;  // over the clear colour (100, 170, 250)
    } cases[] = {
        {color_rgba(255, 255, 255, 255), 255, 255, 255},
        {color_rgba(0, 0, 0, 32), 87, 148, 219},
        {color_rgba(255, 0, 0, 255), 255, 0, 0},
    };
    renderer_clear_all();
    set_2d_projection();
    model_matrix = mat4_identity();
    // The three 4 x 4 rectangles sit at x = 0, 10 and 20; the push and pop around each translate
    // keep the offsets from adding up.
    for (int i = 0; i < 3; i++) {
        set_color(cases[i].c);
        EXPECT_EQ(current_color(), cases[i].c);
        matrix_push();
        translate({10.0f * i, 0.0f});
        draw_rect(4, 4, {0, 0});
        matrix_pop();
    }
    for (int i = 0; i < 3; i++) {
        uint8_t px[4];
        // Pixel (10 i + 2, 2) lies inside rectangle i, clear of its edges.
        harness_read_pixel(10 * i + 2, 2, px);
        EXPECT_NEAR(px[0], cases[i].r, 1) << i;
        EXPECT_NEAR(px[1], cases[i].g, 1) << i;
        EXPECT_NEAR(px[2], cases[i].b, 1) << i;
    }
}

TEST_F(ShaderGl, UnitQuadCoversExactlyTheTopLeftPixel) {
    renderer_clear_all();
    set_2d_projection();
    model_matrix = mat4_identity();
    set_color(color_rgba(255, 255, 255));
    // Under the 2D projection with an identity model matrix the unit quad covers exactly pixel (0,
    // 0); its three neighbours must keep the clear colour's red of 100 and blue of 250.
    draw_quad(unit_quad);
    uint8_t px[4];
    harness_read_pixel(0, 0, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
        harness_read_pixel(x, y, px);
        EXPECT_EQ(px[0], 100) << x << "," << y;
        EXPECT_EQ(px[2], 250) << x << "," << y;
    }
}

TEST_F(ShaderGl, CentredQuadIsCentredOnTheOrigin) {
    renderer_clear_all();
    set_2d_projection();
    model_matrix = mat4_identity();
    // Translate then scale gives the centred quad half-extents of 10 by 5 around (100, 100), so it
    // spans x 90 to 110 and y 95 to 105: (109, 104) is the last pixel inside, while (110, 100) and
    // (100, 105) are the first outside.
    translate({100, 100});
    scale({20, 10});
    set_color(color_rgba(0, 0, 0));
    draw_quad(centered_quad);
    model_matrix = mat4_identity();
    uint8_t px[4];
    harness_read_pixel(90, 95, px);
    EXPECT_EQ(px[0], 0);
    harness_read_pixel(109, 104, px);
    EXPECT_EQ(px[0], 0);
    harness_read_pixel(110, 100, px);
    EXPECT_EQ(px[0], 100);
    harness_read_pixel(100, 105, px);
    EXPECT_EQ(px[0], 100);
}

// Writes shaders/<name> beside the program for one test.
struct TempShader {
    std::string path;
    // The file is written on construction and removed in the destructor, so each case's shader
    // exists only for its own loop iteration and does not stay in shaders/.
    TempShader(const char* name, const std::string& text) : path(std::string("shaders/") + name) {
        FILE* f = fopen(path.c_str(), "wb");
        fputs(text.c_str(), f);
        fclose(f);
    }
    ~TempShader() { remove(path.c_str()); }
};

TEST_F(ShaderGl, CompileFailuresAreReportedWithTheFileName) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"test_ok.c", "void main() { gl_Position = vec4(0.0); }\n", true},
        {"test_own_version.c", "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n",
         false},
        {"test_syntax.c", "void main() { gl_Position = ; }\n", false},
        // Longer than any fixed scratch buffer: compiled whole, not cut.
        {"test_long.c",
         "// " + std::string(20000, 'x') + "\nvoid main() { gl_Position = vec4(1.0); }\n", true},
    };
    // said_start and said_text capture what shader_compile_file reports for one case; a failing
    // case must name its file in that text, and the text is also printed when a result is
    // unexpected.
    for (const Case& c : cases) {
        TempShader file(c.name, c.text);
        GLuint s = glCreateShader(GL_VERTEX_SHADER);
        said_start();
        bool ok = shader_compile_file(s, c.name);
        std::string err = said_text();
        glDeleteShader(s);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << err;
        if (!c.ok) {
            EXPECT_NE(err.find(c.name), std::string::npos) << err;
        }
    }
    // A missing file must also return false and name the file, checked here on a fragment shader.
    GLuint s = glCreateShader(GL_FRAGMENT_SHADER);
    said_start();
    EXPECT_FALSE(shader_compile_file(s, "no_such_shader.c"));
    EXPECT_NE(said_text().find("no_such_shader.c"), std::string::npos);
    glDeleteShader(s);
}

}  // namespace
