// input.cpp: window callbacks and the gamepad poll, as every platform shares them.
#include "platform/input.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstring>

#include "engine/bindings.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/gamepad.h"
#include "engine/host_pause.h"
#include "engine/keys.h"
#include "engine/say.h"
#include "render/renderer.h"

namespace {

CursorQuery cursor_query = glfwGetCursorPos;

// The pad in use and what it gave last frame.
struct PadTracker {
    int slot;              // -1: no pad in use
    char name[128];        // said again when it goes
    GamepadState before;   // last frame's reading; all zero with no pad
    bool stick_delivered;  // gamepad_stick called since the pad came: a centred stick is owed
};
PadTracker pad = {-1, "", {}, false};

GamepadReader gamepad_reader = input_read_platform_gamepad;

// What the window, the page and the pad said last.
HostView host = {};

// The host's view changes: a run left alone is paused (engine/host_pause.h).
void host_change(const HostView& now) {
    const bool pause = host_pause_wanted(host, now);
    const bool away_changed = host_away(now) != host_away(host);
    host = now;
    if (!engine.engine_ready || !engine.hooks) return;
    if (pause && engine.hooks->pause) engine.hooks->pause();
    if (away_changed && engine.hooks->host_away) engine.hooks->host_away(host_away(host));
}

// content_scale at start-up and the window's content scale then.
float start_logical_scale = 1.0f, start_window_scale = 1.0f;

void use_content_scale(float scale) {
    content_scale = scale;
    engine.scaled = scale != 1.0f;
}

void forget_pad() {
    pad = {-1, "", {}, false};
    host.pad = false;
}

// A key or a pad's button as the keyboard or the pad delivers it: the
// engine's own (Alt+Enter, and the quit and freeze actions' keys and
// buttons, bindings.h) first, the rest to the game.
void key_event(GLFWwindow* window, KeyCode code, int action, int mods) {
    const AppHooks* hooks = engine.hooks;
    if (action == GLFW_PRESS) {
        const Action bound = bindings_action_now(code);
        if (code == KEY_ENTER && (mods & GLFW_MOD_ALT)) {
            // The player's choice, kept by the game as the settings' switch's is.
            engine.fullscreen_key_choice = !engine.fullscreen;
            engine.fullscreen_key_used = true;
            input_toggle_fullscreen(window);
        } else if (bound == Action::quit && input_platform_quits()) {
            engine_on_quit_key(engine.last_frame_time);
        } else if (bound == Action::freeze) {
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

}  // namespace

void input_set_gamepad_reader(GamepadReader reader) {
    gamepad_reader = reader ? reader : input_read_platform_gamepad;
    forget_pad();
}

void input_poll_gamepad(GLFWwindow* window) {
    GamepadState now = {};
    const char* name = "";
    const bool lost = pad.slot >= 0 && !gamepad_reader(pad.slot, &now, &name);
    if (lost) {
        say("input: gamepad disconnected: %s\n", pad.name);
        pad.slot = -1;
        now = {};
    }
    // Without a pad in use, the first slot that holds one is taken.
    for (int slot = 0; pad.slot < 0 && slot < GAMEPAD_SLOT_COUNT; slot++) {
        GamepadState s = {};
        if (!gamepad_reader(slot, &s, &name)) continue;
        pad.slot = slot;
        format_into(pad.name, sizeof pad.name, "%s", name);
        say("input: gamepad connected: %s\n", pad.name);
        now = s;
    }

    GamepadInput in = gamepad_map(now, pad.before);
    pad.before = now;
    // A resting stick may sit a little off centre: only a real push counts.
    const float push = in.stick.x * in.stick.x + in.stick.y * in.stick.y;
    if (in.change_count > 0 || push > 0.09f) engine.input_kind = InputKind::pad;
    for (int i = 0; i < in.change_count; i++)
        key_event(window, in.changes[i].code, in.changes[i].down ? GLFW_PRESS : GLFW_RELEASE, 0);
    if (pad.slot >= 0 || pad.stick_delivered) {
        if (engine.hooks->gamepad_stick) engine.hooks->gamepad_stick(in.stick);
        pad.stick_delivered = pad.slot >= 0;
    }
    // After the pulled pad's releases, so the pause finds nothing held; a
    // pad that takes over from it is the player's again from here on.
    if (lost) {
        HostView view = host;
        view.pad = false;
        host_change(view);
    }
    host.pad = pad.slot >= 0;
}

void input_on_focus(GLFWwindow*, int focused) {
    HostView view = host;
    view.unfocused = !focused;
    host_change(view);
}

void input_on_iconify(GLFWwindow*, int iconified) {
    HostView view = host;
    view.minimised = iconified != 0;
    host_change(view);
}

void input_on_page_hidden(bool hidden) {
    HostView view = host;
    view.hidden = hidden;
    host_change(view);
}

namespace {

// Window coordinates -> logical units: scale to framebuffer pixels, then
// divide by the content scale, so positions match what is drawn.
Vec2 logical_pos(GLFWwindow* window, double x, double y) {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    double sx = ww > 0 ? double(fw) / ww : 1.0;
    double sy = wh > 0 ? double(fh) / wh : 1.0;
    double cs = engine.scaled ? content_scale : 1.0;
    return {float(x * sx / cs), float(y * sy / cs)};
}

}  // namespace

void input_apply_fullscreen_request(GLFWwindow* window) {
    if (!engine.fullscreen_toggle_requested) return;
    engine.fullscreen_toggle_requested = false;
    input_toggle_fullscreen(window);
}

void input_set_cursor_query(CursorQuery query) { cursor_query = query ? query : glfwGetCursorPos; }

void input_install(GLFWwindow* window) {
    glfwSetKeyCallback(window, input_on_key);
    glfwSetCharCallback(window, input_on_char);
    glfwSetCursorPosCallback(window, input_on_cursor_pos);
    glfwSetMouseButtonCallback(window, input_on_mouse_button);
    glfwSetFramebufferSizeCallback(window, input_on_framebuffer_size);
    // A new window starts with no pad in use: one already plugged in is
    // picked up (and announced) by the first poll.
    forget_pad();
    host = {};
}

void input_on_key(GLFWwindow* window, int key, int, int action, int mods) {
    if (action == GLFW_PRESS) engine.input_kind = InputKind::keys;
    key_event(window, key_code_of(key), action, mods);
}

// Text input is not used.
void input_on_char(GLFWwindow*, unsigned int) {}

void input_on_cursor_pos(GLFWwindow* window, double x, double y) {
    if (engine.hooks->mouse_move) engine.hooks->mouse_move(logical_pos(window, x, y));
}

void input_on_mouse_button(GLFWwindow* window, int button, int action, int) {
    if (action != GLFW_PRESS && action != GLFW_RELEASE) return;
    if (button != GLFW_MOUSE_BUTTON_LEFT && button != GLFW_MOUSE_BUTTON_RIGHT) return;
    double x = 0, y = 0;
    cursor_query(window, &x, &y);
    Vec2 pos = logical_pos(window, x, y);
    bool is_left = button == GLFW_MOUSE_BUTTON_LEFT;
    if (action == GLFW_PRESS) {
        engine.input_kind = InputKind::mouse;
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
    if (engine.framebuffer_empty) {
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
    if (engine.scaled) {
        screen_w /= content_scale;
        screen_h /= content_scale;
    }
}

void input_on_framebuffer_size(GLFWwindow*, int width, int height) {
    input_apply_framebuffer_size(width, height);
    if (engine.framebuffer_empty) return;  // the logical size did not change
    if (engine.engine_ready && engine.hooks->resize) engine.hooks->resize();
}

void input_start_content_scale(float logical_scale, float window_scale) {
    start_logical_scale = logical_scale > 0.0f ? logical_scale : 1.0f;
    start_window_scale = window_scale > 0.0f ? window_scale : 1.0f;
    use_content_scale(start_logical_scale);
}

void input_on_content_scale(GLFWwindow* window, float xscale, float) {
    if (!(xscale > 0.0f)) return;
    use_content_scale(start_logical_scale * xscale / start_window_scale);
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    input_on_framebuffer_size(window, w, h);
}
