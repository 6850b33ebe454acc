// harness.h: drives the real engine (window, context, callbacks) frame by
// frame for end-to-end tests, with a fixed time step and scripted input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/hooks.h"

// Starts the engine with the given hooks (null = none). False when the
// window or the shaders cannot be made. Every start saves into the
// harness's temporary save directory, never beside the program, and fits
// its window to the scripted monitor below, whatever the display's own.
// It draws at the High quality setting (the full picture, whatever the
// machine's speed) unless the test set engine_start_quality before; the
// choice is dropped again at harness_stop.
bool harness_start(const AppHooks* hooks);

// The wall clock every game the harness starts reads (scores.h): 2026-12-17
// 12:00 UTC, so the daily run and the dates on screen never change.
constexpr int64_t HARNESS_WALL_CLOCK = 1797508800;

// The monitor the next starts see: its work area in screen coordinates and
// its content scale. HARNESS_MONITOR_* by default (and again after
// harness_stop): room for the 540 x 960 portrait window at scale 1, so the
// pictures are the same on any virtual screen.
constexpr int HARNESS_MONITOR_WIDTH = 1280, HARNESS_MONITOR_HEIGHT = 1024;
void harness_set_monitor(int work_width, int work_height, float content_scale);

// The temporary save directory of this process: made at the first
// harness_start, kept across starts (so a restart finds what the last run
// saved) and removed with its files when the process ends.
const char* harness_save_dir();

// "<harness_save_dir()>/<name>": where the game saved `name`.
std::string harness_saved_file(const char* name);

// Removes every file and folder from the temporary save directory: the next start is a
// first start.
void harness_clear_saves();

// Runs n frames of `dt` seconds each on the harness's own clock, presenting
// each one as the main loop does (just before the next is drawn).
void harness_frames(int n, float dt = 1.0f / 60.0f);

// Advances the harness clock without running a frame (the next frame then
// sees the whole gap, before the engine's clamp).
void harness_wait(double seconds);

// Scripted input through the engine's own callbacks. Keys are GLFW key
// numbers, positions are window coordinates.
void harness_key(int glfw_key, int action, int mods = 0);
void harness_press_key(int glfw_key, int mods = 0);  // press then release
void harness_mouse_move(double x, double y);
void harness_mouse_button(int button, int action);
void harness_click(double x, double y, int button = 0);  // move, press, release

// Reads one pixel of the last drawn frame (the back buffer); (x, y) in
// framebuffer pixels from the top-left corner.
void harness_read_pixel(int x, int y, uint8_t rgba[4]);

// The whole last drawn frame as RGBA rows from the top; sets w and h.
std::vector<uint8_t> harness_read_frame(int* w, int* h);

// Writes an image fixture (comp 1 grey, 2 grey-alpha, 3 RGB, 4 RGBA) as a
// PNG at `path`, relative to the program's directory.
bool harness_write_png(const char* path, int w, int h, int comp, const uint8_t* pixels);

// Saves the last drawn frame as a PNG; false when it cannot be written.
bool harness_save_png(const char* path);

// Runs the engine's teardown and scripts the default monitor again.
void harness_stop();
