// camera.h: the game camera as the scene sets it up and the HUD reads it.
#pragma once
#include "engine/types.h"
#include "render/transform.h"

// The colour pass's projection x view of the current frame (set by the
// render hook once the 3D passes have run).
extern Mat4 view_projection;

// The camera's half-extent R on the shorter screen side for the current
// state (range widening or skins zoom), as view_short_half shapes it for
// screen_w x screen_h: the view rectangle of the simulation is the same.
float camera_half_extent();

// World point -> logical screen pixels through view_projection.
Vec2 world_to_screen(Vec3 p);
