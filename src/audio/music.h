// music.h: the soundtrack's rules: which track is wanted, how loud each
// track plays, and how the levels move from one frame to the next.
//
// Two looping tracks (music/lobby.wav and music/play.wav) play on sources of
// their own, apart from the effects' voices. A track being left fades out
// while the wanted one fades in (a crossfade); the level-up and game-over
// screens and a pause lower the music (duck it) rather than stop it; the
// music's own volume scales the lot, and the mute silences it with the
// effects. These are plain functions over a MusicMix, tested without a
// device; audio.cpp applies what they give to the sources.
#pragma once
#include <cstdint>

enum MusicTrack : uint8_t {
    MUSIC_LOBBY,  // the lobby and its screens
    MUSIC_PLAY,   // a run, its level-ups, pause and game over
    MUSIC_COUNT,
};

// One file a track, music/<name>.wav, in the enum's order.
constexpr const char* MUSIC_NAMES[MUSIC_COUNT] = {"lobby", "play"};

constexpr float MUSIC_FADE_SECONDS = 1.2f;  // a track fades fully in or out in this time
constexpr float MUSIC_DUCK_GAIN = 0.35f;    // the music's level under a screen that ducks it
constexpr float MUSIC_DUCK_SECONDS = 0.3f;  // going down to it, or back up, takes this long

// What the screens want heard.
struct MusicCue {
    MusicTrack track;
    bool ducked;
};

// Where the levels stand: each track's fade (0 silent .. 1 full) and the
// duck (1, or down to MUSIC_DUCK_GAIN).
struct MusicMix {
    float level[MUSIC_COUNT];
    float duck;
};

// Silence, nothing ducked: the first cue's track fades in from here.
MusicMix music_mix_silent();

// Moves the levels `dt` seconds toward the cue: the cue's track up and the
// others down, each at 1 / MUSIC_FADE_SECONDS a second, and the duck toward
// MUSIC_DUCK_GAIN or 1 over MUSIC_DUCK_SECONDS. A step never passes its
// target; a dt that is not positive (or NaN) moves nothing, an unknown
// track fades everything out.
void music_mix_step(MusicMix* mix, MusicCue cue, float dt);

// A track's source gain: its fade times the duck times `volume` (the music
// volume, 0..1, held within it).
float music_gain(const MusicMix& mix, MusicTrack track, float volume);
