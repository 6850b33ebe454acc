// keys.h: the engine's own 8-bit key numbering, and the keys' names.
//
// Window-library key numbers (GLFW 3 constants) map onto codes 1 to 87 in
// increasing order; every other key maps to 0. A gamepad's buttons reach the
// game on the same path as codes of their own (gamepad.h: gamepad_code).
#pragma once
#include <cstdint>

using KeyCode = uint8_t;

// Codes the program relies on.
enum : KeyCode {
    KEY_NONE = 0,
    KEY_SPACE = 1,
    KEY_MINUS = 4,
    KEY_0 = 7,
    KEY_1 = 8,
    KEY_2 = 9,
    KEY_A = 19,
    KEY_D = 22,
    KEY_M = 31,
    KEY_P = 34,
    KEY_Q = 35,
    KEY_S = 37,
    KEY_W = 41,
    KEY_ESCAPE = 49,
    KEY_ENTER = 50,
    KEY_BACKSPACE = 52,
    KEY_RIGHT = 55,
    KEY_LEFT = 56,
    KEY_DOWN = 57,
    KEY_UP = 58,
};

constexpr int KEY_CODE_COUNT = 87;  // codes 1..87

// Maps a GLFW key number to its KeyCode, 0 for keys outside the table.
KeyCode key_code_of(int glfw_key);

// The name a player reads for a key ("W", "Up", "Space", "Enter", "Esc",
// "Left Shift", "F1"); "" for 0 and for codes outside the table.
const char* key_name(KeyCode code);
