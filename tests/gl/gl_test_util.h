// Helpers shared by the GL tests: a 2D frame to draw into and pixel probes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "engine/types.h"
#include "harness/harness.h"
#include "render/batch.h"
#include "render/passes.h"
#include "render/renderer.h"
#include "render/transform.h"

// Starts the engine with no game, clears, and sets the 2D projection.
class Gl2dTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness_start(nullptr));
        begin_2d();
    }
    void TearDown() override { harness_stop(); }

    static void begin_2d() {
        renderer_clear_all();
        set_2d_projection();
        model_matrix = mat4_identity();
    }

    static Color pixel(int x, int y) {
        uint8_t p[4];
        harness_read_pixel(x, y, p);
        return color_rgba(p[0], p[1], p[2], 255);
    }
};

// The colour pass's program, drawing flat copies, with a top-down box of
// 20 x 20 world units over the 540 x 960 window: x right, y up, 27 pixels
// per unit, the origin at the window's centre.
inline void begin_top_down_3d() {
    render_flush();
    use_program(&program_3d);
    ortho(-10, 10, -10 * 960.0f / 540.0f, 10 * 960.0f / 540.0f, -10, 10);
    upload_projection_matrix();
    color_pass_begin();
    scene_set_flags(false, false, false);
    model_matrix = mat4_identity();
}

constexpr Color CLEAR = color_rgba(100, 170, 250);
constexpr Color WHITE = color_rgba(255, 255, 255);

// An image fixture under images/ beside the program, removed at scope end.
struct TempImage {
    std::string name, path;
    TempImage(const char* file, int w, int h, int comp, const uint8_t* pixels)
        : name(file), path(std::string("images/") + file) {
        mkdir("images", 0755);
        EXPECT_TRUE(harness_write_png(path.c_str(), w, h, comp, pixels));
    }
    ~TempImage() { remove(path.c_str()); }
};
