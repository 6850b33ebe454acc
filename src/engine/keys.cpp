// keys.cpp: GLFW key number -> KeyCode, and the keys' names.
#include "engine/keys.h"

#include <array>

namespace {

// GLFW key numbers in KeyCode order: entry i holds the key of code i + 1.
constexpr std::array<int, KEY_CODE_COUNT> build_table() {
    // Each loop below appends its keys in rising order. The nine runs hold 6, 10, 2, 26, 4, 14, 5,
    // 12 and 8 keys, 87 in all. A count short of 87 leaves the last entry 0 and trips the
    // static_assert below.
    std::array<int, KEY_CODE_COUNT> t{};
    int n = 0;
    for (int k : {32, 39, 44, 45, 46, 47}) t[n++] = k;  // space ' , - . /
    for (int k = 48; k <= 57; k++) t[n++] = k;          // 0-9
    for (int k : {59, 61}) t[n++] = k;                  // ; =
    for (int k = 65; k <= 90; k++) t[n++] = k;          // A-Z
    for (int k : {91, 92, 93, 96}) t[n++] = k;          // [ \ ] `
    for (int k = 256; k <= 269; k++) t[n++] = k;        // Escape .. End
    for (int k = 280; k <= 284; k++) t[n++] = k;        // Caps Lock .. Pause
    for (int k = 290; k <= 301; k++) t[n++] = k;        // F1-F12
    for (int k = 340; k <= 347; k++) t[n++] = k;        // modifiers
    return t;
}

// Built while compiling, so no table work runs at start-up.
constexpr std::array<int, KEY_CODE_COUNT> GLFW_KEYS = build_table();
static_assert(GLFW_KEYS[KEY_CODE_COUNT - 1] == 347, "key table must hold exactly 87 keys");

// There are 349 slots so GLFW numbers 0 to 348 can index directly; 347 is the highest listed.
// Every number not in GLFW_KEYS keeps 0, which is KEY_NONE. For example, GLFW 65 ('A') sits at
// entry 18 (6 + 10 + 2 keys before it), so it maps to code 19, KEY_A.
constexpr std::array<KeyCode, 349> build_lookup() {
    std::array<KeyCode, 349> t{};
    // Codes start at 1 because 0 is kept for keys outside the table.
    for (int i = 0; i < KEY_CODE_COUNT; i++) t[GLFW_KEYS[i]] = KeyCode(i + 1);
    return t;
}

constexpr std::array<KeyCode, 349> KEY_LOOKUP = build_lookup();

// Names in KeyCode order: entry i names code i + 1.
constexpr const char* KEY_NAMES[KEY_CODE_COUNT] = {
    "Space",      "'",          ",",           "-",           ".",          "/",
    "0",          "1",          "2",           "3",           "4",          "5",
    "6",          "7",          "8",           "9",           ";",          "=",
    "A",          "B",          "C",           "D",           "E",          "F",
    "G",          "H",          "I",           "J",           "K",          "L",
    "M",          "N",          "O",           "P",           "Q",          "R",
    "S",          "T",          "U",           "V",           "W",          "X",
    "Y",          "Z",          "[",           "\\",          "]",          "`",
    "Esc",        "Enter",      "Tab",         "Backspace",   "Insert",     "Delete",
    "Right",      "Left",       "Down",        "Up",          "Page Up",    "Page Down",
    "Home",       "End",        "Caps Lock",   "Scroll Lock", "Num Lock",   "Print Screen",
    "Pause",      "F1",         "F2",          "F3",          "F4",         "F5",
    "F6",         "F7",         "F8",          "F9",          "F10",        "F11",
    "F12",        "Left Shift", "Left Ctrl",   "Left Alt",    "Left Super", "Right Shift",
    "Right Ctrl", "Right Alt",  "Right Super",
};

}  // namespace

KeyCode key_code_of(int glfw_key) {
    // Negative numbers and numbers past 348 would index outside KEY_LOOKUP, so they map to 0.
    if (glfw_key < 0 || glfw_key >= int(KEY_LOOKUP.size())) return 0;
    return KEY_LOOKUP[glfw_key];
}

const char* key_name(KeyCode code) {
    // Codes 88 to 255 fit in a KeyCode but have no name.
    if (code == 0 || code > KEY_CODE_COUNT) return "";
    // For example, code 49 (KEY_ESCAPE) reads KEY_NAMES[48], "Esc".
    return KEY_NAMES[code - 1];
}
