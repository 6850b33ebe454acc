// screens.cpp: screen flow, buttons and the lobby labels.
#include "presentation/screens.h"

#include "engine/bindings.h"
#include "engine/files.h"
#include "game/flow.h"
#include "game/progression.h"
#include "presentation/save.h"
#include "game/skins.h"
#include "game/texts.h"
#include "game/world.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/controls.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "presentation/scores.h"
#include "presentation/settings.h"
#include "presentation/sounds.h"
#include "render/label.h"

namespace {

// Tests a press against a model or colour cell of the skins popup.
bool in_cell(Vec2 pos, Vec2 centre, float size) {
    return centre.x - size * 0.5f <= pos.x && pos.x <= centre.x + size * 0.5f &&
           centre.y - size * 0.5f <= pos.y && pos.y <= centre.y + size * 0.5f;
}

void hide_hint() {
    if (LayoutElement* e = layout_find_label_element(assets.lobby_layout, "Tap to change tank"))
        e->color = 0;
}

void open_skins() {
    GameState& g = game;
    skins_popup.skin_model_before = g.skin_model;
    skins_popup.skin_color_before = g.skin_color;
    skins_popup.skin_model_kept = g.skin_model;
    skins_popup.appear_timer = tunables.skins_appear_duration;
    g.skins_open = 1;
    skins_popup.model_highlight_timer = skins_popup.color_highlight_timer = 0.0f;
    menus.skins_focus = menus.skins_column = g.skin_model % SKIN_MODEL_COUNT;
    hide_hint();
    g.hull_target_angle = -135.0f;
    sounds_ui(SOUND_SKINS_OPEN);
}

// Leaves the skins popup keeping what was picked: the colour, and the model
// while it is unlocked. A locked model, only previewed, gives way to the
// last unlocked one picked (at first the one in force when it opened).
void leave_skins() {
    GameState& g = game;
    if (g.best_score < SKIN_UNLOCK_SCORES[g.skin_model % SKIN_MODEL_COUNT])
        g.skin_model = skins_popup.skin_model_kept;
    close_skins();
}

void pick_model(uint8_t m) {
    GameState& g = game;
    g.skin_model = m;
    if (g.best_score >= SKIN_UNLOCK_SCORES[m]) skins_popup.skin_model_kept = m;
    skins_popup.model_highlight_timer = 0.0f;
    sounds_ui(SOUND_BUTTON_PRESS);
}

void pick_color(uint8_t c) {
    game.skin_color = c;
    skins_popup.color_highlight_timer = 0.0f;
    sounds_ui(SOUND_BUTTON_PRESS);
}

// Takes what the popup's ring is on: a model, a colour, or DONE.
void take_skins_focus() {
    const uint8_t focus = menus.skins_focus % (SKINS_FOCUS_DONE + 1);
    if (focus < SKIN_MODEL_COUNT)
        pick_model(focus);
    else if (focus < SKINS_FOCUS_DONE)
        pick_color(uint8_t(focus - SKIN_MODEL_COUNT));
    else
        leave_skins();
}

void skins_press(Vec2 pos) {
    GameState& g = game;
    SkinsPopup& s = skins_popup;
    if (!g.skins_ready || g.skins_closing) return;
    for (int m = 0; m < SKIN_MODEL_COUNT; m++) {
        if (in_cell(pos, s.model_button_centres[m], tunables.skin_model_button_size)) {
            menus.skins_focus = menus.skins_column = uint8_t(m);
            pick_model(uint8_t(m));
        }
    }
    for (int c = 0; c < SKIN_COLOR_COUNT; c++) {
        if (in_cell(pos, s.color_button_centres[c], tunables.skin_color_button_size)) {
            menus.skins_focus = uint8_t(SKIN_MODEL_COUNT + c);
            menus.skins_column = uint8_t(c % SKIN_COLOR_COLUMNS);
            pick_color(uint8_t(c));
        }
    }
    const float shift = tunables.skins_bg_offset_x;
    if (layout_hit(assets.skins_button_layout, "done_button", pos, shift)) {
        menus.skins_focus = SKINS_FOCUS_DONE;
        leave_skins();
    } else if (!layout_hit(assets.skins_layout, "popup_area", pos, shift)) {
        // A press outside the panel leaves it as DONE does.
        leave_skins();
    }
}

// Leaves the lobby for a run. An open popup is first left as DONE leaves it
// (the pick kept and saved, a locked model given up) and taken down at once
// rather than sliding out over the run: a run never starts with a model
// picked for preview only, and its presses go to the game, not to the popup.
void start_run(uint16_t daily_day = 0) {
    GameState& g = game;
    if (g.skins_open) {
        if (!g.skins_closing) leave_skins();
        g.skins_open = g.skins_ready = g.skins_closing = 0;
    }
    replays_run_started(daily_day);
    menus_run_started();
    sounds_ui(SOUND_BUTTON_PRESS);
}

// The lobby's DAILY: today's run, when the clock gives a day.
void start_daily_run() {
    const uint32_t today = scores_today();
    if (today != 0) start_run(uint16_t(today));
}

void resume() {
    game.paused = 0;
    sounds_ui(SOUND_BUTTON_PRESS);
}

// The pause menu's restart and quit: the run ends on the spot (through the
// interlude gate, as leaving a game over does).
void restart_run() {
    abandon_run();
    replays_run_started(replays_run_daily_day() ? uint16_t(scores_today()) : 0);
    menus_run_started();
}

void lobby_button(LobbyButton which) {
    switch (which) {
    case LobbyButton::play:
        start_run();
        break;
    case LobbyButton::daily:
        start_daily_run();
        break;
    case LobbyButton::skins:
        open_skins();
        break;
    case LobbyButton::scores:
        scores_screen_open();
        break;
    case LobbyButton::settings:
        settings_screen_open(false);
        break;
    case LobbyButton::watch:
        sounds_ui(SOUND_BUTTON_PRESS);
        replays_watch_best();
        break;
    }
}

void pause_button(uint8_t which) {
    switch (which) {
    case 0:
        resume();
        break;
    case 1:
        sounds_ui(SOUND_BUTTON_PRESS);
        replays_run_left();
        interlude_gate(restart_run);
        break;
    case 2:
        settings_screen_open(true);
        break;
    case 3:
        sounds_ui(SOUND_BUTTON_PRESS);
        replays_run_left();
        interlude_gate(abandon_run);
        break;
    }
}

// The first button of `names` under `pos`, or -1.
template <size_t N>
int hit_button(const Layout* layout, const char* const (&names)[N], Vec2 pos) {
    for (size_t i = 0; i < N; i++)
        if (layout_hit(layout, names[i], pos)) return int(i);
    return -1;
}

// A level-up card picked (1 the left, 2 the right): the next update takes
// it, the first pick of a frame only.
void pick_offer(uint8_t which) {
    if (!game.level_up_pick) game.level_up_pick = which;
}

void leave_game_over() {
    sounds_ui(SOUND_BUTTON_PRESS);
    interlude_gate(reset_run);
}

Label* label_for(GameText which) {
    switch (which) {
    case GameText::score:
        return assets.score_label;
    case GameText::level:
        return assets.level_label;
    case GameText::lobby_best:
        return layout_find_label(assets.lobby_layout, "Best Score");
    case GameText::game_over_score:
        return layout_find_label(assets.game_over_layout, "#s1");
    case GameText::offer_a_gain:
        return layout_find_label(assets.level_up_layout, "#11");
    case GameText::offer_a_word1:
        return layout_find_label(assets.level_up_layout, "#12");
    case GameText::offer_a_word2:
        return layout_find_label(assets.level_up_layout, "#13");
    case GameText::offer_b_gain:
        return layout_find_label(assets.level_up_layout, "#21");
    case GameText::offer_b_word1:
        return layout_find_label(assets.level_up_layout, "#22");
    case GameText::offer_b_word2:
        return layout_find_label(assets.level_up_layout, "#23");
    }
    return nullptr;
}

void show_text(GameText which, const char* text) { label_set_text(label_for(which), text); }

}  // namespace

void screens_install_text_sink() { game_text_sink = show_text; }

void close_skins() {
    GameState& g = game;
    skins_popup.disappear_timer = tunables.skins_disappear_duration;
    g.hull_target_angle = -90.0f;
    g.skins_closing = 1;
    save_write_skin();
    sounds_ui(SOUND_SKINS_CLOSE);
}

void screens_key_down(KeyCode code, int mods) {
    GameState& g = game;
    // The controls page waiting for a key or button takes every press.
    if (bindings_listening) {
        controls_screen_key(code);
        return;
    }
    // Mute works on every screen and is nothing else's key.
    const Action action = bindings_action_now(code);
    if (action == Action::mute) {
        settings_toggle_mute();
        return;
    }
    const KeyCode key = bindings_menu_key(code);
    if (replays_watching()) {
        replays_watch_key(key);
        return;
    }
    menus_sync();
    if (menus.controls_open) {
        controls_screen_key(code);
        return;
    }
    if (menus.settings_open) {
        settings_screen_key(code, mods);
        return;
    }
    if (menus.scores_open) {
        scores_screen_key(key);
        return;
    }
    if (g.in_lobby) {
        if (g.skins_open) {
            // The ring moves over the cells and DONE once the popup is in;
            // Enter takes what it rings, Escape leaves as DONE does. While
            // the popup slides out Enter is the lobby's again: it plays.
            if (g.skins_closing) {
                if (key == KEY_ENTER) start_run();
                return;
            }
            if (!g.skins_ready || skins_focus_key(key)) return;
            if (key == KEY_ENTER) take_skins_focus();
            if (key == KEY_ESCAPE) leave_skins();
            return;
        }
        if (menu_focus_key(key, &menus.lobby_focus, lobby_button_count(), true)) return;
        if (key == KEY_ENTER) lobby_button(LobbyButton(menus.lobby_focus % lobby_button_count()));
        return;
    }
    if (g.paused) {
        if (menu_focus_key(key, &menus.pause_focus, PAUSE_BUTTON_COUNT, false)) return;
        // The pause key resumes as Escape does.
        if (key == KEY_ESCAPE || action == Action::pause) resume();
        if (key == KEY_ENTER) pause_button(menus.pause_focus % PAUSE_BUTTON_COUNT);
        return;
    }
    if (g.game_over) {
        // Left and Right move the ring between CONTINUE and WATCH once the
        // screen is in; Enter takes the one ringed.
        if (g.game_over_ready && (key == KEY_LEFT || key == KEY_RIGHT)) {
            if (game_over_button_count() == 2) menus.game_over_focus ^= 1;
            return;
        }
        const bool watch_ringed = menus.game_over_focus % game_over_button_count() == 1;
        if (key == KEY_ENTER && g.game_over_ready && watch_ringed) {
            sounds_ui(SOUND_BUTTON_PRESS);
            replays_watch_last();
        } else if (key == KEY_ESCAPE || key == KEY_ENTER) {
            leave_game_over();
        }
        return;
    }
    if (g.level_up_open) {
        if (action == Action::choice_1) {
            pick_offer(1);
            return;
        }
        if (action == Action::choice_2) {
            pick_offer(2);
            return;
        }
    }
    controls_key_down(code, mods);
}

void screens_mouse_down(Vec2 pos, bool is_left) {
    GameState& g = game;
    if (replays_watching()) {
        replays_watch_press(pos);
        return;
    }
    menus_sync();
    if (menus.controls_open) {
        controls_screen_press(pos);
    } else if (menus.settings_open) {
        settings_screen_press(pos);
    } else if (menus.scores_open) {
        scores_screen_press(pos);
    } else if (g.skins_open) {
        skins_press(pos);
    } else if (g.in_lobby) {
        if (layout_hit(assets.lobby_layout, "play_button", pos)) start_run();
        if (g.in_lobby && layout_hit(assets.lobby_layout, "daily_button", pos)) start_daily_run();
        // Where the two buttons overlap the run has just started: the popup
        // stays closed rather than open over the run.
        if (g.in_lobby && layout_hit(assets.lobby_layout, "skins_button", pos)) open_skins();
        if (g.in_lobby && !g.skins_open && layout_hit(assets.lobby_layout, "settings_button", pos))
            settings_screen_open(false);
        if (g.in_lobby && !g.skins_open && !menus.settings_open &&
            layout_hit(assets.lobby_layout, "scores_button", pos))
            scores_screen_open();
        if (g.in_lobby && !g.skins_open && replays_best_available() &&
            layout_hit(assets.lobby_watch_layout, "watch_button", pos))
            lobby_button(LobbyButton::watch);
    } else if (g.paused) {
        const int which = hit_button(assets.pause_layout, PAUSE_BUTTONS, pos);
        if (which >= 0) {
            menus.pause_focus = uint8_t(which);
            pause_button(uint8_t(which));
        }
    } else if (g.game_over && g.death_done && !g.game_over_ready &&
               layout_hit(assets.game_over_layout, "continue_button", pos)) {
        // A tap on CONTINUE while the panel still pops in is meant for it.
        leave_game_over();
    } else if (g.game_over && g.game_over_ready) {
        if (layout_hit(assets.game_over_layout, "continue_button", pos)) {
            leave_game_over();
        } else if (game_over_button_count() == 2 &&
                   layout_hit(assets.game_over_watch_layout, "watch_button", pos)) {
            sounds_ui(SOUND_BUTTON_PRESS);
            replays_watch_last();
        }
    } else if (g.level_up_open && g.level_up_ready) {
        // Where the cards overlap only the left one is taken: one choice per screen.
        if (layout_hit(assets.level_up_layout, "left_button", pos)) pick_offer(1);
        if (layout_hit(assets.level_up_layout, "right_button", pos)) pick_offer(2);
    } else {
        controls_mouse_down(pos, is_left);
    }
}

void screens_pause() {
    GameState& g = game;
    if (replays_watching()) {
        replays_watch_pause();
        return;
    }
    g.joystick_active = 0;
    if (!g.paused && !g.in_lobby && !g.level_up_open && !g.game_over) g.paused = 1;
}

void screens_init_lobby_labels() {
    const GameState& g = game;
    char text[128] = "";
    if (g.best_score != 0)
        format_into(text, sizeof text, "Best Score: %llu", (unsigned long long)g.best_score);
    label_set_text(layout_find_label(assets.lobby_layout, "Best Score"), text);
    if (g.best_score == 0 || assets.skin_file_found) hide_hint();
}
