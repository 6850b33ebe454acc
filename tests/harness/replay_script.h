// replay_script.h: a scripted run recorded without a window, for the tests
// and the benchmark of replays: the soak bot steers by keys and, in turns,
// by dragging the joystick; the step jitters around 1/60 s with a long
// frame now and then; the run pauses once, the screen changes shape once,
// and each level-up takes the left or the right card in turn.
#pragma once
#include <cstdint>
#include <vector>

#include "game/run.h"
#include "game/tunables.h"

// The tank of the benchmarks' scripted run: a million points of health, so
// the soak bot reaches level 15 without dying. A run under it is a run of
// these tunables (their hash says so), played again with them.
constexpr float TOUGH_TANK_HEALTH = 1e6f;
inline void use_tough_tank() { tunables.player_initial_hp = TOUGH_TANK_HEALTH; }

struct ScriptOptions {
    uint32_t seed;
    int max_updates;          // the run is left (abandoned) after this many
    bool immortal = false;    // health topped up before every update: the
                              // recording then does not play back the same
    bool fixed_step = false;  // 1/60 s every update, keys only (no drag)
    uint16_t daily_day = 0;   // a daily run of that day (its seed, not `seed`)
};

struct ScriptedRun {
    std::vector<uint8_t> bytes;  // the replay file
    RunTally tally;
    RunEnd end;
    int updates, level_ups, paused_updates, joystick_updates;
    int pickups;  // bombs, heals and magnets taken
    double game_time;
};

// The shipped config.txt (from the working directory), a simulation ready
// to play and the recorder's memory; and the clean-up after.
void replay_script_prepare();
void replay_script_finish();

ScriptedRun record_scripted_run(const ScriptOptions& options);
