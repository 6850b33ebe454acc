// replays.h: every run recorded as it is played (game/replay.h), and the
// last run and the best one kept in the save folder as "replays/last.tvr"
// and "replays/best.tvr" (the run that set the best score).
//
// A run starts here: replays_run_started seeds it, poses it as the lobby
// left it (run_begin) and starts recording. Before each update the inputs
// are recorded; after it the digests. A run that reaches its game-over
// screen, or is left from the pause menu, is kept at once.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr const char* REPLAY_LAST_FILE = "replays/last.tvr";
constexpr const char* REPLAY_BEST_FILE = "replays/best.tvr";

// The seed of the next run; 0 (the default) draws one from the generator.
// Tests and benchmarks set it to play a known run.
extern uint32_t replays_next_run_seed;

// Reserves the recorder's memory (said once when it cannot be had: runs
// then play unrecorded).
void replays_init();
void replays_shutdown();

// A run starts (the lobby's PLAY, the pause menu's restart).
void replays_run_started();
// The pause menu's restart or quit to lobby: the run is kept as left.
void replays_run_left();

// Around each update of a run.
void replays_before_update(float dt);
void replays_after_update();

// The seed of the run under way or last played.
uint32_t replays_run_seed();

// torvane --verify FILE: reads the replay, finds the data as the game does
// and loads its config.txt, plays the run again without a window, GL or
// sound, and prints one line: the tally and whether every digest matched.
// Returns 0 when it matched, 1 when it did not (or was made by another
// build), 2 when the file cannot be read or is not a replay.
int replays_verify_command(const char* file, FILE* out, FILE* err);
