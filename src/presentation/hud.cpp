// hud.cpp: the heads-up display and the screen overlays.
#include "presentation/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/files.h"
#include "game/player.h"
#include "game/state.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/controls.h"
#include "presentation/camera.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "presentation/settings.h"
#include "render/draw2d.h"
#include "render/batch.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/transform.h"

namespace {

constexpr Color WHITE = color_rgba(255, 255, 255, 255);
constexpr Color CLEAR_WHITE = color_rgba(255, 255, 255, 0);
constexpr Color BADGE_COLOR = color_rgba(35, 60, 100, 255);
constexpr Color BADGE_TEXT_COLOR = color_rgba(120, 170, 250, 255);

// A square screen counts as landscape.
bool portrait() { return screen_h > screen_w; }

// The appearance of a screen: scaled about the screen centre from nothing,
// fast at first. Pushes a matrix the caller pops.
void pop_in(float t, float duration) {
    // s is 1 when t is 0 and 0 when t equals duration; the translate keeps the screen centre
    // fixed, e.g. width 800 at s 0.75 shifts by 100 and maps 400 to 100 + 300 = 400.
    float k = t / duration;
    float s = 1.0f - k * k;
    matrix_push();
    translate({screen_w * 0.5f * (1.0f - s), screen_h * 0.5f * (1.0f - s)});
    scale({s, s});
}

// The bar's inner width in its own (unscaled) units at scale k.
float xp_bar_inner_width(float k) {
    const float w = tunables.xp_bar_w;
    // Grows only at scales above 1; the room is the screen width less 62 units on each side of the
    // pause button's centre inset.
    if (k <= 1.0f) return w;
    // Clear of the pause button, but never narrower on the screen than at 100 %.
    const float room = screen_w - 2.0f * (PAUSE_BUTTON_INSET + 32.0f);
    // Example: screen 800 gives room 676; w 400 at k 2 gives min(400, 334) = 334, kept above w/k =
    // 200, so 668 pixels on screen, not less than the 400 at 100 %.
    return std::max(std::min(w, room / k - 4.0f), w / k);
}

void draw_experience_bar() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const HudBar bar = hud_xp_bar();
    const float k = bar.scale;
    const float w = xp_bar_inner_width(k), h = t.xp_bar_h;
    matrix_push();
    translate(bar.centre);
    if (k != 1.0f) scale({k, k});
    set_color(t.xp_bar_bg_color);
    // The background panel is two units larger than the bar on every side.
    draw_sprite9(assets.hud_rect, w + 4, h + 4, {0.5f, 0.5f});
    set_color(t.xp_bar_label_color);
    draw_label(assets.level_label, {0.5f, 0.5f});

    // The earned part, then the shown part, each cut from the whole bar's
    // panel by the stencil so the rounded ends follow the panel.
    render_set_stencil(StencilMode::write, 1);
    matrix_push();
    translate({-w * 0.5f, 0.0f});
    set_color(CLEAR_WHITE);
    draw_rect(w * g.xp_bar_target, h, {0.0f, 0.5f});
    matrix_pop();
    render_set_stencil(StencilMode::test, 1);
    set_color(t.xp_bar_fill_color1);
    draw_sprite9(assets.hud_rect, w, h, {0.5f, 0.5f});

    // The second pass marks value 2 over the shown width and fills it with the second colour, over
    // the earned part.
    render_set_stencil(StencilMode::write, 2);
    matrix_push();
    translate({-w * 0.5f, 0.0f});
    set_color(CLEAR_WHITE);
    draw_rect(w * g.xp_bar_value, h, {0.0f, 0.5f});
    matrix_pop();
    render_set_stencil(StencilMode::test, 2);
    set_color(t.xp_bar_fill_color2);
    draw_sprite9(assets.hud_rect, w, h, {0.5f, 0.5f});
    set_color(WHITE);
    // The label is drawn again in white inside stencil 2, so the text reads white over the shown
    // part and keeps its label colour elsewhere.
    draw_label(assets.level_label, {0.5f, 0.5f});
    render_set_stencil(StencilMode::off, 0);

    set_color(t.xp_bar_fill_color2);
    // The outline is drawn after the stencil is off, so it frames the whole bar.
    draw_sprite9(assets.hud_stroke, w + 4, h + 4, {0.5f, 0.5f});

    matrix_reload();
    // The score keeps its distance below the bar, grown with it.
    const float bar_y = portrait() ? t.xp_bar_y_portrait : t.xp_bar_y_landscape;
    const float score_y = portrait() ? t.score_label_y_portrait : t.score_label_y_landscape;
    // Example: bar_y 40 and h 16 put the bar's bottom at 50; score_y 70 gives gap 20, which
    // becomes 30 below the grown bar at k 1.5.
    const float gap = score_y - (bar_y + (h + 4.0f) * 0.5f);
    translate({screen_w * 0.5f, bar.centre.y + bar.size.y * 0.5f + gap * k});
    if (k != 1.0f) scale({k, k});
    upload_model_matrix();
    set_color(t.score_label_color);
    draw_label_outlined(assets.score_label, {0.5f, 0.5f}, TEXT_RIM_COLOR, TEXT_RIM_WIDTH);
    matrix_pop();
}

void draw_joystick() {
    const GameState& g = game;
    set_color(tunables.joystick_area_color);
    matrix_push();
    // The area and a grab sprite are drawn at the drag's origin in the area colour, then the grab
    // again at the pointer in the grab colour.
    translate(g.joystick_origin);
    draw_sprite(assets.joystick_area, {0.5f, 0.5f});
    draw_sprite(assets.joystick_grab, {0.5f, 0.5f});
    matrix_pop();
    set_color(tunables.joystick_grab_color);
    matrix_push();
    translate(g.joystick_grab);
    draw_sprite(assets.joystick_grab, {0.5f, 0.5f});
    matrix_pop();
}

// The game-over screen's veil, under the experience bar as the level-up
// screen's is, so the bar's texts stay readable.
void draw_game_over_veil() {
    const GameState& g = game;
    const float duration = tunables.game_over_appear_duration;
    // The veil is at 128 alpha once ready; while appearing it follows 1 - k², e.g. k 0.5 gives 96.
    int alpha = 128;
    if (!g.game_over_ready) {
        float k = g.game_over_appear_timer / duration;
        alpha = int((1.0f - k * k) * 128.0f);
    }
    set_color(color_rgba(0, 0, 0, uint8_t(alpha)));
    draw_rect(screen_w, screen_h, {0, 0});
}

void draw_game_over_screen() {
    const GameState& g = game;
    const float duration = tunables.game_over_appear_duration;
    // Nothing of the game-over screen is drawn until the death has played out.
    if (!g.death_done) return;

    const bool popping = !g.game_over_ready;
    if (popping) pop_in(g.game_over_appear_timer, duration);
    const Layout* layout = assets.game_over_layout;
    layout_draw(layout);
    if (game_over_button_count() == 2) layout_draw(assets.game_over_watch_layout);
    if (g.game_over_ready) menu_draw_game_over_ring();

    int n = 0;
    // n counts the enemy types with at least one kill; from 7 types on, the closer #e2b
    // placeholder sets the spacing.
    for (uint16_t c : g.kills_by_type) n += c > 0;
    Vec2 p1 = layout_placeholder_pos(layout, "#e1");
    Vec2 p2 = layout_placeholder_pos(layout, n < 7 ? "#e2" : "#e2b");
    Vec2 p3 = layout_placeholder_pos(layout, "#e3");
    const LayoutElement* count = layout_find_label_element(layout, "#e4");
    const float dx = p2.x - p1.x;
    const float grow = layout_scale(layout);  // the icons and counts grow with the screen
    // The row is centred on #e1: with n 3 and dx 50 the icons sit at p1.x - 50, p1.x and p1.x +
    // 50.
    float x = p1.x - float(n - 1) * dx * 0.5f;
    for (int k = 0; k < ENEMY_TYPE_COUNT; k++) {
        const uint16_t c = g.kills_by_type[k];
        if (c == 0) continue;
        matrix_push();
        translate({x, p1.y});
        scale({grow, grow});
        set_color(WHITE);
        draw_sprite(assets.enemy_icons[k], {0.5f, 0.5f});
        matrix_reload();
        // The one #e4 label is retexted with each type's count just before it is drawn.
        if (count) {
            translate({x, p3.y});
            scale({grow, grow});
            set_color(count->color);
            char text[16];
            format_into(text, sizeof text, "%d", c);
            label_set_text(count->label, text);
            draw_label(count->label, {0.5f, 0.5f});
        }
        matrix_pop();
        x += dx;
    }
    if (popping) matrix_pop();
}

void draw_level_up_screen() {
    const GameState& g = game;
    const bool popping = !g.level_up_ready;
    if (popping) pop_in(g.level_up_appear_timer, tunables.level_up_appear_duration);
    const Layout* layout = assets.level_up_layout;
    layout_draw(layout);
    const struct {
        const char* name;
        uint8_t kind;
    } cards[2] = {{"#14", g.level_up_option_a}, {"#24", g.level_up_option_b}};
    const float grow = layout_scale(layout);  // the icons and badges grow with the cards
    for (const auto& card : cards) {
        // The modulo keeps the kind a valid index into the icons and levels.
        const uint8_t kind = card.kind % UPGRADE_KIND_COUNT;
        Vec2 p = layout_placeholder_pos(layout, card.name);
        matrix_push();
        translate(p);
        // The upgrade icon is drawn at three times the layout's scale.
        scale({3.0f * grow, 3.0f * grow});
        set_color(WHITE);
        draw_sprite(assets.upgrade_icons[kind], {0.5f, 0.5f});
        matrix_reload();
        // The badge sits 48 scaled units right of and above the icon's centre.
        translate({p.x + 48.0f * grow, p.y - 48.0f * grow});
        scale({grow, grow});
        set_color(BADGE_COLOR);
        draw_sprite(assets.upgrade_level_bg, {0.5f, 0.5f});
        translate({-0.5f, -1.5f});
        char text[16];
        // The badge shows the level the upgrade would reach, one above the current one.
        format_into(text, sizeof text, "%d", g.upgrade_levels[kind] + 1);
        label_set_text(assets.count_label, text);
        set_color(BADGE_TEXT_COLOR);
        draw_label(assets.count_label, {0.5f, 0.5f});
        matrix_pop();
    }
    if (popping) matrix_pop();
}

void draw_confetti() {
    const GameState& g = game;
    for (const ConfettiPiece& p : g.confetti) {
        if (!p.active) continue;
        set_color(color_rgba(p.color.r, p.color.g, p.color.b, 255));
        matrix_push();
        translate({p.x, p.y});
        // The usual counter-clockwise turn about the screen normal.
        float r = float(p.rotation * M_PI / 180.0);
        float c = std::cos(r), s = std::sin(r);
        Mat4 turn = mat4_identity();
        turn.m[0] = c, turn.m[1] = s, turn.m[4] = -s, turn.m[5] = c;
        model_matrix = mat4_mul(model_matrix, turn);
        scale({p.size, p.size});
        // A unit-sized texture drawn under the size scale, so each piece is size by size units.
        draw_texture(assets.confetti_texture, 1.0f, 1.0f, {0.5f, 0.5f});
        matrix_pop();
    }
}

}  // namespace

// The background is the bar plus padding, centred; the fill starts at the bar's left edge and
// spans fraction of its width.
void draw_health_bar(Vec3 p, float fraction) {
    const Tunables& t = tunables;
    Vec2 s = world_to_screen(p);
    matrix_push();
    translate({s.x, s.y + t.hp_bar_offset_y});
    set_color(t.hp_bar_bg_color);
    draw_rect(t.hp_bar_w + t.hp_bar_bg_padding, t.hp_bar_h + t.hp_bar_bg_padding, {0.5f, 0.5f});
    matrix_push();
    translate({-t.hp_bar_w * 0.5f, 0.0f});
    set_color(t.hp_bar_fill_color);
    draw_rect(t.hp_bar_w * fraction, t.hp_bar_h, {0.0f, 0.5f});
    matrix_pop();
    matrix_pop();
}

// Returns the bar's centre, outer size on screen and scale, which draw_experience_bar reads.
HudBar hud_xp_bar() {
    const Tunables& t = tunables;
    const float k = layout_ui_scale();
    const float bar_y = portrait() ? t.xp_bar_y_portrait : t.xp_bar_y_landscape;
    const float outer_h = t.xp_bar_h + 4.0f;
    // The top edge stays where it is; the bar grows down from it.
    const float top = bar_y - outer_h * 0.5f;
    return {{screen_w * 0.5f, top + outer_h * k * 0.5f},
            {(xp_bar_inner_width(k) + 4.0f) * k, outer_h * k},
            k};
}

// Draws back to front: health bars, pause button, veils, confetti, bar, joystick, overlays, menus,
// flash, then hints and markers on top.
void draw_hud() {
    GameState& g = game;
    const float max_hp = max_health_at(g.upgrade_levels[UPGRADE_MAX_HEALTH]);
    // The player's and enemies' bars appear only while below full health.
    if (g.player_hp < max_hp) draw_health_bar(g.player_pos, g.player_hp / max_hp);
    for (int i = 0; i < g.enemy_pool.capacity; i++) {
        if (!pool_slot_used(&g.enemy_pool, i)) continue;
        const Enemy* e = pool_at<Enemy>(&g.enemy_pool, i);
        if (e->hp != e->max_hp) draw_health_bar(e->position, e->hp / e->max_hp);
    }
    if (g.pause_button_active) {
        matrix_push();
        translate({screen_w - PAUSE_BUTTON_INSET, PAUSE_BUTTON_INSET});
        set_color(WHITE);
        draw_sprite(assets.pause_button, {0.5f, 0.5f});
        matrix_pop();
    }
    if (g.level_up_open) {
        // The level-up veil follows the same 128-alpha curve as the game-over one.
        int alpha = 128;
        if (!g.level_up_ready) {
            float k = g.level_up_appear_timer / tunables.level_up_appear_duration;
            alpha = int((1.0f - k * k) * 128.0f);
        }
        set_color(color_rgba(0, 0, 0, uint8_t(alpha)));
        draw_rect(screen_w, screen_h, {0, 0});
    }
    if (g.game_over) draw_game_over_veil();
    // Over the veil but behind the bar, the cards and their words. Reduced
    // motion: the confetti still falls in the world, unseen.
    if (g.confetti_active && !settings.reduced_motion) draw_confetti();
    if (!g.in_lobby) draw_experience_bar();
    if (g.joystick_active) draw_joystick();
    if (g.game_over) {
        scores_show_online_line();
        draw_game_over_screen();
    }
    if (g.level_up_open) draw_level_up_screen();
    // Menu state is synced before any menu screen is drawn.
    menus_sync();
    // One menu screen at most, with controls first, then settings, scores, pause and lobby.
    if (menus.controls_open) {
        controls_screen_draw();
    } else if (menus.settings_open) {
        settings_screen_draw();
    } else if (menus.scores_open) {
        scores_screen_draw();
    } else if (g.paused) {
        layout_draw(assets.pause_layout);
        menu_draw_ring(assets.pause_layout, MENU_RING_ON_PANEL,
                       PAUSE_BUTTONS[menus.pause_focus % PAUSE_BUTTON_COUNT]);
    } else if (g.in_lobby && !g.skins_open) {
        layout_draw(assets.lobby_layout);
        if (replays_best_available()) layout_draw(assets.lobby_watch_layout);
        menu_draw_lobby_ring();
    }
    if (g.skins_open && !menus.settings_open) draw_skins_popup();
    // A white flash that fades with k²: halfway through the shake, alpha is 63.
    if (g.camera_shake_timer > 0.0f && !settings.reduced_motion) {
        float k = g.camera_shake_timer / tunables.camera_shake_duration;
        set_color(color_rgba(255, 255, 255, uint8_t(int(k * k * 255.0f))));
        draw_rect(screen_w, screen_h, {0, 0});
    }
    first_run_hint_draw();
    replays_watch_draw();
    status_markers_draw();
}
