// menus.h: what the screens share beyond their own buttons: the ring that
// keys move between a screen's buttons, the settings screen, and the small
// markers drawn over every screen (Q's question, the frozen world, the
// muted sound).
//
// Up and Down move the ring; in the lobby Left and Right do too. Enter takes
// the button ringed, Escape goes back. What a press means here is
// bindings_menu_key's (engine/bindings.h): the steering keys move the ring
// as the arrows do, and a pad's d-pad, A and B are the arrows, Enter and
// Escape, so every menu works from a pad as well.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/bindings.h"
#include "engine/keys.h"
#include "engine/types.h"
#include "game/capacities.h"

struct Layout;

// The buttons the ring moves over, in order, by placeholder name.
// The lobby's last, WATCH, is in its own layout (assets.lobby_watch_layout)
// and on the ring only while the best run can be watched.
enum class LobbyButton : uint8_t { play, daily, skins, scores, settings, watch };
constexpr const char* LOBBY_BUTTONS[] = {"play_button",   "daily_button",    "skins_button",
                                         "scores_button", "settings_button", "watch_button"};
// The game-over screen's: CONTINUE, and WATCH (assets.game_over_watch_layout)
// while the run can be watched.
constexpr const char* GAME_OVER_BUTTONS[] = {"continue_button", "watch_button"};
constexpr const char* PAUSE_BUTTONS[] = {"resume_button", "restart_button", "settings_button",
                                         "lobby_button"};
// The settings' rows, then the two that every page has: BACK, and the tabs
// that turn the page (on the ring after BACK, so Down from BACK wraps to them
// and on to the first row). Which page shows a row is the script's to say
// (the page whose layout has the row's placeholder): a larger interface
// scale spreads the rows over more pages.
enum class SettingsRow : uint8_t {
    volume,
    music,
    sound,
    fullscreen,
    msaa,
    fps,
    quality,
    online,
    name,
    motion,
    scale,
    controls,  // opens the controls page
    back,
    tabs,
    count
};
constexpr const char* SETTINGS_ROWS[] = {
    "volume_row", "music_row",  "sound_row", "fullscreen_row", "msaa_row",     "fps_row",
    "quality_row", "online_row", "name_row", "motion_row",    "scale_row",    "controls_row",
    "back_button", "tabs"};
static_assert(std::size(SETTINGS_ROWS) == size_t(SettingsRow::count));
// The settings script is loaded for up to SETTINGS_PAGE_MAX pages (assets.h);
// a page it does not describe is empty and not shown. Tab i turns to page i.
constexpr const char* SETTINGS_TABS[] = {"tab_1", "tab_2", "tab_3", "tab_4"};
constexpr uint8_t LOBBY_BUTTON_COUNT = 6;  // with WATCH
constexpr uint8_t PAUSE_BUTTON_COUNT = 4;
// The skins popup's ring is on a model cell (0 to SKIN_MODEL_COUNT - 1), a
// colour swatch (SKIN_MODEL_COUNT + colour) or DONE.
constexpr uint8_t SKINS_FOCUS_DONE = SKIN_MODEL_COUNT + SKIN_COLOR_COUNT;
// The controls page's ring: each action's key and button cells, row by
// row (2 * action + 0 the key, + 1 the button), then RESET TO DEFAULTS and
// BACK side by side.
constexpr uint8_t CONTROLS_RESET_CELL = 2 * ACTION_COUNT;
constexpr uint8_t CONTROLS_BACK_CELL = CONTROLS_RESET_CELL + 1;
constexpr uint8_t CONTROLS_CELL_COUNT = CONTROLS_BACK_CELL + 1;

struct MenuState {
    uint8_t lobby_focus;      // index into LOBBY_BUTTONS
    uint8_t pause_focus;      // index into PAUSE_BUTTONS
    uint8_t game_over_focus;  // index into GAME_OVER_BUTTONS
    uint8_t settings_focus;   // a SettingsRow
    uint8_t settings_page;    // the page shown, from 0
    uint8_t skins_focus;      // a model, a colour or SKINS_FOCUS_DONE
    uint8_t skins_column;     // the column Up or Down from DONE comes back to
    bool settings_open;
    bool scores_open;
    bool scores_today;            // the day's board rather than the player's own runs
    uint8_t scores_focus;         // a row of the table, or the table's count for BACK
    uint8_t scores_first;         // the first row shown (a larger interface scale shows fewer)
    bool settings_from_pause;     // back leads to the pause menu, else to the lobby
    bool controls_open;           // the controls page, over the settings screen
    uint8_t controls_focus;       // a cell of the controls page
    bool lobby_seen, pause_seen,  // the screen showed at the last look: its ring starts
        game_over_seen;           // on its first button each time it opens
};
extern MenuState menus;

// After game_init: the settings screen's texts and the markers' labels.
void menus_init();
void menus_shutdown();

// Each frame and before a key or press is handled: a screen that has just
// opened gets its ring on its first button.
void menus_sync();

// The buttons the lobby's and the game-over screen's rings go over now.
uint8_t lobby_button_count();
uint8_t game_over_button_count();

// Draws the lobby's or the game-over screen's ring around its button `focus`.
void menu_draw_lobby_ring();
void menu_draw_game_over_ring();

// Moves *focus over `count` buttons for a ring key, a menu key
// (bindings_menu_key): Up, Down, with `sideways` also Left, Right; wraps at
// the ends. True when the key was one.
bool menu_focus_key(KeyCode key, uint8_t* focus, uint8_t count, bool sideways);

// The skins popup's ring over its grid: the row of models, the rows of
// colour swatches, then DONE. Up and Down (a menu key, bindings_menu_key)
// go from row to row, keeping the column, and wrap from the models to DONE
// and back; Left and Right go along a row, wrapping. True when the key was
// one of those.
bool skins_focus_key(KeyCode key);

// Draws the ring around the named placeholder of `layout`: white on the dark
// panels, dark blue straight over the field.
constexpr Color MENU_RING_ON_PANEL = color_rgba(255, 255, 255, 255);
constexpr Color MENU_RING_ON_FIELD = color_rgba(25, 40, 80, 255);
void menu_draw_ring(const Layout* layout, Color color, const char* placeholder);

// ---- the settings screen ------------------------------------------------
void settings_screen_open(bool from_pause);
void settings_screen_close();
// `mods` tells a capital letter while the name is typed.
void settings_screen_key(KeyCode code, int mods = 0);
void settings_screen_press(Vec2 pos);
void settings_screen_draw();
// The layouts were loaded again (the interface scale changed): the page
// shown is the one that now holds the ringed row.
void settings_screen_pages_changed();

// ---- the controls page (controls_view.cpp) --------------------------------
// Opened from the settings screen, which is under it and comes back with
// BACK or Escape. Enter or a press on a cell waits for the new key or
// button (bindings_listening); Escape, B or Back, or a press anywhere,
// stops waiting. A key or button another action has, or one the menus
// keep, is refused with a line saying so.
void controls_screen_open();
void controls_screen_close();
void controls_screen_key(KeyCode code);  // a key's or a button's code, as it came
void controls_screen_press(Vec2 pos);
void controls_screen_draw();

// ---- the scores screen (scores_view.cpp) ---------------------------------
void scores_screen_open();
void scores_screen_close();
void scores_screen_key(KeyCode code);  // a menu key (bindings_menu_key)
void scores_screen_press(Vec2 pos);
void scores_screen_draw();
// The game-over screen's line about sending the run to the board.
void scores_show_online_line();
// The lobby's daily line: the date, and today's best daily score.
void scores_show_daily_line();
// The game-over screen's line under the score: a new best, the run's place
// in the table, or the best score.
void scores_show_game_over_line(uint64_t score, uint64_t best_before, uint32_t place);

// Q's question while it waits, and the frozen and muted markers.
void status_markers_draw();
// The texts of the markers status_markers_draw shows now, at most `max`;
// their count.
uint32_t menus_shown_markers(const char** out, uint32_t max);
// Where the markers' column starts (its top-left corner): the top-left
// corner of the screen, or below the experience bar while it shows and
// reaches that far left.
Vec2 status_markers_origin();

// ---- the first run's hint and the words that fit the input in use -------

// Seconds of play the first run's hint shows at most.
constexpr float FIRST_RUN_HINT_SECONDS = 12.0f;

// A run starts: with no best score yet (a first run) the hint shows how to
// steer, in the words of the input in use, and that the turret fires by
// itself, until the tank first moves.
void menus_run_started();
bool first_run_hint_showing();
const char* first_run_hint_steer_text();  // the steering line as it reads now
// After each update: the hint's time, and the screens' key words (Enter or
// A, Esc or B) following the input in use.
void menus_update(float dt);
void first_run_hint_draw();
