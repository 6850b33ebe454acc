// Which sound each event makes, the time scale sounds follow, the shipped
// sound files, the configured volume and the M key's saved choice.
#include <algorithm>
#include <string>

#include "../game/sim_fixture.h"
#include "audio/wav.h"
#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "presentation/save.h"
#include "presentation/settings.h"
#include "presentation/sounds.h"
#include "said.h"

namespace {

// Each row pairs an event kind and its detail byte with the sound sound_for_event must return.
// Only enemy_destroyed reads the detail: it picks the small, medium or large sound. Detail 7
// expects medium, which pins down the result for a value past the known types.
TEST(Sounds, EveryEventHasItsSound) {
    using E = GameEvent;
    struct Case {
        GameEvent kind;
        uint8_t detail;
        SoundId sound;
    } cases[] = {
        {E::player_shot, 0, SOUND_PLAYER_SHOT},
        {E::enemy_shot, 5, SOUND_ENEMY_SHOT},
        {E::enemy_hit, 2, SOUND_ENEMY_HIT},
        // Scout, raider and hunter are the light, fast ones; the boss is large.
        {E::enemy_destroyed, 0, SOUND_ENEMY_DESTROYED_SMALL},
        {E::enemy_destroyed, 1, SOUND_ENEMY_DESTROYED_SMALL},
        {E::enemy_destroyed, 2, SOUND_ENEMY_DESTROYED_MEDIUM},
        {E::enemy_destroyed, 3, SOUND_ENEMY_DESTROYED_MEDIUM},
        {E::enemy_destroyed, 4, SOUND_ENEMY_DESTROYED_MEDIUM},
        {E::enemy_destroyed, 5, SOUND_ENEMY_DESTROYED_LARGE},
        {E::enemy_destroyed, 6, SOUND_ENEMY_DESTROYED_SMALL},
        {E::enemy_destroyed, 7, SOUND_ENEMY_DESTROYED_MEDIUM},  // no such type: no table overrun
        {E::player_hit, 0, SOUND_PLAYER_HIT},
        {E::player_destroyed, 0, SOUND_PLAYER_DESTROYED},
        {E::diamond_picked, 0, SOUND_DIAMOND_PICKED},
        {E::bomb_blast, 0, SOUND_BOMB_BLAST},
        {E::heal, 0, SOUND_HEAL},
        {E::magnet, 0, SOUND_MAGNET},
        {E::level_up, 0, SOUND_LEVEL_UP},
        {E::upgrade_chosen, 0, SOUND_UPGRADE_CHOSEN},
        {E::game_over, 0, SOUND_GAME_OVER},
    };
    // The message prints kind and detail as integers, so a failing row can be told apart from the
    // other enemy_destroyed rows.
    for (const Case& c : cases)
        EXPECT_EQ(sound_for_event(c.kind, c.detail), c.sound)
            << "event " << int(c.kind) << " detail " << int(c.detail);
}

// The expected scale is world_dt over dt; for example 0.01 / 0.02 gives 0.5. Two rows pin 1
// instead: the lobby, whose world_dt is 0, and a frame with dt 0, where the ratio would be a
// division by zero.
TEST(Sounds, TimeScaleIsTheWorldsStepOverTheFrames) {
    struct Case {
        const char* name;
        bool in_lobby;
        float world_dt, dt, scale;
    } cases[] = {
        {"full speed", false, 0.02f, 0.02f, 1.0f},
        {"halfway out of slow motion", false, 0.01f, 0.02f, 0.5f},
        {"frozen behind the game-over screen", false, 0.0f, 0.02f, 0.0f},
        {"the lobby has no world step", true, 0.0f, 0.02f, 1.0f},
        {"a frame of no time", false, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // game is state shared with other tests, so each row zeroes it first. This keeps fields
        // set by an earlier row from changing the result.
        memset(&game, 0, sizeof game);
        game.in_lobby = c.in_lobby;
        game.world_dt = c.world_dt;
        EXPECT_FLOAT_EQ(sound_time_scale(game, c.dt), c.scale) << c.name;
    }
}

// Run from the program's directory, which holds the data.
TEST(Sounds, EveryShippedSoundDecodesWithoutAMessage) {
    // For each table entry the test builds sounds/<name>.wav, reads the whole file and decodes it.
    // The decode must succeed without a message and give at least one sample. The entry's gain
    // must lie in (0, 1].
    for (const SoundInfo& info : SOUND_TABLE) {
        char name[96];
        format_into(name, sizeof name, "sounds/%s.wav", info.name);
        asset_path(name);
        uint32_t size = 0;
        // file_read_whole is given no name, so the file it reads comes from the asset_path call
        // just before it; keep the two calls together and in this order.
        char* bytes = file_read_whole(&size);
        ASSERT_NE(bytes, nullptr) << name;
        WavSound wav{};
        // Capturing starts right before the decode, so said_text holds only what wav_decode
        // reported for this file.
        said_start();
        EXPECT_TRUE(wav_decode(reinterpret_cast<const uint8_t*>(bytes), size, name, &wav)) << name;
        EXPECT_EQ(said_text(), "") << name;
        EXPECT_GT(wav.sample_count, 0u) << name;
        // The decoded samples and the raw bytes are both released on every pass, so nothing piles
        // up across the table.
        wav_free(&wav);
        free(bytes);
        EXPECT_GT(info.gain, 0.0f) << name;
        EXPECT_LE(info.gain, 1.0f) << name;
    }
}

// Each row parses a config text and runs its hooks, then reads the engine's volumes. A missing key
// keeps 70 for sound and 60 for music. A value outside 0..100 is clamped to the nearer end and
// named in exactly one message line. The last row shows a bad music_volume does not block a good
// sound_volume.
TEST(Sounds, VolumesAreHeldWithinZeroToAHundred) {
    struct Case {
        const char* text;
        int32_t sound, music;
        const char* said;  // the key named on stderr, or null
    } cases[] = {
        {"[main]\nfps_color=1,2,3\n", 70, 60, nullptr},  // not mentioned: the built-in values
        {"[main]\nsound_volume=40\n", 40, 60, nullptr},
        {"[main]\nsound_volume=0\n", 0, 60, nullptr},
        {"[main]\nsound_volume=100\n", 100, 60, nullptr},
        {"[main]\nsound_volume=150\n", 100, 60, "sound_volume"},
        {"[main]\nsound_volume=-5\n", 0, 60, "sound_volume"},
        {"[main]\nmusic_volume=25\n", 70, 25, nullptr},
        {"[main]\nmusic_volume=0\n", 70, 0, nullptr},
        {"[main]\nmusic_volume=101\n", 70, 100, "music_volume"},
        {"[main]\nmusic_volume=-1\nsound_volume=30\n", 30, 0, "music_volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every row starts from an empty configuration with the engine's keys registered again, so
        // values from the previous row cannot carry over.
        config_clear();
        engine_register_config();
        config_parse(c.text);
        // Capture starts after parsing and before the hooks, so the one expected line is the
        // hooks' report of the clamp.
        said_start();
        config_run_hooks();
        const std::string err = said_text();
        EXPECT_EQ(engine.sound_volume, c.sound);
        EXPECT_EQ(engine.music_volume, c.music);
        if (c.said) {
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
            // One newline in the captured text means exactly one message, not one per bad key or
            // per pass.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // The configuration is cleared again so that later tests do not see the keys this test
    // registered.
    config_clear();
}

// The track depends only on whether the game is in the lobby. Pause, the level-up screen, the
// game-over screen and the frozen flag each duck it, and each row sets only one of them.
TEST(Sounds, MusicFollowsTheScreens) {
    struct Case {
        const char* name;
        bool in_lobby, paused, level_up, game_over, frozen;
        MusicCue cue;
    } cases[] = {
        {"the lobby", true, false, false, false, false, {MUSIC_LOBBY, false}},
        {"the lobby frozen with P", true, false, false, false, true, {MUSIC_LOBBY, true}},
        {"a run", false, false, false, false, false, {MUSIC_PLAY, false}},
        {"paused (its menu and its settings)",
         false,
         true,
         false,
         false,
         false,
         {MUSIC_PLAY, true}},
        {"the level-up screen", false, false, true, false, false, {MUSIC_PLAY, true}},
        {"the game-over screen", false, false, false, true, false, {MUSIC_PLAY, true}},
        {"a run frozen with P", false, false, false, false, true, {MUSIC_PLAY, true}},
    };
    for (const Case& c : cases) {
        // Each row uses a fresh, zero-initialised GameState, so only that row's flags are set.
        GameState g{};
        g.in_lobby = c.in_lobby;
        g.paused = c.paused;
        g.level_up_open = c.level_up;
        g.game_over = c.game_over;
        const MusicCue cue = music_cue_for(g, c.frozen);
        EXPECT_EQ(cue.track, c.cue.track) << c.name;
        EXPECT_EQ(cue.ducked, c.cue.ducked) << c.name;
    }
}

using SoundsSaveTest = SimTest;

// M flips the mute and saves it with the other settings; the next start
// reads it back.
TEST_F(SoundsSaveTest, MuteIsSavedInSettings) {
    engine.sound_volume = 60;
    settings_load();
    ASSERT_FALSE(audio_muted());
    settings_toggle_mute();
    EXPECT_TRUE(audio_muted());
    // The saved file starts with the mute flag 1, then the effects' volume: 0x3C is the 60 set
    // above.
    EXPECT_EQ(file_bytes("settings").substr(0, 2), std::string("\x01\x3c", 2));
    // Reloading from the file proves the mute flag was written, not just held in memory.
    settings_load();
    EXPECT_TRUE(settings.muted);
    settings_toggle_mute();
    EXPECT_FALSE(audio_muted());
    settings_load();
    EXPECT_FALSE(settings.muted);
    EXPECT_EQ(settings.sound_volume, 60);
}

// The music's volume steps as the effects' does, within 0..100, apart from
// it, and is saved in its own byte; the next start reads it back.
TEST_F(SoundsSaveTest, MusicVolumeStepsAndIsSavedApartFromTheSounds) {
    // The music byte sits right after the player name, so any change to the name's length moves
    // it.
    constexpr size_t MUSIC_BYTE = 7 + PLAYER_NAME_MAX;  // after the name
    engine.sound_volume = 70;
    engine.music_volume = 60;
    // The music volume is taken from the engine's 60 when the settings are loaded.
    settings_load();
    EXPECT_EQ(settings.music_volume, 60);
    struct Step {
        int32_t steps, volume;
    } steps[] = {{+1, 70}, {+5, 100}, {-3, 70}, {-20, 0}, {-1, 0}, {+2, 20}};
    for (const Step& st : steps) {
        settings_change_music_volume(st.steps);
        EXPECT_EQ(settings.music_volume, st.volume) << st.steps;
        EXPECT_EQ(engine.music_volume, st.volume) << st.steps;
        // Every change rewrites the file at its fixed size. Byte 1, the effects' volume, must stay
        // at 70 throughout.
        const std::string bytes = file_bytes("settings");
        ASSERT_EQ(bytes.size(), SETTINGS_FILE_SIZE);
        EXPECT_EQ(uint8_t(bytes[MUSIC_BYTE]), st.volume) << st.steps;
        EXPECT_EQ(uint8_t(bytes[1]), 70) << "the effects' volume moved";
    }
    // The audio module takes it: a track at full fade plays at a fifth.
    audio_music_update({MUSIC_LOBBY, false}, 10.0f);
    // The music volume is now 20, so the lobby track at full fade plays at 20 / 100 = 0.2. The
    // play track, not cued, stays silent.
    EXPECT_FLOAT_EQ(audio_music_gain(MUSIC_LOBBY), 0.2f);
    EXPECT_FLOAT_EQ(audio_music_gain(MUSIC_PLAY), 0.0f);
    // The engine value is overwritten with 60 before loading, so the 20 seen afterwards can only
    // have come from the file.
    engine.music_volume = 60;
    settings_load();
    EXPECT_EQ(settings.music_volume, 20);
    EXPECT_EQ(engine.music_volume, 20);
    audio_shutdown();  // the mix back to silence
}

}  // namespace
