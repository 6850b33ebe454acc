// music.cpp: the soundtrack's fades and ducking, as plain functions.
#include "audio/music.h"

#include <algorithm>

namespace {

// `from` moved toward `to` by at most `by`.
float approach(float from, float to, float by) {
    // Never steps past `to`: approach(0.9, 1, 0.25) gives 1, and from == to returns to.
    return from < to ? std::min(from + by, to) : std::max(from - by, to);
}

}  // namespace

MusicMix music_mix_silent() {
    MusicMix mix{};
    mix.duck = 1.0f;
    return mix;
}

void music_mix_step(MusicMix* mix, MusicCue cue, float dt) {
    // The negated test also stops a NaN dt, which fails every comparison.
    if (!(dt > 0.0f)) return;
    const float fade = dt / MUSIC_FADE_SECONDS;
    for (int i = 0; i < MUSIC_COUNT; i++)
        mix->level[i] = approach(mix->level[i], i == cue.track ? 1.0f : 0.0f, fade);
    // The rate covers the 0.65 swing from 1 down to MUSIC_DUCK_GAIN in MUSIC_DUCK_SECONDS, so a dt
    // of 0.1 moves the duck about 0.217.
    const float duck = dt * (1.0f - MUSIC_DUCK_GAIN) / MUSIC_DUCK_SECONDS;
    mix->duck = approach(mix->duck, cue.ducked ? MUSIC_DUCK_GAIN : 1.0f, duck);
}

float music_gain(const MusicMix& mix, MusicTrack track, float volume) {
    if (track >= MUSIC_COUNT) return 0.0f;
    // A NaN or non-positive volume gives silence; one above 1 counts as 1.
    if (!(volume > 0.0f)) return 0.0f;
    return mix.level[track] * mix.duck * std::min(volume, 1.0f);
}
