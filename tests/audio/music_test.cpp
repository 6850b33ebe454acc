// The soundtrack without a device: how the fades and the ducking step, the
// gain each track gets, and the shipped tracks themselves: their length,
// a loop point that joins without a click, and a level under the effects'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/audio.h"
#include "audio/wav.h"
#include "engine/files.h"
#include "said.h"

namespace {

TEST(MusicMix, FadesAndDuckingStepTowardTheCueAndStopThere) {
    constexpr float FADE = 1.0f / MUSIC_FADE_SECONDS;                      // a second's fade
    constexpr float DUCK = (1.0f - MUSIC_DUCK_GAIN) / MUSIC_DUCK_SECONDS;  // a second's duck
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        MusicMix from;
        MusicCue cue;
        float dt;
        MusicMix to;
    } cases[] = {
        {"the first cue fades its track in from silence",
         {{0.0f, 0.0f}, 1.0f},
         {MUSIC_LOBBY, false},
         0.1f,
         {{0.1f * FADE, 0.0f}, 1.0f}},
        {"a change of track crossfades: one down, the other up",
         {{1.0f, 0.0f}, 1.0f},
         {MUSIC_PLAY, false},
         0.25f,
         {{1.0f - 0.25f * FADE, 0.25f * FADE}, 1.0f}},
        {"a fade in stops at full",
         {{0.0f, 0.99f}, 1.0f},
         {MUSIC_PLAY, false},
         0.5f,
         {{0.0f, 1.0f}, 1.0f}},
        {"a fade out stops at silence",
         {{0.01f, 1.0f}, 1.0f},
         {MUSIC_PLAY, false},
         0.5f,
         {{0.0f, 1.0f}, 1.0f}},
        {"ducking lowers the music gradually",
         {{0.0f, 1.0f}, 1.0f},
         {MUSIC_PLAY, true},
         0.1f,
         {{0.0f, 1.0f}, 1.0f - 0.1f * DUCK}},
        {"and holds it at the ducked gain",
         {{0.0f, 1.0f}, 0.4f},
         {MUSIC_PLAY, true},
         1.0f,
         {{0.0f, 1.0f}, MUSIC_DUCK_GAIN}},
        {"the screen gone, it comes back up",
         {{0.0f, 1.0f}, MUSIC_DUCK_GAIN},
         {MUSIC_PLAY, false},
         0.1f,
         {{0.0f, 1.0f}, MUSIC_DUCK_GAIN + 0.1f * DUCK}},
        {"ducked while crossfading: both move",
         {{1.0f, 0.0f}, 1.0f},
         {MUSIC_PLAY, true},
         0.1f,
         {{1.0f - 0.1f * FADE, 0.1f * FADE}, 1.0f - 0.1f * DUCK}},
        {"a frame of no time moves nothing",
         {{0.5f, 0.5f}, 0.7f},
         {MUSIC_PLAY, false},
         0.0f,
         {{0.5f, 0.5f}, 0.7f}},
        {"nor does a step back in time",
         {{0.5f, 0.5f}, 0.7f},
         {MUSIC_PLAY, false},
         -1.0f,
         {{0.5f, 0.5f}, 0.7f}},
        {"nor a NaN", {{0.5f, 0.5f}, 0.7f}, {MUSIC_PLAY, true}, nan, {{0.5f, 0.5f}, 0.7f}},
        {"a long frame lands on the targets",
         {{1.0f, 0.0f}, MUSIC_DUCK_GAIN},
         {MUSIC_PLAY, false},
         100.0f,
         {{0.0f, 1.0f}, 1.0f}},
        {"an unknown track fades everything out",
         {{0.5f, 1.0f}, 1.0f},
         {MusicTrack(MUSIC_COUNT), false},
         100.0f,
         {{0.0f, 0.0f}, 1.0f}},
    };
    for (const Case& c : cases) {
        MusicMix mix = c.from;
        music_mix_step(&mix, c.cue, c.dt);
        for (int i = 0; i < MUSIC_COUNT; i++)
            EXPECT_NEAR(mix.level[i], c.to.level[i], 1e-6f) << c.name << ", track " << i;
        EXPECT_NEAR(mix.duck, c.to.duck, 1e-6f) << c.name;
    }
}

TEST(MusicMix, ACrossfadeTakesTheFadeTimeFrameByFrame) {
    MusicMix mix = {{1.0f, 0.0f}, 1.0f};
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    while (mix.level[MUSIC_PLAY] < 1.0f && frames < 1000) {
        music_mix_step(&mix, {MUSIC_PLAY, false}, dt);
        EXPECT_NEAR(mix.level[MUSIC_LOBBY] + mix.level[MUSIC_PLAY], 1.0f, 1e-4f) << frames;
        frames++;
    }
    EXPECT_NEAR(frames * dt, MUSIC_FADE_SECONDS, 2.0f * dt);
    EXPECT_EQ(mix.level[MUSIC_LOBBY], 0.0f);
}

TEST(MusicMix, GainIsFadeTimesDuckTimesVolume) {
    const MusicMix mix = {{0.5f, 1.0f}, MUSIC_DUCK_GAIN};
    struct Case {
        MusicTrack track;
        float volume, gain;
    } cases[] = {
        {MUSIC_PLAY, 1.0f, MUSIC_DUCK_GAIN},
        {MUSIC_PLAY, 0.6f, 0.6f * MUSIC_DUCK_GAIN},
        {MUSIC_LOBBY, 0.6f, 0.3f * MUSIC_DUCK_GAIN},
        {MUSIC_PLAY, 0.0f, 0.0f},             // the music turned off
        {MUSIC_PLAY, 2.0f, MUSIC_DUCK_GAIN},  // held within 0..1
        {MUSIC_PLAY, -1.0f, 0.0f},
        {MUSIC_PLAY, std::nanf(""), 0.0f},
        {MusicTrack(MUSIC_COUNT), 1.0f, 0.0f},  // no such track
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(music_gain(mix, c.track, c.volume), c.gain)
            << "track " << int(c.track) << " volume " << c.volume;
    EXPECT_EQ(music_gain(music_mix_silent(), MUSIC_LOBBY, 1.0f), 0.0f);
}

// ---- the shipped tracks (run from the program's directory, which holds the data) ----

struct Track {
    std::vector<int> samples;
    uint32_t rate = 0;
};

Track read_track(const char* folder, const char* file) {
    Track t;
    char name[96];
    format_into(name, sizeof name, "%s/%s.wav", folder, file);
    asset_path(name);
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    EXPECT_NE(bytes, nullptr) << name;
    if (!bytes) return t;
    WavSound wav{};
    said_start();
    EXPECT_TRUE(wav_decode(reinterpret_cast<const uint8_t*>(bytes), size, name, &wav)) << name;
    EXPECT_EQ(said_text(), "") << name;
    t.samples.assign(wav.samples, wav.samples + wav.sample_count);
    t.rate = wav.sample_rate;
    wav_free(&wav);
    free(bytes);
    return t;
}

// The value below which `share` of the magnitudes lie.
int quantile(std::vector<int> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(share * double(v.size())))];
}

double rms_dbfs(const std::vector<int>& s) {
    double sum = 0.0;
    for (int v : s) sum += double(v) * v;
    return 20.0 * std::log10(std::sqrt(sum / double(std::max<size_t>(s.size(), 1))) / 32768.0);
}

// A loop of whole bars: beats * 60 / bpm seconds. Across the loop point
// (the last sample into the first) the step and the change of slope are no
// larger than nine in ten of those around it (23 ms either side): a note
// cut off at the end, or a jump, would stand out there as a click.
TEST(MusicTracks, LoopWithoutAClickAtTheirLength) {
    constexpr long AROUND = 256;  // samples either side of the loop point
    struct Case {
        MusicTrack track;
        int beats, bpm;
    } cases[] = {
        {MUSIC_LOBBY, 16, 105},
        {MUSIC_PLAY, 32, 126},
    };
    for (const Case& c : cases) {
        const char* name = MUSIC_NAMES[c.track];
        SCOPED_TRACE(name);
        const Track t = read_track("music", name);
        const std::vector<int>& s = t.samples;
        ASSERT_GT(s.size(), size_t(2 * AROUND));
        EXPECT_EQ(t.rate, 11025u);
        EXPECT_EQ(s.size(), size_t(c.beats) * t.rate * 60 / c.bpm);
        const long n = long(s.size());
        auto at = [&](long i) { return s[size_t((i % n + n) % n)]; };
        auto step = [&](long i) { return std::abs(at(i) - at(i - 1)); };
        auto bend = [&](long i) { return std::abs(at(i + 1) - 2 * at(i) + at(i - 1)); };
        std::vector<int> steps, bends;
        for (long i = n - AROUND; i < n + AROUND; i++) {
            if (i != n) steps.push_back(step(i));
            if (i != n && i != n - 1) bends.push_back(bend(i));
        }
        const int step_limit = quantile(steps, 0.9), bend_limit = quantile(bends, 0.9);
        printf(
            "%s: %.2f s, loop point %d -> %d (step %d, bends %d %d); around it 9 in 10 "
            "steps are up to %d, bends up to %d\n",
            name, double(n) / t.rate, at(n - 1), at(n), step(n), bend(n - 1), bend(n), step_limit,
            bend_limit);
        EXPECT_LE(step(n), step_limit);
        EXPECT_LE(bend(n - 1), bend_limit);
        EXPECT_LE(bend(n), bend_limit);
    }
}

// The music is a background: every track's RMS lies at least 6 dB under
// the middle of the effects' (before either volume setting), and its peak
// under the loud effects'.
TEST(MusicTracks, SitUnderTheEffects) {
    std::vector<double> effects;
    for (const SoundInfo& info : SOUND_TABLE) {
        const Track t = read_track("sounds", info.name);
        effects.push_back(rms_dbfs(t.samples) + 20.0 * std::log10(info.gain));
    }
    std::sort(effects.begin(), effects.end());
    const double middle = effects[effects.size() / 2];
    for (const char* name : MUSIC_NAMES) {
        const Track t = read_track("music", name);
        int peak = 0;
        for (int v : t.samples) peak = std::max(peak, std::abs(v));
        const double rms = rms_dbfs(t.samples);
        const double peak_db = 20.0 * std::log10(peak / 32768.0);
        printf("%s: peak %.1f dBFS, rms %.1f dBFS; the effects' middle rms %.1f dBFS\n", name,
               peak_db, rms, middle);
        EXPECT_LE(rms, middle - 6.0) << name;
        EXPECT_LE(peak_db, -12.0) << name;
    }
}

}  // namespace
