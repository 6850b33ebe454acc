// sounds.cpp: events and screen actions to sounds, and the sound controls.
#include "presentation/sounds.h"

#include "engine/engine.h"
#include "presentation/settings.h"

namespace {

// The wreck of each enemy type: scout, raider and hunter are the light fast
// ones; brute and the two gunners are medium; the twin-cannon boss is large.
constexpr SoundId WRECK_BY_TYPE[ENEMY_TYPE_COUNT] = {
    SOUND_ENEMY_DESTROYED_SMALL,  SOUND_ENEMY_DESTROYED_SMALL,  SOUND_ENEMY_DESTROYED_MEDIUM,
    SOUND_ENEMY_DESTROYED_MEDIUM, SOUND_ENEMY_DESTROYED_MEDIUM, SOUND_ENEMY_DESTROYED_LARGE,
    SOUND_ENEMY_DESTROYED_SMALL,
};

void play_event(const GameEventRecord& record) {
    audio_play(sound_for_event(record.kind, record.detail));
}

}  // namespace

SoundId sound_for_event(GameEvent kind, uint8_t detail) {
    switch (kind) {
    case GameEvent::player_shot:
        return SOUND_PLAYER_SHOT;
    case GameEvent::enemy_shot:
        return SOUND_ENEMY_SHOT;
    case GameEvent::enemy_hit:
        return SOUND_ENEMY_HIT;
    case GameEvent::enemy_destroyed:
        // A `detail` outside the table's range, such as a type value the table has no slot for,
        // falls back to the medium wreck; for example, detail 5 picks the large wreck.
        return detail < ENEMY_TYPE_COUNT ? WRECK_BY_TYPE[detail] : SOUND_ENEMY_DESTROYED_MEDIUM;
    case GameEvent::player_hit:
        return SOUND_PLAYER_HIT;
    case GameEvent::player_destroyed:
        return SOUND_PLAYER_DESTROYED;
    case GameEvent::diamond_picked:
        return SOUND_DIAMOND_PICKED;
    case GameEvent::bomb_blast:
        return SOUND_BOMB_BLAST;
    case GameEvent::heal:
        return SOUND_HEAL;
    case GameEvent::magnet:
        return SOUND_MAGNET;
    case GameEvent::level_up:
        return SOUND_LEVEL_UP;
    case GameEvent::upgrade_chosen:
        return SOUND_UPGRADE_CHOSEN;
    case GameEvent::game_over:
        return SOUND_GAME_OVER;
    }
    // Reached only for a `kind` value outside the cases above.
    return SOUND_COUNT;  // audio_play ignores it
}

float sound_time_scale(const GameState& g, float dt) {
    // world_dt is only worked out while a run is on.
    if (g.in_lobby || !(dt > 0.0f)) return 1.0f;
    // For example, world_dt 0.008 over dt 0.016 gives 0.5, so sounds play at half speed. The `!(dt
    // > 0)` test also catches a NaN dt.
    return g.world_dt / dt;
}

MusicCue music_cue_for(const GameState& g, bool frozen) {
    if (g.in_lobby) return {MUSIC_LOBBY, frozen};
    return {MUSIC_PLAY, frozen || g.paused || g.level_up_open || g.game_over};
}

namespace {
// Keeps audio_init to one call per start; sounds_init clears it, and sounds_shutdown leaves it
// set.
bool sound_opened;
}  // namespace

void sounds_init() {
    game_events_clear();
    sound_opened = false;
    // Otherwise sounds_open waits for the platform's gesture hook.
    if (!engine_start_sound_on_gesture) sounds_open();
}

void sounds_open() {
    if (sound_opened) return;
    sound_opened = true;
    // The float casts avoid integer division, so a setting of half SOUND_VOLUME_MAX gives 0.5.
    audio_init(float(settings.sound_volume) / float(SOUND_VOLUME_MAX),
               float(settings.music_volume) / float(SOUND_VOLUME_MAX), settings.muted);
}

void sounds_shutdown() {
    audio_shutdown();
    game_events_clear();
}

// The order matters: the pause state is set before the events are queued, and the time scale is
// applied before audio_flush starts them all together.
void sounds_update(float dt) {
    audio_set_paused(game.paused != 0);
    // Draining empties the queue, so no event sounds twice.
    game_events_drain(play_event);
    audio_set_time_scale(sound_time_scale(game, dt));
    audio_flush();
}

void sounds_render() {
    // This only ever pauses; the next sounds_update resumes once updates run again.
    if (engine.engine_paused) audio_set_paused(true);
    audio_music_update(music_cue_for(game, engine.engine_paused), engine.frame_dt);
}

void sounds_ui(SoundId id) { audio_play(id); }

void sounds_host_away(bool away) { audio_set_music_away(away); }
