// controls.cpp: play input mapped onto the simulation's steering state.
#include "presentation/controls.h"

#include "engine/engine.h"
#include "game/run.h"
#include "game/state.h"
#include "presentation/assets.h"
#include "render/draw2d.h"

void controls_key_down(KeyCode code, int) {
    GameState& g = game;
    if (code == KEY_W || code == KEY_UP) g.move_up = 1;
    if (code == KEY_A || code == KEY_LEFT) g.move_left = 1;
    if (code == KEY_S || code == KEY_DOWN) g.move_down = 1;
    if (code == KEY_D || code == KEY_RIGHT) g.move_right = 1;
    if (code == KEY_ESCAPE) g.paused = 1;
}

void controls_key_up(KeyCode code, int) {
    GameState& g = game;
    if (code == KEY_W || code == KEY_UP) g.move_up = 0;
    if (code == KEY_A || code == KEY_LEFT) g.move_left = 0;
    if (code == KEY_S || code == KEY_DOWN) g.move_down = 0;
    if (code == KEY_D || code == KEY_RIGHT) g.move_right = 0;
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
