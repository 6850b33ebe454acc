// The shadow and colour passes on a small scene: a cube over a plane.
#include <sys/stat.h>

#include <cmath>

#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "render/gl.h"
#include "render/label.h"
#include "render/passes.h"

namespace {

const Vec3 LIGHT_DIR = {1, -2, 0.6f};

void draw_test_scene(ScenePass pass) {
    if (pass == ScenePass::shadow)
        shadow_pass_begin();
    else
        color_pass_begin();

    // Ground: the built-in plane turned to face +Y, 20 x 20 tiles.
    matrix_push();
    rotate(90, 1, 0, 0);
    scale3(20, 20, 1);
    if (pass == ScenePass::color) {
        set_color(color_rgba(140, 200, 105));
        scene_set_flags(true, false, true);
    }
    draw_triangles(plane_mesh, 6);
    matrix_pop();

    // A unit cube floating with its bottom at y = 0.5.
    matrix_push();
    translate3({0, 1, 0});
    if (pass == ScenePass::color) {
        set_color(color_rgba(230, 120, 60));
        scene_set_flags(true, false, true);
    }
    draw_triangles(cube_mesh, 36);
    matrix_pop();

    if (pass == ScenePass::shadow)
        shadow_pass_end();
    else
        color_pass_end();
}

PassSetup test_setup() {
    PassSetup s{};
    s.camera_focus = s.camera_target = {0, 0.5f, 0};
    s.camera_offset = {0, 10, 8};
    s.camera_half = 4;
    s.camera_near = 1;
    s.camera_far = 40;
    s.light_dir = {LIGHT_DIR.x * 8, LIGHT_DIR.y * 8, LIGHT_DIR.z * 8};
    float len = std::sqrt(LIGHT_DIR.x * LIGHT_DIR.x + LIGHT_DIR.y * LIGHT_DIR.y +
                          LIGHT_DIR.z * LIGHT_DIR.z);
    s.light_dir_unit = {LIGHT_DIR.x / len, LIGHT_DIR.y / len, LIGHT_DIR.z / len};
    s.light_ambiance = 0.5f;
    s.shadow_half = 8;
    s.shadow_near = 1;
    s.shadow_far = 40;
    return s;
}

// Framebuffer pixel of a world point under the camera of the last frame.
std::pair<int, int> screen_of(Vec3 p) {
    Vec3 c = mat4_transform_point(camera_matrix, p);
    float w = mat4_transform_w(camera_matrix, p);
    return {int((c.x / w * 0.5f + 0.5f) * screen_w), int((0.5f - c.y / w * 0.5f) * screen_h)};
}

int luminance(Color c) { return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF); }

class SceneGl : public Gl2dTest {
protected:
    void SetUp() override {
        Gl2dTest::SetUp();
        shadow_map_create();
    }
    void TearDown() override {
        shadow_map_destroy();
        Gl2dTest::TearDown();
    }
};

TEST_F(SceneGl, CubeShadowDarkensThePlaneUnderItOnly) {
    renderer_clear_all();
    scene_passes_run(test_setup(), draw_test_scene);

    // The cube's shadow falls along the light: +x and +z of the cube.
    auto [sx, sy] = screen_of({1.0f, 0, 0.3f});
    auto [lx, ly] = screen_of({-1.6f, 0, 0.3f});
    int shadowed = luminance(pixel(sx, sy));
    int lit = luminance(pixel(lx, ly));
    EXPECT_LT(shadowed, lit * 3 / 4) << "shadow " << shadowed << " vs lit " << lit;

    // Lit ground is even: no acne across a grid away from the shadow.
    int lo = 1 << 30, hi = 0;
    for (float x = -3.5f; x <= -1.5f; x += 0.25f) {
        for (float z = -3.0f; z <= 3.0f; z += 0.25f) {
            auto [px, py] = screen_of({x, 0, z});
            int l = luminance(pixel(px, py));
            lo = std::min(lo, l), hi = std::max(hi, l);
        }
    }
    EXPECT_LE(hi - lo, 3) << "lit ground varies: acne";

    // After the passes the 2D layer draws with depth test and culling off.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(SceneGl, SceneWithTextSavedForALook) {
    renderer_clear_all();
    scene_passes_run(test_setup(), draw_test_scene);
    Label* title = label_create("PoetsenOne-Regular.ttf", 40, "Shadows & text");
    Label* small = label_create("LiberationMono-Regular.ttf", 20, "FPS: 60|58|61");
    matrix_push();
    translate({screen_w * 0.5f, 80});
    set_color(color_rgba(30, 40, 80));
    draw_label(title, {0.5f, 0.5f});
    matrix_pop();
    matrix_push();
    translate({screen_w - 10, screen_h - 10});
    set_color(color_rgba(25, 25, 25));
    draw_label(small, {1, 1});
    matrix_pop();
    mkdir("../screenshots", 0755);
    EXPECT_TRUE(harness_save_png("../screenshots/scene_shadow_text.png"));
    label_free(title);
    label_free(small);
}

TEST_F(SceneGl, CameraBoxFollowsTheScreenShape) {
    struct Case {
        float w, h, hw, hh;
    } cases[] = {{540, 960, 10, 10 * 960.0f / 540}, {960, 540, 10 * 960.0f / 540, 10}};
    for (const Case& c : cases) {
        camera_box(10, 1, 50, c.w, c.h);
        EXPECT_FLOAT_EQ(projection_matrix.m[0], 1 / c.hw);
        EXPECT_FLOAT_EQ(projection_matrix.m[5], 1 / c.hh);
    }
}

}  // namespace
