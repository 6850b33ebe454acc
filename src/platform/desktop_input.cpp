// desktop_input.cpp: the desktop window library's gamepads and fullscreen.
#include <GLFW/glfw3.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/gamepad.h"
#include "platform/input.h"

// The pad mapping numbers buttons, axes and slots as the window library does.
static_assert(GAMEPAD_SLOT_COUNT == GLFW_JOYSTICK_LAST + 1);
// input_read_platform_gamepad copies GLFW's button and axis arrays index for index, so the counts
// and every named button and axis must be the same numbers in both.
static_assert(GAMEPAD_BUTTON_COUNT == GLFW_GAMEPAD_BUTTON_LAST + 1);
static_assert(GAMEPAD_AXIS_COUNT == GLFW_GAMEPAD_AXIS_LAST + 1);
static_assert(GAMEPAD_BUTTON_A == GLFW_GAMEPAD_BUTTON_A);
static_assert(GAMEPAD_BUTTON_B == GLFW_GAMEPAD_BUTTON_B);
static_assert(GAMEPAD_BUTTON_X == GLFW_GAMEPAD_BUTTON_X);
static_assert(GAMEPAD_BUTTON_Y == GLFW_GAMEPAD_BUTTON_Y);
static_assert(GAMEPAD_BUTTON_BACK == GLFW_GAMEPAD_BUTTON_BACK &&
              GAMEPAD_BUTTON_START == GLFW_GAMEPAD_BUTTON_START);
static_assert(GAMEPAD_BUTTON_DPAD_UP == GLFW_GAMEPAD_BUTTON_DPAD_UP &&
              GAMEPAD_BUTTON_DPAD_RIGHT == GLFW_GAMEPAD_BUTTON_DPAD_RIGHT &&
              GAMEPAD_BUTTON_DPAD_DOWN == GLFW_GAMEPAD_BUTTON_DPAD_DOWN &&
              GAMEPAD_BUTTON_DPAD_LEFT == GLFW_GAMEPAD_BUTTON_DPAD_LEFT);
static_assert(GAMEPAD_AXIS_LEFT_X == GLFW_GAMEPAD_AXIS_LEFT_X &&
              GAMEPAD_AXIS_LEFT_Y == GLFW_GAMEPAD_AXIS_LEFT_Y);

namespace {

// Filled only when going fullscreen and read when leaving it, so Alt+Enter brings back the
// window's last place and size.
struct WindowedGeometry {
    int x, y, width, height;  // saved when going fullscreen
};
WindowedGeometry saved_geometry;

}  // namespace

// Pad slot 0 is GLFW_JOYSTICK_1. A joystick without a gamepad mapping counts as no pad, and a null
// or empty name becomes "unnamed pad".
bool input_read_platform_gamepad(int slot, GamepadState* state, const char** name) {
    const int jid = GLFW_JOYSTICK_1 + slot;
    GLFWgamepadstate s;
    if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &s)) return false;
    memcpy(state->buttons, s.buttons, sizeof state->buttons);
    memcpy(state->axes, s.axes, sizeof state->axes);
    const char* n = glfwGetGamepadName(jid);
    *name = n && *n ? n : "unnamed pad";
    return true;
}

// On the desktop the quit binding always quits (key_event asks this before calling
// engine_on_quit_key).
bool input_platform_quits() { return true; }

// Which way it goes depends on whether the window has a monitor now. Going fullscreen saves the
// position and size first and takes the primary monitor's current mode. Without a primary monitor
// or video mode the window stays as it is.
void input_toggle_fullscreen(GLFWwindow* window) {
    if (glfwGetWindowMonitor(window)) {
        glfwSetWindowMonitor(window, nullptr, saved_geometry.x, saved_geometry.y,
                             saved_geometry.width, saved_geometry.height, 0);
    } else if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        if (mode) {
            glfwGetWindowPos(window, &saved_geometry.x, &saved_geometry.y);
            glfwGetWindowSize(window, &saved_geometry.width, &saved_geometry.height);
            glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height,
                                 mode->refreshRate);
        }
    }
    // Read back from the window rather than assumed, so a switch that did nothing leaves the flag
    // as it was.
    engine.fullscreen = glfwGetWindowMonitor(window) != nullptr;
    // A mode change may reset the swap interval.
    glfwSwapInterval(1);
}
