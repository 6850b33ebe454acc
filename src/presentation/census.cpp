// census.cpp: the screen's layouts, controls and markers, as drawn now.
#include "presentation/census.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/controls.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "render/draw2d.h"

namespace {

// A full array drops the control without a word, so control_count never passes
// CENSUS_CONTROLS_MAX; the name is written within its buffer's size.
void add_control(ScreenCensus* out, const char* name, Vec2 centre, Vec2 size) {
    if (out->control_count == CENSUS_CONTROLS_MAX) return;
    CensusControl& c = out->controls[out->control_count++];
    format_into(c.name, sizeof c.name, "%s", name);
    c.centre = centre;
    c.size = size;
}

// A layout drawn now, and its sized placeholders (the places a press hits;
// bare ones only mark places, and the skins popup's area is its panel).
void add_layout(ScreenCensus* out, const Layout* layout, float shift_x = 0.0f) {
    // A null layout or a full layout list records nothing, and then none of that layout's
    // placeholders are counted either.
    if (!layout || out->layout_count == CENSUS_LAYOUTS_MAX) return;
    out->layouts[out->layout_count++] = layout;
    // Walks every pool slot up to capacity and skips the free ones, so controls are listed in slot
    // order, not in drawing order.
    Pool* p = const_cast<Pool*>(&layout->elements);
    for (int i = 0; i < p->capacity; i++) {
        if (!pool_slot_used(p, i)) continue;
        const LayoutElement* e = pool_at<LayoutElement>(p, i);
        // Placeholders with zero or negative width or height only mark a spot and are skipped, as
        // is popup_area.
        if (e->type != ElementType::placeholder || e->w <= 0.0f || e->h <= 0.0f ||
            strcmp(e->text, "popup_area") == 0)
            continue;
        Vec2 centre, size;
        if (!layout_placeholder_rect(layout, e->text, &centre, &size)) continue;
        // The skins layouts are drawn shifted by the skins background offset, so their hit
        // rectangles are shifted the same way.
        centre.x += shift_x;
        add_control(out, e->text, centre, size);
    }
}

}  // namespace

// Starts from an empty census each call, then records the screens in the order draw_hud draws
// them.
void screen_census(ScreenCensus* out) {
    *out = ScreenCensus{};
    const GameState& g = game;
    const Tunables& t = tunables;
    // As draw_hud draws the screens, one over the other.
    if (g.pause_button_active && !g.paused && !g.in_lobby && !g.level_up_open && !g.game_over &&
        assets.pause_button) {
        // The same square as the pause button's hit test in controls_mouse_down: the sprite's
        // width plus 30 on each side, centred PAUSE_BUTTON_INSET from the top-right corner.
        const float side = assets.pause_button->width + 30.0f;
        add_control(out, "pause_button", {screen_w - PAUSE_BUTTON_INSET, PAUSE_BUTTON_INSET},
                    {side, side});
    }
    if (g.game_over) {
        add_layout(out, assets.game_over_layout);
        // The WATCH layout is only added when the game-over screen shows two buttons.
        if (game_over_button_count() == 2) add_layout(out, assets.game_over_watch_layout);
    }
    if (g.level_up_open) add_layout(out, assets.level_up_layout);
    // At most one of settings, scores, pause or lobby is counted, in that priority.
    if (menus.settings_open) {
        add_layout(out, assets.settings_layout);
    } else if (menus.scores_open) {
        add_layout(out, assets.scores_layout);
    } else if (g.paused) {
        add_layout(out, assets.pause_layout);
    } else if (g.in_lobby && !g.skins_open) {
        add_layout(out, assets.lobby_layout);
        if (replays_best_available()) add_layout(out, assets.lobby_watch_layout);
    }
    if (g.skins_open && !menus.settings_open) {
        const float shift = t.skins_bg_offset_x;
        add_layout(out, assets.skins_layout, shift);
        char name[16];
        // The model and colour cells are drawn in code, not by a layout, so they are named
        // model_<n> and color_<n> and placed at the centres the skins popup stored.
        for (int m = 0; m < SKIN_MODEL_COUNT; m++) {
            format_into(name, sizeof name, "model_%d", m);
            add_control(out, name, skins_popup.model_button_centres[m],
                        {t.skin_model_button_size, t.skin_model_button_size});
        }
        for (int c = 0; c < SKIN_COLOR_COUNT; c++) {
            format_into(name, sizeof name, "color_%d", c);
            add_control(out, name, skins_popup.color_button_centres[c],
                        {t.skin_color_button_size, t.skin_color_button_size});
        }
        // The modulo keeps the model index in range; a best score below the selected model's
        // unlock score gets the locked layout instead of the select button.
        if (g.best_score < SKIN_UNLOCK_SCORES[g.skin_model % SKIN_MODEL_COUNT])
            add_layout(out, assets.skins_locked_layout, shift);
        else
            add_layout(out, assets.skins_button_layout, shift);
    }
    if (replays_watching()) add_layout(out, assets.replay_layout);
    // Marker texts are copied last, up to CENSUS_MARKERS_MAX.
    out->marker_count = menus_shown_markers(out->markers, CENSUS_MARKERS_MAX);
}
