// skins.h: the skin catalogue (models, unlock scores, perks, colours) and
// the skins popup's per-frame step: its timers and button positions.
#pragma once
#include <cstdint>

#include "engine/types.h"
#include "game/state.h"

constexpr uint32_t SKIN_UNLOCK_SCORES[SKIN_MODEL_COUNT] = {0, 20000, 50000, 100000};
// The perks listed under a previewed model: model m has the first m of them.
constexpr int SKIN_PERK_COUNT = 3;
constexpr const char* SKIN_PERKS[SKIN_PERK_COUNT] = {"+20% Damage", "+20% Range", "2x Bullets"};
constexpr Rgb SKIN_COLORS[SKIN_COLOR_COUNT] = {
    {255, 80, 80}, {255, 128, 0},   {255, 255, 0},  {80, 255, 80},  {0, 255, 255},   {0, 128, 255},
    {80, 80, 255}, {128, 128, 255}, {255, 80, 255}, {255, 80, 128}, {255, 255, 255}, {80, 80, 80},
};

// Where the panel's cells lie, in logical pixels from the screen's centre
// (before skins_bg_offset_x): the row of models, and the middle of the
// colour swatches, SKIN_COLOR_COLUMNS to a row. data/ui/skins*.lua draw the
// panel, its headings and its footer around them.
constexpr int SKIN_COLOR_COLUMNS = 4;
constexpr int SKIN_COLOR_ROWS = SKIN_COLOR_COUNT / SKIN_COLOR_COLUMNS;
constexpr float SKINS_MODEL_ROW_Y = -160.0f;
constexpr float SKINS_COLOR_GRID_Y = 24.0f;

struct SkinsPopup {
    float appear_timer;           // seconds of slide-in left
    float disappear_timer;        // seconds of slide-out left
    float model_highlight_timer;  // seconds since the model was picked
    float color_highlight_timer;
    Vec2 model_button_centres[SKIN_MODEL_COUNT];  // logical pixels
    Vec2 color_button_centres[SKIN_COLOR_COUNT];
    uint8_t skin_model_before;  // the skin when the popup opened
    uint8_t skin_color_before;
    uint8_t skin_model_kept;  // the last unlocked model picked: leaving keeps it
};
extern SkinsPopup skins_popup;

// Step 6 of game_update while the popup is open (real dt).
void skins_step(float dt);

// 0 hidden .. 1 shown, and its ease-out e = 1 - (1 - p)^2.
float skins_progress();
float skins_eased();
