// run.h: a run as a pure function of its start, its inputs and its time
// steps, so it can be recorded, played back and checked.
//
// A run starts from run_begin(start): the world as reset_run leaves it, the
// tank posed as the lobby left it, the generator seeded with start.seed.
// Before each update, everything that reaches the simulation from outside
// (keys, pointer, pad, pause, the level-up pick, the screen's size) is one
// RunInput: run_input_capture reads it off the world, run_input_apply
// writes it back. Given the same tunables, the same start and the same
// (input, dt) before every game_update + tween_advance, the world's state
// is the same bit for bit on every platform (docs/CONVENTIONS.md lists what
// keeps it so).
#pragma once
#include <cstdint>

#include "engine/types.h"
#include "game/tunables.h"

struct RunStart {
    uint32_t seed;
    uint8_t skin_model;  // 0..SKIN_MODEL_COUNT-1
    uint8_t skin_color;  // 0..SKIN_COLOR_COUNT-1
    Vec2 screen;         // game_screen at the start
    // The tank's pose as the lobby's idling left it.
    float hull_angle, hull_target_angle, turret_angle, turret_target_angle;
    // Seconds since the last interlude when the run began (the interlude
    // gate's clock is the simulation's own, game_clock).
    double interlude_age;
};

// Keys held, as bits of RunInput::keys.
constexpr uint8_t RUN_KEY_UP = 1, RUN_KEY_LEFT = 2, RUN_KEY_DOWN = 4, RUN_KEY_RIGHT = 8;

struct RunInput {
    uint8_t keys;             // RUN_KEY_* bits
    uint8_t joystick_active;  // 0 or 1
    uint8_t paused;           // 0 or 1
    uint8_t level_up_pick;    // 0 none, 1 the left offer, 2 the right one
    Vec2 joystick_origin;     // logical points
    Vec2 joystick_grab;
    Vec2 pad_stick;
    Vec2 screen;  // game_screen
};

// Whether two inputs are the same, bit for bit.
bool run_input_same(const RunInput& a, const RunInput& b);

// Pointer positions reach the simulation in steps of 1/POINTER_STEPS of a
// logical point (run_pointer rounds them), which keeps recorded drags small.
// Positions beyond RUN_POINTER_LIMIT points from the origin are held there.
constexpr float POINTER_STEPS = 8.0f;
constexpr float RUN_POINTER_LIMIT = 100000.0f;
Vec2 run_pointer(Vec2 pos);

// The state at the lobby's start button: the setting of the next run from
// the world as it stands (skin, screen, the tank's pose, the gate's clock)
// and the given seed.
RunStart run_start_now(uint32_t seed);

// The lobby's world with nothing of a run left over: reset_run, then every
// effect, phase timer, held input and pending choice cleared.
void run_clear();

// Starts a run: run_clear, then the start's skin, pose and clock, the
// generator seeded, the lobby left.
// The pools must exist (game_create_pools) and the level tables be built.
void run_begin(const RunStart& start);

RunInput run_input_capture();
void run_input_apply(const RunInput& in);

// A 64-bit digest of everything that decides the run's future: the world's
// play state, every pool's slots and cursor, the particle rings, the
// confetti, the pending level-up choice and the generator's state. What is
// only drawn (the water, the diamonds' spin, the shown experience bar, the
// run clock of the camera shake) and the best score are left out. NaNs count
// as one value.
uint64_t run_state_hash();

// How a run ended.
enum class RunEnd : uint8_t {
    unfinished = 0,  // still on (or cut short by quitting the program)
    died = 1,
    abandoned = 2,  // restart or quit to lobby from the pause menu
};

struct RunTally {
    uint64_t score;
    uint16_t level;
    uint32_t kills;  // every type
    uint16_t kills_by_type[ENEMY_TYPE_COUNT];
};

RunTally run_tally();

// The hash of every tunable the simulation reads, by key and value, in the
// registration order (what is only drawn, colours and sizes on screen, is
// left out): two builds agree on a run only when this agrees.
uint64_t run_tunables_hash();
