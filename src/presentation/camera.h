// camera.h: the game camera as the scene sets it up and the HUD reads it.
#pragma once
#include "engine/types.h"
#include "render/transform.h"

// The colour pass's projection x view of the current frame (set by the
// render hook once the 3D passes have run).
extern Mat4 view_projection;

// The camera's half-extent R for the current state (range widening or skins zoom).
float camera_half_extent();

// World point -> logical screen pixels through view_projection.
Vec2 world_to_screen(Vec3 p);
