// The audio module's rules without a device (merging a frame's duplicates,
// choosing a voice, pitch from the time scale and the pitch jitter), and its
// behaviour on a machine with no sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/rng.h"
#include "said.h"

namespace {

TEST(SoundQueue, SameSoundTwiceInAFramePlaysOnce) {
    struct Case {
        const char* name;
        std::vector<int> asked;  // SoundId values, in the order asked
        std::vector<bool> added;
        std::vector<SoundId> queued;
    } cases[] = {
        {"distinct sounds keep their order",
         {SOUND_ENEMY_HIT, SOUND_PLAYER_SHOT},
         {true, true},
         {SOUND_ENEMY_HIT, SOUND_PLAYER_SHOT}},
        {"repeats are merged into the first",
         {SOUND_PLAYER_SHOT, SOUND_ENEMY_HIT, SOUND_PLAYER_SHOT, SOUND_GAME_OVER, SOUND_ENEMY_HIT},
         {true, true, false, true, false},
         {SOUND_PLAYER_SHOT, SOUND_ENEMY_HIT, SOUND_GAME_OVER}},
        {"an id past the table is refused", {SOUND_COUNT, 200}, {false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundQueue q{};
        for (size_t i = 0; i < c.asked.size(); i++)
            EXPECT_EQ(sound_queue_add(&q, SoundId(c.asked[i])), c.added[i]) << i;
        ASSERT_EQ(q.count, c.queued.size());
        for (size_t i = 0; i < c.queued.size(); i++) EXPECT_EQ(q.order[i], c.queued[i]) << i;
    }

    // Every sound fits at once, and the next frame starts empty.
    SoundQueue q{};
    for (int id = 0; id < SOUND_COUNT; id++) EXPECT_TRUE(sound_queue_add(&q, SoundId(id)));
    EXPECT_EQ(q.count, SOUND_COUNT);
    sound_queue_clear(&q);
    EXPECT_EQ(q.count, 0);
    EXPECT_TRUE(sound_queue_add(&q, SOUND_PLAYER_SHOT));
}

TEST(AudioVoices, FreeVoiceFirstElseTheOldestQuietestOne) {
    struct Case {
        const char* name;
        std::vector<VoiceState> voices;
        int want;
    } cases[] = {
        {"the first free voice", {{true, 0.5f, 1}, {false, 1.0f, 2}, {false, 0.1f, 3}}, 1},
        {"all busy: the quietest", {{true, 1.0f, 1}, {true, 0.7f, 9}, {true, 0.85f, 2}}, 1},
        {"all busy and as quiet: the oldest",
         {{true, 0.7f, 5}, {true, 0.7f, 3}, {true, 0.7f, 4}},
         1},
        {"quietness before age", {{true, 1.0f, 1}, {true, 0.7f, 8}, {true, 0.7f, 6}}, 2},
        {"start order across the serial's wrap",
         {{true, 0.7f, 2}, {true, 0.7f, 0xFFFFFFF0u}, {true, 0.7f, 0xFFFFFFFFu}},
         1},
        {"a single busy voice", {{true, 1.0f, 7}}, 0},
        {"no voices", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio_pick_voice(c.voices.data(), int(c.voices.size())), c.want);
    }
}

TEST(AudioPitch, SlowMotionLowersWorldSoundsDownToAFloor) {
    struct Case {
        float scale, pitch;
    } cases[] = {
        {1.0f, 1.0f},
        {0.75f, 0.75f},
        {AUDIO_SLOWEST_PITCH, AUDIO_SLOWEST_PITCH},
        {0.2f, AUDIO_SLOWEST_PITCH},  // a frozen world would stop a sound dead
        {0.0f, AUDIO_SLOWEST_PITCH},
        {-1.0f, AUDIO_SLOWEST_PITCH},
        {3.0f, 1.0f},
        {NAN, 1.0f},
        {INFINITY, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(audio_time_pitch(c.scale), c.pitch) << c.scale;
}

TEST(AudioPitch, JitterSpansFivePercentWithoutTouchingTheGamesGenerator) {
    rng_seed(99);
    const Rng before = rng;
    uint32_t state = 1;
    float lo = 2.0f, hi = 0.0f;
    for (int i = 0; i < 10000; i++) {
        const float p = audio_pitch_jitter(&state);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_GE(lo, 1.0f - AUDIO_PITCH_SPREAD);
    EXPECT_LE(hi, 1.0f + AUDIO_PITCH_SPREAD);
    EXPECT_LT(lo, 1.0f - 0.9f * AUDIO_PITCH_SPREAD);
    EXPECT_GT(hi, 1.0f + 0.9f * AUDIO_PITCH_SPREAD);
    // The world's random stream is what the reference runs replay.
    EXPECT_EQ(memcmp(&before, &rng, sizeof rng), 0);
    // A zeroed state (which xorshift would never leave) still varies.
    state = 0;
    const float a = audio_pitch_jitter(&state), b = audio_pitch_jitter(&state);
    EXPECT_NE(state, 0u);
    EXPECT_NE(a, b);
}

// The only test in this program that opens OpenAL, so the driver list set
// here is the one the library reads.
TEST(AudioWithoutDevice, OneLineThenEveryCallDoesNothing) {
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    said_start();
    EXPECT_FALSE(audio_init(0.7f, 0.6f, false));
    audio_play(SOUND_PLAYER_SHOT);
    audio_play(SOUND_PLAYER_SHOT);
    audio_set_time_scale(0.5f);
    audio_flush();
    audio_set_paused(true);
    audio_set_paused(false);
    audio_set_volume(0.3f);
    audio_set_music_volume(0.2f);
    audio_music_update({MUSIC_PLAY, true}, 0.5f);
    audio_set_muted(true);
    const bool muted = audio_muted();
    audio_shutdown();
    const std::string err = said_text();
    unsetenv("ALSOFT_DRIVERS");
    EXPECT_FALSE(audio_active());
    EXPECT_TRUE(muted);  // the choice is kept for when a device is there
    EXPECT_EQ(err.rfind("audio: no sound device", 0), 0u) << err;
    EXPECT_NE(err.find("playing silently\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    audio_set_muted(false);
}

}  // namespace
