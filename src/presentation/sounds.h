// sounds.h: what the player hears: the simulation's events and the screens'
// actions turned into sounds, held while the game is paused, lowered in
// pitch by slow motion, at the configured volume, muted and unmuted with M;
// and the soundtrack: the lobby's track in the lobby and its screens, the
// play track in a run, ducked under the level-up and game-over screens and
// while paused, at its own volume.
#pragma once
#include <cstdint>

#include "audio/audio.h"
#include "game/events.h"
#include "game/state.h"

// The sound of an event; for the enemy events `detail` is the enemy's type,
// whose wreck sounds small (the light, fast types), medium or large (the boss).
SoundId sound_for_event(GameEvent kind, uint8_t detail);

// The world's time scale this frame (world_dt / dt while a run is on, 1 in
// the lobby or for a frame of no time).
float sound_time_scale(const GameState& g, float dt);

// The music the screens want: the lobby's track while in the lobby (its
// settings, scores and skins included), the play track in a run (also one
// watched again), ducked while the level-up or game-over screen is up, the
// run is paused or the world is frozen (`frozen`, the engine's P).
MusicCue music_cue_for(const GameState& g, bool frozen);

// After game_init: opens the device (sounds_open) unless the platform lets
// sound start only from a gesture (engine_start_sound_on_gesture).
void sounds_init();

// Opens the device, loads the sounds and the music, sets the volumes and
// the mute from the settings (presentation/settings.h); once per start, later
// calls do nothing. The hook table's user_gesture.
void sounds_open();
void sounds_shutdown();

// After game_update: pause or resume, this frame's events, time scale, then
// the frame's sounds start.
void sounds_update(float dt);

// Every drawn frame: holds every sound while the engine's P freeze stops
// updates, and moves the music toward music_cue_for by the frame's time.
void sounds_render();

// A screen action's sound (a button, the skins popup), started with the frame's others.
void sounds_ui(SoundId id);

// The host's away slot: the music holds, silent, while nothing of the game
// can be seen.
void sounds_host_away(bool away);
