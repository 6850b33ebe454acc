// frame.h: what every platform's start-up, frame and teardown share. A
// platform (the desktop window in desktop.cpp) makes the window and its GL
// context, delivers input and presents frames; the steps here do the rest in
// the same order on every platform. No window library here.
#pragma once
#include <cstdint>

#include "engine/frame_budget.h"
#include "engine/hooks.h"

struct Label;

// Start-up before any window: the engine's state with these hooks, the data
// and save directories, then config.txt (before the window, whose
// framebuffer takes msaa_samples from it). False, with one message, when
// there is no data; nothing else has started then.
bool frame_start_before_window(const AppHooks* hooks);

// Once the window's context is current and GL is loaded: the shader
// programs and built-in meshes, the matrices, and the first clear. False,
// with a message, when a shader fails (what was built is freed again).
bool frame_start_renderer();

// The last step of start-up: blending, the random seed, the game's init,
// the frame-rate label, and the clock restarted.
void frame_start_game();

// Undoes frame_start_before_window after a start that failed later.
void frame_abandon();

// A frame's clock at `now` seconds since start-up: the clamped frame time,
// and once a second the title and the frame-rate label. The title is
// WINDOW_TITLE, followed by the frame rate while the frame-rate display is on
// ([main] fps_enabled_in_release, read every second: the game may switch it
// while it runs). True when engine.title changed, for the platform to show it.
bool frame_clock(double now);

// The frame's work once the platform has delivered its input: the update
// and the tweens unless paused, then the drawing (nothing of a minimised
// window; nothing at all after a quit).
void frame_run();

// Called by a platform right after it presented a frame: the time from the
// start of frame_run to now is what the frame cost, which the next
// frame_clock hands to the frame-budget controller. A platform that cannot
// tell leaves it, and the frame interval stands in.
void frame_presented();

// The frame-rate readout: "FPS: now|low|high", then the render scale and
// tier when the scene is drawn below the full picture ("FPS: 58|55|60  70%
// 1 tap").
void frame_rate_text(char* out, uint16_t capacity, int frames, int low, int high,
                     const FrameBudget& fb);

// The frame-rate label ([main] fps_enabled_in_release), or null while off.
const Label* frame_fps_label();

// Teardown of everything start-up made but the window: the game's shutdown,
// the label, the registry, GL objects and pools.
void frame_stop();
