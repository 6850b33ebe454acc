// controls.cpp: play input mapped onto the simulation's steering state.
#include "presentation/controls.h"

#include "engine/bindings.h"
#include "engine/engine.h"
#include "game/run.h"
#include "game/state.h"
#include "presentation/assets.h"
#include "render/draw2d.h"

namespace {

// The steering flag a key or button holds: its steering action's, or its
// arrow's or d-pad direction's, which always steer; null for the others.
uint8_t* steer_flag(KeyCode code) {
    GameState& g = game;
    switch (bindings_menu_key(code)) {
    case KEY_UP:
        return &g.move_up;
    case KEY_LEFT:
        return &g.move_left;
    case KEY_DOWN:
        return &g.move_down;
    case KEY_RIGHT:
        return &g.move_right;
    default:
        return nullptr;
    }
}

}  // namespace

void controls_key_down(KeyCode code, int) {
    if (uint8_t* flag = steer_flag(code)) *flag = 1;
    // Escape (B, Back) pauses as well as the pause action's key and button.
    if (bindings_action(code) == Action::pause || bindings_menu_key(code) == KEY_ESCAPE)
        game.paused = 1;
}

void controls_key_up(KeyCode code, int) {
    if (uint8_t* flag = steer_flag(code)) *flag = 0;
}

void controls_mouse_down(Vec2 pos, bool) {
    GameState& g = game;
    if (g.pause_button_active && assets.pause_button) {
        const float half = (assets.pause_button->width + 30.0f) * 0.5f;
        const float cx = screen_w - PAUSE_BUTTON_INSET, cy = PAUSE_BUTTON_INSET;
        if (cx - half <= pos.x && pos.x <= cx + half && cy - half <= pos.y && pos.y <= cy + half) {
            g.paused = 1;
            return;
        }
    }
    g.joystick_active = 1;
    g.joystick_origin = g.joystick_grab = run_pointer(pos);
}

void controls_mouse_up(Vec2, bool) { game.joystick_active = 0; }

void controls_mouse_move(Vec2 pos) {
    if (game.joystick_active) game.joystick_grab = run_pointer(pos);
}

void controls_gamepad_stick(Vec2 stick) {
    // Within full tilt whatever the pad reports, as a replay holds it.
    auto axis = [](float v) {
        return v >= -1.0f && v <= 1.0f ? v : v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : 0.0f;
    };
    game.pad_stick = {axis(stick.x), axis(stick.y)};
}
