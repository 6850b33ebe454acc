// controls.h: keys and pointer gestures during play: the movement keys,
// Escape, the pause button and the virtual joystick.
#pragma once
#include "engine/hooks.h"

constexpr float PAUSE_BUTTON_INSET = 30.0f;  // centre from the top-right corner, both axes

void controls_key_down(KeyCode code, int mods);
void controls_key_up(KeyCode code, int mods);
void controls_mouse_down(Vec2 pos, bool is_left);
void controls_mouse_up(Vec2 pos, bool is_left);
void controls_mouse_move(Vec2 pos);
