// bindings.h: which key and which gamepad button does each of the player's
// actions: the one table every reader of keys and buttons goes through (the
// platform's quit and freeze, the game's steering, pause, mute and level-up
// choices, the menus' ring).
//
// A press reaches the game as a KeyCode: 1..KEY_CODE_COUNT a keyboard key,
// gamepad_code(button) a pad's button (gamepad.h). Each action has at most
// one key and one button. Some inputs belong to the menus and are never an
// action's: Enter, A and Start take the ringed button; Escape, B and Back go
// back (and pause a run), so they may only be pause's; the arrow keys and
// the d-pad move the ring and always steer too. The window's own Alt+Enter
// is the platform's before anything here.
#pragma once
#include <cstdint>

#include "engine/gamepad.h"
#include "engine/keys.h"

enum class Action : uint8_t {
    steer_up,
    steer_down,
    steer_left,
    steer_right,
    pause,
    mute,
    freeze,
    choice_1,  // the level-up's left card
    choice_2,  // the right card
    quit,
    count,  // also "no action"
};
constexpr uint8_t ACTION_COUNT = uint8_t(Action::count);

constexpr uint8_t BINDING_NONE = 0xFF;  // an action without a key or a button

struct Bindings {
    KeyCode keys[ACTION_COUNT];     // 1..KEY_CODE_COUNT, or BINDING_NONE
    uint8_t buttons[ACTION_COUNT];  // GAMEPAD_BUTTON_*, or BINDING_NONE
};

// The bindings in force; the defaults until the saved settings are read.
extern Bindings bindings;

// W S A D, Esc, M, P, 1, 2, Q; pause on B, the choices on X and Y, the
// other actions on no button (the d-pad and the stick steer anyway).
Bindings bindings_default();

// What players read for an action: "Steer up", "Level-up choice 1", "Quit".
const char* action_name(Action action);

// The action a key or button code does in `b` (the table in force by
// default), or Action::count.
Action bindings_action(KeyCode code, const Bindings& b = bindings);

// What a press means to the menus: KEY_ENTER for Enter, A and Start;
// KEY_ESCAPE for Escape, B and Back; an arrow for an arrow key, a d-pad
// direction and a steering action's key or button; the code itself for
// other keys, 0 for a pad's other buttons.
KeyCode bindings_menu_key(KeyCode code, const Bindings& b = bindings);

// The name of the key or button bound to `action`, as a prompt says it;
// "" when there is none.
const char* bindings_key_name(Action action, const Bindings& b = bindings);
const char* bindings_button_name(Action action, const Bindings& b = bindings);

// Why a key or button cannot be an action's.
enum class BindRefusal : uint8_t {
    none,      // it can
    unnamed,   // a key outside the table (keypad keys, F13 and up)
    reserved,  // one the menus need (see the top of this file)
    taken,     // another action's: `holder` says whose
};
struct BindCheck {
    BindRefusal refusal;
    Action holder;  // for BindRefusal::taken
};

// Whether `action` may have `code` (a key, or a button's gamepad_code)
// in `b`. Its own current key or button is no conflict.
BindCheck bindings_check(const Bindings& b, Action action, KeyCode code);

// Binds `code` (a key or a button's gamepad_code) to `action` when
// bindings_check allows it; returns the check either way.
BindCheck bindings_bind(Bindings* b, Action action, KeyCode code);

// True when every entry is BINDING_NONE or a key or button that
// bindings_check would allow: nothing bound twice, nothing reserved.
bool bindings_valid(const Bindings& b);

// While set, every press (but the window's Alt+Enter) reaches the game as it
// is, with no quit or freeze: the controls page is waiting for the key or
// button to bind.
extern bool bindings_listening;

// While set, the game takes typed text (the player's name): the keyboard's
// keys reach the game as they are, with no quit, freeze or mute; a pad's
// buttons keep their actions.
extern bool bindings_typing;

// The action a press does now: none while the controls page listens, none
// for a key while text is typed, else bindings_action's.
Action bindings_action_now(KeyCode code);
