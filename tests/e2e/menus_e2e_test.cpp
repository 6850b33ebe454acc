// The menus with keys, pointer and pad: the pause menu's four ways on, the
// settings screen saved and read back at the next start (an earlier
// version's one-byte file too), and Q asking first during a run.
#include "e2e_util.h"

#include <cstring>
#include <string>

#include "engine/bindings.h"
#include "engine/gamepad.h"
#include "engine/pool.h"
#include "platform/input.h"
#include "presentation/controls.h"
#include "presentation/hud.h"
#include "presentation/menus.h"
#include "presentation/replays.h"
#include "presentation/settings.h"
#include "render/label.h"

namespace {

using MenusE2e = GameE2e;

// A scripted pad for the frame poll: the buttons held now.
GamepadState pad_now;
bool read_pad(int slot, GamepadState* state, const char** name) {
    if (slot != 0) return false;
    *state = pad_now;
    *name = "scripted pad";
    return true;
}

// One pad button pressed and released over two frames.
void pad_press(int button) {
    pad_now.buttons[button] = 1;
    harness_frames(1, E2E_DT);
    pad_now.buttons[button] = 0;
    harness_frames(1, E2E_DT);
}

void start_run_with_score(uint64_t score) {
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.in_lobby);
    harness_frames(3, E2E_DT);
    game.score = score;
}

const Bindings DEFAULT_BINDINGS = bindings_default();

const char* label_text(const Layout* layout, const char* name) {
    const Label* l = layout_find_label(layout, name);
    return l ? l->text : "<none>";
}

TEST_F(MenusE2e, PauseMenuResumesRestartsAndQuitsToTheLobby) {
    frames(5);
    // Keys: Escape opens the menu on RESUME; Down then Enter restarts. The
    // score so far counts toward the best.
    start_run_with_score(321);
    game.player_pos.x = 3.0f;
    harness_press_key(GLFW_KEY_ESCAPE);
    ASSERT_TRUE(game.paused);
    frames(2);
    shot("menus_pause");
    EXPECT_EQ(menus.pause_focus, 0);
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_ENTER);
    frames(2);
    EXPECT_FALSE(game.paused);
    EXPECT_FALSE(game.in_lobby);
    EXPECT_EQ(game.score, 0u);
    EXPECT_FLOAT_EQ(game.player_pos.x, 0.0f);
    EXPECT_EQ(game.best_score, 321u);
    EXPECT_EQ(saved_file("best_score"), std::string("\x41\x01\0\0\0\0\0\0", 8));

    // The pointer: the pause button, then "QUIT TO LOBBY".
    frames(3);
    harness_click(screen_w - PAUSE_BUTTON_INSET, PAUSE_BUTTON_INSET);
    ASSERT_TRUE(game.paused);
    click_placeholder(assets.pause_layout, "lobby_button");
    frames(1);
    EXPECT_TRUE(game.in_lobby);
    EXPECT_FALSE(game.paused);

    // The pad: B pauses, the d-pad moves down to the last button and wraps
    // back to the first, A takes it (resume); then down thrice and A quits.
    input_set_gamepad_reader(read_pad);
    pad_now = {};
    harness_press_key(GLFW_KEY_ENTER);
    frames(2);
    pad_press(GAMEPAD_BUTTON_B);
    ASSERT_TRUE(game.paused);
    for (int i = 0; i < 4; i++) pad_press(GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(menus.pause_focus, 0);
    pad_press(GAMEPAD_BUTTON_A);
    EXPECT_FALSE(game.paused);
    pad_press(GAMEPAD_BUTTON_B);
    ASSERT_TRUE(game.paused);
    EXPECT_EQ(menus.pause_focus, 0);  // each opening starts on RESUME
    for (int i = 0; i < 3; i++) pad_press(GAMEPAD_BUTTON_DPAD_DOWN);
    pad_press(GAMEPAD_BUTTON_A);
    EXPECT_TRUE(game.in_lobby);
    input_set_gamepad_reader(nullptr);
}

// The settings are on two pages: a tab turns the page, and the second
// page's choices are kept like the first's.
TEST_F(MenusE2e, SettingsTabsTurnThePageAndItsChoicesAreKept) {
    frames(3);
    click_placeholder(assets.lobby_layout, "settings_button");
    ASSERT_TRUE(menus.settings_open);
    EXPECT_EQ(assets.settings_layout, assets.settings_pages[0]);
    click_placeholder(assets.settings_layout, "music_down");
    EXPECT_EQ(settings.music_volume, 50);
    EXPECT_STREQ(label_text(assets.settings_layout, "#music"), "50");
    click_placeholder(assets.settings_layout, "tab_2");
    EXPECT_EQ(assets.settings_layout, assets.settings_pages[1]);
    EXPECT_EQ(menus.settings_page, 1);
    click_placeholder(assets.settings_layout, "motion_row");
    click_placeholder(assets.settings_layout, "scale_row");
    click_placeholder(assets.settings_layout, "scale_row");
    EXPECT_TRUE(settings.reduced_motion);
    EXPECT_STREQ(label_text(assets.settings_layout, "#scale"), "150 %");
    EXPECT_EQ(layout_ui_scale(), 1.5f);  // every screen laid out again at once
    EXPECT_STREQ(label_text(assets.settings_pages[0], "#music"), "50");  // texts kept through it
    // A row of the other page is not under the pointer here: the first
    // page's volume buttons stand where the second page's rows are.
    EXPECT_FALSE(layout_hit(assets.settings_layout, "volume_up",
                            layout_placeholder_pos(assets.settings_pages[0], "volume_up")));
    // Larger, the rows are spread over more pages, so the screen grows as
    // far as asked; the page shown is the one holding the ringed row.
    EXPECT_EQ(layout_scale(assets.settings_layout), 1.5f);
    EXPECT_EQ(menus.settings_page, 3);
    EXPECT_EQ(SettingsRow(menus.settings_focus), SettingsRow::scale);
    click_placeholder(assets.settings_layout, "tab_2");
    for (int i = 0; i < 3; i++) harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(SettingsRow(menus.settings_focus), SettingsRow::fps);
    frames(1);
    shot("menus_settings_150");
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.settings_open);

    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_EQ(settings.music_volume, 50);
    EXPECT_TRUE(settings.reduced_motion);
    EXPECT_EQ(settings.ui_scale, 2);
    EXPECT_EQ(layout_ui_scale(), 1.5f);
    // The screen opens on its first page again.
    click_placeholder(assets.lobby_layout, "settings_button");
    EXPECT_EQ(assets.settings_layout, assets.settings_pages[0]);
}

// The quality chosen is the next start's: it stands over config.txt's.
TEST_F(MenusE2e, TheSavedQualityIsTheNextStartsOwn) {
    frames(3);
    click_placeholder(assets.lobby_layout, "settings_button");
    for (int i = 0; i < 6; i++) harness_press_key(GLFW_KEY_DOWN);
    ASSERT_EQ(menus.settings_focus, uint8_t(SettingsRow::quality));
    harness_press_key(GLFW_KEY_LEFT);  // High to Auto
    harness_press_key(GLFW_KEY_LEFT);  // to Low
    EXPECT_EQ(engine.quality, QualitySetting::low);
    harness_press_key(GLFW_KEY_ESCAPE);
    harness_stop();
    engine_start_quality = QUALITY_SETTING_COUNT;  // no setting fixed by the test
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_EQ(engine.quality, QualitySetting::low);
    EXPECT_EQ(frame_budget_scale(engine.frame_budget), 0.5f);
    EXPECT_EQ(engine.frame_budget.tier, QualityTier::no_model_shadows);
}

// The player looking away and back, through the platform's own callbacks:
// the window's focus, its minimising, the pad in use pulled out.
bool pad_plugged;
bool read_plugged_pad(int slot, GamepadState* state, const char** name) {
    return pad_plugged && read_pad(slot, state, name);
}
struct LookAway {
    const char* what;
    void (*away)();
    void (*back)();
};
const LookAway LOOK_AWAY[] = {
    {"the focus lost", [] { input_on_focus(platform_window, GLFW_FALSE); },
     [] { input_on_focus(platform_window, GLFW_TRUE); }},
    {"minimised", [] { input_on_iconify(platform_window, GLFW_TRUE); },
     [] { input_on_iconify(platform_window, GLFW_FALSE); }},
    {"the pad pulled out",
     [] {
         pad_plugged = false;
         harness_frames(1, E2E_DT);
     },
     [] {
         pad_plugged = true;
         harness_frames(1, E2E_DT);
     }},
};

// A run in play pauses when the player looks away and stays paused when they
// look back; the lobby, the level-up choice and the game-over screen are
// left as they are, and a watched replay pauses itself.
TEST_F(MenusE2e, ARunInPlayPausesWhenThePlayerLooksAway) {
    tunables.player_initial_hp = 1.0f;  // any hit ends the run, for the game over below
    pad_now = {};
    pad_plugged = true;
    input_set_gamepad_reader(read_plugged_pad);
    frames(5);
    for (const LookAway& look : LOOK_AWAY) {
        SCOPED_TRACE(look.what);
        look.away();
        frames(1);
        EXPECT_TRUE(game.in_lobby);
        EXPECT_FALSE(game.paused);
        look.back();

        harness_press_key(GLFW_KEY_ENTER);
        ASSERT_FALSE(game.in_lobby);
        frames(3);
        look.away();
        EXPECT_TRUE(game.paused);
        const float played = game.run_time;
        frames(5);
        look.back();
        frames(2);
        EXPECT_TRUE(game.paused);          // the player resumes, not the window
        EXPECT_EQ(game.run_time, played);  // the world stood still
        click_placeholder(assets.pause_layout, "lobby_button");
        ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 3));
    }

    // The level-up choice waits for its pick without a pause.
    const LookAway& focus = LOOK_AWAY[0];
    harness_press_key(GLFW_KEY_ENTER);
    frames(3);
    open_level_up();
    ASSERT_TRUE(game.level_up_open);
    focus.away();
    frames(1);
    EXPECT_FALSE(game.paused);
    EXPECT_TRUE(game.level_up_open);
    focus.back();
    harness_press_key(GLFW_KEY_1);
    frames(2);
    ASSERT_FALSE(game.level_up_open);

    // Nor does the game-over screen change; a watched replay pauses itself.
    Enemy* e = pool_new<Enemy>(&game.enemy_pool);
    e->position = game.player_pos;
    e->hp = e->max_hp = 5;
    e->move_speed = 0;
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 30 * 30));
    focus.away();
    frames(1);
    EXPECT_TRUE(game.game_over_ready);
    EXPECT_FALSE(game.paused);
    focus.back();
    harness_press_key(GLFW_KEY_RIGHT);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(replays_watching());
    frames(5);
    EXPECT_FALSE(replays_watch_status().paused);
    focus.away();
    EXPECT_TRUE(replays_watch_status().paused);
    focus.back();
    input_set_gamepad_reader(nullptr);
}

TEST_F(MenusE2e, SettingsAreAppliedSavedAndReadAtTheNextStart) {
    frames(5);
    // From the lobby with the pointer.
    click_placeholder(assets.lobby_layout, "settings_button");
    ASSERT_TRUE(menus.settings_open);
    EXPECT_STREQ(label_text(assets.settings_layout, "#volume"), "70");
    click_placeholder(assets.settings_layout, "volume_up");
    click_placeholder(assets.settings_layout, "volume_up");
    EXPECT_EQ(engine.sound_volume, 90);
    click_placeholder(assets.settings_layout, "sound_row");
    EXPECT_TRUE(settings.muted);
    // Keys: down to anti-aliasing, Left steps from automatic back to 8x,
    // which waits for the next start and says so.
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(menus.settings_focus, uint8_t(SettingsRow::msaa));
    harness_press_key(GLFW_KEY_LEFT);
    EXPECT_EQ(settings.msaa_samples, 8);
    EXPECT_STREQ(label_text(assets.settings_layout, "#msaa"), "8x");
    EXPECT_STRNE(label_text(assets.settings_layout, "#note"), "");
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_TRUE(engine.fps_enabled_in_release);
    frames(40);  // the frame-rate label has had a second to show
    shot("menus_settings");
    // The quality takes hold at once (the test's High is put back for the
    // pictures).
    harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(menus.settings_focus, uint8_t(SettingsRow::quality));
    EXPECT_STREQ(label_text(assets.settings_layout, "#quality"), "High");
    harness_press_key(GLFW_KEY_RIGHT);
    EXPECT_EQ(engine.quality, QualitySetting::medium);
    EXPECT_EQ(frame_budget_scale(engine.frame_budget), 0.7f);
    EXPECT_STREQ(label_text(assets.settings_layout, "#quality"), "Medium");
    harness_press_key(GLFW_KEY_LEFT);
    EXPECT_EQ(engine.quality, QualitySetting::high);
    // Online scores need a board, which the shipped config.txt does not name.
    // They are on the second page: down past BACK to the tabs, Right turns
    // the page.
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(menus.settings_focus, uint8_t(SettingsRow::tabs));
    harness_press_key(GLFW_KEY_RIGHT);
    EXPECT_EQ(menus.settings_page, 1);
    harness_press_key(GLFW_KEY_DOWN);
    EXPECT_STREQ(label_text(assets.settings_layout, "#online"), "No board");
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_EQ(settings.online, OnlineScores::off);
    // Up wraps to the tabs, then BACK; Enter there returns to the lobby,
    // where Enter still plays.
    harness_press_key(GLFW_KEY_UP);
    harness_press_key(GLFW_KEY_UP);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_FALSE(menus.settings_open);
    EXPECT_TRUE(game.in_lobby);
    // Music 60; the controls the defaults (W, S, A, D, Esc and B, M, P, 1 and X, 2 and Y, Q).
    EXPECT_EQ(saved_file("settings"),
              std::string("\x01\x5a\x00\x08\x01\x00", 6) + std::string(17, '\0') +
                  std::string("\x3c\x00\x00", 3) +
                  std::string("\x29\xff\x25\xff\x13\xff\x16\xff\x31\x01\x1f\xff\x22\xff\x08\x02"
                              "\x09\x03\x23\xff",
                              20) +
                  std::string("\x01", 1));  // quality High, as the tests draw

    // The next start reads them back over config.txt's values.
    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_EQ(engine.sound_volume, 90);
    EXPECT_EQ(engine.msaa_samples, 8);
    EXPECT_TRUE(engine.fps_enabled_in_release);
    EXPECT_TRUE(settings.muted);
    EXPECT_FALSE(engine.fullscreen_saved);

    // From the pause menu, fullscreen switches the window now; BACK returns
    // to the pause menu.
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_ESCAPE);
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(menus.settings_open);
    click_placeholder(assets.settings_layout, "fullscreen_row");
    frames(2);
    EXPECT_TRUE(engine.fullscreen);
    EXPECT_EQ(saved_file("settings")[2], '\x01');
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.settings_open);
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(menus.pause_focus, 2);  // the ring stays on SETTINGS
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(game.paused);
}

TEST_F(MenusE2e, AnEarlierVersionsOneByteSettingsStillMutes) {
    harness_stop();
    FILE* f = fopen(harness_saved_file("settings").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputc(1, f);
    fclose(f);
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_TRUE(settings.muted);
    EXPECT_EQ(engine.sound_volume, 70);  // config.txt's
    EXPECT_FALSE(engine.fps_enabled_in_release);
    frames(2);
    EXPECT_EQ(saved_file("settings"), std::string("\x01", 1));  // read, not rewritten
}

TEST_F(MenusE2e, QDuringARunAsksFirstAndTimesOut) {
    frames(5);
    start_run_with_score(10);
    frames(2);
    harness_press_key(GLFW_KEY_Q);
    EXPECT_FALSE(engine.quit_requested);
    frames(2);
    EXPECT_TRUE(engine_quit_pending(engine.last_frame_time));
    shot("menus_quit_question");
    // The question times out; the next Q asks again.
    frames(int(QUIT_CONFIRM_SECONDS / E2E_DT) + 5);
    EXPECT_FALSE(engine_quit_pending(engine.last_frame_time));
    harness_press_key(GLFW_KEY_Q);
    EXPECT_FALSE(engine.quit_requested);
    frames(3);
    harness_press_key(GLFW_KEY_Q);
    EXPECT_TRUE(engine.quit_requested);
}

TEST_F(MenusE2e, FirstRunHintSpeaksOfTheInputInUseUntilTheTankMoves) {
    frames(5);
    EXPECT_STREQ(label_text(assets.lobby_layout, "Enter to play"), "Enter to play");
    click_placeholder(assets.lobby_layout, "play_button");
    frames(2);
    ASSERT_TRUE(first_run_hint_showing());
    EXPECT_STREQ(first_run_hint_steer_text(), "Hold the mouse button and drag to steer");
    // A pad's push changes the words; the lobby's and the pause menu's too.
    input_set_gamepad_reader(read_pad);
    pad_now = {};
    pad_press(GAMEPAD_BUTTON_B);
    EXPECT_STREQ(first_run_hint_steer_text(), "Steer with the left stick or the d-pad");
    EXPECT_STREQ(label_text(assets.pause_layout, "Esc to resume"), "B to resume");
    EXPECT_STREQ(label_text(assets.lobby_layout, "Enter to play"), "A to play");
    pad_press(GAMEPAD_BUTTON_B);
    input_set_gamepad_reader(nullptr);
    ASSERT_FALSE(game.paused);
    EXPECT_TRUE(first_run_hint_showing());  // the pause did not end it
    harness_key(GLFW_KEY_D, GLFW_PRESS);
    frames(3);
    EXPECT_STREQ(first_run_hint_steer_text(), "Steer with W A S D or the arrow keys");
    harness_key(GLFW_KEY_D, GLFW_RELEASE);
    EXPECT_FALSE(first_run_hint_showing());

    // A run started with a best score shows none; nor does a first run that
    // stands still past the hint's time.
    game.best_score = 40;
    harness_press_key(GLFW_KEY_ESCAPE);
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_ENTER);  // restart
    frames(2);
    ASSERT_FALSE(game.in_lobby);
    EXPECT_FALSE(first_run_hint_showing());
}

// The key hints say what the ringed button does, in the words of the input
// in use, and nothing on a touch screen; the lobby's first hint says how to
// reach the skins with that input.
TEST_F(MenusE2e, PromptsFollowTheRingAndTheInputInUse) {
    frames(3);
    const auto lobby = [] { return std::string(label_text(assets.lobby_layout, "Enter to play")); };
    const auto skins_hint = [] {
        return std::string(label_text(assets.lobby_layout, "Tap to change tank"));
    };
    engine.input_kind = InputKind::keys;
    frames(1);
    EXPECT_EQ(lobby(), "Enter to play");
    EXPECT_EQ(skins_hint(), "SKINS changes your tank");
    struct Step {
        int key;
        const char* says;
    } steps[] = {{GLFW_KEY_RIGHT, "Enter for the daily run"},
                 {GLFW_KEY_RIGHT, "Enter to change tank"},
                 {GLFW_KEY_RIGHT, "Enter for your scores"},
                 {GLFW_KEY_RIGHT, "Enter for settings"},
                 {GLFW_KEY_RIGHT, "Enter to play"}};  // no best run kept: WATCH is not on the ring
    for (const Step& s : steps) {
        harness_press_key(s.key);
        frames(1);
        EXPECT_EQ(lobby(), s.says);
    }
    engine.input_kind = InputKind::mouse;
    frames(1);
    EXPECT_EQ(skins_hint(), "Click SKINS to change tank");
    engine.input_kind = InputKind::touch;
    frames(1);
    EXPECT_EQ(lobby(), "");
    EXPECT_EQ(skins_hint(), "Tap SKINS to change tank");
    EXPECT_STREQ(label_text(assets.pause_layout, "Esc to resume"), "");
    EXPECT_STREQ(label_text(assets.game_over_layout, "Enter to continue"), "");
    // A level-up's cards are tapped, and the markers name no key, where
    // there are no keys; a pad's X and Y take the cards.
    const auto markers = [] {
        const char* shown[4];
        std::string out;
        for (uint32_t i = 0; i < menus_shown_markers(shown, 4); i++)
            out += std::string(shown[i]) + ";";
        return out;
    };
    settings_toggle_mute();
    const struct {
        InputKind kind;
        const char *left, *right, *markers;
    } cards[] = {{InputKind::touch, "", "", "Frozen;Muted;"},
                 {InputKind::pad, "press X", "press Y", "Frozen;Muted;"},
                 {InputKind::mouse, "press 1", "press 2", "Frozen (P);Muted (M);"},
                 {InputKind::keys, "press 1", "press 2", "Frozen (P);Muted (M);"}};
    for (const auto& c : cards) {
        engine.input_kind = c.kind;
        engine.engine_paused = false;
        frames(1);
        engine.engine_paused = true;  // frozen, as P does (a key would be the input in use)
        EXPECT_STREQ(label_text(assets.level_up_layout, "press 1"), c.left) << int(c.kind);
        EXPECT_STREQ(label_text(assets.level_up_layout, "press 2"), c.right) << int(c.kind);
        EXPECT_EQ(markers(), c.markers) << int(c.kind);
    }
    engine.engine_paused = false;
    settings_toggle_mute();

    // The settings screen says how a value changes, and what the frame
    // rate's three numbers are.
    engine.input_kind = InputKind::keys;
    frames(1);
    for (int i = 0; i < int(LobbyButton::settings); i++) harness_press_key(GLFW_KEY_RIGHT);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_TRUE(menus.settings_open);
    EXPECT_STREQ(label_text(assets.settings_layout, "#note"), "Left and Right change the value");
    for (int i = 0; i < int(SettingsRow::fps); i++) harness_press_key(GLFW_KEY_DOWN);
    EXPECT_STREQ(label_text(assets.settings_layout, "#note"),
                 "Frames a second: the last second, the fewest, the most");
}

// Alt+Enter's fullscreen is the player's choice as much as the settings'
// switch: it is saved, and the next start opens as it was left.
TEST_F(MenusE2e, FullscreenByAltEnterIsSavedLikeTheSwitch) {
    frames(3);
    EXPECT_FALSE(settings.fullscreen);
    harness_press_key(GLFW_KEY_P);  // a frozen world saves it too
    harness_key(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
    harness_key(GLFW_KEY_ENTER, GLFW_RELEASE, GLFW_MOD_ALT);
    frames(2);
    EXPECT_TRUE(engine.fullscreen);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_EQ(saved_file("settings")[2], '\x01');
    harness_press_key(GLFW_KEY_P);
    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    frames(2);
    EXPECT_TRUE(engine.fullscreen) << "the next start opens fullscreen";
    harness_key(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
    harness_key(GLFW_KEY_ENTER, GLFW_RELEASE, GLFW_MOD_ALT);
    frames(2);
    EXPECT_FALSE(engine.fullscreen);
    EXPECT_EQ(saved_file("settings")[2], '\x00');
}

// P and M leave a marker in the top-left corner, so a frozen world never
// looks hung and a silent game never looks broken.
TEST_F(MenusE2e, FrozenAndMutedShowAMarker) {
    frames(5);
    const Color field = pixel(20, 30);
    auto marked = [&] { return lum(pixel(20, 30)) < lum(field) / 2; };
    EXPECT_FALSE(marked());
    harness_press_key(GLFW_KEY_P);
    frames(1);
    EXPECT_TRUE(marked()) << "no marker while frozen";
    harness_press_key(GLFW_KEY_P);
    frames(1);
    EXPECT_FALSE(marked());
    harness_press_key(GLFW_KEY_M);
    frames(1);
    EXPECT_TRUE(marked()) << "no marker while muted";
    harness_press_key(GLFW_KEY_M);
    frames(1);
    EXPECT_FALSE(marked());
}

// In play the experience bar runs along the top: the markers stand below
// it rather than over its left end.
TEST_F(MenusE2e, MarkersStandClearOfTheExperienceBar) {
    frames(3);
    EXPECT_EQ(status_markers_origin().y, 12.0f);  // the lobby has no bar
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_M);
    frames(2);
    ASSERT_FALSE(game.in_lobby);
    const Tunables& t = tunables;
    const float bar_bottom = t.xp_bar_y_portrait + (t.xp_bar_h + 4.0f) * 0.5f;
    const Vec2 at = status_markers_origin();
    EXPECT_GT(at.y, bar_bottom);
    const Color field = pixel(int(at.x) + 8, int(at.y) + 120);
    EXPECT_LT(lum(pixel(int(at.x) + 8, int(at.y) + 18)), lum(field) / 2)
        << "the marker is drawn there";
    harness_press_key(GLFW_KEY_M);
}

// A larger interface scale draws the experience bar, its level and the
// score larger in play: the bar grows down from its top edge, no wider than
// leaves the pause button clear, and the markers still stand below it.
TEST_F(MenusE2e, TheBarAndTheScoreGrowWithTheInterfaceScale) {
    frames(3);
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_M);
    game.player_hp = 1e6f;
    ASSERT_FALSE(game.in_lobby);
    const Tunables& t = tunables;
    const float outer_h = t.xp_bar_h + 4.0f;
    const float top = t.xp_bar_y_portrait - outer_h * 0.5f;
    // Right of the level's words: inside the bar at 150 %, below it at 100
    // and 125 %.
    const int probe_x = int(screen_w * 0.5f) + 150, probe_y = int(top + outer_h * 1.3f);
    for (float k : {1.0f, 1.25f, 1.5f}) {
        SCOPED_TRACE(k);
        layout_set_ui_scale(k);
        game_reload_layouts();
        frames(2);
        const HudBar bar = hud_xp_bar();
        EXPECT_FLOAT_EQ(bar.size.y, outer_h * k);
        EXPECT_FLOAT_EQ(bar.centre.y - bar.size.y * 0.5f, top);
        EXPECT_GE(bar.size.x, t.xp_bar_w + 4.0f - 0.01f);  // never narrower than at 100 %
        EXPECT_LE(bar.centre.x + bar.size.x * 0.5f, screen_w - PAUSE_BUTTON_INSET - 24.0f)
            << "the bar runs under the pause button";
        EXPECT_GT(status_markers_origin().y, bar.centre.y + bar.size.y * 0.5f);
        const Color field = pixel(int(screen_w * 0.5f), 300);
        const bool in_bar = lum(pixel(probe_x, probe_y)) < lum(field) / 2;
        EXPECT_EQ(in_bar, k == 1.5f) << "the bar's lower edge is not where it should be";
        if (k == 1.5f) shot("hud_150");
    }
    layout_set_ui_scale(1.0f);
    game_reload_layouts();
    harness_press_key(GLFW_KEY_M);
}

// A name is typed whole: the quit, freeze and mute keys are letters while
// the name's row is ringed, and keys again once it is left.
TEST_F(MenusE2e, TypingANameNeitherQuitsNorFreezesNorMutes) {
    frames(3);
    click_placeholder(assets.lobby_layout, "settings_button");
    click_placeholder(assets.settings_layout, "tab_2");
    harness_press_key(GLFW_KEY_DOWN);  // online scores
    harness_press_key(GLFW_KEY_DOWN);  // the name
    ASSERT_EQ(menus.settings_focus, uint8_t(SettingsRow::name));
    for (int key : {GLFW_KEY_Q, GLFW_KEY_P, GLFW_KEY_M, GLFW_KEY_Q}) harness_press_key(key);
    EXPECT_STREQ(settings.player_name, "qpmq");
    EXPECT_FALSE(engine.quit_requested);
    EXPECT_FALSE(engine_quit_pending(engine.last_frame_time));
    EXPECT_FALSE(engine.engine_paused);
    EXPECT_FALSE(settings.muted);
    harness_press_key(GLFW_KEY_DOWN);  // off the name: M mutes again
    harness_press_key(GLFW_KEY_M);
    EXPECT_TRUE(settings.muted);
    harness_press_key(GLFW_KEY_ESCAPE);
    harness_press_key(GLFW_KEY_Q);
    EXPECT_TRUE(engine.quit_requested) << "Q quits the lobby again";
}

TEST_F(MenusE2e, QInTheLobbyQuitsAtOnce) {
    frames(5);
    harness_press_key(GLFW_KEY_Q);
    EXPECT_TRUE(engine.quit_requested);
}

// The controls page: steer up moved from W to I with the keys (a key
// another action has, and the quit key, refused on the way), then a run
// steered with I while W no longer moves the tank; the prompts name the
// keys in force, and the next start reads them back.
TEST_F(MenusE2e, SteerUpMovedToAnotherKeySteersTheRunAndThePromptsSayIt) {
    frames(5);
    click_placeholder(assets.lobby_layout, "settings_button");
    click_placeholder(assets.settings_layout, "tab_2");
    click_placeholder(assets.settings_layout, "controls_row");
    ASSERT_TRUE(menus.controls_open);
    frames(2);
    shot("menus_controls");
    const Layout* page = assets.controls_layout;
    EXPECT_STREQ(label_text(page, "#n1"), "Steer up");
    EXPECT_STREQ(label_text(page, "#k1"), "W");
    EXPECT_STREQ(label_text(page, "#b5"), "B");
    EXPECT_STREQ(label_text(page, "#b10"), "None");

    // The ring starts on steer up's key.
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_STREQ(label_text(page, "#note"), "Press a key for Steer up");
    harness_press_key(GLFW_KEY_S);
    EXPECT_STREQ(label_text(page, "#note"), "S is already the key for Steer down");
    EXPECT_STREQ(label_text(page, "#k1"), "W");
    // Listening, Q is a key like any other: refused, and no quitting.
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_Q);
    EXPECT_FALSE(engine.quit_requested);
    EXPECT_STREQ(label_text(page, "#note"), "Q is already the key for Quit");
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_STREQ(label_text(page, "#note"), "Enter is kept for the menus");
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_I);
    EXPECT_STREQ(label_text(page, "#k1"), "I");
    EXPECT_EQ(saved_file("settings")[26], char(27));  // I's code
    // Down the key column to choice 1 (the arrows move the ring whatever
    // steers), J for it.
    for (int i = 0; i < 7; i++) harness_press_key(GLFW_KEY_DOWN);
    EXPECT_EQ(menus.controls_focus, 2 * uint8_t(Action::choice_1));
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_J);
    EXPECT_STREQ(label_text(page, "#k8"), "J");

    // Escape twice: the settings, then the lobby.
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menus.controls_open);
    EXPECT_TRUE(menus.settings_open);
    harness_press_key(GLFW_KEY_ESCAPE);
    ASSERT_FALSE(menus.settings_open);

    start_run_with_score(0);
    frames(2);
    EXPECT_STREQ(first_run_hint_steer_text(), "Steer with I A S D or the arrow keys");
    EXPECT_STREQ(label_text(assets.level_up_layout, "press 1"), "press J");
    EXPECT_STREQ(label_text(assets.level_up_layout, "press 2"), "press 2");
    const Vec3 start = game.player_pos;
    harness_key(GLFW_KEY_W, GLFW_PRESS);
    frames(15);
    harness_key(GLFW_KEY_W, GLFW_RELEASE);
    frames(2);
    EXPECT_FLOAT_EQ(game.player_pos.x, start.x);
    EXPECT_FLOAT_EQ(game.player_pos.z, start.z);
    harness_key(GLFW_KEY_I, GLFW_PRESS);
    frames(15);
    harness_key(GLFW_KEY_I, GLFW_RELEASE);
    EXPECT_LT(game.player_pos.z, start.z - 0.5f);  // up the screen

    // The next start reads them back; RESET TO DEFAULTS puts W back.
    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_EQ(bindings.keys[uint8_t(Action::steer_up)], 27);
    EXPECT_EQ(bindings.keys[uint8_t(Action::choice_1)], 28);
    click_placeholder(assets.lobby_layout, "settings_button");
    click_placeholder(assets.settings_layout, "tab_2");
    click_placeholder(assets.settings_layout, "controls_row");
    ASSERT_TRUE(menus.controls_open);
    click_placeholder(assets.controls_layout, "reset_button");
    EXPECT_EQ(memcmp(&bindings, &DEFAULT_BINDINGS, sizeof bindings), 0);
    EXPECT_STREQ(label_text(assets.controls_layout, "#k1"), "W");
    click_placeholder(assets.controls_layout, "back_button");
    EXPECT_FALSE(menus.controls_open);
}

// A pad's button for an action, from the pad: B stops waiting, the d-pad
// is refused, LB is taken; the pause prompt and the pad's pause follow.
TEST_F(MenusE2e, APadButtonIsBoundFromThePad) {
    frames(5);
    click_placeholder(assets.lobby_layout, "settings_button");
    click_placeholder(assets.settings_layout, "tab_2");
    click_placeholder(assets.settings_layout, "controls_row");
    ASSERT_TRUE(menus.controls_open);
    input_set_gamepad_reader(read_pad);
    pad_now = {};
    // Down to pause's row, right to its button.
    for (int i = 0; i < 4; i++) pad_press(GAMEPAD_BUTTON_DPAD_DOWN);
    pad_press(GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(menus.controls_focus, 2 * uint8_t(Action::pause) + 1);
    pad_press(GAMEPAD_BUTTON_A);
    EXPECT_STREQ(label_text(assets.controls_layout, "#note"), "Press a button for Pause");
    pad_press(GAMEPAD_BUTTON_B);  // stops waiting
    EXPECT_STREQ(label_text(assets.controls_layout, "#b5"), "B");
    EXPECT_TRUE(menus.controls_open);
    pad_press(GAMEPAD_BUTTON_A);
    pad_press(GAMEPAD_BUTTON_DPAD_UP);
    EXPECT_STREQ(label_text(assets.controls_layout, "#note"),
                 "D-pad up is kept for the menus and steering");
    pad_press(GAMEPAD_BUTTON_A);
    pad_press(GAMEPAD_BUTTON_LEFT_BUMPER);
    EXPECT_STREQ(label_text(assets.controls_layout, "#b5"), "LB");
    pad_press(GAMEPAD_BUTTON_B);
    pad_press(GAMEPAD_BUTTON_B);
    ASSERT_FALSE(menus.settings_open);
    // In a run LB pauses and the pause menu says so.
    pad_press(GAMEPAD_BUTTON_A);
    ASSERT_FALSE(game.in_lobby);
    frames(3);
    pad_press(GAMEPAD_BUTTON_LEFT_BUMPER);
    ASSERT_TRUE(game.paused);
    frames(1);
    EXPECT_STREQ(label_text(assets.pause_layout, "Esc to resume"), "LB to resume");
    pad_press(GAMEPAD_BUTTON_LEFT_BUMPER);
    EXPECT_FALSE(game.paused);
    input_set_gamepad_reader(nullptr);
}

}  // namespace
