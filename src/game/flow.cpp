// flow.cpp: the interlude gate and the simulation's clock.
#include "game/flow.h"

static double default_clock_seconds;

static double default_clock() { return default_clock_seconds; }

double (*game_clock)() = default_clock;
void (*game_request_interlude)() = game_on_request_interlude;

void game_clock_advance(float dt) { default_clock_seconds += dt; }

void game_clock_set(double seconds) { default_clock_seconds = seconds; }

void game_on_request_interlude() { game.interlude_done = 1; }

void interlude_gate(Continuation fn) {
    double elapsed = game_clock() - game.last_interlude_time;
    if (elapsed > INTERLUDE_MIN_GAP) {
        // A second request before the first has run replaces it.
        game.pending_continuation = fn;
        if (game_request_interlude) game_request_interlude();
    } else if (fn) {
        fn();
    }
}
