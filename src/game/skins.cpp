// skins.cpp: the skins popup's timers and button positions.
#include "game/skins.h"

// The popup's shared state, read and written in place by skins_step and the progress functions
// each frame.
SkinsPopup skins_popup;

float skins_progress() {
    const GameState& g = game;
    const Tunables& t = tunables;
    // Closing is tested first because skins_ready stays 1 until the slide-out ends, so the ready
    // test would otherwise return 1; p runs from 1 down to 0 as disappear_timer drains.
    if (g.skins_closing) return skins_popup.disappear_timer / t.skins_disappear_duration;
    if (!g.skins_ready) return 1.0f - skins_popup.appear_timer / t.skins_appear_duration;
    return 1.0f;
}

float skins_eased() {
    float p = skins_progress();
    // Ease-out: p = 0.5 gives 1 - 0.25 = 0.75.
    return 1.0f - (1.0f - p) * (1.0f - p);
}

void skins_step(float dt) {
    GameState& g = game;
    const Tunables& t = tunables;
    SkinsPopup& s = skins_popup;
    if (!g.skins_ready) {
        s.appear_timer -= dt;
        if (s.appear_timer <= 0.0f) {
            s.appear_timer = 0.0f;
            g.skins_ready = 1;
        }
    }
    s.model_highlight_timer += dt;
    // Centres are recomputed every frame from game_screen, so a resize moves the buttons at once;
    // with four models and the default step of 72 + 8 = 80, they sit at cx-120, cx-40, cx+40 and
    // cx+120.
    const float cx = game_screen.x * 0.5f + t.skins_bg_offset_x, cy = game_screen.y * 0.5f;
    const float step = t.skin_model_button_size + t.skin_model_button_spacing;
    for (int m = 0; m < SKIN_MODEL_COUNT; m++)
        s.model_button_centres[m] = {cx - 0.5f * (SKIN_MODEL_COUNT - 1) * step + m * step,
                                     cy + SKINS_MODEL_ROW_Y};
    s.color_highlight_timer += dt;
    const float step2 = t.skin_color_button_size + t.skin_color_button_spacing;
    for (int row = 0; row < SKIN_COLOR_ROWS; row++)
        for (int col = 0; col < SKIN_COLOR_COLUMNS; col++)
            s.color_button_centres[SKIN_COLOR_COLUMNS * row + col] = {
                cx - 0.5f * (SKIN_COLOR_COLUMNS - 1) * step2 + col * step2,
                cy + SKINS_COLOR_GRID_Y - 0.5f * (SKIN_COLOR_ROWS - 1) * step2 + row * step2};
    if (g.skins_closing) {
        s.disappear_timer -= dt;
        // All three flags clear together, so the next opening starts again with skins_ready at 0.
        if (s.disappear_timer <= 0.0f) g.skins_open = g.skins_ready = g.skins_closing = 0;
    }
}
