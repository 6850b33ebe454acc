// controls_view.cpp: the controls page: every action's key and pad button,
// changed by pressing the new one, and put back to the defaults.
#include <cstring>

#include "engine/bindings.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/menus.h"
#include "presentation/settings.h"
#include "presentation/sounds.h"
#include "render/label.h"

namespace {

constexpr float CELL_TEXT_MAX_WIDTH = 108.0f;  // a long key name shrinks to fit its cell
constexpr float NAME_TEXT_MAX_WIDTH = 230.0f;

struct ControlsPage {
    bool listening;  // waiting for the key or button of the ringed cell
    char note[96];   // the prompt, or why the last key or button was refused
};
ControlsPage page;

uint8_t focus_cell() { return menus.controls_focus % CONTROLS_CELL_COUNT; }

// The ringed cell's action and column (false: the key, true: the button);
// Action::count on RESET TO DEFAULTS and BACK.
Action cell_action(uint8_t cell) {
    return cell < 2 * ACTION_COUNT ? Action(cell / 2) : Action::count;
}
bool cell_is_button(uint8_t cell) { return cell % 2 == 1; }

const char* cell_placeholder(uint8_t cell) {
    static char name[16];
    if (cell == CONTROLS_RESET_CELL) return "reset_button";
    if (cell == CONTROLS_BACK_CELL) return "back_button";
    format_into(name, sizeof name, "%s%d", cell_is_button(cell) ? "button" : "key", cell / 2 + 1);
    return name;
}

Label* page_label(const char* prefix, int i) {
    char name[8];
    format_into(name, sizeof name, "#%s%d", prefix, i + 1);
    return layout_find_label(assets.controls_layout, name);
}

void set_text(Label* label, const char* text) {
    if (label && strcmp(label->text, text) != 0) label_set_text(label, text);
}

// What the note says when there is nothing to ask or refuse.
const char* usual_note(uint8_t cell) {
    if (cell_action(cell) == Action::count) return "";
    switch (engine.input_kind) {
    case InputKind::touch:
        return "Tap a key or button to change it";
    case InputKind::mouse:
        return "Click a key or button to change it";
    case InputKind::pad:
        return "A changes it; the d-pad and the stick always steer";
    case InputKind::keys:
        break;
    }
    return "Enter changes it; the arrow keys always steer";
}

void show() {
    const uint8_t cell = focus_cell();
    for (uint8_t i = 0; i < ACTION_COUNT; i++) {
        const Action a = Action(i);
        const bool asked = page.listening && cell_action(cell) == a;
        const char* key = bindings_key_name(a);
        const char* button = bindings_button_name(a);
        set_text(page_label("n", i), action_name(a));
        set_text(page_label("k", i), asked && !cell_is_button(cell) ? "..."
                                     : key[0]                       ? key
                                                                    : "None");
        set_text(page_label("b", i), asked && cell_is_button(cell) ? "..."
                                     : button[0]                   ? button
                                                                   : "None");
    }
    set_text(layout_find_label(assets.controls_layout, "#note"),
             page.note[0] ? page.note : usual_note(cell));
}

void listen(bool on) {
    page.listening = bindings_listening = on;
    page.note[0] = '\0';
    if (on) {
        const uint8_t cell = focus_cell();
        format_into(page.note, sizeof page.note,
                    cell_is_button(cell) ? "Press a button for %s" : "Press a key for %s",
                    action_name(cell_action(cell)));
    }
}

// Binds the key or button pressed while listening, or says why not.
void take(KeyCode code) {
    const uint8_t cell = focus_cell();
    const Action action = cell_action(cell);
    Bindings b = settings.controls;
    const BindCheck check = bindings_bind(&b, action, code);
    listen(false);
    const char* name =
        gamepad_code_is(code) ? gamepad_button_name(gamepad_button_of(code)) : key_name(code);
    switch (check.refusal) {
    case BindRefusal::none:
        settings_set_controls(b);
        sounds_ui(SOUND_BUTTON_PRESS);
        return;
    case BindRefusal::unnamed:
        format_into(page.note, sizeof page.note, "That key cannot be used");
        return;
    case BindRefusal::reserved:
        format_into(page.note, sizeof page.note,
                    bindings_menu_key(code) == KEY_ENTER ? "%s is kept for the menus"
                                                         : "%s is kept for the menus and steering",
                    name);
        return;
    case BindRefusal::taken:
        format_into(page.note, sizeof page.note, "%s is already the %s for %s", name,
                    gamepad_code_is(code) ? "button" : "key", action_name(check.holder));
        return;
    }
}

void press_cell(uint8_t cell) {
    menus.controls_focus = cell;
    if (cell == CONTROLS_BACK_CELL) {
        controls_screen_close();
        return;
    }
    page.note[0] = '\0';
    if (cell == CONTROLS_RESET_CELL) {
        settings_set_controls(bindings_default());
        sounds_ui(SOUND_BUTTON_PRESS);
    } else {
        listen(true);
    }
}

}  // namespace

void controls_screen_open() {
    menus.controls_open = true;
    menus.controls_focus = 0;
    listen(false);
    for (uint8_t i = 0; i < ACTION_COUNT; i++) {
        for (const char* prefix : {"k", "b"}) {
            char name[8];
            format_into(name, sizeof name, "#%s%d", prefix, i + 1);
            if (LayoutElement* e = layout_find_label_element(assets.controls_layout, name))
                e->max_width = CELL_TEXT_MAX_WIDTH;
        }
        char name[8];
        format_into(name, sizeof name, "#n%d", i + 1);
        if (LayoutElement* e = layout_find_label_element(assets.controls_layout, name))
            e->max_width = NAME_TEXT_MAX_WIDTH;
    }
    show();
    sounds_ui(SOUND_BUTTON_PRESS);
}

void controls_screen_close() {
    listen(false);
    menus.controls_open = false;
    sounds_ui(SOUND_BUTTON_PRESS);
}

void controls_screen_key(KeyCode code) {
    const uint8_t cell = focus_cell();
    const KeyCode key = bindings_menu_key(code);
    if (page.listening) {
        // Escape, B and Back stop waiting; the other column's kind of press
        // is not what is asked for.
        if (key == KEY_ESCAPE)
            listen(false);
        else if (gamepad_code_is(code) == cell_is_button(cell))
            take(code);
        show();
        return;
    }
    page.note[0] = '\0';
    if (key == KEY_ESCAPE) {
        controls_screen_close();
        return;
    }
    // Up and Down go from row to row, the last row being RESET TO DEFAULTS
    // and BACK; Left and Right between the two columns.
    constexpr uint8_t ROWS = CONTROLS_CELL_COUNT / 2;
    const uint8_t row = cell / 2, column = cell % 2;
    if (key == KEY_UP || key == KEY_DOWN)
        menus.controls_focus = uint8_t((row + (key == KEY_UP ? ROWS - 1 : 1)) % ROWS * 2 + column);
    else if (key == KEY_LEFT || key == KEY_RIGHT)
        menus.controls_focus = uint8_t(row * 2 + (1 - column));
    else if (key == KEY_ENTER)
        press_cell(cell);
    show();
}

void controls_screen_press(Vec2 pos) {
    // A press anywhere while waiting stops waiting.
    if (page.listening) {
        listen(false);
        show();
        return;
    }
    for (uint8_t cell = 0; cell < CONTROLS_CELL_COUNT; cell++) {
        if (!layout_hit(assets.controls_layout, cell_placeholder(cell), pos)) continue;
        press_cell(cell);
        break;
    }
    if (menus.controls_open) show();
}

void controls_screen_draw() {
    show();
    layout_draw(assets.controls_layout);
    menu_draw_ring(assets.controls_layout, MENU_RING_ON_PANEL, cell_placeholder(focus_cell()));
}
