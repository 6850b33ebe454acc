// host_pause.h: when the host (the window, the page, the gamepad) asks the
// game to pause. A run left alone should not play on: the window losing the
// keyboard focus or being minimised (the desktop), the page's tab hidden
// (the browser), or the gamepad in use going away (both) ask for a pause
// through the pause slot of AppHooks. Getting any of them back asks for
// nothing: the player resumes from the pause menu.
//
// Window-free. Each platform keeps a HostView of what its callbacks said
// last; what a pause request does on each screen is the game's (a run in
// play pauses, a watched replay pauses itself, the lobby and the other
// screens are left as they are).
#pragma once

// What the host shows of the player's attention.
struct HostView {
    bool unfocused;  // the window lost the keyboard focus
    bool minimised;  // the window is iconified
    bool hidden;     // the page's tab is hidden
    bool pad;        // a gamepad is in use
};

// True when going from `before` to `now` asks for a pause: the focus lost,
// the window minimised, the tab hidden or the pad gone.
bool host_pause_wanted(const HostView& before, const HostView& now);

// True while nothing of the game can be seen: the window minimised or the
// tab hidden. The music falls silent then (a window merely behind another
// keeps it, ducked under the pause).
bool host_away(const HostView& view);
