// The actions' keys and buttons: what a press does, what the menus read it
// as, which new keys and buttons an action may take, and the engine's own
// actions (quit, freeze) on whatever key or button they have.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bindings.h"
#include "engine/engine.h"
#include "platform/input.h"
#include "said.h"

namespace {

// Turns a pad button index into the KeyCode the bindings use for it, so one lookup serves keys and
// buttons alike.
constexpr KeyCode pad(uint8_t button) { return gamepad_code(button); }
// Raw codes in the engine's own KeyCode numbering, not GLFW's; code 0 has no name (see the naming
// test), so it stands for any key outside the named table and is refused as unnamed.
constexpr KeyCode KEY_I = 27, KEY_J = 28, KEY_K = 29, KEY_TAB = 51, KEY_KEYPAD = 0;

// The shipped table must pass bindings_valid itself; Action::count is what bindings_action returns
// for a code no action holds, including the codes the menus keep for themselves.
TEST(Bindings, TheDefaultsAreTheShippedKeysAndButtons) {
    const Bindings d = bindings_default();
    EXPECT_TRUE(bindings_valid(d));
    struct Case {
        KeyCode code;
        Action action;
    } cases[] = {
        {KEY_W, Action::steer_up},
        {KEY_S, Action::steer_down},
        {KEY_A, Action::steer_left},
        {KEY_D, Action::steer_right},
        {KEY_ESCAPE, Action::pause},
        {KEY_M, Action::mute},
        {KEY_P, Action::freeze},
        {KEY_1, Action::choice_1},
        {KEY_2, Action::choice_2},
        {KEY_Q, Action::quit},
        {pad(GAMEPAD_BUTTON_B), Action::pause},
        {pad(GAMEPAD_BUTTON_X), Action::choice_1},
        {pad(GAMEPAD_BUTTON_Y), Action::choice_2},
        // The arrows and the d-pad steer as the menus' keys, not as bindings.
        {KEY_UP, Action::count},
        {pad(GAMEPAD_BUTTON_DPAD_UP), Action::count},
        {KEY_ENTER, Action::count},
        {pad(GAMEPAD_BUTTON_A), Action::count},
        {pad(GAMEPAD_BUTTON_LEFT_BUMPER), Action::count},
        {KEY_KEYPAD, Action::count},
    };
    // Streaming the code's number makes a failing case identifiable.
    for (const Case& c : cases)
        EXPECT_EQ(bindings_action(c.code, d), c.action) << "code " << int(c.code);
}

TEST(Bindings, WhatAPressMeansToTheMenus) {
    Bindings b = bindings_default();
    // ASSERT, not EXPECT: every case below depends on both rebinds having taken effect.
    ASSERT_EQ(bindings_bind(&b, Action::steer_up, KEY_I).refusal, BindRefusal::none);
    ASSERT_EQ(bindings_bind(&b, Action::steer_left, pad(GAMEPAD_BUTTON_LEFT_BUMPER)).refusal,
              BindRefusal::none);
    struct Case {
        KeyCode code;
        KeyCode menu;
    } cases[] = {
        {KEY_ENTER, KEY_ENTER},
        {pad(GAMEPAD_BUTTON_A), KEY_ENTER},
        {pad(GAMEPAD_BUTTON_START), KEY_ENTER},
        {KEY_ESCAPE, KEY_ESCAPE},
        {pad(GAMEPAD_BUTTON_B), KEY_ESCAPE},
        {pad(GAMEPAD_BUTTON_BACK), KEY_ESCAPE},
        // The arrows and the d-pad whatever the steering keys are.
        {KEY_UP, KEY_UP},
        {KEY_LEFT, KEY_LEFT},
        {pad(GAMEPAD_BUTTON_DPAD_DOWN), KEY_DOWN},
        {pad(GAMEPAD_BUTTON_DPAD_RIGHT), KEY_RIGHT},
        // The steering keys and buttons as they are bound now.
        {KEY_I, KEY_UP},
        {KEY_S, KEY_DOWN},
        {pad(GAMEPAD_BUTTON_LEFT_BUMPER), KEY_LEFT},
        {KEY_D, KEY_RIGHT},
        // W steers no more: it is a letter again (the name row types it).
        {KEY_W, KEY_W},
        {KEY_SPACE, KEY_SPACE},
        {KEY_1, KEY_1},
        {pad(GAMEPAD_BUTTON_X), 0},
        {pad(GAMEPAD_BUTTON_GUIDE), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bindings_menu_key(c.code, b), c.menu) << "code " << int(c.code);
}

// Each case starts from fresh defaults. A refusal must leave the table byte for byte as it was. An
// accepted bind must be readable back and keep the table valid. Escape and Back are refused for
// mute or a choice but accepted for pause, which already holds them.
TEST(Bindings, AnActionTakesAFreeKeyOrButtonAndIsRefusedTheOthers) {
    using R = BindRefusal;
    struct Case {
        const char* name;
        Action action;
        KeyCode code;
        BindRefusal refusal;
        // Only read when the refusal is taken, to name the action that keeps the code.
        Action holder;  // for R::taken
    } cases[] = {
        {"a free key", Action::steer_up, KEY_I, R::none, Action::count},
        {"its own key again", Action::steer_up, KEY_W, R::none, Action::count},
        {"a free button", Action::freeze, pad(GAMEPAD_BUTTON_RIGHT_BUMPER), R::none, Action::count},
        {"another action's key", Action::steer_up, KEY_S, R::taken, Action::steer_down},
        {"the quit key", Action::mute, KEY_Q, R::taken, Action::quit},
        {"another action's button", Action::choice_1, pad(GAMEPAD_BUTTON_Y), R::taken,
         Action::choice_2},
        // Keys and buttons are apart: the key X is not the button X.
        {"the letter X", Action::mute, 42, R::none, Action::count},
        {"Enter", Action::choice_1, KEY_ENTER, R::reserved, Action::count},
        {"A", Action::quit, pad(GAMEPAD_BUTTON_A), R::reserved, Action::count},
        {"Start", Action::pause, pad(GAMEPAD_BUTTON_START), R::reserved, Action::count},
        {"Escape for mute", Action::mute, KEY_ESCAPE, R::reserved, Action::count},
        {"Escape for pause", Action::pause, KEY_ESCAPE, R::none, Action::count},
        {"Back for pause", Action::pause, pad(GAMEPAD_BUTTON_BACK), R::none, Action::count},
        {"B for a choice", Action::choice_2, pad(GAMEPAD_BUTTON_B), R::reserved, Action::count},
        {"an arrow", Action::freeze, KEY_LEFT, R::reserved, Action::count},
        {"the arrow of its own direction", Action::steer_up, KEY_UP, R::reserved, Action::count},
        {"the d-pad", Action::steer_down, pad(GAMEPAD_BUTTON_DPAD_DOWN), R::reserved,
         Action::count},
        {"a keypad key", Action::steer_up, KEY_KEYPAD, R::unnamed, Action::count},
        {"a code past the keys", Action::steer_up, 100, R::unnamed, Action::count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bindings b = bindings_default();
        // A copy of the table, so the memcmp below can catch any write made by a refused call.
        const Bindings before = b;
        const BindCheck check = bindings_bind(&b, c.action, c.code);
        EXPECT_EQ(check.refusal, c.refusal);
        if (c.refusal == R::taken) {
            EXPECT_EQ(check.holder, c.holder);
        }
        if (c.refusal != R::none) {
            // Compares the whole struct bytewise, so a partial write into either the key or the
            // button table shows up.
            EXPECT_EQ(memcmp(&b, &before, sizeof b), 0) << "a refused binding changed the table";
            continue;
        }
        EXPECT_EQ(bindings_action(c.code, b), c.action);
        EXPECT_TRUE(bindings_valid(b));
    }
}

// Rebinding moves an action, never copies it. Steer_up leaving W frees W. Mute taking W leaves M.
// Choice_1 taking LS drops its button X but keeps its key 1.
TEST(Bindings, ARebindingMovesTheActionOffItsOldKey) {
    Bindings b = bindings_default();
    ASSERT_EQ(bindings_bind(&b, Action::steer_up, KEY_I).refusal, BindRefusal::none);
    EXPECT_EQ(bindings_action(KEY_W, b), Action::count);
    EXPECT_EQ(bindings_action(KEY_I, b), Action::steer_up);
    // W is free now, so another action may have it.
    EXPECT_EQ(bindings_bind(&b, Action::mute, KEY_W).refusal, BindRefusal::none);
    // Binding mute to W took it off M, just as steer_up was taken off W.
    EXPECT_EQ(bindings_action(KEY_M, b), Action::count);
    // A button binding leaves the key alone.
    ASSERT_EQ(bindings_bind(&b, Action::choice_1, pad(GAMEPAD_BUTTON_LEFT_THUMB)).refusal,
              BindRefusal::none);
    EXPECT_EQ(bindings_action(KEY_1, b), Action::choice_1);
    EXPECT_EQ(bindings_action(pad(GAMEPAD_BUTTON_X), b), Action::count);
    EXPECT_STREQ(bindings_key_name(Action::steer_up, b), "I");
    EXPECT_STREQ(bindings_button_name(Action::choice_1, b), "LS");
    // Quit has no pad button in the defaults, so its button name is the empty string.
    EXPECT_STREQ(bindings_button_name(Action::quit, b), "");
}

// Cases write straight into the arrays, bypassing bindings_bind's checks, to find out what
// bindings_valid alone accepts; a table with every slot set to BINDING_NONE counts as valid.
TEST(Bindings, ATableIsValidOnlyWithNothingBoundTwiceOrReserved) {
    struct Case {
        const char* name;
        void (*edit)(Bindings* b);
        bool valid;
    } cases[] = {
        {"the defaults", [](Bindings*) {}, true},
        {"everything unbound", [](Bindings* b) { memset(b, BINDING_NONE, sizeof *b); }, true},
        {"a key twice", [](Bindings* b) { b->keys[uint8_t(Action::quit)] = KEY_W; }, false},
        {"a button twice",
         [](Bindings* b) { b->buttons[uint8_t(Action::mute)] = GAMEPAD_BUTTON_X; }, false},
        {"Enter", [](Bindings* b) { b->keys[uint8_t(Action::mute)] = KEY_ENTER; }, false},
        {"Escape off pause",
         [](Bindings* b) {
             // Pause moves to Tab first, so this case tests Escape on a non-pause action rather
             // than Escape bound twice.
             b->keys[uint8_t(Action::pause)] = KEY_TAB;
             b->keys[uint8_t(Action::mute)] = KEY_ESCAPE;
         },
         false},
        {"an arrow", [](Bindings* b) { b->keys[uint8_t(Action::steer_up)] = KEY_UP; }, false},
        {"key 0", [](Bindings* b) { b->keys[uint8_t(Action::steer_up)] = 0; }, false},
        {"a key past the table", [](Bindings* b) { b->keys[uint8_t(Action::steer_up)] = 88; },
         false},
        {"a button's code in a key's place",
         [](Bindings* b) { b->keys[uint8_t(Action::steer_up)] = pad(GAMEPAD_BUTTON_RIGHT_BUMPER); },
         false},
        {"a button past the pad's", [](Bindings* b) { b->buttons[uint8_t(Action::quit)] = 15; },
         false},
        {"the d-pad",
         [](Bindings* b) { b->buttons[uint8_t(Action::quit)] = GAMEPAD_BUTTON_DPAD_LEFT; }, false},
        {"keys swapped",
         [](Bindings* b) {
             // J and K are both free, so moving both steering keys duplicates nothing and the
             // table stays valid.
             b->keys[uint8_t(Action::steer_up)] = KEY_J;
             b->keys[uint8_t(Action::steer_down)] = KEY_K;
         },
         true},
    };
    // Each edit runs on fresh defaults, so one case's changes never leak into the next.
    for (const Case& c : cases) {
        Bindings b = bindings_default();
        c.edit(&b);
        EXPECT_EQ(bindings_valid(b), c.valid) << c.name;
    }
}

// Every code from 1 through KEY_CODE_COUNT and every button below GAMEPAD_BUTTON_COUNT must have a
// non-empty name; codes outside those ranges give "".
TEST(Bindings, EveryKeyAndButtonHasAName) {
    for (int code = 1; code <= KEY_CODE_COUNT; code++)
        EXPECT_STRNE(key_name(KeyCode(code)), "") << code;
    for (int b = 0; b < GAMEPAD_BUTTON_COUNT; b++)
        EXPECT_STRNE(gamepad_button_name(uint8_t(b)), "") << b;
    struct Case {
        KeyCode code;
        const char* name;
    } cases[] = {{KEY_W, "W"},
                 {KEY_UP, "Up"},
                 {KEY_SPACE, "Space"},
                 {KEY_ENTER, "Enter"},
                 {KEY_ESCAPE, "Esc"},
                 {KEY_1, "1"},
                 {46, "\\"},
                 {80, "Left Shift"},
                 {87, "Right Super"},
                 {0, ""},
                 {88, ""},
                 {255, ""}};
    // Codes 0, 88 and 255 fall outside the named table and must come back as "".
    for (const Case& c : cases) EXPECT_STREQ(key_name(c.code), c.name) << int(c.code);
    EXPECT_STREQ(gamepad_button_name(GAMEPAD_BUTTON_START), "Start");
    EXPECT_STREQ(gamepad_button_name(GAMEPAD_BUTTON_COUNT), "");
}

}  // namespace

// ---- The engine's own actions: quit and freeze --------------------------------

namespace {

// Key presses that reached the game's key_down hook, recorded as "down <code>"; a press taken by
// an engine action adds nothing here.
std::vector<std::string> delivered;

// Only key_down is set. The lambda captures nothing and writes to the global vector, since
// AppHooks holds it outside any test object.
AppHooks recording_hooks() {
    AppHooks h{};
    h.key_down = [](KeyCode c, int) { delivered.push_back("down " + std::to_string(c)); };
    return h;
}
// A namespace-scope object, so engine.hooks can keep pointing at it for as long as a test runs.
const AppHooks RECORDING_HOOKS = recording_hooks();

// Saves the global engine state and restores it in TearDown, along with default bindings and
// listening off, so the presses and rebinds made here do not leak into other tests.
class EngineActions : public ::testing::Test {
protected:
    EngineState saved_engine = {};
    void SetUp() override {
        saved_engine = engine;
        engine.hooks = &RECORDING_HOOKS;
        // Confirmation off, so a single quit press is expected to set quit_requested directly.
        engine.quit_needs_confirm = false;
        delivered.clear();
    }
    void TearDown() override {
        bindings = bindings_default();
        bindings_listening = false;
        engine = saved_engine;
    }
};

// Each case may rebind quit or freeze, may put the controls page into listening mode, then presses
// one key or pad button. It checks whether the engine quit or froze and what the game received. A
// key no longer bound to an engine action, or any press while listening, reaches the game instead.
TEST_F(EngineActions, QuitAndFreezeFollowTheirKeysAndButtons) {
    struct Case {
        const char* name;
        Action rebound;  // Action::count: the defaults
        KeyCode to;
        bool listening;
        int glfw_key;    // a key pressed, or
        // GAMEPAD_BUTTON_COUNT is the "no button" sentinel, which sends the case down the keyboard
        // path.
        uint8_t button;  // a pad button pressed (GAMEPAD_BUTTON_COUNT: none)
        bool quits, freezes;
        std::vector<std::string> delivered;
    } cases[] = {
        {"Q quits", Action::count, 0, false, GLFW_KEY_Q, GAMEPAD_BUTTON_COUNT, true, false, {}},
        {"P freezes", Action::count, 0, false, GLFW_KEY_P, GAMEPAD_BUTTON_COUNT, false, true, {}},
        {"quit moved to K: Q is the game's",
         Action::quit,
         KEY_K,
         false,
         GLFW_KEY_Q,
         GAMEPAD_BUTTON_COUNT,
         false,
         false,
         {"down " + std::to_string(KEY_Q)}},
        {"quit moved to K: K quits",
         Action::quit,
         KEY_K,
         false,
         GLFW_KEY_K,
         GAMEPAD_BUTTON_COUNT,
         true,
         false,
         {}},
        {"freeze on RB",
         Action::freeze,
         pad(GAMEPAD_BUTTON_RIGHT_BUMPER),
         false,
         0,
         GAMEPAD_BUTTON_RIGHT_BUMPER,
         false,
         true,
         {}},
        {"quit on Guide",
         Action::quit,
         pad(GAMEPAD_BUTTON_GUIDE),
         false,
         0,
         GAMEPAD_BUTTON_GUIDE,
         true,
         false,
         {}},
        {"the controls page listening: Q is the game's",
         Action::count,
         0,
         true,
         GLFW_KEY_Q,
         GAMEPAD_BUTTON_COUNT,
         false,
         false,
         {"down " + std::to_string(KEY_Q)}},
        {"the controls page listening: P is the game's",
         Action::count,
         0,
         true,
         GLFW_KEY_P,
         GAMEPAD_BUTTON_COUNT,
         false,
         false,
         {"down " + std::to_string(KEY_P)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindings = bindings_default();
        if (c.rebound != Action::count) {
            ASSERT_EQ(bindings_bind(&bindings, c.rebound, c.to).refusal, BindRefusal::none);
        }
        bindings_listening = c.listening;
        // Both flags are cleared per case, since a previous press may have set them.
        engine.quit_requested = engine.engine_paused = false;
        delivered.clear();
        if (c.button < GAMEPAD_BUTTON_COUNT) {
            // Static so the captureless lambda given to input_set_gamepad_reader can read them; a
            // capturing lambda would not fit that parameter.
            static GamepadState held;
            static uint8_t which;
            held = {};
            which = c.button;
            // One pad in slot 0 holding the button.
            input_set_gamepad_reader([](int slot, GamepadState* s, const char** name) {
                if (slot != 0) return false;
                *s = held;
                s->buttons[which] = 1;
                *name = "pad";
                return true;
            });
            // Capturing what the poll prints keeps it out of the test output; the captured text is
            // discarded.
            said_start();
            input_poll_gamepad(nullptr);
            said_text();
            // Removing the reader stops later cases and tests from seeing a pad in slot 0.
            input_set_gamepad_reader(nullptr);
        } else {
            // The press arrives as a GLFW key, but delivered lists engine KeyCodes. For example,
            // GLFW_KEY_Q is expected to reach the game as "down " followed by KEY_Q's number, so
            // input_on_key converts the code before calling the hook.
            input_on_key(nullptr, c.glfw_key, 0, GLFW_PRESS, 0);
        }
        EXPECT_EQ(engine.quit_requested, c.quits);
        EXPECT_EQ(engine.engine_paused, c.freezes);
        EXPECT_EQ(delivered, c.delivered);
    }
}

}  // namespace
