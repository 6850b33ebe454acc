// gamepad.cpp: the joystick steering rule and the pad-to-keys mapping.
#include "engine/gamepad.h"

#include <cmath>

namespace {

// Buttons that reach the game as one: the pair's first is the one delivered.
struct PadKey {
    // Button numbers into GamepadState::buttons; only the first button_count entries are read, so
    // a single-button key leaves its second slot unused.
    uint8_t buttons[2];
    uint8_t button_count;
};

// The order of this table is the order of GamepadInput's changes. Every pad button is in exactly
// one entry, and there are 13 entries for 15 buttons, so one frame never reports more changes than
// the array holds.
constexpr PadKey PAD_KEYS[] = {
    {{GAMEPAD_BUTTON_A, GAMEPAD_BUTTON_START}, 2},
    {{GAMEPAD_BUTTON_B, GAMEPAD_BUTTON_BACK}, 2},
    {{GAMEPAD_BUTTON_X}, 1},
    {{GAMEPAD_BUTTON_Y}, 1},
    {{GAMEPAD_BUTTON_LEFT_BUMPER}, 1},
    {{GAMEPAD_BUTTON_RIGHT_BUMPER}, 1},
    {{GAMEPAD_BUTTON_GUIDE}, 1},
    {{GAMEPAD_BUTTON_LEFT_THUMB}, 1},
    {{GAMEPAD_BUTTON_RIGHT_THUMB}, 1},
    {{GAMEPAD_BUTTON_DPAD_UP}, 1},
    {{GAMEPAD_BUTTON_DPAD_RIGHT}, 1},
    {{GAMEPAD_BUTTON_DPAD_DOWN}, 1},
    {{GAMEPAD_BUTTON_DPAD_LEFT}, 1},
};

// Indexed by button number, so the names must follow the GAMEPAD_BUTTON_* order.
constexpr const char* BUTTON_NAMES[GAMEPAD_BUTTON_COUNT] = {
    "A",     "B",  "X",  "Y",        "LB",          "RB",         "Back",       "Start",
    "Guide", "LS", "RS", "D-pad up", "D-pad right", "D-pad down", "D-pad left",
};

// A pair counts as held while either of its buttons is. Pressing Start while A is already down
// therefore changes nothing.
bool key_held(const PadKey& key, const GamepadState& state) {
    for (int i = 0; i < key.button_count; i++)
        if (state.buttons[key.buttons[i]]) return true;
    return false;
}

bool dpad_held(const GamepadState& state) {
    return state.buttons[GAMEPAD_BUTTON_DPAD_UP] || state.buttons[GAMEPAD_BUTTON_DPAD_RIGHT] ||
           state.buttons[GAMEPAD_BUTTON_DPAD_DOWN] || state.buttons[GAMEPAD_BUTTON_DPAD_LEFT];
}

// NaN fails every comparison, so without the first test it would pass through the range test
// unchanged.
float axis_value(float v) {
    if (!(v == v)) return 0.0f;  // not a number
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

const char* gamepad_button_name(uint8_t button) {
    return button < GAMEPAD_BUTTON_COUNT ? BUTTON_NAMES[button] : "";
}

JoystickSteer joystick_steer(Vec2 drag, float radius) {
    JoystickSteer out = {{0.0f, 0.0f}, drag, false};
    float len = std::sqrt(drag.x * drag.x + drag.y * drag.y);
    // Written as a negated test so that a NaN length also steers nothing. The result then keeps
    // the drag as the knob, with zero steer.
    if (!(len > JOYSTICK_DEAD_ZONE)) return out;
    // For example, radius 60 and drag (30, 40) give a length of 50, s ≈ 0.83 and steer (0.5,
    // 0.67).
    float s = len / radius;
    if (s > 1.0f) {
        // Full deflection: the knob is held on the rim.
        s = 1.0f;
        out.knob = {drag.x / len * radius, drag.y / len * radius};
        out.on_rim = true;
    }
    // The unit direction times the strength, so the steer's length is s and never above 1.
    out.steer = {drag.x / len * s, drag.y / len * s};
    return out;
}

// Scaling by radius turns the fixed dead zone in screen points into a stick threshold. With radius
// 80, deflections up to 0.1 steer nothing.
Vec2 gamepad_steer(Vec2 stick, float radius) {
    return joystick_steer({stick.x * radius, stick.y * radius}, radius).steer;
}

GamepadInput gamepad_map(const GamepadState& now, const GamepadState& before) {
    GamepadInput in = {};
    if (!dpad_held(now)) {
        Vec2 v = {axis_value(now.axes[GAMEPAD_AXIS_LEFT_X]),
                  axis_value(now.axes[GAMEPAD_AXIS_LEFT_Y])};
        // Square gates report corners up to sqrt(2) out: pull them onto the circle.
        float len = std::sqrt(v.x * v.x + v.y * v.y);
        // A reading inside the circle is kept as it is; a corner reading of (1, 1) becomes about
        // (0.71, 0.71).
        if (len > 1.0f) v = {v.x / len, v.y / len};
        in.stick = v;
    }
    for (const PadKey& key : PAD_KEYS) {
        bool down = key_held(key, now);
        // Compared with the previous frame's state, so a held button reports only on the frame it
        // was pressed.
        if (down != key_held(key, before))
            in.changes[in.change_count++] = {gamepad_code(key.buttons[0]), down};
    }
    return in;
}
