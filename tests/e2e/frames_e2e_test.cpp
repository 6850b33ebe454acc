// The crowded frame and the empty field of the render benchmark, compared
// with their reference pictures like every phase of the scripted run.
#include "e2e_util.h"
#include "harness/crowd.h"

namespace {

using FramesE2e = GameE2e;

TEST_F(FramesE2e, CrowdedFrameMatchesItsReference) {
    frames(3);
    crowd_the_world(Crowd{});
    frames(2);
    ASSERT_EQ(game.enemy_pool.count, ENEMY_CAPACITY);
    ASSERT_TRUE(game.confetti_active);
    shot("frame_crowded");
}

// The same crowd without the level-up screen, so the world is seen unveiled.
TEST_F(FramesE2e, CrowdedWorldMatchesItsReference) {
    frames(3);
    Crowd crowd;
    crowd.level_up = false;
    crowd_the_world(crowd);
    frames(2);
    shot("frame_crowded_world");
}

TEST_F(FramesE2e, EmptyFieldMatchesItsReference) {
    frames(3);
    crowd_the_world(EMPTY_FIELD);
    frames(2);
    ASSERT_FALSE(game.in_lobby);
    shot("frame_empty_field");
}

}  // namespace
