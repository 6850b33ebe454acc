// flow.h: the interlude gate through which leaving the level-up choice and
// leaving the game-over screen pass, and the clock it reads.
#pragma once
#include "game/state.h"

constexpr double INTERLUDE_MIN_GAP = 20.0;  // seconds between interludes

// Seconds of the simulation's own time: by default the real time handed to
// game_update, counted from the start of the run (run_begin), so that a run
// played again meets the gate at the same moments. Tests may point it at a
// clock of their own; the game leaves it as it is.
extern double (*game_clock)();

// The request_interlude slot of the hooks table (may be null). On the
// desktop it is the game's own handler, which only sets interlude_done.
extern void (*game_request_interlude)();

// Runs fn now, or, when more than 20 s passed since the last interlude,
// stores it and requests an interlude; game_update runs it once
// interlude_done is set.
void interlude_gate(Continuation fn);

// The game's own request_interlude handler: sets interlude_done.
void game_on_request_interlude();

// Seconds counted by the default clock (advanced by game_update's real dt).
void game_clock_advance(float dt);
// Sets the default clock (a run starts it from 0).
void game_clock_set(double seconds);
