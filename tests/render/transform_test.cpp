// Transforms, the 2D projection and the matrix stack (pure math, no GL).
#include <gtest/gtest.h>

#include <cmath>

#include "render/transform.h"
#include "said.h"

namespace {

constexpr float EPS = 1e-5f;

void expect_vec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, EPS);
    EXPECT_NEAR(got.y, want.y, EPS);
    EXPECT_NEAR(got.z, want.z, EPS);
}

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        projection_matrix = mat4_identity();
        model_matrix = mat4_identity();
        while (matrix_depth() > 0) matrix_pop();
    }
};

TEST_F(TransformTest, Ortho2DMapsCorners) {
    ortho(0, 540, 960, 0, -1, 1);
    expect_vec(mat4_transform_point(projection_matrix, {0, 0, 0}), {-1, 1, 0});
    expect_vec(mat4_transform_point(projection_matrix, {540, 960, 0}), {1, -1, 0});
}

TEST_F(TransformTest, AnchoredPlacementPostMultiplies) {
    translate({200, 300});
    // Standard placement of a 100 x 50 unit-square rectangle anchored at its centre.
    translate({-100 * 0.5f, -50 * 0.5f});
    scale({100, 50});
    expect_vec(mat4_transform_point(model_matrix, {0, 0, 0}), {150, 275, 0});
    expect_vec(mat4_transform_point(model_matrix, {1, 1, 0}), {250, 325, 0});
}

TEST_F(TransformTest, RotateIsClockwise) {
    struct Case {
        float deg, ax, ay, az;
        Vec3 in, out;
    } cases[] = {
        {90, 1, 0, 0, {0, 0, 1}, {0, 1, 0}},
        {90, 1, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {90, 0, 0, 1, {1, 0, 0}, {0, -1, 0}},
        {90, 0, 0, 2, {1, 0, 0}, {0, -1, 0}},  // axis is normalised
        {180, 0, 1, 0, {1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        model_matrix = mat4_identity();
        rotate(c.deg, c.ax, c.ay, c.az);
        expect_vec(mat4_transform_point(model_matrix, c.in), c.out);
    }
    model_matrix = mat4_identity();
    translate({3, 4});
    Mat4 before = model_matrix;
    rotate(0, 0, 1, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(model_matrix.m[i], before.m[i]);
}

TEST_F(TransformTest, LookAtBasis) {
    look_at({0, 10, 10}, {0, 0, 0});
    const float r = 1.0f / std::sqrt(2.0f);
    const Mat4& v = projection_matrix;
    expect_vec({v.m[0], v.m[4], v.m[8]}, {1, 0, 0});   // s
    expect_vec({v.m[1], v.m[5], v.m[9]}, {0, r, -r});  // u
    expect_vec({v.m[2], v.m[6], v.m[10]}, {0, r, r});  // f
    Vec3 t = mat4_transform_point(v, {0, 0, 0});
    expect_vec(t, {0, 0, -10 * std::sqrt(2.0f)});
}

TEST_F(TransformTest, ScaleAndTranslate3) {
    translate3({1, 2, 3});
    scale3(2, 3, 4);
    expect_vec(mat4_transform_point(model_matrix, {1, 1, 1}), {3, 5, 7});
}

TEST_F(TransformTest, StackRestoresExactly) {
    translate({1, 2});
    Mat4 base = model_matrix;
    for (int i = 0; i < MATRIX_STACK_DEPTH; i++) {
        matrix_push();
        rotate(33, 1, 2, 3);
        translate({5, 7});
    }
    EXPECT_EQ(matrix_depth(), MATRIX_STACK_DEPTH);
    said_start();
    matrix_push();  // a ninth push is refused, not written past the end
    EXPECT_FALSE(said_text().empty());
    EXPECT_EQ(matrix_depth(), MATRIX_STACK_DEPTH);
    for (int i = 0; i < MATRIX_STACK_DEPTH; i++) matrix_pop();
    for (int i = 0; i < 16; i++) EXPECT_EQ(model_matrix.m[i], base.m[i]);

    matrix_push();
    scale({3, 3});
    matrix_reload();
    EXPECT_EQ(matrix_depth(), 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(model_matrix.m[i], base.m[i]);
    matrix_pop();
    said_start();
    matrix_pop();  // popping an empty stack is refused
    said_text();
    EXPECT_EQ(matrix_depth(), 0);
}

// The culling test against a tilted camera box, as the game's camera looks
// down at the ground: a sphere is kept exactly when it reaches the box.
TEST_F(TransformTest, SphereInProjectionMatchesTheCameraBox) {
    ortho(-5, 5, -8, 8, 1, 30);
    look_at({0, 18, 12}, {0, 0, 0});
    const Mat4 camera = projection_matrix;
    struct Case {
        Vec3 c;
        float r;
        bool kept;
    } cases[] = {
        {{0, 0, 0}, 0.5f, true},      // the target
        {{5.4f, 0, 0}, 0.5f, true},   // overlaps the right edge by 0.1
        {{5.6f, 0, 0}, 0.5f, false},  // misses it by 0.1
        {{-5.6f, 0, 0}, 0.7f, true},  // a bigger sphere reaches in
        {{0, 0, 60}, 1.0f, false},    // far below the bottom edge
        {{0, 40, 27}, 1.0f, false},   // behind the eye: before the near plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(sphere_in_projection(camera, c.c, c.r), c.kept)
            << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
    // A perspective matrix is never culled against.
    Mat4 perspective = mat4_identity();
    perspective.m[11] = -1.0f;
    EXPECT_TRUE(sphere_in_projection(perspective, {1000, 0, 0}, 0.1f));
}

// The shadow pass holds its copies to the part of the map the view samples.
TEST_F(TransformTest, SphereInClipRectHoldsXAndYToThePart) {
    ortho(-10, 10, -10, 10, 1, 30);  // x and y: clip = world / 10
    const Mat4 box = projection_matrix;
    const ClipRect right_half = {0.0f, -1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(sphere_in_clip_rect(box, {5, 0, -5}, 1, right_half));
    EXPECT_TRUE(sphere_in_clip_rect(box, {-0.9f, 0, -5}, 1, right_half));  // reaches over 0
    EXPECT_FALSE(sphere_in_clip_rect(box, {-1.1f, 0, -5}, 1, right_half));
    EXPECT_FALSE(sphere_in_clip_rect(box, {5, 0, -40}, 1, right_half));  // beyond the far plane
    EXPECT_TRUE(sphere_in_clip_rect(box, {-5, 0, -5}, 1, ClipRect{}));   // the whole box
}

TEST_F(TransformTest, AffineUnprojectInvertsACamera) {
    ortho(-7, 7, -12, 12, 1, 60);
    look_at({3, 18, 14}, {3, 0, 2});
    const Mat4 camera = projection_matrix;
    for (Vec3 world : {Vec3{3, 0, 2}, Vec3{-4, 1.5f, 9}, Vec3{10, -2, -6}})
        expect_vec(mat4_affine_unproject(camera, mat4_transform_point(camera, world)), world);
    Mat4 flat = mat4_identity();
    flat.m[10] = 0.0f;  // no inverse
    expect_vec(mat4_affine_unproject(flat, {1, 1, 1}), {0, 0, 0});
}

}  // namespace
