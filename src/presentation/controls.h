// controls.h: keys and pointer gestures during play: the steering keys and
// buttons, the arrows and the d-pad (engine/bindings.h), the pause key,
// Escape, the pause button, the virtual joystick and a gamepad's stick.
#pragma once
#include "engine/hooks.h"

constexpr float PAUSE_BUTTON_INSET = 30.0f;  // centre from the top-right corner, both axes

void controls_key_down(KeyCode code, int mods);
void controls_key_up(KeyCode code, int mods);
void controls_mouse_down(Vec2 pos, bool is_left);
void controls_mouse_up(Vec2 pos, bool is_left);
void controls_mouse_move(Vec2 pos);
// gamepad_stick hook: keeps the pad's stick for the steering step, which
// reads it as a drag of the virtual joystick.
void controls_gamepad_stick(Vec2 stick);
