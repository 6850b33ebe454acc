// gamepad.h: a gamepad's state mapped onto the game's input, and the
// steering rule of the on-screen joystick that the pad's stick shares.
//
// Window-free: the engine's input module reads the pad from the window
// library into a GamepadState every frame and hands the result of
// gamepad_map on: the buttons' presses and releases, as codes of their own
// (gamepad_code), through the same path as keyboard keys, the stick through
// the gamepad_stick slot of AppHooks. What a button does is the bindings'
// (engine/bindings.h): A or Start takes a menu's button as Enter does, B or
// Back goes back as Escape does, the d-pad moves the ring as the arrow keys
// do, and the player's actions have their own buttons (X and Y the level-up
// choices at first). The left stick is a joystick whose rim is the stick's
// unit circle. While any d-pad direction is held the stick reads as
// centred: the d-pad is the deliberate input and a resting stick may sit a
// little off centre.
#pragma once
#include <cstdint>

#include "engine/keys.h"
#include "engine/types.h"

// ---- The on-screen joystick's steering rule ---------------------------------

constexpr float JOYSTICK_DEAD_ZONE = 8.0f;  // screen points of drag that steer nothing

struct JoystickSteer {
    Vec2 steer;   // x right, y down; length at most 1; zero within the dead zone
    Vec2 knob;    // the drag held within the rim, screen points from the origin
    bool on_rim;  // the drag reached past the rim and `knob` was shortened onto it
};

// A drag of `drag` screen points from where the joystick was planted steers
// only when longer than JOYSTICK_DEAD_ZONE; its length over `radius` (screen
// points of full deflection), capped at 1, is the strength.
JoystickSteer joystick_steer(Vec2 drag, float radius);

// The pad's left stick (unit circle, y down) as a drag of a joystick of
// `radius` screen points, steered by the same rule: the result's length is
// the stick's deflection, and a deflection within JOYSTICK_DEAD_ZONE / radius
// steers nothing.
Vec2 gamepad_steer(Vec2 stick, float radius);

// ---- Pad state and mapping ---------------------------------------------------

// Button and axis numbers of a gamepad state, in the window library's order.
enum : uint8_t {
    GAMEPAD_BUTTON_A,
    GAMEPAD_BUTTON_B,
    GAMEPAD_BUTTON_X,
    GAMEPAD_BUTTON_Y,
    GAMEPAD_BUTTON_LEFT_BUMPER,
    GAMEPAD_BUTTON_RIGHT_BUMPER,
    GAMEPAD_BUTTON_BACK,
    GAMEPAD_BUTTON_START,
    GAMEPAD_BUTTON_GUIDE,
    GAMEPAD_BUTTON_LEFT_THUMB,
    GAMEPAD_BUTTON_RIGHT_THUMB,
    GAMEPAD_BUTTON_DPAD_UP,
    GAMEPAD_BUTTON_DPAD_RIGHT,
    GAMEPAD_BUTTON_DPAD_DOWN,
    GAMEPAD_BUTTON_DPAD_LEFT,
    GAMEPAD_BUTTON_COUNT,
};
enum : uint8_t {
    GAMEPAD_AXIS_LEFT_X,
    GAMEPAD_AXIS_LEFT_Y,  // -1 up, +1 down
    GAMEPAD_AXIS_RIGHT_X,
    GAMEPAD_AXIS_RIGHT_Y,
    GAMEPAD_AXIS_LEFT_TRIGGER,
    GAMEPAD_AXIS_RIGHT_TRIGGER,
    GAMEPAD_AXIS_COUNT,
};

// One reading of a pad; all zero is a pad at rest (and no pad at all).
struct GamepadState {
    uint8_t buttons[GAMEPAD_BUTTON_COUNT];  // non-zero while held
    float axes[GAMEPAD_AXIS_COUNT];         // -1..1
};

// A button as the game receives it: codes past the keyboard's
// (PAD_CODE_FIRST + button), so presses of keys and buttons share one path.
constexpr KeyCode PAD_CODE_FIRST = 128;
constexpr KeyCode gamepad_code(uint8_t button) { return KeyCode(PAD_CODE_FIRST + button); }
constexpr bool gamepad_code_is(KeyCode code) {
    return code >= PAD_CODE_FIRST && code < PAD_CODE_FIRST + GAMEPAD_BUTTON_COUNT;
}
constexpr uint8_t gamepad_button_of(KeyCode code) { return uint8_t(code - PAD_CODE_FIRST); }

// The name a player reads for a button ("A", "LB", "Start", "D-pad up"); ""
// for numbers outside GAMEPAD_BUTTON_*.
const char* gamepad_button_name(uint8_t button);

struct GamepadKeyChange {
    KeyCode code;  // gamepad_code of the button
    bool down;     // true: a press; false: a release
};

// What one frame of a pad gives the game.
struct GamepadInput {
    // Left stick clamped to its unit circle, x right, y down; zero while the
    // d-pad is held.
    Vec2 stick;
    uint8_t change_count;
    // In button order; each button at most once.
    GamepadKeyChange changes[GAMEPAD_BUTTON_COUNT];
};

// A button goes down when it is pressed and up when it is let go, so a
// button held across frames presses once. A and Start are one button, as
// are B and Back (they mean the same everywhere): the pair goes down as A
// (B) when the first of it is pressed and up when the last is let go, so A
// held while Start is pressed presses only once. Axes that are not numbers
// read as 0 and are clamped to -1..1.
GamepadInput gamepad_map(const GamepadState& now, const GamepadState& before);
