// input.h: the window callbacks: keys to KeyCodes, the engine's own keys
// (Q quit, P pause, Alt+Enter fullscreen), pointer events in logical units,
// and keeping the viewport and logical size in step with the framebuffer.
#pragma once

struct GLFWwindow;

// Installs every callback below on the window.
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

// Switches between windowed and fullscreen on the primary monitor, as
// Alt+Enter does.
void input_toggle_fullscreen(GLFWwindow* window);

// Recomputes the viewport and screen_w / screen_h from a framebuffer size.
// An empty framebuffer (a minimised window) sets engine.framebuffer_empty and
// keeps the last non-zero logical size.
void input_apply_framebuffer_size(int width, int height);
