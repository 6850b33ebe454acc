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

#include "engine/keys.h"
#include "engine/types.h"

constexpr const char* REPLAY_LAST_FILE = "replays/last.tvr";
constexpr const char* REPLAY_BEST_FILE = "replays/best.tvr";

// The seed of the next run; 0 (the default) draws one from the generator.
// Tests and benchmarks set it to play a known run.
extern uint32_t replays_next_run_seed;

// Reserves the recorder's memory (said once when it cannot be had: runs
// then play unrecorded).
void replays_init();
void replays_shutdown();

// A run starts (the lobby's PLAY or DAILY, the pause menu's restart): a
// free run, or the daily run of `daily_day` (game/daily.h) when it is not 0.
void replays_run_started(uint16_t daily_day = 0);
// The day of the daily run under way or last played, 0 for a free run.
uint16_t replays_run_daily_day();
// Where the run that ended last stands in the scores (scores.h): 1 to 10,
// or 0 when it did not make the table or has not ended.
uint32_t replays_run_place();
// The best score when the run under way or last played began.
uint64_t replays_best_before_run();
// The pause menu's restart or quit to lobby: the run is kept as left.
void replays_run_left();

// Around each update of a run.
void replays_before_update(float dt);
void replays_after_update();

// The seed of the run under way or last played.
uint32_t replays_run_seed();

// ---- watching ----------------------------------------------------------
//
// A replay plays through the real simulation, drawn as usual, with a tag
// saying so and buttons to change the speed (1x, 2x, 4x), pause and leave
// (keys: Left and Right the speed, Space or Enter pause, Escape leave). The
// player's skin and best score are put back when it ends; nothing it does
// is saved. A run that goes another way than recorded says so on its tag.

// Starts playing a replay's bytes, named `what` on its tag ("best run").
// A file this build cannot play is refused with one line on stderr.
bool replays_watch_bytes(const uint8_t* data, uint32_t size, const char* what);
// The run that just ended (from memory), the best one (from the save folder).
bool replays_watch_last();
bool replays_watch_best();
// Whether each can be watched now: the run just ended was recorded; the
// best run is kept and this build can play it (checked when the lobby
// opens).
bool replays_last_available();
bool replays_best_available();
// The lobby opened: looks for the best run again.
void replays_lobby_opened();

bool replays_watching();
struct ReplayWatchStatus {
    bool on, paused, ended, diverged;
    uint8_t speed;             // 1, 2 or 4
    uint32_t played, updates;  // updates played of the replay's
};
ReplayWatchStatus replays_watch_status();
void replays_watch_update(float dt);  // instead of the run's update
void replays_watch_key(KeyCode code);  // a menu key (bindings_menu_key)
void replays_watch_press(Vec2 pos);
void replays_watch_pause();  // the host hides the game
void replays_watch_draw();
void replays_stop_watching();  // back to the lobby

// torvane --replay FILE: reads the file (from where the program started)
// and checks it reads as a replay, to be played as soon as the game is up;
// false, with one line on err, when it cannot be.
bool replays_read_for_start(const char* file, FILE* err);

// torvane --verify FILE [--config CONFIG]: reads the replay, finds the data
// as the game does and loads its config.txt (or CONFIG), plays the run
// again without a window, GL or sound, and prints one line: the tally and
// whether every digest matched. Returns 0 when it matched, 1 when it did
// not (or was made by another build), 2 when a file cannot be read or is
// not a replay.
int replays_verify_command(const char* file, const char* config, FILE* out, FILE* err);
