// audio.cpp: the OpenAL device and context, the sound buffers, the voices,
// and the frame's queue of one-shots.
#include "audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "audio/wav.h"
#include "engine/files.h"
#include "engine/say.h"

namespace {

constexpr uint32_t JITTER_SEED = 0x2545F491u;  // any non-zero word: the pitch sequence is fixed

struct Voice {
    ALuint source;
    SoundId sound;  // the sound it last started
    float jitter;   // that one-shot's pitch factor
    float gain;
    uint32_t serial;  // start order
};

struct AudioState {
    ALCdevice* device;
    ALCcontext* context;
    bool active;  // device, context and sources are there
    ALuint buffers[SOUND_COUNT];
    bool loaded[SOUND_COUNT];  // false: the sound stays silent
    Voice voices[AUDIO_VOICE_COUNT];
    SoundQueue queue;  // asked for since the last flush
    uint32_t serial;   // next start's serial
    uint32_t jitter_state;
    float volume;  // 0..1
    bool muted;
    ALuint music_sources[MUSIC_COUNT];
    ALuint music_buffers[MUSIC_COUNT];
    bool music_loaded[MUSIC_COUNT];  // false: that track stays silent
    MusicMix music;
    float music_volume;  // 0..1
    bool paused;
    float time_pitch;  // world sounds' pitch factor now
};

AudioState audio;
// Nothing of the game can be seen (audio_set_music_away); kept apart from
// the device's state, which a reopening starts over.
bool music_away;

bool voice_busy(const Voice& v) {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

float voice_pitch(const Voice& v) {
    return v.jitter * (SOUND_TABLE[v.sound].world_time ? audio.time_pitch : 1.0f);
}

// While the device opens, stderr points at /dev/null: OpenAL and the system
// libraries under it print lines of their own for each output they try and
// fail (ALSA's "cannot find card '0'" on a machine without sound), and the
// game says once what they add up to. Someone chasing a sound problem sets
// ALSOFT_LOGLEVEL, which leaves them all on stderr. Returns the descriptor
// to restore, or -1 when stderr was left alone.
int quiet_stderr() {
    if (getenv("ALSOFT_LOGLEVEL")) return -1;
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return -1;
    }
    close(null);
    return saved;
}

void restore_stderr(int saved) {
    if (saved < 0) return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

// The mute is the listener's; the volumes are the sources' own, so the
// effects and the music each keep theirs.
void apply_listener_gain() {
    if (audio.active) alListenerf(AL_GAIN, audio.muted ? 0.0f : 1.0f);
}

// Loads <folder>/<name>.wav into a buffer; false (said once) leaves it silent.
bool load_wav(const char* folder, const char* file, ALuint* buffer) {
    char name[96];
    format_into(name, sizeof name, "%s/%s.wav", folder, file);
    asset_path(name);
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (!bytes) {
        say("audio: cannot read %s: %s; that sound stays silent\n", name, file_read_problem());
        return false;
    }
    WavSound wav{};
    bool ok = wav_decode(reinterpret_cast<const uint8_t*>(bytes), size, name, &wav);
    free(bytes);
    if (!ok) return false;  // the reader named the file and the fault
    const uint64_t byte_count = uint64_t(wav.sample_count) * sizeof(int16_t);
    if (byte_count > uint64_t(INT_MAX)) {
        say("audio: %s is too long to play; that sound stays silent\n", name);
        wav_free(&wav);
        return false;
    }
    alGetError();
    alGenBuffers(1, buffer);
    alBufferData(*buffer, AL_FORMAT_MONO16, wav.samples, ALsizei(byte_count),
                 ALsizei(wav.sample_rate));
    wav_free(&wav);
    if (alGetError() != AL_NO_ERROR) {
        say("audio: the sound device refused %s; that sound stays silent\n", name);
        alDeleteBuffers(1, buffer);
        *buffer = 0;
        return false;
    }
    return true;
}

void start_sound(SoundId id) {
    VoiceState states[AUDIO_VOICE_COUNT];
    for (int i = 0; i < AUDIO_VOICE_COUNT; i++) {
        const Voice& v = audio.voices[i];
        states[i] = {voice_busy(v), v.gain, v.serial};
    }
    Voice& v = audio.voices[audio_pick_voice(states, AUDIO_VOICE_COUNT)];
    v.sound = id;
    v.gain = SOUND_TABLE[id].gain;
    v.jitter = audio_pitch_jitter(&audio.jitter_state);
    v.serial = audio.serial++;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, ALint(audio.buffers[id]));
    alSourcef(v.source, AL_GAIN, v.gain * audio.volume);
    alSourcef(v.source, AL_PITCH, voice_pitch(v));
    alSourcePlay(v.source);
}

}  // namespace

bool audio_init(float volume, float music_volume, bool muted) {
    audio_shutdown();
    audio = AudioState{};
    audio.volume = std::clamp(volume, 0.0f, 1.0f);
    audio.music_volume = std::clamp(music_volume, 0.0f, 1.0f);
    audio.music = music_mix_silent();
    audio.muted = muted;
    audio.time_pitch = 1.0f;
    audio.jitter_state = JITTER_SEED;

    const int saved_stderr = quiet_stderr();
    audio.device = alcOpenDevice(nullptr);
    if (audio.device) audio.context = alcCreateContext(audio.device, nullptr);
    restore_stderr(saved_stderr);
    if (!audio.device) {
        say("audio: no sound device (the default output cannot be opened; ALSOFT_LOGLEVEL=3 "
            "shows why); playing "
            "silently\n");
        return false;
    }
    if (!audio.context || !alcMakeContextCurrent(audio.context)) {
        say("audio: no sound device (no playback context on %s); playing silently\n",
            alcGetString(audio.device, ALC_DEVICE_SPECIFIER));
        if (audio.context) alcDestroyContext(audio.context);
        alcCloseDevice(audio.device);
        audio.context = nullptr;
        audio.device = nullptr;
        return false;
    }

    alGetError();
    ALuint sources[AUDIO_VOICE_COUNT + MUSIC_COUNT] = {};
    alGenSources(AUDIO_VOICE_COUNT + MUSIC_COUNT, sources);
    if (alGetError() != AL_NO_ERROR) {
        say("audio: no sound device (%s gives no %d voices); playing silently\n",
            alcGetString(audio.device, ALC_DEVICE_SPECIFIER), AUDIO_VOICE_COUNT + MUSIC_COUNT);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(audio.context);
        alcCloseDevice(audio.device);
        audio.context = nullptr;
        audio.device = nullptr;
        return false;
    }
    // Every sound plays at the listener: no panning, no distance fading.
    alDistanceModel(AL_NONE);
    for (int i = 0; i < AUDIO_VOICE_COUNT; i++) {
        Voice& v = audio.voices[i];
        v.source = sources[i];
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(v.source, AL_LOOPING, AL_FALSE);
    }
    audio.active = true;
    apply_listener_gain();

    for (int i = 0; i < SOUND_COUNT; i++)
        audio.loaded[i] = load_wav("sounds", SOUND_TABLE[i].name, &audio.buffers[i]);
    for (int i = 0; i < MUSIC_COUNT; i++) {
        const ALuint source = audio.music_sources[i] = sources[AUDIO_VOICE_COUNT + i];
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_GAIN, 0.0f);
        audio.music_loaded[i] = load_wav("music", MUSIC_NAMES[i], &audio.music_buffers[i]);
        if (audio.music_loaded[i]) alSourcei(source, AL_BUFFER, ALint(audio.music_buffers[i]));
    }
    return true;
}

void audio_shutdown() {
    if (audio.active) {
        for (Voice& v : audio.voices) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        for (int i = 0; i < SOUND_COUNT; i++)
            if (audio.loaded[i]) alDeleteBuffers(1, &audio.buffers[i]);
        for (int i = 0; i < MUSIC_COUNT; i++) {
            alSourceStop(audio.music_sources[i]);
            alSourcei(audio.music_sources[i], AL_BUFFER, 0);
            alDeleteSources(1, &audio.music_sources[i]);
            if (audio.music_loaded[i]) alDeleteBuffers(1, &audio.music_buffers[i]);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(audio.context);
        alcCloseDevice(audio.device);
    }
    // The choices stay for the next start; only the device's part goes.
    const float volume = audio.volume;
    const float music_volume = audio.music_volume;
    const bool muted = audio.muted;
    audio = AudioState{};
    audio.volume = volume;
    audio.music_volume = music_volume;
    audio.music = music_mix_silent();
    audio.muted = muted;
    audio.time_pitch = 1.0f;
}

bool audio_active() { return audio.active; }

void audio_play(SoundId id) { sound_queue_add(&audio.queue, id); }

void audio_flush() {
    if (audio.active && !audio.paused) {
        for (int i = 0; i < audio.queue.count; i++) {
            const SoundId id = audio.queue.order[i];
            if (audio.loaded[id]) start_sound(id);
        }
    }
    sound_queue_clear(&audio.queue);
}

void audio_set_paused(bool paused) {
    if (paused) sound_queue_clear(&audio.queue);
    if (paused == audio.paused) return;
    audio.paused = paused;
    if (!audio.active) return;
    for (const Voice& v : audio.voices) {
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(v.source);
        if (!paused && state == AL_PAUSED) alSourcePlay(v.source);
    }
}

void audio_set_time_scale(float scale) {
    const float pitch = audio_time_pitch(scale);
    if (pitch == audio.time_pitch) return;
    audio.time_pitch = pitch;
    if (!audio.active) return;
    for (const Voice& v : audio.voices)
        if (SOUND_TABLE[v.sound].world_time && voice_busy(v))
            alSourcef(v.source, AL_PITCH, voice_pitch(v));
}

void audio_set_volume(float volume) {
    audio.volume = std::clamp(volume, 0.0f, 1.0f);
    if (!audio.active) return;
    for (const Voice& v : audio.voices)
        if (voice_busy(v)) alSourcef(v.source, AL_GAIN, v.gain * audio.volume);
}

void audio_set_music_volume(float volume) {
    audio.music_volume = std::clamp(volume, 0.0f, 1.0f);
    // The sources take it at the next audio_music_update.
}

void audio_music_update(MusicCue cue, float dt) {
    music_mix_step(&audio.music, cue, dt);
    if (!audio.active) return;
    for (int i = 0; i < MUSIC_COUNT; i++) {
        if (!audio.music_loaded[i]) continue;
        const ALuint source = audio.music_sources[i];
        const float gain = audio_music_gain(MusicTrack(i));
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (music_away) {
            if (state == AL_PLAYING) alSourcePause(source);
            continue;
        }
        if (audio.music.level[i] <= 0.0f) {
            if (state != AL_STOPPED && state != AL_INITIAL) alSourceStop(source);
            continue;
        }
        alSourcef(source, AL_GAIN, gain);
        if (state != AL_PLAYING) alSourcePlay(source);
    }
}

void audio_set_music_away(bool away) {
    music_away = away;
    if (!audio.active || !away) return;  // the next update plays on from where it held
    for (int i = 0; i < MUSIC_COUNT; i++)
        if (audio.music_loaded[i]) alSourcePause(audio.music_sources[i]);
}

float audio_music_gain(MusicTrack track) {
    return music_gain(audio.music, track, audio.music_volume);
}

void audio_set_muted(bool muted) {
    audio.muted = muted;
    apply_listener_gain();
}

bool audio_muted() { return audio.muted; }

// ---- the rules -----------------------------------------------------------------

bool sound_queue_add(SoundQueue* queue, SoundId id) {
    if (id >= SOUND_COUNT || queue->queued[id]) return false;
    queue->queued[id] = true;
    queue->order[queue->count++] = id;
    return true;
}

void sound_queue_clear(SoundQueue* queue) { *queue = SoundQueue{}; }

int audio_pick_voice(const VoiceState* voices, int count) {
    int best = -1;
    for (int i = 0; i < count; i++) {
        const VoiceState& v = voices[i];
        if (!v.busy) return i;
        if (best < 0) {
            best = i;
            continue;
        }
        const VoiceState& b = voices[best];
        // Serials wrap: the difference tells which started first.
        const bool older = int32_t(v.serial - b.serial) < 0;
        if (v.gain < b.gain || (v.gain == b.gain && older)) best = i;
    }
    return best;
}

float audio_time_pitch(float scale) {
    if (scale != scale) return 1.0f;
    return std::clamp(scale, AUDIO_SLOWEST_PITCH, 1.0f);
}

float audio_pitch_jitter(uint32_t* state) {
    // xorshift32: tiny, and separate from the game's generator.
    uint32_t x = *state ? *state : JITTER_SEED;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    const float unit = float(x >> 8) / float(1u << 24);  // [0, 1)
    return 1.0f + AUDIO_PITCH_SPREAD * (2.0f * unit - 1.0f);
}
