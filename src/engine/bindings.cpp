// bindings.cpp: the actions' keys and buttons, and the rules for changing them.
#include "engine/bindings.h"

// Starts at the defaults before any other code can change it.
Bindings bindings = bindings_default();
bool bindings_listening = false;
// Read by bindings_action_now: while listening, no code maps to an action; while typing, codes up
// to KEY_CODE_COUNT are ignored.
bool bindings_typing = false;

namespace {

// Indexed by uint8_t(Action), so the names follow the enum's order.
constexpr const char* ACTION_NAMES[ACTION_COUNT] = {
    "Steer up", "Steer down", "Steer left",        "Steer right",       "Pause",
    "Mute",     "Freeze",     "Level-up choice 1", "Level-up choice 2", "Quit",
};

// The arrow key and the d-pad direction of each steering action.
constexpr KeyCode STEER_ARROWS[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
// Index i belongs to Action(i): the four steering actions must stay first in the enum.
constexpr uint8_t STEER_DPAD[4] = {GAMEPAD_BUTTON_DPAD_UP, GAMEPAD_BUTTON_DPAD_DOWN,
                                   GAMEPAD_BUTTON_DPAD_LEFT, GAMEPAD_BUTTON_DPAD_RIGHT};

// Bindings_check refuses these codes for every action except pause, so only pause can bind one of
// them.
bool is_back(KeyCode code) {
    return code == KEY_ESCAPE || code == gamepad_code(GAMEPAD_BUTTON_B) ||
           code == gamepad_code(GAMEPAD_BUTTON_BACK);
}

// These codes always act as confirm in menus, so no action may bind them.
bool is_take(KeyCode code) {
    return code == KEY_ENTER || code == gamepad_code(GAMEPAD_BUTTON_A) ||
           code == gamepad_code(GAMEPAD_BUTTON_START);
}

// The steering action of an arrow key or a d-pad direction, else Action::count.
Action fixed_steer(KeyCode code) {
    for (uint8_t i = 0; i < 4; i++)
        if (code == STEER_ARROWS[i] || code == gamepad_code(STEER_DPAD[i])) return Action(i);
    return Action::count;
}

// The code an entry of the table stands for, 0 for none.
KeyCode key_entry(const Bindings& b, uint8_t i) {
    // An entry outside 1..KEY_CODE_COUNT reads as 0, and bindings_action refuses code 0, so such
    // an entry never matches.
    return b.keys[i] >= 1 && b.keys[i] <= KEY_CODE_COUNT ? b.keys[i] : KeyCode(0);
}
KeyCode button_entry(const Bindings& b, uint8_t i) {
    return b.buttons[i] < GAMEPAD_BUTTON_COUNT ? gamepad_code(b.buttons[i]) : KeyCode(0);
}

}  // namespace

Bindings bindings_default() {
    // The keys follow Action order, and the empty braces zero the buttons before each one is set
    // to BINDING_NONE.
    Bindings b = {
        {KEY_W, KEY_S, KEY_A, KEY_D, KEY_ESCAPE, KEY_M, KEY_P, KEY_1, KEY_2, KEY_Q},
        {},
    };
    for (uint8_t& button : b.buttons) button = BINDING_NONE;
    // Pause may hold B although is_back reserves it, because bindings_check exempts pause.
    b.buttons[uint8_t(Action::pause)] = GAMEPAD_BUTTON_B;
    b.buttons[uint8_t(Action::choice_1)] = GAMEPAD_BUTTON_X;
    b.buttons[uint8_t(Action::choice_2)] = GAMEPAD_BUTTON_Y;
    return b;
}

const char* action_name(Action action) {
    return uint8_t(action) < ACTION_COUNT ? ACTION_NAMES[uint8_t(action)] : "";
}

Action bindings_action(KeyCode code, const Bindings& b) {
    if (code == 0) return Action::count;
    // When two entries hold the same code, the lower action index wins.
    for (uint8_t i = 0; i < ACTION_COUNT; i++)
        if (key_entry(b, i) == code || button_entry(b, i) == code) return Action(i);
    return Action::count;
}

KeyCode bindings_menu_key(KeyCode code, const Bindings& b) {
    // Confirm and back come first, then the fixed arrows or d-pad, then a bound steering key:
    // KEY_A bound to steer left yields KEY_LEFT.
    if (is_take(code)) return KEY_ENTER;
    if (is_back(code)) return KEY_ESCAPE;
    Action steer = fixed_steer(code);
    if (steer == Action::count) {
        const Action bound = bindings_action(code, b);
        // Only actions up to steer_right are translated, so a code bound to pause stays as it is.
        if (bound <= Action::steer_right) steer = bound;
    }
    if (steer != Action::count) return STEER_ARROWS[uint8_t(steer)];
    // Any other gamepad code has no menu meaning and gives 0; a keyboard code passes through
    // unchanged.
    return gamepad_code_is(code) ? KeyCode(0) : code;
}

const char* bindings_key_name(Action action, const Bindings& b) {
    return uint8_t(action) < ACTION_COUNT ? key_name(key_entry(b, uint8_t(action))) : "";
}

const char* bindings_button_name(Action action, const Bindings& b) {
    if (uint8_t(action) >= ACTION_COUNT || b.buttons[uint8_t(action)] >= GAMEPAD_BUTTON_COUNT)
        return "";
    return gamepad_button_name(b.buttons[uint8_t(action)]);
}

BindCheck bindings_check(const Bindings& b, Action action, KeyCode code) {
    const bool button = gamepad_code_is(code);
    // Refusals are tested in order: unnamed, then reserved, then taken.
    if (!button && (code == 0 || code > KEY_CODE_COUNT)) return {BindRefusal::unnamed, action};
    if (is_take(code) || fixed_steer(code) != Action::count ||
        (is_back(code) && action != Action::pause))
        return {BindRefusal::reserved, action};
    // Only entries of the same kind (keys or buttons) are compared, and the action's own entry is
    // skipped, so binding an action to the code it already has passes.
    for (uint8_t i = 0; i < ACTION_COUNT; i++) {
        if (Action(i) == action) continue;
        if ((button ? button_entry(b, i) : key_entry(b, i)) == code)
            return {BindRefusal::taken, Action(i)};
    }
    return {BindRefusal::none, action};
}

BindCheck bindings_bind(Bindings* b, Action action, KeyCode code) {
    // Bindings_check does not bound the action, so it is checked here before it indexes the
    // tables.
    if (uint8_t(action) >= ACTION_COUNT) return {BindRefusal::unnamed, action};
    const BindCheck check = bindings_check(*b, action, code);
    if (check.refusal != BindRefusal::none) return check;
    if (gamepad_code_is(code))
        b->buttons[uint8_t(action)] = gamepad_button_of(code);
    else
        b->keys[uint8_t(action)] = code;
    return check;
}

bool bindings_valid(const Bindings& b) {
    for (uint8_t i = 0; i < ACTION_COUNT; i++) {
        // Each entry that is set must pass the same checks as a new binding, so two actions
        // sharing a code both fail with taken.
        if (b.keys[i] != BINDING_NONE &&
            (b.keys[i] > KEY_CODE_COUNT ||
             bindings_check(b, Action(i), b.keys[i]).refusal != BindRefusal::none))
            return false;
        if (b.buttons[i] != BINDING_NONE &&
            (b.buttons[i] >= GAMEPAD_BUTTON_COUNT ||
             bindings_check(b, Action(i), gamepad_code(b.buttons[i])).refusal != BindRefusal::none))
            return false;
    }
    return true;
}

Action bindings_action_now(KeyCode code) {
    if (bindings_listening || (bindings_typing && code <= KEY_CODE_COUNT)) return Action::count;
    return bindings_action(code);
}
