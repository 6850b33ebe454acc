// settings.cpp: the settings in force, where they come from and where they go.
#include "presentation/settings.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/engine.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/online.h"
#include "render/renderer.h"

// The choices in force. settings_load fills it once, and each setter below changes one field,
// mirrors it into the engine or audio where that applies, and saves the whole struct.
SavedSettings settings;

namespace {

// The order the anti-aliasing setting cycles through. Index 0 is automatic, which is also where an
// unknown saved value restarts.
constexpr int32_t MSAA_CHOICES[] = {MSAA_AUTO, 0, 2, 4, 8};
constexpr int32_t MSAA_CHOICE_COUNT = int32_t(sizeof MSAA_CHOICES / sizeof MSAA_CHOICES[0]);

// Set once in settings_load and never changed after. settings_msaa_waits_for_restart compares the
// current choice against it.
int32_t msaa_at_start;  // the choice this start's window was made with

void save() { save_write_settings(settings); }

}  // namespace

void settings_load() {
    // The defaults come from the engine's values, which config.txt supplies. The braces fill
    // SavedSettings by position, so their order must follow its members.
    settings = {false,
                engine.sound_volume,
                false,
                engine.msaa_samples,
                engine.fps_enabled_in_release,
                OnlineScores::off,
                "",
                engine.music_volume};
    settings.quality = engine_quality_asked();
    // The saved file's values are read over the defaults. The engine and bindings are then handed
    // the result before the window and sound are made.
    save_load_settings(&settings);
    engine.sound_volume = settings.sound_volume;
    engine.music_volume = settings.music_volume;
    engine.msaa_samples = settings.msaa_samples;
    engine.fullscreen_saved = settings.fullscreen;
    engine.fps_enabled_in_release = settings.show_fps;
    // Taken after the load, because this start's window is made with the loaded anti-aliasing.
    msaa_at_start = settings.msaa_samples;
    bindings = settings.controls;
    layout_set_ui_scale(settings_ui_scale_factor());
    // The saved quality stands over config.txt's, and a test's fixed one
    // over both. The renderer starts the controller with it; a reading
    // after that start applies it at once.
    const bool fixed = engine_start_quality >= 0 && engine_start_quality < QUALITY_SETTING_COUNT;
    if (fixed) settings.quality = engine_quality_asked();
    engine.quality = settings.quality;
    // Before the renderer is up, engine.quality alone is enough, since the renderer starts the
    // controller with it.
    if (renderer_ready()) engine_set_quality(settings.quality);
}

void settings_set_controls(const Bindings& controls) {
    settings.controls = bindings = controls;
    save();
}

void settings_change_volume(int32_t steps) {
    const int32_t v = std::clamp(settings.sound_volume + steps * SETTINGS_VOLUME_STEP, int32_t(0),
                                 SOUND_VOLUME_MAX);
    // A step that the clamp cancels does nothing and saves nothing. For example, at 0 a step of -1
    // clamps back to 0 and returns here.
    if (v == settings.sound_volume) return;
    settings.sound_volume = engine.sound_volume = v;
    // The audio side takes a 0..1 factor, so a volume of SOUND_VOLUME_MAX gives 1.0.
    audio_set_volume(float(v) / float(SOUND_VOLUME_MAX));
    save();
}

void settings_toggle_mute() {
    settings.muted = !settings.muted;
    audio_set_muted(settings.muted);
    save();
}

void settings_toggle_fullscreen() {
    // The platform switches at the next frame; the choice follows what the
    // window will be.
    settings.fullscreen = !engine.fullscreen;
    // The platform acts on this flag at the next frame.
    engine.fullscreen_toggle_requested = true;
    save();
}

void settings_follow_fullscreen_key() {
    if (!engine.fullscreen_key_used) return;
    engine.fullscreen_key_used = false;
    // A key switch that matches the saved choice writes nothing.
    if (settings.fullscreen == engine.fullscreen_key_choice) return;
    settings.fullscreen = engine.fullscreen_key_choice;
    save();
}

void settings_cycle_msaa(int32_t direction) {
    int32_t i = 0;
    while (i < MSAA_CHOICE_COUNT && MSAA_CHOICES[i] != settings.msaa_samples) i++;
    // A saved value missing from MSAA_CHOICES counts as automatic, so stepping forward from it
    // gives off.
    if (i == MSAA_CHOICE_COUNT) i = 0;
    // Adding count-1 steps back modulo the count. From automatic (0), -1 gives (0+4)%5 = 4, which
    // is 8; from 8, +1 wraps to 0.
    i = (i + (direction < 0 ? MSAA_CHOICE_COUNT - 1 : 1)) % MSAA_CHOICE_COUNT;
    settings.msaa_samples = engine.msaa_samples = MSAA_CHOICES[i];
    save();
}

void settings_change_music_volume(int32_t steps) {
    const int32_t v = std::clamp(settings.music_volume + steps * SETTINGS_VOLUME_STEP, int32_t(0),
                                 SOUND_VOLUME_MAX);
    if (v == settings.music_volume) return;
    settings.music_volume = engine.music_volume = v;
    audio_set_music_volume(float(v) / float(SOUND_VOLUME_MAX));
    save();
}

void settings_toggle_reduced_motion() {
    settings.reduced_motion = !settings.reduced_motion;
    save();
}

float settings_ui_scale_factor() {
    // The modulo keeps an out-of-range saved index inside UI_SCALES.
    return float(UI_SCALES[settings.ui_scale % UI_SCALE_COUNT]) / 100.0f;
}

void settings_cycle_ui_scale(int32_t direction) {
    const int32_t n = UI_SCALE_COUNT;
    settings.ui_scale = uint8_t((settings.ui_scale + (direction < 0 ? n - 1 : 1)) % n);
    layout_set_ui_scale(settings_ui_scale_factor());
    // Layouts are reloaded so every screen is laid out again at the new scale.
    game_reload_layouts();
    save();
}

bool settings_msaa_waits_for_restart() { return settings.msaa_samples != msaa_at_start; }

void settings_cycle_quality(int32_t direction) {
    const int32_t n = QUALITY_SETTING_COUNT;
    settings.quality = QualitySetting((int32_t(settings.quality) + (direction < 0 ? n - 1 : 1)) % n);
    engine_set_quality(settings.quality);
    save();
}

void settings_toggle_fps() {
    settings.show_fps = engine.fps_enabled_in_release = !settings.show_fps;
    save();
}

void settings_cycle_online(int32_t direction) {
    // The choices run from off up to all, so n is one more than all's value.
    const int32_t n = int32_t(OnlineScores::all) + 1;
    settings.online = OnlineScores((int32_t(settings.online) + (direction < 0 ? n - 1 : 1)) % n);
    if (settings.online != OnlineScores::off && !player_name_valid(settings.player_name))
        online_default_name(settings.player_name, sizeof settings.player_name);
    save();
}

void save_write_settings_if_valid() {
    // An empty name is saved, and so is a valid one. A name that fails player_name_valid is not
    // saved until it passes.
    if (settings.player_name[0] == '\0' || player_name_valid(settings.player_name)) save();
}
