// The part of the shadow map the view samples, and the grid of the ground
// cells a shadow can reach (pure math, no GL).
#include <gtest/gtest.h>

#include <cmath>

#include "render/passes.h"
#include "render/shadow_grid.h"
#include "render/transform.h"

namespace {

// The game's portrait camera and its light box: 540 x 960, half extent 7,
// seen from (0, 18, 12) above the focus; light (8, -18, 5), box half 24.
struct View {
    Mat4 camera, light;
};

View game_view(Vec3 focus, float light_half) {
    View v;
    camera_box(7, 1, 60, 540, 960);
    look_at({focus.x, focus.y + 18, focus.z + 12}, focus);
    v.camera = projection_matrix;
    ortho(-light_half, light_half, -light_half, light_half, 1, 50);
    look_at({focus.x - 8, focus.y + 18, focus.z - 5}, focus);
    v.light = projection_matrix;
    return v;
}

float texel_of(float clip) { return (clip + 1.0f) * 0.5f * SHADOW_MAP_SIZE; }

TEST(ShadowPart, EveryPointTheViewCanShadeSamplesInsideThePart) {
    const float low = -0.5f, high = 3.0f;
    for (Vec3 focus : {Vec3{0, 0, 0}, Vec3{-9, 0, 17}}) {
        const View v = game_view(focus, 24);
        const TexelRect part = shadow_sampled_texels(v.camera, v.light, low, high);
        ASSERT_GT(part.w, 0);
        ASSERT_GT(part.h, 0);
        // The point of it: well under the whole map.
        EXPECT_LT(double(part.w) * part.h, 0.6 * SHADOW_MAP_SIZE * SHADOW_MAP_SIZE);
        // Points spread over the camera box, kept where a shadowed surface can be.
        int checked = 0;
        for (int i = 0; i <= 20; i++)
            for (int j = 0; j <= 20; j++)
                for (int k = 0; k <= 40; k++) {
                    const Vec3 clip = {-1 + i * 0.1f, -1 + j * 0.1f, -1 + k * 0.05f};
                    const Vec3 p = mat4_affine_unproject(v.camera, clip);
                    if (p.y < low || p.y > high) continue;
                    const Vec3 q = mat4_transform_point(v.light, p);
                    if (fabsf(q.x) > 1 || fabsf(q.y) > 1) continue;  // beyond the map: lit
                    checked += 1;
                    const float tx = texel_of(q.x), ty = texel_of(q.y);
                    ASSERT_GE(tx - SHADOW_FILTER_REACH + 1, float(part.x));
                    ASSERT_LE(tx + SHADOW_FILTER_REACH - 1, float(part.x + part.w));
                    ASSERT_GE(ty - SHADOW_FILTER_REACH + 1, float(part.y));
                    ASSERT_LE(ty + SHADOW_FILTER_REACH - 1, float(part.y + part.h));
                }
        EXPECT_GT(checked, 1000);
    }
}

TEST(ShadowPart, IsHeldToTheMapAndEmptyWhenTheViewMissesIt) {
    // The lobby's small light box: the view reaches past it, the part stops at the map.
    View v = game_view({0, 0, 0}, 8);
    TexelRect part = shadow_sampled_texels(v.camera, v.light, -0.5f, 3.0f);
    EXPECT_GE(part.x, 0);
    EXPECT_GE(part.y, 0);
    EXPECT_LE(part.x + part.w, SHADOW_MAP_SIZE);
    EXPECT_LE(part.y + part.h, SHADOW_MAP_SIZE);
    EXPECT_GT(part.w, 0);
    // A camera far from the light box.
    const View far_view = game_view({500, 0, 500}, 24);
    v.camera = far_view.camera;
    part = shadow_sampled_texels(v.camera, v.light, -0.5f, 3.0f);
    EXPECT_EQ(part.w * part.h, 0);
    // Heights the camera box never reaches.
    v = game_view({0, 0, 0}, 24);
    part = shadow_sampled_texels(v.camera, v.light, 500.0f, 600.0f);
    EXPECT_EQ(part.w * part.h, 0);
}

TEST(ShadowGrid, MarksTheCellsUnderAShadowAlongTheLight) {
    const Vec3 down = {0, -1, 0};
    const float s = sqrtf(0.5f);
    const Vec3 slanted = {s, -s, 0};  // 45 degrees toward +x
    // 10 x 10 unit cells from (-5, -5): cell (5, 5) is x 0..1, z 0..1.
    shadow_grid_begin(-5, -5, 10, 10, down, 0.0f);
    EXPECT_FALSE(shadow_grid_reaches(5, 5));
    shadow_grid_mark({0.5f, 0.5f, 0.5f}, 0.3f);
    EXPECT_TRUE(shadow_grid_reaches(5, 5));
    EXPECT_FALSE(shadow_grid_reaches(4, 5));
    EXPECT_FALSE(shadow_grid_reaches(6, 5));
    EXPECT_FALSE(shadow_grid_reaches(5, 6));

    // A slanted light carries the shadow of a raised sphere two units along x.
    shadow_grid_begin(-5, -5, 10, 10, slanted, 0.0f);
    shadow_grid_mark({0.5f, 2.0f, 0.5f}, 0.1f);
    EXPECT_TRUE(shadow_grid_reaches(7, 5));
    EXPECT_FALSE(shadow_grid_reaches(5, 5));  // right under it: lit

    // The filter's reach grows every sphere.
    shadow_grid_begin(-5, -5, 10, 10, down, 0.45f);
    shadow_grid_mark({0.5f, 0.5f, 0.5f}, 0.1f);
    for (int row = 4; row <= 6; row++)
        for (int col = 4; col <= 6; col++) EXPECT_TRUE(shadow_grid_reaches(col, row));
    EXPECT_FALSE(shadow_grid_reaches(3, 5));

    // Beyond the grid: nothing marked, nothing reached, nothing broken.
    shadow_grid_mark({100, 0.5f, 100}, 1.0f);
    shadow_grid_mark({-100, 0.5f, 0}, 1.0f);
    EXPECT_FALSE(shadow_grid_reaches(9, 9));
    EXPECT_FALSE(shadow_grid_reaches(-1, 0));
    EXPECT_FALSE(shadow_grid_reaches(10, 0));
}

TEST(ShadowGrid, CountsEveryCellReachedWhenItCannotTell) {
    const Vec3 down = {0, -1, 0};
    // No cells, too many, or a light that never comes down.
    shadow_grid_begin(0, 0, 0, 0, down, 0.0f);
    EXPECT_TRUE(shadow_grid_reaches(3, 3));
    shadow_grid_begin(0, 0, SHADOW_GRID_MAX_CELLS + 1, 4, down, 0.0f);
    EXPECT_TRUE(shadow_grid_reaches(3, 3));
    shadow_grid_begin(0, 0, 8, 8, {1, 0, 0}, 0.0f);
    EXPECT_TRUE(shadow_grid_reaches(3, 3));
    // A caster without bounds, or with nonsense ones.
    shadow_grid_begin(0, 0, 8, 8, down, 0.0f);
    shadow_grid_mark_all();
    EXPECT_TRUE(shadow_grid_reaches(3, 3));
    shadow_grid_begin(0, 0, 8, 8, down, 0.0f);
    shadow_grid_mark({NAN, 0, 0}, 1.0f);
    EXPECT_TRUE(shadow_grid_reaches(3, 3));
    // The widest grid: its last column is a cell like any other.
    shadow_grid_begin(0, 0, SHADOW_GRID_MAX_CELLS, 2, down, 0.0f);
    shadow_grid_mark({SHADOW_GRID_MAX_CELLS - 0.5f, 1, 0.5f}, 0.2f);
    EXPECT_TRUE(shadow_grid_reaches(SHADOW_GRID_MAX_CELLS - 1, 0));
    EXPECT_FALSE(shadow_grid_reaches(SHADOW_GRID_MAX_CELLS - 2, 0));
}

}  // namespace
