// replay_script.h: a scripted run recorded without a window, for the tests
// and the benchmark of replays: the soak bot steers by keys and, in turns,
// by dragging the joystick; the step jitters around 1/60 s with a long
// frame now and then; the run pauses once, the screen changes shape once,
// and each level-up takes the left or the right card in turn.
#pragma once
#include <cstdint>
#include <vector>

#include "game/run.h"

struct ScriptOptions {
    uint32_t seed;
    int max_updates;          // the run is left (abandoned) after this many
    bool immortal = false;    // health topped up before every update: the
                              // recording then does not play back the same
    bool fixed_step = false;  // 1/60 s every update, keys only (no drag)
};

struct ScriptedRun {
    std::vector<uint8_t> bytes;  // the replay file
    RunTally tally;
    RunEnd end;
    int updates, level_ups, paused_updates, joystick_updates;
};

// The shipped config.txt (from the working directory), a simulation ready
// to play and the recorder's memory; and the clean-up after.
void replay_script_prepare();
void replay_script_finish();

ScriptedRun record_scripted_run(const ScriptOptions& options);
