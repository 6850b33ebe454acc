// input.cpp: window callbacks and the fullscreen toggle.
#include "engine/input.h"

#include <GLFW/glfw3.h>

#include "engine/engine.h"
#include "engine/keys.h"
#include "render/renderer.h"

namespace {

struct WindowedGeometry {
    int x, y, width, height;  // saved when going fullscreen
};
// Written only when going fullscreen and read when leaving it. Leaving a fullscreen that was not
// entered here restores whatever it last held, which is all zeros at first.
WindowedGeometry saved_geometry;

// Used only by the mouse-button callback. Cursor moves take their position from the event itself.
CursorQuery cursor_query = glfwGetCursorPos;

}  // namespace

void input_toggle_fullscreen(GLFWwindow* window) {
    // A window with a monitor is fullscreen. It goes back to the saved position and size; the
    // refresh rate is ignored for a windowed window.
    if (glfwGetWindowMonitor(window)) {
        glfwSetWindowMonitor(window, nullptr, saved_geometry.x, saved_geometry.y,
                             saved_geometry.width, saved_geometry.height, 0);
    } else if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        // With no primary monitor or no video mode, the window stays as it is, but the swap
        // interval is still reset below.
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        if (mode) {
            // Saved before the switch, while the window still reports its windowed position and
            // size.
            glfwGetWindowPos(window, &saved_geometry.x, &saved_geometry.y);
            glfwGetWindowSize(window, &saved_geometry.width, &saved_geometry.height);
            glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height,
                                 mode->refreshRate);
        }
    }
    // A mode change may reset the swap interval.
    glfwSwapInterval(1);
}

namespace {

// Window coordinates -> logical units: scale to framebuffer pixels, then
// divide by the content scale, so positions match what is drawn.
Vec2 logical_pos(GLFWwindow* window, double x, double y) {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    // Framebuffer pixels per window coordinate, for example 2 when an 800-wide window has a
    // 1600-pixel framebuffer. A zero-sized window falls back to 1 instead of dividing by zero.
    double sx = ww > 0 ? double(fw) / ww : 1.0;
    double sy = wh > 0 ? double(fh) / wh : 1.0;
    // For example, x = 100 with sx 2 and content scale 2 gives a logical x of 100. When scaling is
    // off, logical units are framebuffer pixels.
    double cs = engine.scaled ? content_scale : 1.0;
    return {float(x * sx / cs), float(y * sy / cs)};
}

}  // namespace

void input_set_cursor_query(CursorQuery query) {
    // A null query falls back to the library's own, so cursor_query is never null when it is
    // called.
    cursor_query = query ? query : glfwGetCursorPos;
}

void input_install(GLFWwindow* window) {
    glfwSetKeyCallback(window, input_on_key);
    glfwSetCharCallback(window, input_on_char);
    glfwSetCursorPosCallback(window, input_on_cursor_pos);
    glfwSetMouseButtonCallback(window, input_on_mouse_button);
    glfwSetFramebufferSizeCallback(window, input_on_framebuffer_size);
    glfwSetWindowContentScaleCallback(window, input_on_content_scale);
}

// Engine keys are taken on press only and never reach key_down. Their repeats and releases still
// go to the game's key_repeat and key_up.
void input_on_key(GLFWwindow* window, int key, int, int action, int mods) {
    const AppHooks* hooks = engine.hooks;
    KeyCode code = key_code_of(key);
    if (action == GLFW_PRESS) {
        if (code == KEY_ENTER && (mods & GLFW_MOD_ALT)) {
            input_toggle_fullscreen(window);
        } else if (code == KEY_Q) {
            engine.quit_requested = true;
        } else if (code == KEY_P) {
            engine.engine_paused = !engine.engine_paused;
        } else if (hooks->key_down) {
            hooks->key_down(code, mods);
        }
    } else if (action == GLFW_REPEAT) {
        if (hooks->key_repeat) hooks->key_repeat(code, mods);
    } else if (hooks->key_up) {
        hooks->key_up(code, mods);
    }
}

// Text input is not used.
void input_on_char(GLFWwindow*, unsigned int) {}

void input_on_cursor_pos(GLFWwindow* window, double x, double y) {
    if (engine.hooks->mouse_move) engine.hooks->mouse_move(logical_pos(window, x, y));
}

void input_on_mouse_button(GLFWwindow* window, int button, int action, int) {
    // Only left and right button presses and releases reach the game; a middle click is dropped.
    if (action != GLFW_PRESS && action != GLFW_RELEASE) return;
    if (button != GLFW_MOUSE_BUTTON_LEFT && button != GLFW_MOUSE_BUTTON_RIGHT) return;
    double x = 0, y = 0;
    // The button event carries no position, so it is queried here.
    cursor_query(window, &x, &y);
    Vec2 pos = logical_pos(window, x, y);
    bool is_left = button == GLFW_MOUSE_BUTTON_LEFT;
    if (action == GLFW_PRESS) {
        if (engine.hooks->mouse_down) engine.hooks->mouse_down(pos, is_left);
    } else if (engine.hooks->mouse_up) {
        engine.hooks->mouse_up(pos, is_left);
    }
}

void input_apply_framebuffer_size(int width, int height) {
    // A minimised window has an empty framebuffer. The logical size keeps its
    // last non-zero value (the window's own size if there was none yet):
    // everything that divides by it, the view rectangle first, stays finite.
    engine.framebuffer_empty = width <= 0 || height <= 0;
    // Returns before the viewport is touched, so renderer_viewport never receives a zero size.
    if (engine.framebuffer_empty) {
        // For example, a window minimised before any size was known gets WINDOW_WIDTH by
        // WINDOW_HEIGHT.
        if (screen_w <= 0.0f || screen_h <= 0.0f) {
            screen_w = WINDOW_WIDTH;
            screen_h = WINDOW_HEIGHT;
        }
        return;
    }
    uint16_t w = uint16_t(width), h = uint16_t(height);
    renderer_viewport(w, h);
    screen_w = w;
    screen_h = h;
    // For example, a 2560x1440 framebuffer at content scale 2 gives a logical size of 1280x720.
    if (engine.scaled) {
        screen_w /= content_scale;
        screen_h /= content_scale;
    }
}

void input_on_framebuffer_size(GLFWwindow*, int width, int height) {
    input_apply_framebuffer_size(width, height);
    // resize is skipped for an empty framebuffer and before the engine is ready, so the game sees
    // it only after init.
    if (engine.framebuffer_empty) return;  // the logical size did not change
    if (engine.engine_ready && engine.hooks->resize) engine.hooks->resize();
}

// Only the horizontal scale is used. A scale of exactly 1 turns scaling off entirely.
void input_on_content_scale(GLFWwindow* window, float xscale, float) {
    content_scale = xscale;
    engine.scaled = xscale != 1.0f;
    int w = 0, h = 0;
    // Reruns the size path with the current framebuffer, so the logical size is recomputed under
    // the new scale and resize may follow.
    glfwGetFramebufferSize(window, &w, &h);
    input_on_framebuffer_size(window, w, h);
}
