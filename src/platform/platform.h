// platform.h: the program on the desktop: a GLFW window with an OpenGL ES 3.0
// context, start-up, the frame loop and teardown.
//
// platform_run does everything; the step functions below it let a test
// harness drive the same program frame by frame with a clock of its own.
// Another platform (a browser) brings its own file beside desktop.cpp and
// shares the steps of platform/frame.h.
#pragma once
#include "engine/hooks.h"

struct GLFWwindow;

// The window while the program runs; null before start-up and after teardown.
extern GLFWwindow* platform_window;

// Runs the whole program; 0 on a normal end, 1 when start-up fails.
int platform_run(const AppHooks* hooks);

// Start-up up to the main loop (data and save directories, config, window,
// GL, init, clock reset). The config is read before the window opens, since
// msaa_samples shapes its framebuffer. False when no data directory is found
// (before any window opens) or when the window, the context or a shader
// cannot be made; everything made so far is torn down again.
bool platform_start(const AppHooks* hooks);

// One frame at the clock's current time, or at a given time in seconds since
// start-up (the harness steps a clock of its own): the clock, the window's
// events and the gamepad, then the update and the drawing.
void platform_frame();
void platform_frame_at(double now);

// Shows the frame just drawn.
void platform_present();

// False once Q was pressed or the window was asked to close.
bool platform_running();

// Teardown: shutdown hook, registry, GL objects, pools, window library.
void platform_stop();

// The monitor a start fits its window to (engine/engine.h's window_fit): its
// work area, the desktop less its panels, in screen coordinates, and its
// content scale. Left at 0 what the monitor does not tell.
struct MonitorInfo {
    int work_width, work_height;
    float content_scale;
};

// Where start-up reads the monitor from: the window library's primary
// monitor by default. A test installs its own to script a monitor (a small
// laptop screen, a high-density one) whatever the display it runs on; null
// restores the default.
using MonitorQuery = void (*)(MonitorInfo* monitor);
void platform_set_monitor_query(MonitorQuery query);
