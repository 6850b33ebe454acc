// scene.h: the render hook and the 3D scene: camera and light set-up, the
// static world (ground, water, decals, border blocks) and every entity.
#pragma once
#include "render/passes.h"

// The render hook: shadow pass, colour pass, then the heads-up display.
void game_render();

// What this frame's passes need: camera, light and shadow box from the game's
// state and tunables.
PassSetup scene_pass_setup();

// Draws the scene for one pass.
void draw_scene(ScenePass pass);
