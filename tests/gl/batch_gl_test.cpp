// Batched drawing on a real context: how many GL draw calls a frame costs,
// and that batching never drops, reorders or misplaces what was drawn.
#include "gl/gl_test_util.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/draw2d.h"
#include "render/passes.h"

namespace {

constexpr Color RED = color_rgba(255, 0, 0);
constexpr Color BLUE = color_rgba(0, 0, 255);

class BatchGl : public Gl2dTest {
protected:
    static void begin_3d() { begin_top_down_3d(); }
    // Window pixel of world point (x, y) under begin_3d.
    static Color pixel_at(float x, float y) { return pixel(int(270 + x * 27), int(480 - y * 27)); }
    static uint32_t calls_after_flush() {
        render_flush();
        return render_draw_calls();
    }
};

TEST_F(BatchGl, CopiesOfOneMeshAreOneDrawCall) {
    begin_3d();
    render_frame_begin();
    // Two meshes interleaved, each copy in its own colour.
    for (int i = 0; i < 10; i++) {
        matrix_push();
        translate3({-9.0f + 2.0f * i, i % 2 ? 3.0f : -3.0f, 0});
        set_color(i % 2 ? RED : BLUE);
        if (i % 2)
            draw_triangles(cube_mesh, 36);
        else
            draw_triangles(plane_mesh, 6);
        matrix_pop();
    }
    EXPECT_EQ(calls_after_flush(), 2u);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(pixel_at(-9.0f + 2.0f * i, i % 2 ? 3.0f : -3.0f), i % 2 ? RED : BLUE) << i;
}

TEST_F(BatchGl, MoreCopiesThanOneBufferHoldsAreAllDrawn) {
    begin_3d();
    render_frame_begin();
    const int n = BATCH_3D_INSTANCES + 5;
    for (int i = 0; i < n; i++) {
        matrix_push();
        // The last copies land on their own spot, drawn after the overflow.
        translate3(i < BATCH_3D_INSTANCES ? Vec3{-5, 0, 0} : Vec3{5, 0, 0});
        set_color(i == n - 1 ? RED : BLUE);
        draw_triangles(cube_mesh, 36);
        matrix_pop();
    }
    EXPECT_EQ(calls_after_flush(), 2u);
    EXPECT_EQ(pixel_at(-5, 0), BLUE);
    EXPECT_EQ(pixel_at(5, 0), RED);
}

TEST_F(BatchGl, CopiesOutsideTheProjectionOrWithoutVerticesCostNothing) {
    begin_3d();
    render_frame_begin();
    for (Vec3 p : {Vec3{11, 0, 0}, Vec3{0, -19, 0}, Vec3{0, 0, 12}}) {
        matrix_push();
        translate3(p);
        draw_triangles(cube_mesh, 36);
        matrix_pop();
    }
    draw_triangles(cube_mesh, 0);
    EXPECT_EQ(calls_after_flush(), 0u);
    // Just reaching into the box is enough to be drawn.
    translate3({10.6f, 0, 0});
    draw_triangles(cube_mesh, 36);
    EXPECT_EQ(calls_after_flush(), 1u);
}

TEST_F(BatchGl, CopiesOutsideTheCullRectCostNothing) {
    begin_3d();
    render_frame_begin();
    batch_set_cull_rect({0.0f, -1.0f, 1.0f, 1.0f});  // the right half
    matrix_push();
    translate3({-5, 0, 0});
    draw_triangles(cube_mesh, 36);
    matrix_pop();
    EXPECT_EQ(calls_after_flush(), 0u);
    batch_set_cull_rect({});
    matrix_push();
    translate3({-5, 0, 0});
    draw_triangles(cube_mesh, 36);
    matrix_pop();
    EXPECT_EQ(calls_after_flush(), 1u);
}

// Opaque copies are drawn unblended and nearest first; the picture is the
// depth test's either way, and blending is back on for what follows.
TEST_F(BatchGl, OpaqueCopiesCoverWhatTheyHideAndLeaveBlendingOn) {
    begin_3d();
    render_frame_begin();
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    scene_set_opaque(true);
    for (int i = 0; i < 3; i++) {
        matrix_push();
        translate3({0, 0, float(i)});  // placed back to front: the last is nearest
        set_color(i == 2 ? RED : BLUE);
        draw_triangles(cube_mesh, 36);
        matrix_pop();
    }
    scene_set_opaque(false);
    EXPECT_EQ(calls_after_flush(), 1u);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(pixel_at(0, 0), RED);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(BatchGl, TwoDimensionalDrawsKeepTheirOrderInFewCalls) {
    const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255};
    TempImage image("batch_white.png", 2, 2, 4, white);
    Sprite* sprite = sprite_create("batch_white.png");
    ASSERT_NE(sprite, nullptr);
    render_frame_begin();
    // Many rectangles and a sprite among them: one call, since untextured
    // rectangles go along with any texture.
    for (int i = 0; i < 500; i++) {
        set_color(i % 2 ? RED : BLUE);
        matrix_push();
        translate({float(i % 50) * 10, float(i / 50) * 10});
        draw_rect(8, 8, {0, 0});
        matrix_pop();
    }
    set_color(RED);
    matrix_push();
    translate({0, 0});
    scale({4, 4});
    draw_sprite(sprite, {0, 0});  // covers the first (blue) rectangle
    matrix_pop();
    set_color(BLUE);
    draw_rect(4, 4, {0, 0});  // and a rectangle over the sprite's top-left corner
    EXPECT_EQ(calls_after_flush(), 1u);
    EXPECT_EQ(pixel(2, 2), BLUE);
    EXPECT_EQ(pixel(6, 6), RED);
    EXPECT_EQ(pixel(14, 4), RED);   // rectangle 1
    EXPECT_EQ(pixel(24, 4), BLUE);  // rectangle 2
    sprite_free(sprite);
}

TEST_F(BatchGl, TextureStencilAndFullBufferEachEndABatch) {
    render_frame_begin();
    set_color(WHITE);
    // More vertices than the stream holds: flushed as it fills, nothing lost.
    const int quads = BATCH_2D_VERTICES / 6 + 10;
    for (int i = 0; i < quads; i++) draw_rect(1, 1, {0, 0});
    set_color(RED);
    matrix_push();
    translate({100, 100});
    draw_rect(5, 5, {0, 0});
    matrix_pop();
    EXPECT_EQ(calls_after_flush(), 2u);
    EXPECT_EQ(pixel(102, 102), RED);

    render_frame_begin();
    render_set_stencil(StencilMode::write, 1);
    draw_rect(10, 10, {0, 0});
    render_set_stencil(StencilMode::test, 1);
    set_color(BLUE);
    draw_rect(20, 20, {0, 0});  // shows only inside the first rectangle
    render_set_stencil(StencilMode::off, 0);
    EXPECT_EQ(calls_after_flush(), 2u);
    EXPECT_EQ(pixel(5, 5), BLUE);
    EXPECT_EQ(pixel(15, 15), CLEAR);
}

}  // namespace
