#include "engine/frame_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A device: what a frame costs at a scale and tier, in ms.
using Device = std::function<float(float scale, QualityTier tier)>;

// Pixel-bound with a fixed part: `fixed` + `pixels` at full scale, times
// the area; each tier below the full picture saves `tier_saving`.
Device pixel_bound(float fixed, float pixels, float tier_saving = 0.0f) {
    return [=](float scale, QualityTier tier) {
        return std::max(1.0f, fixed + pixels * scale * scale - tier_saving * float(tier));
    };
}

struct Step {
    double at_s;
    uint8_t scale_step;
    QualityTier tier;
};

// Plays `seconds` of frames on `device`, a frame lasting what it cost (at
// least 1/60 s, as under vsync). Returns the changes.
std::vector<Step> play(FrameBudget* fb, const Device& device, double seconds) {
    std::vector<Step> steps;
    const double end = fb->clock_s + seconds;
    while (fb->clock_s < end) {
        const float cost = device(frame_budget_scale(*fb), fb->tier);
        if (frame_budget_frame(fb, cost, std::max(cost, FRAME_BUDGET_MS) / 1000.0f))
            steps.push_back({fb->clock_s, fb->scale_step, fb->tier});
    }
    return steps;
}

TEST(FrameBudget, FixedSettingsNeverMove) {
    struct Case {
        QualitySetting setting;
        float scale;
        QualityTier tier;
    } cases[] = {
        {QualitySetting::high, 1.0f, QualityTier::full},
        {QualitySetting::medium, 0.7f, QualityTier::one_shadow_tap},
        {QualitySetting::low, 0.5f, QualityTier::no_model_shadows},
    };
    for (const Case& c : cases) {
        for (bool software : {false, true}) {
            FrameBudget fb;
            frame_budget_start(&fb, c.setting, software);
            EXPECT_TRUE(play(&fb, pixel_bound(5, 80), 5).empty());
            EXPECT_TRUE(play(&fb, pixel_bound(1, 1), 20).empty());
            EXPECT_EQ(frame_budget_scale(fb), c.scale) << quality_setting_name(c.setting);
            EXPECT_EQ(fb.tier, c.tier) << quality_setting_name(c.setting);
        }
    }
}

// A crowd arrives: the scale comes down within a second to the largest
// that holds the budget, and stays there.
TEST(FrameBudget, ACrowdBringsTheScaleDownWithinASecondAndItHolds) {
    FrameBudget fb;
    frame_budget_start(&fb, QualitySetting::automatic, false);
    EXPECT_TRUE(play(&fb, pixel_bound(3, 10), 5).empty()) << "a light scene keeps the full picture";
    const Device crowd = pixel_bound(4, 30);  // 34 ms at full scale
    const double arrived = fb.clock_s;
    const std::vector<Step> steps = play(&fb, crowd, 30);
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.back().at_s - arrived, 1.0) << "settled within a second";
    const float scale = frame_budget_scale(fb);
    EXPECT_LE(crowd(scale, fb.tier), FRAME_BUDGET_MS * 1.12f);
    EXPECT_GT(crowd(RENDER_SCALES[fb.scale_step - 1], fb.tier), FRAME_BUDGET_MS * 0.8f)
        << "the next scale up would not fit";
    EXPECT_EQ(fb.tier, QualityTier::full) << "the scale alone held the budget";

    // The crowd is gone: back to the full picture, in a few seconds.
    const std::vector<Step> back = play(&fb, pixel_bound(2, 6), 20);
    EXPECT_EQ(frame_budget_scale(fb), 1.0f);
    ASSERT_FALSE(back.empty());
    EXPECT_LE(back.back().at_s - (arrived + 30), 10.0);
}

// Tiers go only when the lowest scale is not enough, and come back after
// the scale is full again.
TEST(FrameBudget, TiersGoOnlyAtTheLowestScale) {
    FrameBudget fb;
    frame_budget_start(&fb, QualitySetting::automatic, false);
    const std::vector<Step> down = play(&fb, pixel_bound(20, 40, 3), 10);
    for (const Step& s : down) {
        if (s.tier != QualityTier::full) {
            EXPECT_EQ(s.scale_step, RENDER_SCALE_COUNT - 1);
        }
    }
    EXPECT_EQ(fb.tier, QualityTier::no_model_shadows) << "the bottom of the ladder";
    EXPECT_TRUE(play(&fb, pixel_bound(20, 40, 3), 10).empty()) << "and it stays there";

    const std::vector<Step> up = play(&fb, pixel_bound(1, 2), 60);
    EXPECT_EQ(frame_budget_scale(fb), 1.0f);
    EXPECT_EQ(fb.tier, QualityTier::full);
    bool full_scale_seen = false;
    for (const Step& s : up) {
        if (s.scale_step == 0) full_scale_seen = true;
        if (!full_scale_seen) {
            EXPECT_EQ(s.tier, QualityTier::no_model_shadows);
        }
    }
}

// A device whose cost falls off a cliff below full scale tempts the
// controller up again and again; each failure holds that rung longer, so
// it seldom pays the slow frames.
TEST(FrameBudget, ARungThatFailedIsTriedLessAndLessOften) {
    FrameBudget fb;
    frame_budget_start(&fb, QualitySetting::automatic, false);
    const Device cliff = [](float scale, QualityTier) { return scale >= 1.0f ? 25.0f : 6.0f; };
    double slow_s = 0.0;
    int changes = 0;
    while (fb.clock_s < 120.0) {
        const float cost = cliff(frame_budget_scale(fb), fb.tier);
        if (cost > FRAME_BUDGET_MS) slow_s += cost / 1000.0;
        changes += frame_budget_frame(&fb, cost, std::max(cost, FRAME_BUDGET_MS) / 1000.0f);
    }
    EXPECT_LE(changes, 14);
    EXPECT_LT(slow_s, 120.0 * 0.05);
}

TEST(FrameBudget, ASoftwareRendererStartsATierDownAndClimbsWithRoom) {
    FrameBudget fb;
    frame_budget_start(&fb, QualitySetting::automatic, true);
    EXPECT_EQ(fb.tier, QualityTier::one_shadow_tap);
    EXPECT_EQ(frame_budget_scale(fb), 1.0f);
    EXPECT_TRUE(play(&fb, pixel_bound(5, 9), 10).empty()) << "no room for the full picture";
    play(&fb, pixel_bound(1, 2), 10);
    EXPECT_EQ(fb.tier, QualityTier::full);
}

}  // namespace
