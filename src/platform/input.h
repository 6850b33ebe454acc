// input.h: the window's callbacks: keys to KeyCodes, the engine's own keys
// (Q quit where the platform has one, P pause, Alt+Enter fullscreen), pointer events in logical units,
// and keeping the viewport and logical size in step with the framebuffer.
// input.cpp is shared by every platform; the functions marked "per platform"
// are defined by each (desktop_input.cpp, web.cpp).
#pragma once

struct GLFWwindow;
struct GamepadState;

// Installs every callback below on the window (the content-scale one is the
// desktop's own, installed by desktop.cpp).
void input_install(GLFWwindow* window);

// The callbacks themselves; a test harness calls them to feed scripted input
// through the same path a user's input takes.
void input_on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
void input_on_char(GLFWwindow* window, unsigned int codepoint);
void input_on_cursor_pos(GLFWwindow* window, double x, double y);
void input_on_mouse_button(GLFWwindow* window, int button, int action, int mods);
void input_on_framebuffer_size(GLFWwindow* window, int width, int height);
void input_on_content_scale(GLFWwindow* window, float xscale, float yscale);

// Where the mouse-button callback reads the pointer position from: the
// window library by default. A test harness that scripts the pointer installs
// its own query so presses land where it moved the pointer, independent of
// the shared pointer of the display server. Null restores the default.
using CursorQuery = void (*)(GLFWwindow* window, double* x, double* y);
void input_set_cursor_query(CursorQuery query);

// Gamepads: once a frame, after the window's events, the first connected
// pad the window library has a gamepad mapping for is read. Its buttons reach
// key_down / key_up as the keys they stand for (engine/gamepad.h), through the
// same path as keyboard keys; its left stick reaches gamepad_stick every frame
// it is in use. Plugging a pad in or pulling it out says one line on stderr;
// a pad pulled out releases whatever it held and centres its stick.
void input_poll_gamepad(GLFWwindow* window);

// Per platform: the platform's own pad reader (the window library's gamepads
// on the desktop, the browser's on the web), with the contract below.
bool input_read_platform_gamepad(int slot, GamepadState* state, const char** name);

// Where the poll reads pads from: the platform's reader by default. A reader
// fills *state and *name for the pad at `slot` (0 to GAMEPAD_SLOT_COUNT - 1)
// and returns true, or returns false when no gamepad is there. A test
// installs its own to script a pad; null restores the default. Either way
// the pad in use is forgotten without delivering anything.
constexpr int GAMEPAD_SLOT_COUNT = 16;
using GamepadReader = bool (*)(int slot, GamepadState* state, const char** name);
void input_set_gamepad_reader(GamepadReader reader);

// Per platform: whether Q quits the program (engine_on_quit_key). A page in
// a browser has nothing to quit: there Q is an ordinary key of the game's.
bool input_platform_quits();

// Per platform: switches between windowed and fullscreen (on the desktop's
// primary monitor; the browser is asked for it), as Alt+Enter does, and
// keeps engine.fullscreen.
void input_toggle_fullscreen(GLFWwindow* window);

// Switches when the game asked for it (engine.fullscreen_toggle_requested,
// from the settings screen): on the desktop once a frame after the events,
// in the browser inside the handler of the key, click or lifted finger
// (the only place a page may go fullscreen).
void input_apply_fullscreen_request(GLFWwindow* window);

// The desktop's scale at start-up: content_scale becomes `logical_scale`
// (the window's framebuffer width / WINDOW_WIDTH, so the game sees 540
// logical units across whatever the monitor), and `window_scale` is the
// content scale the window library reports for the window then. A later
// report (input_on_content_scale: the window moved to a monitor of another
// scale) changes content_scale in the same ratio.
void input_start_content_scale(float logical_scale, float window_scale);

// Recomputes the viewport and screen_w / screen_h from a framebuffer size.
// An empty framebuffer (a minimised window) sets engine.framebuffer_empty and
// keeps the last non-zero logical size.
void input_apply_framebuffer_size(int width, int height);
