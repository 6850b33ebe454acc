// Which sound each event makes, the time scale sounds follow, the shipped
// sound files, the configured volume and the M key's saved choice.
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
    for (const Case& c : cases)
        EXPECT_EQ(sound_for_event(c.kind, c.detail), c.sound)
            << "event " << int(c.kind) << " detail " << int(c.detail);
}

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
        memset(&game, 0, sizeof game);
        game.in_lobby = c.in_lobby;
        game.world_dt = c.world_dt;
        EXPECT_FLOAT_EQ(sound_time_scale(game, c.dt), c.scale) << c.name;
    }
}

// Run from the program's directory, which holds the data.
TEST(Sounds, EveryShippedSoundDecodesWithoutAMessage) {
    for (const SoundInfo& info : SOUND_TABLE) {
        char name[96];
        format_into(name, sizeof name, "sounds/%s.wav", info.name);
        asset_path(name);
        uint32_t size = 0;
        char* bytes = file_read_whole(&size);
        ASSERT_NE(bytes, nullptr) << name;
        WavSound wav{};
        said_start();
        EXPECT_TRUE(wav_decode(reinterpret_cast<const uint8_t*>(bytes), size, name, &wav)) << name;
        EXPECT_EQ(said_text(), "") << name;
        EXPECT_GT(wav.sample_count, 0u) << name;
        wav_free(&wav);
        free(bytes);
        EXPECT_GT(info.gain, 0.0f) << name;
        EXPECT_LE(info.gain, 1.0f) << name;
    }
}

TEST(Sounds, VolumeIsHeldWithinZeroToAHundred) {
    struct Case {
        const char* text;
        int32_t volume;
        bool said;
    } cases[] = {
        {"[main]\nfps_color=1,2,3\n", 70, false},  // not mentioned: the built-in value
        {"[main]\nsound_volume=40\n", 40, false},   {"[main]\nsound_volume=0\n", 0, false},
        {"[main]\nsound_volume=100\n", 100, false}, {"[main]\nsound_volume=150\n", 100, true},
        {"[main]\nsound_volume=-5\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        config_clear();
        engine_register_config();
        config_parse(c.text);
        said_start();
        config_run_hooks();
        const std::string err = said_text();
        EXPECT_EQ(engine.sound_volume, c.volume);
        if (c.said)
            EXPECT_NE(err.find("sound_volume"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    config_clear();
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
    EXPECT_EQ(file_bytes("settings").substr(0, 2), std::string("\x01\x3c", 2));
    settings_load();
    EXPECT_TRUE(settings.muted);
    settings_toggle_mute();
    EXPECT_FALSE(audio_muted());
    settings_load();
    EXPECT_FALSE(settings.muted);
    EXPECT_EQ(settings.sound_volume, 60);
}

}  // namespace
