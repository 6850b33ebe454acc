// skins_view.cpp: drawing the skins popup.
#include <cmath>

#include "engine/engine.h"
#include "engine/files.h"
#include "game/skins.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/hud.h"
#include "presentation/camera.h"
#include "presentation/menus.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/transform.h"

namespace {

constexpr Color BUTTON_COLOR = color_rgba(47, 196, 115, 255);
constexpr Color IDLE_OUTLINE = color_rgba(0, 0, 0, 32);
constexpr Color PERK_COLOR = color_rgba(255, 255, 255, 255);  // on the dark rim, over the field
constexpr Color LOCKED_BUTTON_COLOR = color_rgba(96, 106, 128, 255);
constexpr Color WHITE = color_rgba(255, 255, 255, 255);
// The keys' ring: gold, apart from the white outline of what is picked, and
// this far outside a cell, in all: within the spacing, so it never reaches
// the next cell.
constexpr Color SKINS_RING_COLOR = color_rgba(255, 214, 70, 255);
constexpr float SKINS_RING_GROWTH = 8.0f;

// A tint darkened to about 40 %, for a locked model's tank.
Color dimmed(Color c) {
    auto part = [&](int shift) { return uint8_t(((c >> shift) & 0xFF) * 2 / 5); };
    return color_rgba(part(0), part(8), part(16), 255);
}

// White whose alpha breathes between 255 and 128, starting at 255.
Color pulse(float timer) {
    double c = std::cos(double(timer * 10.0f));
    return color_rgba(255, 255, 255, uint8_t(int((c * 0.5 + 0.5) * 127.0 + 128.0)));
}

// The menus' ring around what the keys would take: a cell or DONE. Drawn
// in the popup's own frame (already moved right by skins_bg_offset_x).
void draw_skins_ring() {
    const Tunables& t = tunables;
    const uint8_t focus = menus.skins_focus % (SKINS_FOCUS_DONE + 1);
    if (focus == SKINS_FOCUS_DONE) {
        menu_draw_ring(assets.skins_button_layout, SKINS_RING_COLOR, "done_button");
        return;
    }
    const bool model = focus < SKIN_MODEL_COUNT;
    const Vec2 centre = model ? skins_popup.model_button_centres[focus]
                              : skins_popup.color_button_centres[focus - SKIN_MODEL_COUNT];
    const float size =
        (model ? t.skin_model_button_size : t.skin_color_button_size) + SKINS_RING_GROWTH;
    matrix_push();
    translate({centre.x - t.skins_bg_offset_x, centre.y});
    set_color(SKINS_RING_COLOR);
    draw_sprite9(assets.hud_stroke, size, size, {0.5f, 0.5f});
    matrix_pop();
}

}  // namespace

Vec2 skins_perk_line_centre() {
    // The lines follow the tank across and sit at a fixed height below the
    // screen's centre, moved with the panel by skins_bg_offset_x.
    const Vec2 tank = world_to_screen(game.player_pos);
    return {tunables.skins_bg_offset_x + tank.x - 80.0f, screen_h * 0.5f + 60.0f};
}

void draw_skins_popup() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const SkinsPopup& s = skins_popup;
    matrix_push();
    translate({t.skins_bg_offset_x, 0.0f});
    const bool sliding = !g.skins_ready || g.skins_closing;
    if (sliding) {
        float e = skins_eased();
        matrix_push();
        translate({screen_w * 0.5f * (1.0f - e), screen_h * 0.5f * (1.0f - e)});
        scale({e, e});
    }
    layout_draw(assets.skins_layout);

    const Color tint = color_of(SKIN_COLORS[g.skin_color % SKIN_COLOR_COUNT], 255);
    const float size = t.skin_model_button_size;
    for (int m = 0; m < SKIN_MODEL_COUNT; m++) {
        matrix_push();
        translate({s.model_button_centres[m].x - t.skins_bg_offset_x, s.model_button_centres[m].y});
        // A model the best score has not unlocked is shown locked: a grey
        // button, the tank dimmed, a padlock and the score it needs.
        const uint32_t needs = SKIN_UNLOCK_SCORES[m];
        const bool locked = g.best_score < needs;
        set_color(locked ? LOCKED_BUTTON_COLOR : BUTTON_COLOR);
        draw_sprite9(assets.hud_rect, size, size, {0.5f, 0.5f});
        set_color(locked ? dimmed(tint) : tint);
        draw_sprite(assets.skin_model_icons[m], {0.5f, 0.5f});
        if (locked) {
            matrix_push();
            translate({size * 0.5f - 13.0f, -size * 0.5f + 13.0f});
            set_color(WHITE);
            draw_sprite(assets.lock_icon, {0.5f, 0.5f});
            matrix_reload();
            translate({0.0f, size * 0.5f - 11.0f});
            char text[16];
            format_into(text, sizeof text, "%uk", unsigned(needs / 1000));
            label_set_text(assets.unlock_label, text);
            draw_label_outlined(assets.unlock_label, {0.5f, 0.5f}, TEXT_RIM_COLOR, 1.5f);
            matrix_pop();
        }
        set_color(m == g.skin_model ? pulse(s.model_highlight_timer) : IDLE_OUTLINE);
        draw_sprite9(assets.hud_stroke, size, size, {0.5f, 0.5f});
        matrix_pop();
    }
    const float size2 = t.skin_color_button_size;
    for (int c = 0; c < SKIN_COLOR_COUNT; c++) {
        matrix_push();
        translate({s.color_button_centres[c].x - t.skins_bg_offset_x, s.color_button_centres[c].y});
        set_color(color_of(SKIN_COLORS[c], 255));
        draw_sprite9(assets.hud_rect, size2, size2, {0.5f, 0.5f});
        set_color(c == g.skin_color ? pulse(s.color_highlight_timer) : IDLE_OUTLINE);
        draw_sprite9(assets.hud_stroke, size2, size2, {0.5f, 0.5f});
        matrix_pop();
    }

    // DONE always; above it, while a locked model is previewed, what it
    // takes and that leaving will not keep it.
    const uint32_t unlock = SKIN_UNLOCK_SCORES[g.skin_model % SKIN_MODEL_COUNT];
    if (g.best_score < unlock) {
        char text[64];
        format_into(text, sizeof text, "Get %u to unlock", unlock);
        label_set_text(layout_find_label(assets.skins_locked_layout, "#1"), text);
        layout_draw(assets.skins_locked_layout);
    }
    layout_draw(assets.skins_button_layout);
    draw_skins_ring();

    if (g.skins_ready && !g.skins_closing) {
        matrix_push();
        const Vec2 first = skins_perk_line_centre();
        translate({first.x - t.skins_bg_offset_x, first.y});  // the popup is already shifted
        set_color(PERK_COLOR);
        for (int i = 0; i < SKIN_PERK_COUNT && i < g.skin_model; i++) {
            label_set_text(assets.perk_label, SKIN_PERKS[i]);
            draw_label_outlined(assets.perk_label, {0.5f, 0.5f}, TEXT_RIM_COLOR, TEXT_RIM_WIDTH);
            translate({0.0f, SKINS_PERK_LINE_STEP});
        }
        matrix_pop();
    }
    if (sliding) matrix_pop();
    matrix_pop();
}
