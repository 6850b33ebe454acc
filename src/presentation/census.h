// census.h: what the screen offers now, as a player finds it: the layouts
// drawn, every control a press can hit there (the layouts' sized
// placeholders and the buttons drawn in code: the pause button, the skins
// popup's cells) and the status markers' texts. The browser build's checks
// measure the controls on a phone and read the words shown on a touch
// screen through it.
#pragma once
#include <cstdint>

#include "engine/types.h"

struct Layout;

constexpr uint32_t CENSUS_LAYOUTS_MAX = 8;
constexpr uint32_t CENSUS_CONTROLS_MAX = 64;
constexpr uint32_t CENSUS_MARKERS_MAX = 4;

struct CensusControl {
    char name[40];  // the placeholder's, or "pause_button", "model_<n>", "color_<n>"
    Vec2 centre;    // where a press hits it, logical units
    Vec2 size;
};

struct ScreenCensus {
    const Layout* layouts[CENSUS_LAYOUTS_MAX];  // drawn now, in drawing order
    uint32_t layout_count;
    CensusControl controls[CENSUS_CONTROLS_MAX];  // beyond the capacity: left out
    uint32_t control_count;
    const char* markers[CENSUS_MARKERS_MAX];
    uint32_t marker_count;
};

// Takes the census of the screen as draw_hud draws it and the presses of
// screens_mouse_down find it.
void screen_census(ScreenCensus* out);
