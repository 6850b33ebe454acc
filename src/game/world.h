// world.h: the per-frame driver, the world's time scale, the view rectangle,
// the water and lobby animations, and the reset between runs.
#pragma once
#include "game/state.h"

// Half the game camera's shorter side in world units, widened with the
// shooting range so the turret's reach stays in view. The scene's camera
// and the simulation's view rectangle both start from it.
float view_half_extent();

// Half the shorter side of the camera's view for a w x h screen, from the
// portrait half-width e (view_half_extent). A portrait screen (taller than
// wide) shows e, as the portrait window does. A landscape or square one
// shows about the portrait window's ground in area and never a shorter side:
// e x max(1, sqrt(P / (w / h))), P = WINDOW_HEIGHT / WINDOW_WIDTH (16:9); a
// 16:9 landscape screen gets e, a 5:4 one 1.19 e. Without a size, e.
float view_short_half(float e, float w, float h);

// The ground rectangle the game camera shows, around the player, shaped by
// game_screen (view_short_half on its shorter side).
void compute_view_rect();

// Where the tank may drive: the map less a tile and a half at each edge.
void world_set_move_bounds();

// Wave heights of the water strip for the real time step dt.
void water_step(float dt);

// The update hook: the fixed sequence of steps for one frame.
void game_update(float dt);

// The state every run starts from, at start-up and after each run: the tank
// at the centre, no score, level 1, full health, the pickup timers.
void start_run_state();

// Puts the world back into the lobby for a new run: clears what the last
// run left, then start_run_state, the texts and the lobby.
void reset_run();

// Ends a run on the spot (the pause menu's restart and quit to lobby): its
// score counts toward the best score as at a death, the pause, a level-up
// choice, slow motion, effects and held input end with it, then reset_run.
void abandon_run();
