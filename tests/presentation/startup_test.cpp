// Start-up geometry built without a window: the water strip and the decals.
#include <set>
#include <utility>

#include "../game/sim_fixture.h"
#include "presentation/assets.h"

namespace {

using StartupTest = SimTest;

TEST_F(StartupTest, WaterStripRunsAlongTheWestAndSouthEdges) {
    tunables.map_w = 20;
    tunables.map_h = 30;
    build_water_vertices();
    ASSERT_NE(game.water_vertices, nullptr);
    EXPECT_EQ(game.water_vertex_count, 312u);
    EXPECT_EQ(game.water_vertex_count * 12, 3744u);
    // First west triangle: (-W, z0), (-W - 1, z0), (-W, z0 + 1) with z0 = -H - 1.
    const float* v = game.water_vertices;
    const float first[9] = {-10, 0, -16, -11, 0, -16, -10, 0, -15};
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(v[i], first[i]) << i;
    // First south triangle after the 32 west tiles: (x0, H), (x0, H + 1), (x0 + 1, H + 1).
    const float* s = v + 32 * 6 * 3;
    const float south[9] = {-10, 0, 15, -10, 0, 16, -9, 0, 16};
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(s[i], south[i]) << i;
    free(game.water_vertices);
    game.water_vertices = nullptr;
}

TEST_F(StartupTest, ThirteenDecalsOnDistinctInnerCells) {
    tunables.map_w = 20;
    tunables.map_h = 30;
    place_ground_details();
    std::set<std::pair<int, int>> cells;
    for (int slot = 0; slot < GROUND_DETAIL_COUNT; slot++) {
        const GroundDetail& d = game.ground_details[slot];
        if (slot % 2) {
            EXPECT_EQ(d.alpha, 0) << slot;  // odd slots stay empty
            continue;
        }
        EXPECT_GE(d.position.x, 1);
        EXPECT_LE(d.position.x, 18);
        EXPECT_GE(d.position.z, 1);
        EXPECT_LE(d.position.z, 28);
        EXPECT_FLOAT_EQ(d.position.y, 0.01f);
        EXPECT_GE(d.alpha, 32);
        EXPECT_LE(d.alpha, 128);
        EXPECT_LE(d.quarter_turns, 4);
        cells.insert({int(d.position.x), int(d.position.z)});
    }
    EXPECT_EQ(cells.size(), 13u);

    // A map with too few inner cells places nothing instead of searching forever.
    tunables.map_w = 4;
    tunables.map_h = 4;
    place_ground_details();
    for (const GroundDetail& d : game.ground_details) EXPECT_EQ(d.alpha, 0);
}

}  // namespace
