// settings.h: the player's settings: sound volume and mute, fullscreen,
// anti-aliasing, the frame-rate display, online scores and the controls. config.txt gives the defaults,
// the saved "settings" file the player's own choices; every change is
// applied at once where it can be and saved.
#pragma once
#include <cstdint>

#include "presentation/save.h"

// Steps of the volume setting (Left / Right, the - and + buttons).
constexpr int32_t SETTINGS_VOLUME_STEP = 10;

// The choices in force.
extern SavedSettings settings;

// Post-load hook of config.txt: takes config.txt's values, then the saved
// file's over them, and hands the engine what it opens the window and the
// sound with (volume, anti-aliasing, fullscreen, frame-rate display).
void settings_load();

// Sound: volume up or down by `steps` SETTINGS_VOLUME_STEPs (held within
// 0..SOUND_VOLUME_MAX), and M's mute.
void settings_change_volume(int32_t steps);
void settings_toggle_mute();

// Asks the platform to switch fullscreen now; the choice is kept for the
// next start.
void settings_toggle_fullscreen();

// Alt+Enter switched fullscreen: its choice is saved as the settings'
// switch's is (called every frame, the world frozen or not).
void settings_follow_fullscreen_key();

// Anti-aliasing: the next choice of automatic, off, 2, 4, 8 (`direction`
// +1) or the one before (-1). It needs a new window, so it applies at the
// next start.
void settings_cycle_msaa(int32_t direction);
// True when the choice differs from what this start's window was made with.
bool settings_msaa_waits_for_restart();

void settings_toggle_fps();

// The actions' keys and buttons: `controls` in force (engine/bindings.h)
// and saved.
void settings_set_controls(const Bindings& controls);

// The music's volume, in SETTINGS_VOLUME_STEPs like the sound's.
void settings_change_music_volume(int32_t steps);
// Reduced motion: no camera shake, no flashes, no confetti; the run itself
// plays the same.
void settings_toggle_reduced_motion();
// The interface scale: the next of 100, 125 and 150 % (`direction` +1) or
// the one before (-1), applied to every screen at once.
void settings_cycle_ui_scale(int32_t direction);
// Auto, High, Medium, Low, round and round; drawn so from the next frame.
void settings_cycle_quality(int32_t direction);
// The scale chosen as a factor (1, 1.25 or 1.5).
float settings_ui_scale_factor();

// Online scores: off, daily runs, every run (`direction` +1 the next, -1
// the one before). A player turning them on without a name gets one.
void settings_cycle_online(int32_t direction);
// Saves the settings when the name is empty or one the board takes; a
// name being typed that is not valid yet (a space at its end) waits.
void save_write_settings_if_valid();
