// audio.h: the sound device, the loaded sounds and the voices that play them.
//
// The only module that talks to OpenAL. audio_init opens the default device
// and a context, loads every sound of SOUND_TABLE from data/sounds into a
// buffer and makes AUDIO_VOICE_COUNT sources. Without a device (a machine
// with no sound card, CI) it says so in one line on stderr and every call
// below does nothing, so the game runs the same, silently.
//
// Sounds are asked for during a frame with audio_play and started together
// by audio_flush: the same sound asked for twice in one frame plays once.
// The voice-choice, merging and pitch rules are plain functions, tested
// without a device.
//
// The soundtrack (audio/music.h) plays on two looping sources of its own,
// beside the voices: a pause holds the voices but leaves the music going,
// the effects' volume and the music's are set apart, and the mute silences
// both.
#pragma once
#include <cstdint>

#include "audio/music.h"

enum SoundId : uint8_t {
    SOUND_PLAYER_SHOT,
    SOUND_ENEMY_SHOT,
    SOUND_ENEMY_HIT,
    SOUND_ENEMY_DESTROYED_SMALL,
    SOUND_ENEMY_DESTROYED_MEDIUM,
    SOUND_ENEMY_DESTROYED_LARGE,
    SOUND_PLAYER_HIT,
    SOUND_PLAYER_DESTROYED,
    SOUND_DIAMOND_PICKED,
    SOUND_BOMB_BLAST,
    SOUND_HEAL,
    SOUND_MAGNET,
    SOUND_LEVEL_UP,
    SOUND_UPGRADE_CHOSEN,
    SOUND_BUTTON_PRESS,
    SOUND_SKINS_OPEN,
    SOUND_SKINS_CLOSE,
    SOUND_GAME_OVER,
    SOUND_COUNT,
};

struct SoundInfo {
    const char* name;  // file sounds/<name>.wav
    float gain;        // 0..1 on top of the file's own level; the frequent ones sit
                       // lower, so a crowd of them neither buries nor evicts the rare ones
    bool world_time;   // follows the world's time scale (slow motion lowers its pitch)
};

// One entry per SoundId, in the enum's order. Screen sounds (buttons, the
// level-up fanfare, game over) keep their pitch whatever the world does.
constexpr SoundInfo SOUND_TABLE[SOUND_COUNT] = {
    {"player_shot", 0.7f, true},
    {"enemy_shot", 0.7f, true},
    {"enemy_hit", 0.7f, true},
    {"enemy_destroyed_small", 0.85f, true},
    {"enemy_destroyed_medium", 0.85f, true},
    {"enemy_destroyed_large", 1.0f, true},
    {"player_hit", 0.85f, true},
    {"player_destroyed", 1.0f, true},
    {"diamond_picked", 0.85f, true},
    {"bomb_blast", 1.0f, true},
    {"heal", 1.0f, true},
    {"magnet", 1.0f, true},
    {"level_up", 1.0f, false},
    {"upgrade_chosen", 1.0f, false},
    {"button_press", 1.0f, false},
    {"skins_open", 1.0f, false},
    {"skins_close", 1.0f, false},
    {"game_over", 1.0f, false},
};

constexpr int AUDIO_VOICE_COUNT = 24;        // sources; a busy set reuses one (audio_pick_voice)
constexpr float AUDIO_PITCH_SPREAD = 0.05f;  // one-shots vary their pitch by up to +-5 %
constexpr float AUDIO_SLOWEST_PITCH = 0.5f;  // slow motion lowers world sounds no further

// Opens the default device, loads the sounds and the music, and sets the
// effects' volume to `volume` and the music's to `music_volume` (0..1),
// everything silent when `muted`. False when there is no usable device
// (one line on stderr): the module then stays silent until audio_shutdown.
// A sound or track whose file is missing or damaged is reported once and
// stays silent. The music starts silent and fades in with the first cue.
bool audio_init(float volume, float music_volume, bool muted);

// Stops every voice and releases the sources, buffers, context and device.
void audio_shutdown();

// True between a successful audio_init and audio_shutdown.
bool audio_active();

// Asks for a one-shot in this frame; started by the next audio_flush.
void audio_play(SoundId id);

// Starts the sounds asked for since the last flush (each once), unless the
// module is paused: then they are dropped.
void audio_flush();

// Pausing holds every voice where it is and drops the sounds asked for;
// resuming lets the held voices go on.
void audio_set_paused(bool paused);

// The world's time scale for sounds that follow it (1 = normal speed).
void audio_set_time_scale(float scale);

void audio_set_volume(float volume);        // the effects', 0..1, kept while muted
void audio_set_music_volume(float volume);  // the music's, 0..1, kept while muted
void audio_set_muted(bool muted);           // the effects and the music
bool audio_muted();

// Every drawn frame: moves the music `dt` seconds toward what the screens
// want (music_mix_step) and plays each track at its gain; a track faded out
// stops, so it starts from its beginning when it is wanted again.
void audio_music_update(MusicCue cue, float dt);

// While nothing of the game can be seen (the window minimised, the tab
// hidden) the music holds where it is, silent, at once: a hidden page may
// draw no further frame. Shown again, the next update plays it on.
void audio_set_music_away(bool away);

// A track's gain now (music_gain of the module's mix and music volume),
// with or without a device; 0 when nothing plays it.
float audio_music_gain(MusicTrack track);

// ---- the rules, as plain functions --------------------------------------

// The sounds asked for in one frame, each at most once, in the order first asked.
struct SoundQueue {
    bool queued[SOUND_COUNT];
    SoundId order[SOUND_COUNT];
    uint8_t count;
};

// Adds id unless it is already queued (or out of range); true when added.
bool sound_queue_add(SoundQueue* queue, SoundId id);
void sound_queue_clear(SoundQueue* queue);

// What audio_pick_voice needs to know about a voice.
struct VoiceState {
    bool busy;        // playing (or held by a pause)
    float gain;       // the gain its sound was started with
    uint32_t serial;  // start order: larger = started later
};

// The voice for a new sound: the first free one; when all are busy, the
// quietest, and among equally quiet ones the oldest. -1 only when count is 0.
int audio_pick_voice(const VoiceState* voices, int count);

// The pitch factor a world sound gets at time scale `scale`: the scale held
// within AUDIO_SLOWEST_PITCH..1 (NaN reads as 1).
float audio_time_pitch(float scale);

// A pitch factor within 1 +- AUDIO_PITCH_SPREAD from the module's own small
// generator (never the game's, whose stream shapes the world).
float audio_pitch_jitter(uint32_t* state);
