// Gamepads: the mapping from a pad's state to keys and steering, the poll
// that delivers it (with a scripted pad instead of the window library's), and
// the stick's place in the player's steering.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "../game/sim_fixture.h"
#include "engine/engine.h"
#include "engine/gamepad.h"
#include "platform/input.h"
#include "game/player.h"
#include "said.h"

namespace {

constexpr float EPS = 1e-5f;
constexpr float RADIUS = 60.0f;  // the shipped joystick radius

GamepadState stick_at(float x, float y) {
    GamepadState s = {};
    s.axes[GAMEPAD_AXIS_LEFT_X] = x;
    s.axes[GAMEPAD_AXIS_LEFT_Y] = y;
    return s;
}

GamepadState holding(std::initializer_list<int> buttons) {
    GamepadState s = {};
    for (int b : buttons) s.buttons[b] = 1;
    return s;
}

std::string describe(const GamepadInput& in) {
    std::string out;
    for (int i = 0; i < in.change_count; i++) {
        out += in.changes[i].down ? "+" : "-";
        out += std::to_string(in.changes[i].code) + " ";
    }
    return out;
}

std::string press(KeyCode code) { return "+" + std::to_string(code) + " "; }
std::string release(KeyCode code) { return "-" + std::to_string(code) + " "; }

// ---- The mapping --------------------------------------------------------------

TEST(GamepadMap, StickSteersWithTheJoysticksDeadZoneAndStrength) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = 0.70710678f;
    struct Case {
        const char* name;
        GamepadState now;
        float x, y;  // expected steering, y down
    } cases[] = {
        {"at rest", stick_at(0, 0), 0, 0},
        // 8 / 60 = 0.1333 of the stick is the joystick's 8-point dead zone.
        {"just inside the dead zone", stick_at(0.133f, 0), 0, 0},
        {"just outside the dead zone", stick_at(0.134f, 0), 0.134f, 0},
        {"just inside, up", stick_at(0, -0.133f), 0, 0},
        {"just outside, up", stick_at(0, -0.134f), 0, -0.134f},
        {"diagonal inside the dead zone", stick_at(0.09f, 0.09f), 0, 0},
        {"diagonal just outside", stick_at(0.1f, 0.1f), 0.1f, 0.1f},
        {"half way, down-left", stick_at(-0.3f, 0.4f), -0.3f, 0.4f},
        {"full right", stick_at(1, 0), 1, 0},
        {"full up", stick_at(0, -1), 0, -1},
        {"square-gate corner pulled onto the circle", stick_at(1, 1), r, r},
        {"out-of-range axis clamped", stick_at(-4, 0), -1, 0},
        {"axis that is not a number reads 0", stick_at(nan, 0.5f), 0, 0.5f},
        {"right stick and triggers steer nothing",
         [] {
             GamepadState s = {};
             s.axes[GAMEPAD_AXIS_RIGHT_X] = s.axes[GAMEPAD_AXIS_RIGHT_Y] = 1;
             s.axes[GAMEPAD_AXIS_LEFT_TRIGGER] = s.axes[GAMEPAD_AXIS_RIGHT_TRIGGER] = 1;
             return s;
         }(),
         0, 0},
        {"face buttons leave the stick alone",
         [] {
             GamepadState s = stick_at(0.5f, 0);
             s.buttons[GAMEPAD_BUTTON_A] = 1;
             return s;
         }(),
         0.5f, 0},
        // The d-pad is the deliberate input; a stick resting off centre must
        // not take the steering away from it.
        {"d-pad held: the stick reads centred",
         [] {
             GamepadState s = stick_at(1, 0);
             s.buttons[GAMEPAD_BUTTON_DPAD_UP] = 1;
             return s;
         }(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamepadInput in = gamepad_map(c.now, GamepadState{});
        Vec2 steer = gamepad_steer(in.stick, RADIUS);
        EXPECT_NEAR(steer.x, c.x, EPS);
        EXPECT_NEAR(steer.y, c.y, EPS);
    }
}

TEST(GamepadMap, EachButtonStandsForItsKey) {
    struct Case {
        int button;
        KeyCode key;  // KEY_NONE: the button does nothing
    } cases[] = {
        {GAMEPAD_BUTTON_A, KEY_ENTER},
        {GAMEPAD_BUTTON_START, KEY_ENTER},
        {GAMEPAD_BUTTON_B, KEY_ESCAPE},
        {GAMEPAD_BUTTON_BACK, KEY_ESCAPE},
        {GAMEPAD_BUTTON_X, KEY_1},
        {GAMEPAD_BUTTON_Y, KEY_2},
        {GAMEPAD_BUTTON_DPAD_UP, KEY_UP},
        {GAMEPAD_BUTTON_DPAD_RIGHT, KEY_RIGHT},
        {GAMEPAD_BUTTON_DPAD_DOWN, KEY_DOWN},
        {GAMEPAD_BUTTON_DPAD_LEFT, KEY_LEFT},
        {GAMEPAD_BUTTON_LEFT_BUMPER, KEY_NONE},
        {GAMEPAD_BUTTON_RIGHT_BUMPER, KEY_NONE},
        {GAMEPAD_BUTTON_GUIDE, KEY_NONE},
        {GAMEPAD_BUTTON_LEFT_THUMB, KEY_NONE},
        {GAMEPAD_BUTTON_RIGHT_THUMB, KEY_NONE},
    };
    const GamepadState rest = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const GamepadState held = holding({c.button});
        const std::string down = c.key ? press(c.key) : "";
        const std::string up = c.key ? release(c.key) : "";
        // Pressed, held across frames, let go, pressed again.
        EXPECT_EQ(describe(gamepad_map(held, rest)), down);
        EXPECT_EQ(describe(gamepad_map(held, held)), "");
        EXPECT_EQ(describe(gamepad_map(held, held)), "");
        EXPECT_EQ(describe(gamepad_map(rest, held)), up);
        EXPECT_EQ(describe(gamepad_map(rest, rest)), "");
        EXPECT_EQ(describe(gamepad_map(held, rest)), down);
    }
}

TEST(GamepadMap, KeysWithTwoButtonsAndSeveralAtOnce) {
    using B = std::initializer_list<int>;
    struct Step {
        const char* name;
        B held;
        std::string changes;
    } steps[] = {
        {"A down", B{GAMEPAD_BUTTON_A}, press(KEY_ENTER)},
        {"Start joins A: Enter is already down", B{GAMEPAD_BUTTON_A, GAMEPAD_BUTTON_START}, ""},
        {"A up, Start still held", B{GAMEPAD_BUTTON_START}, ""},
        {"Start up", B{}, release(KEY_ENTER)},
        {"B, X and the d-pad's left together",
         B{GAMEPAD_BUTTON_DPAD_LEFT, GAMEPAD_BUTTON_X, GAMEPAD_BUTTON_B},
         press(KEY_ESCAPE) + press(KEY_1) + press(KEY_LEFT)},
        {"X becomes Y, left becomes up",
         B{GAMEPAD_BUTTON_B, GAMEPAD_BUTTON_Y, GAMEPAD_BUTTON_DPAD_UP},
         release(KEY_1) + press(KEY_2) + press(KEY_UP) + release(KEY_LEFT)},
        {"Back replaces B in one frame",
         B{GAMEPAD_BUTTON_BACK, GAMEPAD_BUTTON_Y, GAMEPAD_BUTTON_DPAD_UP}, ""},
        {"all up", B{}, release(KEY_ESCAPE) + release(KEY_2) + release(KEY_UP)},
    };
    GamepadState before = {};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        GamepadState now = {};
        for (int b : s.held) now.buttons[b] = 1;
        EXPECT_EQ(describe(gamepad_map(now, before)), s.changes);
        before = now;
    }
}

// ---- The poll ---------------------------------------------------------------

// A scripted set of pads, read by the poll instead of the window library's.
struct ScriptedPads {
    bool present[GAMEPAD_SLOT_COUNT];
    GamepadState state[GAMEPAD_SLOT_COUNT];
    const char* name[GAMEPAD_SLOT_COUNT];
};
ScriptedPads pads;

bool read_scripted_pad(int slot, GamepadState* state, const char** name) {
    if (slot < 0 || slot >= GAMEPAD_SLOT_COUNT || !pads.present[slot]) return false;
    *state = pads.state[slot];
    *name = pads.name[slot];
    return true;
}

// What the game was handed, in order.
std::vector<std::string> delivered;

AppHooks recording_hooks() {
    AppHooks h{};
    h.gamepad_stick = [](Vec2 s) {
        delivered.push_back("stick " + std::to_string(s.x) + " " + std::to_string(s.y));
    };
    h.key_down = [](KeyCode c, int mods) {
        delivered.push_back("down " + std::to_string(c) + " mods " + std::to_string(mods));
    };
    h.key_up = [](KeyCode c, int) { delivered.push_back("up " + std::to_string(c)); };
    h.pause = [] { delivered.push_back("pause"); };
    return h;
}
const AppHooks RECORDING_HOOKS = recording_hooks();

class GamepadPoll : public ::testing::Test {
protected:
    EngineState saved_engine = {};

    void SetUp() override {
        pads = ScriptedPads{};
        delivered.clear();
        saved_engine = engine;
        engine.hooks = &RECORDING_HOOKS;
        engine.engine_ready = true;
        input_set_gamepad_reader(read_scripted_pad);
    }
    void TearDown() override {
        input_set_gamepad_reader(nullptr);
        engine = saved_engine;
    }

    // One frame's poll: what reached the game and what was said on stderr.
    struct Frame {
        std::vector<std::string> delivered;
        std::string said;
    };
    Frame poll() {
        delivered.clear();
        said_start();
        input_poll_gamepad(nullptr);
        Frame f = {delivered, said_text()};
        return f;
    }

    using Calls = std::vector<std::string>;
};

TEST_F(GamepadPoll, NoPadDeliversNothingAndSaysNothing) {
    for (int i = 0; i < 3; i++) {
        Frame f = poll();
        EXPECT_EQ(f.delivered, Calls{});
        EXPECT_EQ(f.said, "");
    }
}

TEST_F(GamepadPoll, PluggedInPressedAndPulledOutDuringPlay) {
    const std::string centred = "stick 0.000000 0.000000";
    EXPECT_EQ(poll().said, "");

    // Plugged into the third slot while A and the d-pad's up are held.
    pads.present[2] = true;
    pads.name[2] = "Test Pad";
    pads.state[2] = stick_at(0.5f, 0);
    pads.state[2].buttons[GAMEPAD_BUTTON_A] = 1;
    pads.state[2].buttons[GAMEPAD_BUTTON_DPAD_UP] = 1;
    Frame f = poll();
    EXPECT_EQ(f.said, "input: gamepad connected: Test Pad\n");
    // Keys go in at the key path with no modifiers; the d-pad centres the stick.
    EXPECT_EQ(f.delivered, (Calls{"down " + std::to_string(KEY_ENTER) + " mods 0",
                                  "down " + std::to_string(KEY_UP) + " mods 0", centred}));

    // Held: no more presses, no more messages; the stick is handed on each frame.
    for (int i = 0; i < 3; i++) {
        f = poll();
        EXPECT_EQ(f.said, "");
        EXPECT_EQ(f.delivered, Calls{centred});
    }

    // The d-pad let go: the stick steers.
    pads.state[2].buttons[GAMEPAD_BUTTON_DPAD_UP] = 0;
    f = poll();
    EXPECT_EQ(f.delivered, (Calls{"up " + std::to_string(KEY_UP), "stick 0.500000 0.000000"}));

    // Pulled out with A still held: one line, A's key let go, the stick
    // centred once, then the game is asked to pause.
    pads.present[2] = false;
    f = poll();
    EXPECT_EQ(f.said, "input: gamepad disconnected: Test Pad\n");
    EXPECT_EQ(f.delivered, (Calls{"up " + std::to_string(KEY_ENTER), centred, "pause"}));
    for (int i = 0; i < 3; i++) {
        f = poll();
        EXPECT_EQ(f.said, "");
        EXPECT_EQ(f.delivered, Calls{});
    }

    // Plugged in again: announced again.
    pads.present[2] = true;
    pads.state[2] = GamepadState{};
    f = poll();
    EXPECT_EQ(f.said, "input: gamepad connected: Test Pad\n");
    EXPECT_EQ(f.delivered, Calls{centred});
}

TEST_F(GamepadPoll, TheFirstPadIsUsedAndTheNextTakesOverWhenItGoes) {
    pads.present[1] = pads.present[4] = true;
    pads.name[1] = "First";
    pads.name[4] = "Second";
    pads.state[4].buttons[GAMEPAD_BUTTON_B] = 1;
    Frame f = poll();
    EXPECT_EQ(f.said, "input: gamepad connected: First\n");
    // The second pad's B is not heard while the first is in use.
    EXPECT_EQ(f.delivered, Calls{"stick 0.000000 0.000000"});

    pads.present[1] = false;
    f = poll();
    EXPECT_EQ(f.said, "input: gamepad disconnected: First\ninput: gamepad connected: Second\n");
    // The pad in use went: the game is asked to pause even so.
    EXPECT_EQ(f.delivered, (Calls{"down " + std::to_string(KEY_ESCAPE) + " mods 0",
                                  "stick 0.000000 0.000000", "pause"}));

    // A pad the game lets go of itself (a new window, another reader) asks
    // for nothing, though it is gone at the next poll.
    input_set_gamepad_reader(read_scripted_pad);
    pads.present[4] = false;
    EXPECT_EQ(poll().delivered, Calls{});
}

// ---- The stick in the player's steering ---------------------------------------

class GamepadSteering : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        tunables.player_move_speed = 2.0f;
        tunables.drag_radius = 40.0f;
        game.world_dt = 0.5f;
        game.move_min_x = game.move_min_z = -10.0f;
        game.move_max_x = game.move_max_z = 10.0f;
    }
    Vec3 steer() {
        game.player_pos = {0.0f, 0.5f, 0.0f};
        player_steer_and_move();
        return game.steer_dir;
    }
};

TEST_F(GamepadSteering, StickSteersExactlyAsTheSameDragOfTheVirtualJoystick) {
    // Drags in screen points on a joystick of radius 40.
    const Vec2 drags[] = {{0, 0},   {7.9f, 0}, {8.1f, 0},  {0, -9},    {5.7f, 5.7f},   {-6, 6},
                          {30, 10}, {40, 0},   {-24, -32}, {0, 39.9f}, {12.5f, -3.25f}};
    for (Vec2 d : drags) {
        SCOPED_TRACE(std::to_string(d.x) + ", " + std::to_string(d.y));
        game.joystick_active = 1;
        game.joystick_origin = {100.0f, 200.0f};
        game.joystick_grab = {100.0f + d.x, 200.0f + d.y};
        game.pad_stick = {0, 0};
        Vec3 by_drag = steer();
        game.joystick_active = 0;
        game.pad_stick = {d.x / 40.0f, d.y / 40.0f};
        Vec3 by_pad = steer();
        EXPECT_NEAR(by_pad.x, by_drag.x, 1e-6f);
        EXPECT_NEAR(by_pad.z, by_drag.z, 1e-6f);
        EXPECT_EQ(by_pad.y, 0.0f);
    }
}

TEST_F(GamepadSteering, ThePadNeitherFightsTheKeysNorTheHeldJoystick) {
    struct Case {
        const char* name;
        Vec2 stick;
        uint8_t left_key;
        uint8_t joystick;  // held with a drag of (0, 20): half strength down
        float x, z;
    } cases[] = {
        {"idle pad: the keys steer", {0, 0}, 1, 0, -1, 0},
        {"stick in the dead zone: the keys steer", {0.19f, 0}, 1, 0, -1, 0},
        {"stick past the dead zone wins over the keys", {0.5f, 0}, 1, 0, 0.5f, 0},
        {"stick alone", {0, -0.75f}, 0, 0, 0, -0.75f},
        {"the held joystick wins over the stick", {1, 0}, 0, 1, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.pad_stick = c.stick;
        game.move_left = c.left_key;
        game.joystick_active = c.joystick;
        game.joystick_origin = {100.0f, 200.0f};
        game.joystick_grab = {100.0f, 220.0f};
        Vec3 s = steer();
        EXPECT_NEAR(s.x, c.x, EPS);
        EXPECT_NEAR(s.z, c.z, EPS);
    }
}

}  // namespace
