// The quality setting draws differently and plays the same: a run under
// Auto, whose scale and tier follow the machine's speed, records the same
// replay as the run under High.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "e2e_util.h"
#include "game/flow.h"
#include "game/replay.h"
#include "presentation/replays.h"
#include "render/scene_target.h"

namespace {

struct QualityRun {
    std::string replay;                     // the bytes of the replay kept
    std::set<std::pair<int, int>> rungs;    // (scale in percent, tier) drawn at
    bool software;                          // drawn by a software renderer
};

// Plays 12 s of a seeded run steered by keys under `setting`, then leaves it.
QualityRun play_under(QualitySetting setting) {
    QualityRun out;
    harness_clear_saves();
    engine_start_seed = 2026;
    replays_next_run_seed = 2026;
    engine_start_quality = int32_t(setting);
    // The simulation's clock runs from the program's start, as in a fresh
    // program: its age at the run's start is recorded.
    game_clock_set(0.0);
    if (!harness_start(&game_hooks)) {
        ADD_FAILURE() << "the game did not start";
        return out;
    }
    rng_seed(2026);
    harness_frames(5, E2E_DT);
    harness_press_key(GLFW_KEY_ENTER);
    const int keys[] = {GLFW_KEY_D, GLFW_KEY_S, GLFW_KEY_A, GLFW_KEY_W};
    for (int i = 0; i < 360; i++) {
        // A quarter turn of the steering every second.
        if (i % 30 == 0) {
            harness_key(keys[(i / 30 + 3) % 4], GLFW_RELEASE);
            harness_key(keys[(i / 30) % 4], GLFW_PRESS);
        }
        harness_frames(1, E2E_DT);
        out.rungs.insert({int(scene_target_scale() * 100.0f + 0.5f), int(scene_target_tier())});
    }
    out.software = engine.software_renderer;
    replays_run_left();
    out.replay = saved_file(REPLAY_LAST_FILE);
    harness_stop();
    engine_start_seed = 0;
    replays_next_run_seed = 0;
    harness_clear_saves();
    return out;
}

TEST(QualityE2e, AutoPlaysTheSameRunAsHigh) {
    const QualityRun high = play_under(QualitySetting::high);
    const QualityRun automatic = play_under(QualitySetting::automatic);
    ASSERT_NE(high.replay, "<missing>");
    EXPECT_EQ(high.rungs, (std::set<std::pair<int, int>>{{100, 0}}));
    // A software renderer starts Auto a tier down, so the pictures differ.
    if (automatic.software) {
        EXPECT_TRUE(std::any_of(automatic.rungs.begin(), automatic.rungs.end(),
                                [](std::pair<int, int> r) { return r != std::pair{100, 0}; }));
    }
    printf("rungs under auto:");
    for (auto [scale, tier] : automatic.rungs) printf(" %d%%/%d", scale, tier);
    printf("\n");
    EXPECT_TRUE(automatic.replay == high.replay) << "the run under Auto went another way";
}

}  // namespace
