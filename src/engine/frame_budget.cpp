// frame_budget.cpp: the ladder of render scales and tiers, and when to move
// along it.
#include "engine/frame_budget.h"

#include <algorithm>

namespace {

// Frames skipped after a change before measuring again.
constexpr uint32_t SETTLE_FRAMES = 2;
// Slow frames: a window of this long whose mean is over the budget by the
// margin steps down.
constexpr double DOWN_WINDOW_S = 0.25;
constexpr uint32_t DOWN_WINDOW_MIN_FRAMES = 3;
constexpr float DOWN_MARGIN = 1.12f;
constexpr float DOWN_TWO_STEPS = 2.0f;  // a mean this many budgets steps twice
// Room to climb: the next scale's predicted cost (all pixels, so the square
// of the scale) under this part of the budget, for this long.
constexpr float UP_MARGIN = 0.8f;
constexpr double UP_AFTER_S = 1.5;
// A tier back up only with this much room (its cost is not predicted).
constexpr float TIER_UP_MARGIN = 0.55f;
constexpr double TIER_UP_AFTER_S = 3.0;
// A rung that proved too slow waits this long before it is tried again,
// twice as long each time it fails again, at most the last.
constexpr float HOLD_FIRST_S = 4.0f;
constexpr float HOLD_MAX_S = 64.0f;

struct Rung {
    uint8_t scale_step;
    QualityTier tier;
};

constexpr Rung FIXED[QUALITY_SETTING_COUNT] = {
    {0, QualityTier::full},              // automatic: where it starts
    {0, QualityTier::full},              // high
    {2, QualityTier::one_shadow_tap},    // medium: 0.7
    {4, QualityTier::no_model_shadows},  // low: 0.5
};

int rung_index(uint8_t scale_step, QualityTier tier) {
    return int(tier) * RENDER_SCALE_COUNT + scale_step;
}

void restart_window(FrameBudget* fb) {
    fb->skip_frames = SETTLE_FRAMES;
    fb->window_s = 0.0;
    fb->window_cost = 0.0;
    fb->window_frames = 0;
    fb->roomy_s = 0.0;
}

// Leaves the rung in place for a lower one: the rung left is held.
void step_down(FrameBudget* fb, int steps) {
    const int left = rung_index(fb->scale_step, fb->tier);
    float& hold = fb->hold_s[left];
    // A rung that failed again soon after it was tried holds twice as long.
    hold = fb->clock_s < fb->hold_until[left] + hold ? std::min(hold * 2.0f, HOLD_MAX_S)
                                                     : HOLD_FIRST_S;
    fb->hold_until[left] = fb->clock_s + hold;
    for (int i = 0; i < steps; i++) {
        if (fb->scale_step + 1 < RENDER_SCALE_COUNT)
            fb->scale_step++;
        else if (uint8_t(fb->tier) + 1 < QUALITY_TIER_COUNT)
            fb->tier = QualityTier(uint8_t(fb->tier) + 1);
    }
    restart_window(fb);
}

bool held(const FrameBudget& fb, uint8_t scale_step, QualityTier tier) {
    return fb.clock_s < fb.hold_until[rung_index(scale_step, tier)];
}

}  // namespace

void frame_budget_start(FrameBudget* fb, QualitySetting setting, bool software_renderer,
                        float budget_ms) {
    *fb = FrameBudget{};
    fb->setting = setting;
    fb->budget_ms = budget_ms;
    const Rung r = FIXED[uint8_t(setting) % QUALITY_SETTING_COUNT];
    fb->scale_step = r.scale_step;
    fb->tier = r.tier;
    if (setting == QualitySetting::automatic && software_renderer)
        fb->tier = QualityTier::one_shadow_tap;
    restart_window(fb);
}

bool frame_budget_frame(FrameBudget* fb, float cost_ms, float dt_s) {
    fb->clock_s += double(dt_s);
    if (fb->setting != QualitySetting::automatic) return false;
    if (fb->skip_frames > 0) {
        fb->skip_frames--;
        return false;
    }
    fb->window_s += double(dt_s);
    fb->window_cost += double(cost_ms);
    fb->window_frames++;
    const bool lowest =
        fb->scale_step + 1 == RENDER_SCALE_COUNT && uint8_t(fb->tier) + 1 == QUALITY_TIER_COUNT;
    if (fb->window_s < DOWN_WINDOW_S || fb->window_frames < DOWN_WINDOW_MIN_FRAMES) return false;

    const float mean = float(fb->window_cost / fb->window_frames);
    const double measured = fb->window_s;
    fb->window_s = 0.0;
    fb->window_cost = 0.0;
    fb->window_frames = 0;
    if (mean > fb->budget_ms * DOWN_MARGIN) {
        if (lowest) return false;
        step_down(fb, mean > fb->budget_ms * DOWN_TWO_STEPS ? 2 : 1);
        return true;
    }

    // Room to climb: the scale first, then the tier, never onto a held rung.
    if (fb->scale_step > 0) {
        const float ratio = RENDER_SCALES[fb->scale_step - 1] / RENDER_SCALES[fb->scale_step];
        const bool roomy = mean * ratio * ratio < fb->budget_ms * UP_MARGIN;
        fb->roomy_s = roomy ? fb->roomy_s + measured : 0.0;
        if (fb->roomy_s < UP_AFTER_S || held(*fb, uint8_t(fb->scale_step - 1), fb->tier))
            return false;
        fb->scale_step--;
        restart_window(fb);
        return true;
    }
    if (fb->tier != QualityTier::full) {
        const auto up = QualityTier(uint8_t(fb->tier) - 1);
        fb->roomy_s = mean < fb->budget_ms * TIER_UP_MARGIN ? fb->roomy_s + measured : 0.0;
        if (fb->roomy_s < TIER_UP_AFTER_S || held(*fb, 0, up)) return false;
        fb->tier = up;
        restart_window(fb);
        return true;
    }
    return false;
}

const char* quality_setting_name(QualitySetting setting) {
    constexpr const char* NAMES[QUALITY_SETTING_COUNT] = {"Auto", "High", "Medium", "Low"};
    return NAMES[uint8_t(setting) % QUALITY_SETTING_COUNT];
}

const char* quality_tier_name(QualityTier tier) {
    constexpr const char* NAMES[QUALITY_TIER_COUNT] = {"full", "1 tap", "no AA",
                                                       "no model shadows"};
    return NAMES[uint8_t(tier) % QUALITY_TIER_COUNT];
}
