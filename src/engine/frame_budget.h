// frame_budget.h: holds a frame budget by choosing how the 3D scene is
// drawn: at what fraction of the window's pixels (the render scale, then
// scaled up to the window) and at what quality tier.
//
// Under the automatic setting the controller watches what each frame cost
// (the GPU's time where it can be measured, else the frame's) and walks a
// ladder: over the budget it lowers the scale a step at a time (two when a
// frame is twice the budget), and only at the lowest scale gives up a tier;
// with room to spare it climbs back the same way, scale first. Going down
// takes a quarter of a second of slow frames; going up takes longer, and a
// rung that proved too slow is not tried again for a while (a hold that
// doubles each time it fails again), so the picture neither lags a crowd
// by more than a second nor flickers between two rungs.
//
// The fixed settings never change what they chose. Nothing here touches the
// simulation: the same run plays at every rung.
#pragma once
#include <cstdint>

// The render scales, largest first.
constexpr float RENDER_SCALES[] = {1.0f, 0.85f, 0.7f, 0.6f, 0.5f, 0.4f};
constexpr uint8_t RENDER_SCALE_COUNT = 6;

// What each tier gives up, cumulatively: the full picture; one
// hardware-filtered shadow tap instead of four; no anti-aliasing; no shadow
// test on models (the ground keeps its shadows).
enum class QualityTier : uint8_t { full, one_shadow_tap, no_antialiasing, no_model_shadows };
constexpr uint8_t QUALITY_TIER_COUNT = 4;

// The player's choice. High is the full picture at full resolution.
enum class QualitySetting : uint8_t { automatic, high, medium, low };
constexpr uint8_t QUALITY_SETTING_COUNT = 4;

constexpr float FRAME_BUDGET_MS = 1000.0f / 60.0f;

struct FrameBudget {
    QualitySetting setting;
    float budget_ms;
    uint8_t scale_step;  // index into RENDER_SCALES
    QualityTier tier;
    // The frames measured since the last change (the first few after a
    // change are skipped: they may still carry the old picture's cost).
    uint32_t skip_frames;
    double window_s;     // seconds measured in the current window
    double window_cost;  // their summed cost, ms
    uint32_t window_frames;
    double roomy_s;  // seconds in a row whose frames had room to climb
    double clock_s;  // seconds since the start
    // When each rung may be tried again, and how long its next hold is.
    double hold_until[RENDER_SCALE_COUNT * QUALITY_TIER_COUNT];
    float hold_s[RENDER_SCALE_COUNT * QUALITY_TIER_COUNT];
};

// Starts over under `setting`. A software renderer starts a tier down under
// the automatic setting.
void frame_budget_start(FrameBudget* fb, QualitySetting setting, bool software_renderer,
                        float budget_ms = FRAME_BUDGET_MS);

// One frame: what it cost (ms) and how long it lasted (s). True when the
// scale or the tier changed.
bool frame_budget_frame(FrameBudget* fb, float cost_ms, float dt_s);

inline float frame_budget_scale(const FrameBudget& fb) { return RENDER_SCALES[fb.scale_step]; }

// "Auto", "High", "Medium", "Low"; and a tier's short name for the
// frame-rate display ("full", "1 tap", "no AA", "no model shadows").
const char* quality_setting_name(QualitySetting setting);
const char* quality_tier_name(QualityTier tier);
