// scene.h: the render hook and the 3D scene: camera and light set-up, the
// static world (ground, water, decals, border blocks) and every entity.
#pragma once
#include "engine/types.h"
#include "render/passes.h"
#include "render/transform.h"

// The colour pass's projection x view of the current frame.
extern Mat4 view_projection;

// The render hook: shadow pass, colour pass, then the heads-up display.
void game_render();

// Draws the scene for one pass.
void draw_scene(ScenePass pass);

// The camera's half-extent R for the current state (range widening or skins zoom).
float camera_half_extent();

// World point -> logical screen pixels through view_projection.
Vec2 world_to_screen(Vec3 p);
