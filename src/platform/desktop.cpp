// desktop.cpp: the GLFW window and its context, and the desktop frame loop.
#include "platform/platform.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/say.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "render/png.h"
#include "render/renderer.h"

GLFWwindow* platform_window;

namespace {

void glfw_error(int code, const char* description) {
    say("glfw: error %d: %s\n", code, description);
}

void* gl_proc(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

bool gl_entry_points_missing;  // the last window's context lacked GL ES 3.0 entry points

// The window's class and instance on X11 (WM_CLASS), which the desktop entry
// names as its StartupWMClass.
constexpr const char* WINDOW_CLASS = "torvane";

// The window's icon: the launcher's, in the data folder, else where an
// installed program's launcher icon lies (share/icons/... beside share/torvane).
constexpr const char* ICON_PLACES[] = {"icons/torvane.png",
                                       "../icons/hicolor/256x256/apps/torvane.png"};
constexpr int ICON_SIDE_MAX = 1024;

void primary_monitor(MonitorInfo* monitor) {
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    if (!primary) return;
    int x = 0, y = 0;
    glfwGetMonitorWorkarea(primary, &x, &y, &monitor->work_width, &monitor->work_height);
    float yscale = 1.0f;
    glfwGetMonitorContentScale(primary, &monitor->content_scale, &yscale);
}

MonitorQuery monitor_query = primary_monitor;
WindowFit window_size;  // the size every attempt below asks for

// engine_msaa_open's attempt: makes the (hidden) window asking `samples` per
// pixel, makes its context current and loads GL. A refused window with
// samples says nothing: the fallback says it once.
int32_t attempt_window(int32_t samples) {
    glfwWindowHint(GLFW_SAMPLES, samples);
    glfwSetErrorCallback(samples > 0 ? nullptr : glfw_error);
    platform_window =
        glfwCreateWindow(window_size.width, window_size.height, WINDOW_TITLE, nullptr, nullptr);
    glfwSetErrorCallback(glfw_error);
    if (!platform_window) return -1;
    glfwMakeContextCurrent(platform_window);
    gl_entry_points_missing = !renderer_load_gl(gl_proc);
    if (gl_entry_points_missing) {
        glfwDestroyWindow(platform_window);
        platform_window = nullptr;
        return -1;
    }
    return renderer_samples();
}

// Shows the first icon of ICON_PLACES found. Without one the window keeps
// the desktop's default icon and nothing is said (the game plays the same);
// a file there that cannot be read or decoded is said once.
void set_window_icon() {
    for (const char* place : ICON_PLACES) {
        asset_path(place);
        uint32_t size = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(file_read_whole(&size));
        if (!bytes) {
            if (file_read_missing()) continue;
            say("engine: cannot read the window icon %s: %s\n", place, file_read_problem());
            return;
        }
        DecodedImage image{};
        const bool decoded = png_decode(bytes, size, place, ICON_SIDE_MAX, &image);
        free(bytes);
        if (!decoded) return;  // the reader said why
        const GLFWimage icon = {image.width, image.height, image.pixels};
        glfwSetWindowIcon(platform_window, 1, &icon);
        png_free(&image);
        return;
    }
}

// Opens the window with its anti-aliasing settled and GL loaded; false, with
// a message, when there is no window or no GL ES 3.0.
bool open_window() {
    // Hidden until its framebuffer is settled, so a window made a second time
    // never flashes on screen.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    int32_t asked = engine_msaa_asked();
    int32_t used = -1;
    if (asked == MSAA_AUTO) {
        // The renderer is known only once a context exists. A software one
        // keeps this first window (multisampling there costs more than it
        // shows); a graphics card gets a window made again with samples,
        // before any shader or texture exists in this context.
        used = attempt_window(0);
        if (used >= 0) {
            asked = engine_msaa_auto_samples(renderer_gl_name());
            if (asked > 0) {
                glfwDestroyWindow(platform_window);
                platform_window = nullptr;
                used = engine_msaa_open(asked, attempt_window);
            }
        }
    } else {
        used = engine_msaa_open(asked, attempt_window);
    }
    if (used < 0) {
        if (gl_entry_points_missing)
            say("engine: cannot load the OpenGL ES 3.0 entry points\n");
        else
            say("engine: cannot create a %dx%d window with an OpenGL ES 3.0 context\n",
                window_size.width, window_size.height);
        return false;
    }
    engine.msaa_samples_used = used;
    set_window_icon();
    glfwShowWindow(platform_window);
    return true;
}

// The window library, the window, its content scale and callbacks, and the
// renderer in its context. False (with everything undone) when any fails.
bool open_desktop() {
    glfwSetErrorCallback(glfw_error);
    if (!glfwInit()) {
        say("engine: cannot initialise the window library (no display?)\n");
        return false;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, WINDOW_CLASS);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, WINDOW_CLASS);
    // The portrait window sized for the monitor. The size is asked as it is
    // meant, in screen coordinates, without GLFW_SCALE_TO_MONITOR: on X11
    // that hint multiplies the asked size by the content scale (truncating,
    // which bends 9:16), and there screen coordinates are pixels already.
    MonitorInfo monitor = {};
    monitor_query(&monitor);
    window_size = window_fit(monitor.work_width, monitor.work_height, monitor.content_scale);
    if (!open_window()) {
        glfwTerminate();
        return false;
    }

    // 540 logical units across at start, whatever the pixels: the window's
    // framebuffer (which some platforms make larger than its screen
    // coordinates) gives the scale.
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(platform_window, &fw, &fh);
    float xscale = 1.0f, yscale = 1.0f;
    glfwGetWindowContentScale(platform_window, &xscale, &yscale);
    input_start_content_scale(fw > 0 ? float(fw) / float(WINDOW_WIDTH) : window_size.logical_scale,
                              xscale);

    input_install(platform_window);
    glfwSetWindowContentScaleCallback(platform_window, input_on_content_scale);
    // A run pauses when the player turns to another window or minimises this one.
    glfwSetWindowFocusCallback(platform_window, input_on_focus);
    glfwSetWindowIconifyCallback(platform_window, input_on_iconify);
    // Made windowed first, so Alt+Enter later returns to this window's size.
    if (engine_starts_fullscreen()) input_toggle_fullscreen(platform_window);
    glfwSwapInterval(1);

    if (!frame_start_renderer()) {
        glfwTerminate();
        platform_window = nullptr;
        return false;
    }
    int w = 0, h = 0;
    glfwGetFramebufferSize(platform_window, &w, &h);
    input_apply_framebuffer_size(w, h);
    return true;
}

}  // namespace

void platform_set_monitor_query(MonitorQuery query) {
    monitor_query = query ? query : primary_monitor;
}

bool platform_start(const AppHooks* hooks) {
    if (!frame_start_before_window(hooks)) return false;
    if (!open_desktop()) {
        platform_window = nullptr;
        frame_abandon();
        return false;
    }
    glfwSwapBuffers(platform_window);
    frame_start_game();
    glfwSwapBuffers(platform_window);
    return true;
}

void platform_frame_at(double now) {
    if (frame_clock(now)) glfwSetWindowTitle(platform_window, engine.title);
    glfwPollEvents();
    input_poll_gamepad(platform_window);
    input_apply_fullscreen_request(platform_window);
    frame_run();
}

void platform_frame() { platform_frame_at(engine_time()); }

void platform_present() {
    glfwSwapBuffers(platform_window);
    frame_presented();
}

bool platform_running() {
    return platform_window && !engine.quit_requested && !glfwWindowShouldClose(platform_window);
}

void platform_stop() {
    if (!platform_window) return;
    frame_stop();
    glfwTerminate();
    platform_window = nullptr;
}

int platform_run(const AppHooks* hooks) {
    if (!platform_start(hooks)) return 1;
    while (platform_running()) {
        platform_frame();
        platform_present();
    }
    platform_stop();
    return 0;
}
