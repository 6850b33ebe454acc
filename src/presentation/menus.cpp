// menus.cpp: the ring of the menus, the settings screen and the status markers.
#include "presentation/menus.h"

#include <algorithm>
#include <cstring>

#include "engine/bindings.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "game/skins.h"
#include "game/tunables.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/hud.h"
#include "presentation/online.h"
#include "presentation/replays.h"
#include "presentation/settings.h"
#include "presentation/sounds.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/transform.h"

// Keeps the menus' state (which button each screen rings, the settings page and row) and turns key
// presses, pointer presses and per-frame updates into changes to it. menus_sync compares each
// screen's open flag with the last sync, so a screen that has just opened starts with its first
// button ringed. menus_update rewrites every prompt each frame in the words of the input in use
// and runs the first-run hint's timer. The settings rows are spread over layout pages: the ring
// walks the rows of the page shown, then BACK, then the tabs, and show_values rewrites the value
// labels after each change. menus_init creates the marker and hint labels that the other functions
// write and draw, and menus_shutdown frees them.
MenuState menus;

namespace {

constexpr const char* MARKER_FONT = "PoetsenOne-Regular.ttf";
// Added to both the width and the height of the ring, which is drawn centred on the button, so it
// stands 7 pixels out on each side.
constexpr float RING_GROWTH = 14.0f;  // the ring stands this far outside the button, in all
constexpr Color MARKER_BACK = color_rgba(10, 16, 32, 200);
constexpr Color MARKER_TEXT = color_rgba(255, 255, 255, 255);
constexpr float MARKER_INSET = 12.0f;  // from the top-left corner
constexpr float MARKER_PAD_X = 14.0f, MARKER_PAD_Y = 8.0f;

// Created by menus_init and freed by menus_shutdown; any of them may be null, and each user checks
// before using it.
struct MarkerLabels {
    Label* quit;
    Label* frozen;
    Label* muted;
};
MarkerLabels markers;

// on is set by menus_run_started only for a player whose best score is still 0; shown counts only
// time that is neither paused nor spent on the level-up cards.
struct FirstRunHint {
    bool on;
    float shown;  // seconds of play so far
    Label* steer;
    Label* turret;
    InputKind words;  // the input the texts speak of
};
FirstRunHint hint;

// Mouse, touch and pad get fixed texts; the key text is built in static buffers, so each keys call
// overwrites the text returned by the one before.
const char* steer_words(InputKind kind) {
    switch (kind) {
    case InputKind::mouse:
        return "Hold the mouse button and drag to steer";
    case InputKind::touch:
        return "Touch and drag anywhere to steer";
    case InputKind::pad:
        return "Steer with the left stick or the d-pad";
    case InputKind::keys:
        break;
    }
    // The steering keys as they are bound now, in the order W A S D.
    static char keys[96];
    // The buffer is static and keeps the last call's keys, so it is emptied before the names are
    // appended.
    keys[0] = '\0';
    for (Action a :
         {Action::steer_up, Action::steer_left, Action::steer_down, Action::steer_right}) {
        const char* name = bindings_key_name(a);
        // An unbound action has an empty name and is skipped; each name carries its own trailing
        // space, which is why the format below has "%sor". With W A S D bound the text reads
        // "Steer with W A S D or the arrow keys".
        if (name[0]) format_into(keys + strlen(keys), sizeof keys - strlen(keys), "%s ", name);
    }
    static char words[128];
    if (keys[0])
        format_into(words, sizeof words, "Steer with %sor the arrow keys", keys);
    else
        format_into(words, sizeof words, "Steer with the arrow keys");
    return words;
}

// An action's key or button as a prompt says it, in the words of the input
// in use: its button's name with a pad, else its key's; `fallback` (the
// menus' own key for it) when it has none.
const char* action_words(Action action, InputKind kind, const char* fallback) {
    const char* name =
        kind == InputKind::pad ? bindings_button_name(action) : bindings_key_name(action);
    // For example, pause with no pad button bound reads "B", the fallback that show_key_words
    // passes.
    return name[0] ? name : fallback;
}

// Sets a label's text when it differs (a new text is laid out again).
void set_label_text(Label* label, const char* text) {
    // A null label is ignored, and an unchanged text is not set again, so rewriting the prompts
    // every frame does not lay them out every frame.
    if (label && strcmp(label->text, text) != 0) label_set_text(label, text);
}

// What the lobby's ringed button does, for its key hint.
const char* lobby_action(uint8_t focus) {
    switch (LobbyButton(focus)) {
    case LobbyButton::play:
        return "to play";
    case LobbyButton::daily:
        return "for the daily run";
    case LobbyButton::skins:
        return "to change tank";
    case LobbyButton::scores:
        return "for your scores";
    case LobbyButton::settings:
        return "for settings";
    case LobbyButton::watch:
        return "to watch the best run";
    }
    // A focus value outside the enum falls through to the play hint.
    return "to play";
}

// The screens' key hints in the words of the input in use: the key that
// takes the ringed button and what it does, or nothing on a touch screen,
// where the buttons are all there is.
void show_key_words(InputKind kind) {
    // One buffer serves every label below and is emptied before each one, so a touch screen leaves
    // each of these labels empty.
    const bool pad = kind == InputKind::pad, touch = kind == InputKind::touch;
    const char* enter = pad ? "A" : "Enter";
    char text[64] = "";
    if (!touch)
        format_into(text, sizeof text, "%s %s", enter,
                    lobby_action(menus.lobby_focus % lobby_button_count()));
    set_label_text(layout_find_label(assets.lobby_layout, "Enter to play"), text);
    text[0] = '\0';
    if (!touch) {
        // The second game-over button is the watch button, which exists only while the count is 2.
        const bool watch = game_over_button_count() == 2 && menus.game_over_focus % 2 == 1;
        format_into(text, sizeof text, "%s to %s", enter, watch ? "watch the run" : "continue");
    }
    set_label_text(layout_find_label(assets.game_over_layout, "Enter to continue"), text);
    text[0] = '\0';
    if (!touch)
        format_into(text, sizeof text, "%s to resume",
                    action_words(Action::pause, kind, pad ? "B" : "Esc"));
    set_label_text(layout_find_label(assets.pause_layout, "Esc to resume"), text);
    // The level-up cards' keys; a card is tapped on a touch screen.
    const char* const CARDS[2] = {"press 1", "press 2"};
    const Action choices[2] = {Action::choice_1, Action::choice_2};
    for (int i = 0; i < 2; i++) {
        // On a pad with no button bound, the card falls back to the key's name; when that is empty
        // too, the card shows no text.
        const char* name =
            touch ? "" : action_words(choices[i], kind, bindings_key_name(choices[i]));
        text[0] = '\0';
        if (name[0]) format_into(text, sizeof text, "press %s", name);
        set_label_text(layout_find_label(assets.level_up_layout, CARDS[i]), text);
    }
    // The markers name their keys, or the pad's buttons, where there are
    // any bound.
    format_into(text, sizeof text, "Press %s again to quit",
                action_words(Action::quit, kind, bindings_key_name(Action::quit)));
    set_label_text(markers.quit, text);
    auto bound = [&](Action action) {
        // On touch this yields an empty name, so the frozen and muted tags drop the bracketed key.
        return touch ? "" : pad ? bindings_button_name(action) : bindings_key_name(action);
    };
    const char* freeze = bound(Action::freeze);
    // The format is chosen by whether a name exists; the plain "Frozen" format leaves the argument
    // unused.
    format_into(text, sizeof text, freeze[0] ? "Frozen (%s)" : "Frozen", freeze);
    set_label_text(markers.frozen, text);
    const char* mute = bound(Action::mute);
    format_into(text, sizeof text, mute[0] ? "Muted (%s)" : "Muted", mute);
    set_label_text(markers.muted, text);
    // The lobby's first hint, while it shows.
    set_label_text(layout_find_label(assets.lobby_layout, "Tap to change tank"),
                   touch                      ? "Tap SKINS to change tank"
                   : kind == InputKind::mouse ? "Click SKINS to change tank"
                                              : "SKINS changes your tank");
}

const char* msaa_text(int32_t samples) {
    switch (samples) {
    case MSAA_AUTO:
        return "Automatic";
    case 0:
        return "Off";
    case 2:
        return "2x";
    case 4:
        return "4x";
    default:
        // Any sample count not listed here reads 8x.
        return "8x";
    }
}

// Writes a value on whichever page has it (the note on both).
void set_value(const char* name, const char* text) {
    // Each page that has a label of this name is written, so the note stays the same whichever
    // page is shown.
    for (const Layout* page : assets.settings_pages)
        if (Label* label = layout_find_label(page, name)) label_set_text(label, text);
}

// There must be one tab name per possible page, since the tabs are indexed by page.
static_assert(std::size(SETTINGS_TABS) == SETTINGS_PAGE_MAX);

SettingsRow settings_row() {
    // Focus is stored as a byte and wrapped by the row count, so any stored value maps onto some
    // row.
    return SettingsRow(menus.settings_focus % uint8_t(SettingsRow::count));
}

// The rows the ring goes over on the page shown, in order: the page's own,
// BACK, the tabs.
// The pages the script describes (each has BACK), at least one.
uint8_t page_count() {
    // Pages are counted from the first one while each is loaded and has a back_button, stopping at
    // the first gap: pages 0 and 1 with BACK and page 2 without give 2. The result is at least 1,
    // so show_page's modulo never divides by zero.
    uint8_t n = 0;
    Vec2 c, size;
    while (n < SETTINGS_PAGE_MAX && assets.settings_pages[n] &&
           layout_placeholder_rect(assets.settings_pages[n], "back_button", &c, &size))
        n++;
    return std::max<uint8_t>(n, 1);
}

// The page that shows `row`, or SETTINGS_PAGE_MAX when none does.
uint8_t row_page(SettingsRow row) {
    Vec2 c, size;
    // page_count is recounted on each pass, and the first page whose layout places the row wins.
    for (uint8_t p = 0; p < page_count(); p++)
        if (layout_placeholder_rect(assets.settings_pages[p], SETTINGS_ROWS[uint8_t(row)], &c,
                                    &size))
            return p;
    return SETTINGS_PAGE_MAX;
}

// Only rows before back can belong to a page; BACK and the tabs are always appended last. The
// caller's array holds SettingsRow::count entries.
uint8_t ring_rows(SettingsRow* rows) {
    uint8_t n = 0;
    for (uint8_t r = 0; r < uint8_t(SettingsRow::back); r++)
        if (row_page(SettingsRow(r)) == menus.settings_page) rows[n++] = SettingsRow(r);
    rows[n++] = SettingsRow::back;
    rows[n++] = SettingsRow::tabs;
    return n;
}

void show_page(uint8_t page) {
    // The page index is wrapped, so stepping forward from the last tab returns to page 0.
    menus.settings_page = uint8_t(page % page_count());
    // settings_layout is the page that settings_screen_draw and settings_screen_press use.
    assets.settings_layout = assets.settings_pages[menus.settings_page];
}

// The values shown: what is in force (fullscreen as the window is now).
void show_values() {
    char volume[16];
    // The same buffer is reused for the music volume once the sound volume has been written.
    format_into(volume, sizeof volume, "%d", int(settings.sound_volume));
    set_value("#volume", volume);
    format_into(volume, sizeof volume, "%d", int(settings.music_volume));
    set_value("#music", volume);
    set_value("#motion", settings.reduced_motion ? "On" : "Off");
    set_value("#controls", "Change");
    char scale[16];
    // The saved scale index is wrapped into the table, and "%%" prints a percent sign, so a table
    // value of 100 reads "100 %".
    format_into(scale, sizeof scale, "%d %%", int(UI_SCALES[settings.ui_scale % UI_SCALE_COUNT]));
    set_value("#scale", scale);
    set_value("#sound", settings.muted ? "Muted" : "On");
    set_value("#fullscreen", engine.fullscreen ? "On" : "Off");
    set_value("#msaa", msaa_text(settings.msaa_samples));
    set_value("#fps", settings.show_fps ? "Shown" : "Hidden");
    set_value("#quality", quality_setting_name(settings.quality));
    set_value("#online", !online_board_set()                      ? "No board"
                         : settings.online == OnlineScores::daily ? "Daily runs"
                         : settings.online == OnlineScores::all   ? "Every run"
                                                                  : "Off");
    const SettingsRow row = settings_row();
    const bool typing = row == SettingsRow::name;
    // The flag follows the ring: it is on only while the screen is open with the name row ringed,
    // and settings_screen_close clears it.
    bindings_typing = menus.settings_open && typing;
    // Two extra bytes hold the "_" cursor and the terminator; type_name never lets the name grow
    // past PLAYER_NAME_MAX.
    char name[PLAYER_NAME_MAX + 2];
    format_into(name, sizeof name, "%s%s", settings.player_name, typing ? "_" : "");
    // An empty name reads "None yet" unless it is being typed, when it shows only the cursor.
    set_value("#name", settings.player_name[0] || typing ? name : "None yet");
    const char* note = "";
    // The first condition that matches wins, so the restart notice hides every other note, and the
    // outbox status hides the notes of the rows below it in this chain.
    if (settings_msaa_waits_for_restart())
        note = "Anti-aliasing changes at the next start";
    else if (typing)
        note = "Type a name: letters, digits, - and _";
    else if (row == SettingsRow::online && !online_board_set())
        note = "No board is set: board_url in config.txt";
    else if (online_waiting() > 0)
        note = online_outbox_status();
    else if (row == SettingsRow::fps)
        note = "Frames a second: the last second, the fewest, the most";
    else if (row == SettingsRow::quality)
        note = settings.quality == QualitySetting::automatic
                   ? "Draws less when frames run late, more when they have room"
                   : "High: the full picture; Medium and Low draw less";
    else if (row == SettingsRow::motion)
        note = "No screen shake, flashes or confetti";
    else if (row == SettingsRow::controls)
        note = "The keys and pad buttons of every action";
    else if (row == SettingsRow::tabs)
        note = engine.input_kind == InputKind::keys ? "Left and Right turn the page" : "";
    else if (row != SettingsRow::back)
        note = engine.input_kind == InputKind::touch   ? "Tap a row to change it"
               : engine.input_kind == InputKind::mouse ? "Click a row to change it"
                                                       : "Left and Right change the value";
    set_value("#note", note);
}

// The character a key types into the name, or 0.
char typed_char(KeyCode code, int mods) {
    const bool shift = (mods & 1) != 0;  // the window library's shift bit
    // Letter and digit codes are treated as consecutive runs of 26 and 10 from KEY_A and KEY_0.
    if (code >= KEY_A && code < KEY_A + 26) return char((shift ? 'A' : 'a') + (code - KEY_A));
    if (code >= KEY_0 && code <= KEY_0 + 9) return char('0' + (code - KEY_0));
    if (code == KEY_MINUS) return shift ? '_' : '-';
    if (code == KEY_SPACE) return ' ';
    return 0;
}

// Types into the name row: true when the key was taken.
bool type_name(KeyCode code, int mods) {
    char* name = settings.player_name;
    size_t n = strlen(name);
    // Backspace is always taken, even on an empty name, and the settings are saved after it.
    if (code == KEY_BACKSPACE) {
        if (n > 0) name[n - 1] = '\0';
        save_write_settings_if_valid();
        return true;
    }
    const char c = typed_char(code, mods);
    if (!c) return false;
    // A space is refused as the first character. A key that types a character is taken even when
    // the name is full, so it neither moves the ring nor acts.
    if (n < PLAYER_NAME_MAX && !(c == ' ' && n == 0)) {
        name[n] = c;
        name[n + 1] = '\0';
        save_write_settings_if_valid();
    }
    return true;
}

// Changes a row's setting: `step` -1 or +1 (Left, Right; a press or Enter
// steps forward).
void change(SettingsRow row, int32_t step) {
    switch (row) {
    case SettingsRow::volume:
        settings_change_volume(step);
        break;
    case SettingsRow::sound:
        settings_toggle_mute();
        break;
    case SettingsRow::fullscreen:
        settings_toggle_fullscreen();
        break;
    case SettingsRow::msaa:
        settings_cycle_msaa(step);
        break;
    case SettingsRow::fps:
        settings_toggle_fps();
        break;
    case SettingsRow::online:
        // Without a board the row does nothing, and no sound plays.
        if (!online_board_set()) return;
        settings_cycle_online(step);
        break;
    case SettingsRow::music:
        settings_change_music_volume(step);
        break;
    case SettingsRow::motion:
        settings_toggle_reduced_motion();
        break;
    case SettingsRow::scale:
        settings_cycle_ui_scale(step);
        break;
    case SettingsRow::quality:
        settings_cycle_quality(step);
        break;
    case SettingsRow::tabs:
        // The step is not used here, so Left and Right both turn to the next page, wrapping after
        // the last.
        show_page(uint8_t(menus.settings_page + 1));
        break;
    case SettingsRow::controls:
        // Forward only: Left does not open the page.
        if (step > 0) controls_screen_open();
        return;
    case SettingsRow::name:
    case SettingsRow::back:
    case SettingsRow::count:
        return;
    }
    // Only the cases that break out of the switch reach this click; the early returns stay silent.
    sounds_ui(SOUND_BUTTON_PRESS);
}

float text_width(const Label* l) { return float(l->width); }
// The height is three quarters of the font size, and 0 without a font.
float text_height(const Label* l) { return l->font ? float(l->font->size) * 0.75f : 0.0f; }

// A marker's tag size: the text with `pad` around it.
Vec2 tag_size(const Label* label, Vec2 pad) {
    // For example, a label 100 wide at font size 18 with pad 14 by 8 gives a tag 128 by 29.5.
    return {text_width(label) + 2.0f * pad.x, text_height(label) + 2.0f * pad.y};
}

// A marker: white text on a dark tag, its top-left corner at `at`; returns
// the tag's height.
float draw_marker(Label* label, Vec2 at, Vec2 pad) {
    if (!label) return 0.0f;
    const Vec2 size = tag_size(label, pad);
    matrix_push();
    translate(at);
    set_color(MARKER_BACK);
    // The tag is anchored at its top-left corner; the origin then moves to its centre so the label
    // can be drawn centred on it.
    draw_sprite9(assets.hud_rect, size.x, size.y, {0.0f, 0.0f});
    translate({size.x * 0.5f, size.y * 0.5f});
    set_color(MARKER_TEXT);
    draw_label(label, {0.5f, 0.5f});
    matrix_pop();
    return size.y;
}

}  // namespace

void menus_init() {
    // Every focus, page and open flag goes back to its zero value.
    menus = {};
    bindings_listening = false;  // a new start waits for no key
    bindings_typing = false;
    markers.quit = label_create(MARKER_FONT, 30, "Press Q again to quit");
    markers.frozen = label_create(MARKER_FONT, 18, "Frozen (P)");
    markers.muted = label_create(MARKER_FONT, 18, "Muted (M)");
    hint = {};
    hint.words = engine.input_kind;
    // The hint takes the words of the input in use at start; menus_update rewrites them whenever
    // the input kind changes.
    hint.steer = label_create(MARKER_FONT, 22, steer_words(hint.words));
    hint.turret = label_create(MARKER_FONT, 22, "Your turret aims and fires by itself");
    // show_key_words writes into the marker labels, so it must run after they are created.
    show_key_words(hint.words);
    show_values();
}

void menus_shutdown() {
    for (Label* l : {markers.quit, markers.frozen, markers.muted, hint.steer, hint.turret})
        if (l) label_free(l);
    markers = {};
    hint = {};
}

void menus_sync() {
    const GameState& g = game;
    // With the skins popup open the lobby does not count, so closing the popup resets the lobby
    // focus and calls the two lobby hooks again.
    const bool lobby = g.in_lobby && !g.skins_open;
    // Each *_seen flag holds the state from the last sync, so these resets happen only on the
    // frame a screen opens.
    if (lobby && !menus.lobby_seen) {
        menus.lobby_focus = 0;
        replays_lobby_opened();
        scores_show_daily_line();
    }
    if (g.paused && !menus.pause_seen) menus.pause_focus = 0;
    if (g.game_over && !menus.game_over_seen) menus.game_over_focus = 0;
    // A replay started from the scores screen (a row of the day's board
    // plays once its bytes arrive) takes the place of the screen.
    if (menus.scores_open && replays_watching()) menus.scores_open = false;
    // The flags are stored last so that the comparisons above see the previous frame.
    menus.lobby_seen = lobby;
    menus.pause_seen = g.paused;
    menus.game_over_seen = g.game_over;
}

uint8_t lobby_button_count() {
    // Dropping the count removes the last button, so the watch button must be the last in the
    // lobby order.
    return replays_best_available() ? LOBBY_BUTTON_COUNT : LOBBY_BUTTON_COUNT - 1;
}

uint8_t game_over_button_count() { return replays_last_available() && !replays_watching() ? 2 : 1; }

void menu_draw_lobby_ring() {
    const uint8_t focus = menus.lobby_focus % lobby_button_count();
    menu_draw_ring(
        focus == uint8_t(LobbyButton::watch) ? assets.lobby_watch_layout : assets.lobby_layout,
        MENU_RING_ON_FIELD, LOBBY_BUTTONS[focus]);
}

void menu_draw_game_over_ring() {
    // With one button there is nothing to choose between, so no ring is drawn.
    if (game_over_button_count() < 2) return;  // Enter continues: no choice to show
    const uint8_t focus = menus.game_over_focus % 2;
    menu_draw_ring(focus == 1 ? assets.game_over_watch_layout : assets.game_over_layout,
                   MENU_RING_ON_PANEL, GAME_OVER_BUTTONS[focus]);
}

// The return value tells whether the key is a move key, even when count is 0. Moving back adds
// count-1, which steps back by one: with count 4, Up from focus 0 gives (0+3)%4 = 3.
bool menu_focus_key(KeyCode key, uint8_t* focus, uint8_t count, bool sideways) {
    const bool back = key == KEY_UP || (sideways && key == KEY_LEFT);
    const bool on = key == KEY_DOWN || (sideways && key == KEY_RIGHT);
    if (!back && !on) return false;
    if (count == 0) return true;
    *focus = uint8_t((*focus % count + (back ? count - 1 : 1)) % count);
    return true;
}

bool skins_focus_key(KeyCode key) {
    const bool up = key == KEY_UP, down = key == KEY_DOWN;
    const bool left = key == KEY_LEFT, right = key == KEY_RIGHT;
    if (!up && !down && !left && !right) return false;
    // Rows: the models, the colour rows, DONE.
    constexpr int ROWS = 1 + SKIN_COLOR_ROWS + 1;
    // Focus numbering: the models come first from 0, then the colour rows at SKIN_COLOR_COLUMNS
    // each, then DONE.
    const int focus = menus.skins_focus % (SKINS_FOCUS_DONE + 1);
    int row = 0, column = focus;
    if (focus == SKINS_FOCUS_DONE) {
        // DONE has no column of its own, so the remembered column is used.
        row = ROWS - 1, column = menus.skins_column;
    } else if (focus >= SKIN_MODEL_COUNT) {
        row = 1 + (focus - SKIN_MODEL_COUNT) / SKIN_COLOR_COLUMNS;
        column = (focus - SKIN_MODEL_COUNT) % SKIN_COLOR_COLUMNS;
    }
    auto width = [](int r) {
        return r == 0 ? SKIN_MODEL_COUNT : r == ROWS - 1 ? 1 : SKIN_COLOR_COLUMNS;
    };
    if (up || down) {
        row = (row + (up ? ROWS - 1 : 1)) % ROWS;
        // A vertical move keeps the remembered column, clamped to the new row: a remembered column
        // of 5 on a row 4 wide lands on column 3.
        if (row != ROWS - 1) column = std::min(int(menus.skins_column), width(row) - 1);
    } else if (row != ROWS - 1) {
        column = (column + (left ? width(row) - 1 : 1)) % width(row);
        menus.skins_column = uint8_t(column);
    }
    if (row == 0)
        menus.skins_focus = uint8_t(column);
    else if (row == ROWS - 1)
        menus.skins_focus = SKINS_FOCUS_DONE;
    else
        menus.skins_focus = uint8_t(SKIN_MODEL_COUNT + (row - 1) * SKIN_COLOR_COLUMNS + column);
    return true;
}

void menu_draw_ring(const Layout* layout, Color color, const char* placeholder) {
    Vec2 centre, size;
    // A layout without this placeholder gets no ring.
    if (!layout_placeholder_rect(layout, placeholder, &centre, &size)) return;
    matrix_push();
    translate(centre);
    set_color(color);
    draw_sprite9(assets.hud_stroke, size.x + RING_GROWTH, size.y + RING_GROWTH, {0.5f, 0.5f});
    matrix_pop();
}

void settings_screen_open(bool from_pause) {
    menus.settings_open = true;
    menus.settings_from_pause = from_pause;
    menus.settings_focus = 0;
    show_page(0);
    show_values();
    sounds_ui(SOUND_BUTTON_PRESS);
}

void settings_screen_close() {
    menus.settings_open = false;
    bindings_typing = false;
    sounds_ui(SOUND_BUTTON_PRESS);
}

void settings_screen_key(KeyCode code, int mods) {
    const SettingsRow row = settings_row();
    // While the name is typed only the arrows (and the d-pad) move the ring.
    if (row == SettingsRow::name && code != KEY_UP && code != KEY_DOWN && type_name(code, mods)) {
        show_values();
        return;
    }
    // The key is mapped only after the typing check, so raw letters reach the name.
    code = bindings_menu_key(code);
    SettingsRow rows[uint8_t(SettingsRow::count)];
    const uint8_t n = ring_rows(rows);
    uint8_t at = 0;
    while (at < n && rows[at] != row) at++;
    // If the ringed row is not on the page shown, for example after the page changed, the ring
    // starts from the first row.
    if (at == n) at = 0;
    // Left and Right are not used for moving here, because they change values.
    if (menu_focus_key(code, &at, n, false)) {
        menus.settings_focus = uint8_t(rows[at]);
        show_values();
        return;
    }
    // Enter on BACK closes the screen; on any other row it steps the value forward below.
    if (code == KEY_ESCAPE || (code == KEY_ENTER && row == SettingsRow::back)) {
        settings_screen_close();
        return;
    }
    if (code == KEY_LEFT)
        change(row, -1);
    else if (code == KEY_RIGHT || code == KEY_ENTER)
        change(row, +1);
    show_values();
}

void settings_screen_press(Vec2 pos) {
    const Layout* layout = assets.settings_layout;
    constexpr SettingsRow STEPPED[] = {SettingsRow::volume, SettingsRow::music};
    constexpr const char* STEPS[][2] = {{"volume_down", "volume_up"}, {"music_down", "music_up"}};
    // Order of tests: BACK, then the tabs, then the volume steppers, then any other row.
    if (layout_hit(layout, "back_button", pos)) {
        settings_screen_close();
        return;
    }
    for (uint8_t page = 0; page < page_count(); page++) {
        if (!layout_hit(layout, SETTINGS_TABS[page], pos)) continue;
        // Pressing the tab of the page already shown only refreshes the values, with no sound.
        if (page != menus.settings_page) {
            show_page(page);
            menus.settings_focus = uint8_t(SettingsRow::tabs);
            sounds_ui(SOUND_BUTTON_PRESS);
        }
        show_values();
        return;
    }
    for (int i = 0; i < 2; i++) {
        for (int32_t step : {-1, +1}) {
            // step > 0 indexes 1, the up button, and -1 indexes 0, the down button.
            if (!layout_hit(layout, STEPS[i][step > 0], pos)) continue;
            menus.settings_focus = uint8_t(STEPPED[i]);
            change(STEPPED[i], step);
            show_values();
            return;
        }
    }
    // A press on another row of the page changes it as Enter does.
    for (uint8_t r = 0; r < uint8_t(SettingsRow::back); r++) {
        const auto row = SettingsRow(r);
        // The volume and music rows change only through their stepper buttons, so a press on the
        // row itself is ignored.
        if (row_page(row) != menus.settings_page || row == SettingsRow::volume ||
            row == SettingsRow::music || !layout_hit(layout, SETTINGS_ROWS[r], pos))
            continue;
        menus.settings_focus = r;
        change(row, +1);
        break;
    }
    show_values();
}

void settings_screen_pages_changed() {
    // After the pages reload, the page holding the ringed row is shown; if none holds it, the
    // current index is wrapped to the new page count.
    const uint8_t page = row_page(settings_row());
    show_page(page < SETTINGS_PAGE_MAX ? page : menus.settings_page);
    if (menus.settings_open) show_values();
}

void settings_screen_draw() {
    // The fullscreen value follows the window, which the platform switches
    // a frame after the request.
    set_value("#fullscreen", engine.fullscreen ? "On" : "Off");
    layout_draw(assets.settings_layout);
    const SettingsRow row = settings_row();
    menu_draw_ring(assets.settings_layout, MENU_RING_ON_PANEL,
                   row == SettingsRow::tabs ? SETTINGS_TABS[menus.settings_page]
                                            : SETTINGS_ROWS[uint8_t(row)]);
}

Vec2 status_markers_origin() {
    // The experience bar (hud.cpp) shows outside the lobby, centred at the top.
    const HudBar bar = hud_xp_bar();
    const float bar_left = bar.centre.x - bar.size.x * 0.5f;
    const float widest =
        std::max(markers.frozen ? tag_size(markers.frozen, {MARKER_PAD_X, MARKER_PAD_Y}).x : 0.0f,
                 markers.muted ? tag_size(markers.muted, {MARKER_PAD_X, MARKER_PAD_Y}).x : 0.0f);
    // The tags stay in the corner when the widest of them ends left of the bar, and always in the
    // lobby; otherwise they move below the bar with a 6-pixel gap.
    if (game.in_lobby || MARKER_INSET + widest < bar_left) return {MARKER_INSET, MARKER_INSET};
    return {MARKER_INSET, bar.centre.y + bar.size.y * 0.5f + 6.0f};
}

// Markers are listed in the order they are drawn: frozen, muted, quit. No more than max entries
// are written.
uint32_t menus_shown_markers(const char** out, uint32_t max) {
    uint32_t n = 0;
    auto shown = [&](const Label* l) {
        if (l && n < max) out[n++] = l->text;
    };
    if (engine.engine_paused) shown(markers.frozen);
    if (settings.muted) shown(markers.muted);
    if (engine_quit_pending(engine.last_frame_time)) shown(markers.quit);
    return n;
}

void status_markers_draw() {
    const Vec2 pad = {MARKER_PAD_X, MARKER_PAD_Y};
    const Vec2 origin = status_markers_origin();
    float y = origin.y;
    // The frozen tag's height plus a 6-pixel gap pushes the muted tag down; when not frozen, the
    // muted tag sits at the origin.
    if (engine.engine_paused) y += draw_marker(markers.frozen, {MARKER_INSET, y}, pad) + 6.0f;
    if (settings.muted) draw_marker(markers.muted, {MARKER_INSET, y}, pad);
    if (engine_quit_pending(engine.last_frame_time) && markers.quit) {
        // Above the tank, which stands at the centre.
        const Vec2 quit_pad = {24.0f, 16.0f};
        const Vec2 size = tag_size(markers.quit, quit_pad);
        // The quit tag is centred across the screen, with its top at 30% of the screen's height.
        draw_marker(markers.quit, {(screen_w - size.x) * 0.5f, screen_h * 0.3f}, quit_pad);
    }
}

void menus_run_started() {
    // The hint is shown only to a player with no score yet.
    hint.on = game.best_score == 0;
    hint.shown = 0.0f;
}

bool first_run_hint_showing() { return hint.on; }

const char* first_run_hint_steer_text() { return hint.steer ? hint.steer->text : ""; }

void menus_update(float dt) {
    const GameState& g = game;
    hint.words = engine.input_kind;
    // The prompts are rewritten every frame, in the lobby too, so they follow a change of input at
    // once.
    set_label_text(hint.steer, steer_words(hint.words));
    show_key_words(hint.words);
    if (!hint.on || g.in_lobby) return;
    // Gone once the tank moves, or after its time, or when the run ends.
    if (g.game_over || g.steer_dir.x != 0.0f || g.steer_dir.z != 0.0f) hint.on = false;
    if (!g.paused && !g.level_up_open) hint.shown += dt;
    if (hint.shown > FIRST_RUN_HINT_SECONDS) hint.on = false;
}

void first_run_hint_draw() {
    const GameState& g = game;
    if (!hint.on || g.in_lobby || g.paused || g.level_up_open || !hint.steer || !hint.turret)
        return;
    const Vec2 pad = {20.0f, 12.0f};
    const float gap = 10.0f;
    const float w = std::max(text_width(hint.steer), text_width(hint.turret)) + 2.0f * pad.x;
    const float h = text_height(hint.steer) + text_height(hint.turret) + gap + 2.0f * pad.y;
    matrix_push();
    // Below the tank, which stands at the centre.
    translate({screen_w * 0.5f, screen_h * 0.68f});
    set_color(MARKER_BACK);
    // The box is anchored at its top centre, at the point set above.
    draw_sprite9(assets.hud_rect, w, h, {0.5f, 0.0f});
    set_color(MARKER_TEXT);
    // The origin moves first to the centre of the steer line, then by half of both line heights
    // plus the gap to the centre of the turret line.
    translate({0.0f, pad.y + text_height(hint.steer) * 0.5f});
    draw_label(hint.steer, {0.5f, 0.5f});
    translate({0.0f, (text_height(hint.steer) + text_height(hint.turret)) * 0.5f + gap});
    draw_label(hint.turret, {0.5f, 0.5f});
    matrix_pop();
}
