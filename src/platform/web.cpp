// web.cpp: the program in a browser (Emscripten): a canvas with a WebGL 2
// context through the window library, the browser's own pointer, touch,
// visibility and gamepad events, the save folder kept in IndexedDB, and the
// frame loop driven by the browser's animation frames.
//
// The page (web/index.html) holds the canvas "#canvas" and the functions
// torvane_page_* that show messages over it; web_page.js holds the
// JavaScript this file calls.
#include "platform/platform.h"

#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/gamepad.h"
#include "engine/paths.h"
#include "engine/say.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "render/renderer.h"

GLFWwindow* platform_window;

// ---- the page (web_page.js) -------------------------------------------------

extern "C" {
void page_show_problem(const char* text);
void page_game_ready();
void page_toggle_fullscreen();
void page_apply_config(const char* path);
uint32_t page_seed();
int page_touch_screen();
void page_webgl_renderer(char* out, int size);
void page_drop_window_touch();
void saves_mount_then_start(const char* dir);
void saves_store(const char* dir);
}

namespace {

constexpr const char* CANVAS = "#canvas";
constexpr const char* DATA_DIR = "/torvane";  // where the data package is unpacked
constexpr const char* SAVE_DIR = "/saves";    // kept in IndexedDB

struct WebState {
    const AppHooks* hooks;
    CanvasFit fit;        // the canvas as last fitted to its place on the page
    bool software_gl;     // the browser's WebGL draws on the CPU (SwiftShader and the like)
    long steering_touch;  // identifier of the finger that acts as the mouse; -1: none
    bool gesture_seen;    // the user_gesture hook was called
    bool running;         // between a good start and the end of the loop
    uint32_t frames;      // frames drawn since start-up
};
WebState web = {nullptr, {}, false, -1, false, false, 0};

void store_saves() { saves_store(SAVE_DIR); }

// ---- the canvas ------------------------------------------------------------

// Fits the drawing buffer to the canvas's place on the page at the device
// pixel ratio, capped (canvas_fit: at 2, or 1 on software WebGL), and sets
// the logical size: 540 wide in portrait, the page's own size (as a desktop
// window's) in landscape.
void fit_canvas() {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(CANVAS, &css_w, &css_h);
    const CanvasFit fit =
        canvas_fit(css_w, css_h, emscripten_get_device_pixel_ratio(), web.software_gl);
    if (fit.pixel_w == web.fit.pixel_w && fit.pixel_h == web.fit.pixel_h &&
        fit.pixel_ratio == web.fit.pixel_ratio)
        return;

    emscripten_set_canvas_element_size(CANVAS, fit.pixel_w, fit.pixel_h);
    content_scale = fit.content_scale;
    engine.scaled = content_scale != 1.0f;
    web.fit = fit;
    input_on_framebuffer_size(platform_window, fit.pixel_w, fit.pixel_h);
}

Vec2 logical(double css_x, double css_y) {
    return {float(css_x) * web.fit.pointer_scale, float(css_y) * web.fit.pointer_scale};
}

// ---- input -----------------------------------------------------------------

// Sound may start from here on: the browser has seen a person's gesture.
void note_gesture() {
    if (web.gesture_seen || !web.running) return;
    web.gesture_seen = true;
    if (web.hooks->user_gesture) web.hooks->user_gesture();
}

// The browser grants fullscreen only inside the handler of a person's key,
// click or lifted finger: a switch the settings screen asked for is made
// there, not in the frame.
void apply_fullscreen_request() { input_apply_fullscreen_request(platform_window); }

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (action == GLFW_PRESS) note_gesture();
    input_on_key(window, key, scancode, action, mods);
    if (action == GLFW_PRESS) apply_fullscreen_request();
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!web.running) return EM_FALSE;
    const Vec2 pos = logical(e->targetX, e->targetY);
    const AppHooks* hooks = web.hooks;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (hooks->mouse_move) hooks->mouse_move(pos);
        return EM_FALSE;
    }
    if (e->button != 0 && e->button != 2) return EM_FALSE;
    const bool is_left = e->button == 0;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        note_gesture();
        engine.input_kind = InputKind::mouse;
        if (hooks->mouse_down) hooks->mouse_down(pos, is_left);
        apply_fullscreen_request();
    } else if (hooks->mouse_up) {
        hooks->mouse_up(pos, is_left);
    }
    return EM_TRUE;
}

// One finger acts as the mouse's left button: the first to touch down while
// none does; the others are ignored until it lifts, so a second finger never
// breaks the steering of the first.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!web.running) return EM_TRUE;
    const AppHooks* hooks = web.hooks;
    for (int i = 0; i < e->numTouches; i++) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 pos = logical(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (web.steering_touch >= 0) continue;
            web.steering_touch = t.identifier;
            engine.input_kind = InputKind::touch;
            if (hooks->mouse_move) hooks->mouse_move(pos);
            if (hooks->mouse_down) hooks->mouse_down(pos, true);
        } else if (t.identifier == web.steering_touch) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                if (hooks->mouse_move) hooks->mouse_move(pos);
                continue;
            }
            web.steering_touch = -1;
            // A lifted finger is a gesture for the browser (a touch down is not).
            if (type == EMSCRIPTEN_EVENT_TOUCHEND) note_gesture();
            if (hooks->mouse_move) hooks->mouse_move(pos);
            if (hooks->mouse_up) hooks->mouse_up(pos, true);
            // A press on the settings' fullscreen row asked at the touch
            // down; the lift is the gesture the browser honours.
            if (type == EMSCRIPTEN_EVENT_TOUCHEND) apply_fullscreen_request();
        }
    }
    return EM_TRUE;  // no emulated mouse events, no scrolling or zooming
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (web.running) input_on_page_hidden(e->hidden);
    return EM_FALSE;
}

void install_events() {
    glfwSetKeyCallback(platform_window, on_key);
    page_drop_window_touch();
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(CANVAS, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, on_mouse);
    emscripten_set_touchstart_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
}

// ---- the context -----------------------------------------------------------

void* gl_proc(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

// The canvas's WebGL 2 context, made once: its samples are fixed when it is
// made. Automatic anti-aliasing is the desktop's: on where a GPU does the
// work, off on software WebGL, where it would cost more than it shows.
bool open_canvas() {
    if (!glfwInit()) {
        page_show_problem("The game could not start its window.");
        return false;
    }
    int32_t asked = engine_msaa_asked();
    if (asked == MSAA_AUTO) {
        char renderer[256];
        page_webgl_renderer(renderer, sizeof renderer);
        asked = engine_msaa_auto_samples(renderer);
    }
    glfwWindowHint(GLFW_SAMPLES, asked);
    // An opaque canvas: blending lowers the drawing buffer's alpha where
    // translucent things overlap (a text's rim is drawn many times over),
    // and the page would show through there.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    platform_window = glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE, nullptr, nullptr);
    if (!platform_window) {
        page_show_problem("This browser cannot show WebGL 2, which the game needs.");
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(platform_window);
    if (!renderer_load_gl(gl_proc)) {
        page_show_problem("This browser's WebGL 2 lacks what the game needs.");
        glfwTerminate();
        platform_window = nullptr;
        return false;
    }
    engine.msaa_samples_used = renderer_samples();
    web.software_gl = engine_renderer_is_software(renderer_gl_name());
    install_events();
    fit_canvas();
    return true;
}

void web_frame() {
    if (!web.running) return;
    fit_canvas();
    frame_clock(engine_time());
    emscripten_sample_gamepad_data();
    input_poll_gamepad(platform_window);
    EmscriptenFullscreenChangeEvent status;
    if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS)
        engine.fullscreen = status.isFullscreen;
    frame_run();
    web.frames++;
}

}  // namespace

// ---- per-platform input ----------------------------------------------------

bool input_read_platform_gamepad(int slot, GamepadState* state, const char** name) {
    // The browser's "standard" layout, in its numbering, for each of ours.
    constexpr int BUTTON_OF[GAMEPAD_BUTTON_COUNT] = {0,  1,  2,  3,  4,  5,  8, 9,
                                                     16, 10, 11, 12, 15, 13, 14};
    if (slot >= emscripten_get_num_gamepads()) return false;
    static EmscriptenGamepadEvent pad;
    if (emscripten_get_gamepad_status(slot, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected)
        return false;
    if (strcmp(pad.mapping, "standard") != 0) return false;  // no known layout
    for (int i = 0; i < GAMEPAD_BUTTON_COUNT; i++)
        state->buttons[i] = BUTTON_OF[i] < pad.numButtons && pad.digitalButton[BUTTON_OF[i]];
    for (int i = 0; i < GAMEPAD_AXIS_COUNT; i++) state->axes[i] = 0.0f;
    for (int i = 0; i <= GAMEPAD_AXIS_RIGHT_Y && i < pad.numAxes; i++)
        state->axes[i] = float(pad.axis[i]);
    // Triggers are buttons 6 and 7 of the layout, 0..1; ours run -1..1.
    if (pad.numButtons > 7) {
        state->axes[GAMEPAD_AXIS_LEFT_TRIGGER] = float(pad.analogButton[6]) * 2.0f - 1.0f;
        state->axes[GAMEPAD_AXIS_RIGHT_TRIGGER] = float(pad.analogButton[7]) * 2.0f - 1.0f;
    }
    *name = pad.id[0] ? pad.id : "unnamed pad";
    return true;
}

bool input_platform_quits() { return false; }

void input_toggle_fullscreen(GLFWwindow*) { page_toggle_fullscreen(); }

// ---- the platform ----------------------------------------------------------

extern "C" {

// Second half of start-up, once the saves are loaded.
EMSCRIPTEN_KEEPALIVE void web_start() {
    char config_path[PATH_BUFFER_SIZE];
    format_into(config_path, sizeof config_path, "%s/config.txt", DATA_DIR);
    page_apply_config(config_path);
    engine_start_seed = page_seed();
    if (!frame_start_before_window(web.hooks)) {
        page_show_problem("The game's data did not load. Reload the page to try again.");
        return;
    }
    if (!open_canvas()) {
        frame_abandon();
        return;
    }
    if (!frame_start_renderer()) {
        page_show_problem("The game's shaders did not build in this browser.");
        glfwTerminate();
        platform_window = nullptr;
        frame_abandon();
        return;
    }
    // A phone's hints speak of taps from the first frame, before any touch.
    if (page_touch_screen()) engine.input_kind = InputKind::touch;
    frame_start_game();
    web.running = true;
    page_game_ready();
    emscripten_set_main_loop(web_frame, 0, 0);
}

// Frames drawn since start-up (the page's tests wait on it).
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_count() { return web.frames; }

// The name of the renderer behind the browser's WebGL (the page's tests and
// benchmark report it); "" before the canvas has a context.
EMSCRIPTEN_KEEPALIVE const char* web_renderer_name() {
    return platform_window ? renderer_gl_name() : "";
}

}  // extern "C"

int platform_run(const AppHooks* hooks) {
    web.hooks = hooks;
    engine_start_data_dir = DATA_DIR;
    engine_start_save_dir = SAVE_DIR;
    engine_start_sound_on_gesture = true;
    save_dir_after_write = store_saves;
    saves_mount_then_start(SAVE_DIR);
    return 0;  // the browser runs the frames from here on
}

bool platform_running() { return web.running; }
