// engine.cpp: the engine's state, its [main] settings, the data and save
// directories at start-up, and the anti-aliasing choice.
#include "engine/engine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "engine/command_line.h"
#include "engine/config.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "engine/say.h"

// Holds the engine's global state and start options, plus the choices made before a window exists:
// window and canvas sizing, the software-renderer test, the anti-aliasing fallback and quality
// parsing. engine_reset zeroes the state and restarts the clock. engine_register_config stores the
// [main] built-ins, registers their addresses and adds check_main_config as a post-load hook, so
// values are checked only once the hooks run after parsing. engine_load_config_without_window
// follows that same order for programs without a window.
float screen_w, screen_h;
float content_scale = 1.0f;
EngineState engine;
uint32_t engine_start_seed;
const char* engine_start_save_dir;
const char* engine_start_data_dir;
bool engine_start_sound_on_gesture;
bool engine_start_fullscreen;
bool engine_start_windowed;
// -2 means read the file; a test stores MSAA_AUTO, 0, 2, 4 or 8 here, and engine_msaa_asked turns
// any other value into MSAA_AUTO.
int32_t engine_start_msaa_samples = MSAA_FROM_CONFIG;
int32_t engine_start_quality = QUALITY_FROM_CONFIG;

namespace {

// engine.hooks points here rather than at null after a reset with no hooks or after
// engine_drop_hooks.
const AppHooks NO_HOOKS = {};

using Clock = std::chrono::steady_clock;
// Set at static start-up and again by engine_reset, so engine_time counts from the latest reset.
Clock::time_point clock_start = Clock::now();

// A volume outside 0..SOUND_VOLUME_MAX is brought to the nearest end, said once.
void check_volume(const char* key, int32_t* volume) {
    const int32_t read = *volume;
    // For example, 150 becomes 100 and -5 becomes 0, each stored and reported with the key's name.
    const int32_t used = std::clamp(read, int32_t(0), SOUND_VOLUME_MAX);
    if (used != read) {
        say("config: config.txt: %s = %d is not within 0 to %d; using %d\n", key, int(read),
            int(SOUND_VOLUME_MAX), int(used));
        *volume = used;
    }
}

// Post-load hook: the volumes are held within 0..SOUND_VOLUME_MAX, and a
// sample count other than -1, 0, 2, 4, 8 becomes automatic, each said once.
void check_main_config() {
    check_volume("sound_volume", &engine.sound_volume);
    check_volume("music_volume", &engine.music_volume);
    // This runs after parsing, so a file value such as 3 is already MSAA_AUTO when
    // engine_msaa_asked reads it.
    if (!engine_msaa_valid(engine.msaa_samples)) {
        say("config: config.txt: msaa_samples = %d is not -1 (automatic), 0, 2, 4 or 8; "
            "using %d\n",
            int(engine.msaa_samples), int(MSAA_AUTO));
        engine.msaa_samples = MSAA_AUTO;
    }
    // The file fills only quality_text; the enum comes from it here, so "Medium" yields medium
    // because the match ignores case.
    if (!engine_quality_parse(engine.quality_text, &engine.quality)) {
        say("config: config.txt: quality = %s is not auto, high, medium or low; using auto\n",
            engine.quality_text);
        engine.quality = QualitySetting::automatic;
    }
}

}  // namespace

void engine_reset(const AppHooks* hooks) {
    // Zeroing clears every flag and counter. The fields whose resting value is not zero are set
    // next: fps_min starts high so the first second's count can only lower it, and -1 means no Q
    // is pending.
    memset(&engine, 0, sizeof engine);
    engine.hooks = hooks ? hooks : &NO_HOOKS;
    engine.fps_min = 1000;
    engine.quit_asked_at = -1.0;
    clock_start = Clock::now();
}

bool engine_starts_fullscreen() {
    // --fullscreen wins even when --windowed is also set.
    if (engine_start_fullscreen) return true;
    return !engine_start_windowed && engine.fullscreen_saved;
}

bool engine_quit_pending(double now) {
    // The window is inclusive: a Q asked at 10.0 quits on a second Q at 13.0, while one at 13.1
    // only asks again.
    return engine.quit_asked_at >= 0.0 && now - engine.quit_asked_at <= QUIT_CONFIRM_SECONDS;
}

void engine_on_quit_key(double now) {
    if (!engine.quit_needs_confirm || engine_quit_pending(now)) {
        engine.quit_requested = true;
        return;
    }
    // Records only the asking; a later Q quits while engine_quit_pending still holds.
    engine.quit_asked_at = now;
}

void engine_drop_hooks() {
    engine.hooks = &NO_HOOKS;
    engine.engine_ready = false;
}

bool engine_enter_data_dir() {
    char dir[PATH_BUFFER_SIZE];
    // When program_dir fails, the search still starts from whatever dir holds, after the message.
    if (engine_start_data_dir)
        format_into(dir, sizeof dir, "%s", engine_start_data_dir);
    else if (!program_dir(dir, sizeof dir))
        say("engine: cannot find the program's directory; looking from %s\n", dir);
    DataDirSearch search;
    data_dir_search(dir, &search);
    if (!data_dir_enter(search)) return false;
    // An explicit save directory skips the choice. Otherwise the choice takes the place where the
    // data was found and whether it was the first place searched.
    if (engine_start_save_dir)
        save_dir_use(save_dir_at(engine_start_save_dir));
    else
        save_dir_use(save_dir_choose(search.places[search.found], search.found == 0,
                                     getenv("XDG_DATA_HOME"), getenv("HOME")));
    return true;
}

WindowFit window_fit(int work_width, int work_height, float content_scale) {
    static_assert(WINDOW_WIDTH * WINDOW_FIT_STEP % WINDOW_HEIGHT == 0,
                  "a step of the height is a whole step of the width");
    // 540 * 16 / 960 = 9, so each step adds 9 x 16 and the window stays exactly 9:16.
    constexpr int STEP_W = WINDOW_WIDTH * WINDOW_FIT_STEP / WINDOW_HEIGHT;  // 9
    constexpr float SCALE_MAX = 8.0f;  // beyond any desktop's; keeps the arithmetic in range
    const float scale = std::isfinite(content_scale) && content_scale > 0.0f
                            ? std::min(content_scale, SCALE_MAX)
                            : 1.0f;
    // Whole steps of STEP_W x WINDOW_FIT_STEP: the sharp size, then the bounds.
    int steps = int(std::floor(float(WINDOW_HEIGHT) * scale / WINDOW_FIT_STEP));
    if (work_height > 0) {
        const int margin = std::max(
            WINDOW_FIT_MARGIN, int(std::lround(double(work_height) * WINDOW_FIT_MARGIN_SHARE)));
        steps = std::min(steps, (work_height - margin) / WINDOW_FIT_STEP);
    }
    if (work_width > 0) steps = std::min(steps, work_width / STEP_W);
    // Applied last, so the minimum of 15 steps (135 x 240) wins over the work-area bounds.
    steps = std::max(steps, WINDOW_FIT_MIN_HEIGHT / WINDOW_FIT_STEP);
    WindowFit fit;
    fit.width = steps * STEP_W;
    fit.height = steps * WINDOW_FIT_STEP;
    fit.logical_scale = float(fit.width) / float(WINDOW_WIDTH);
    return fit;
}

CanvasFit canvas_fit(double css_w, double css_h, double device_ratio, bool software) {
    constexpr double CSS_MAX = 100000.0;  // beyond any page's; keeps the arithmetic in range
    double ratio = std::isfinite(device_ratio) && device_ratio > 0.0 ? device_ratio : 1.0;
    ratio = std::min(ratio, software ? CANVAS_PIXEL_RATIO_MAX_SOFTWARE : CANVAS_PIXEL_RATIO_MAX);
    const double w = css_w > 0.0 ? std::min(css_w, CSS_MAX) : 0.0;  // NaN fails the test: 0
    const double h = css_h > 0.0 ? std::min(css_h, CSS_MAX) : 0.0;
    CanvasFit fit;
    fit.pixel_w = std::max(1, int(std::lround(w * ratio)));
    fit.pixel_h = std::max(1, int(std::lround(h * ratio)));
    fit.pixel_ratio = ratio;
    // Portrait keeps the layout WINDOW_WIDTH units across; landscape keeps the page's CSS size.
    // Example: 400 x 800 CSS at ratio 3 caps to 2, giving 800 x 1600 pixels and content_scale
    // 800/540.
    fit.content_scale =
        fit.pixel_h >= fit.pixel_w ? float(fit.pixel_w) / float(WINDOW_WIDTH) : float(ratio);
    // Continuing the example, (800/400) / 1.48 gives about 1.35 logical units per CSS pixel. A
    // zero width gives 1.
    fit.pointer_scale = w > 0.0 ? float(fit.pixel_w / w) / fit.content_scale : 1.0f;
    return fit;
}

bool engine_renderer_is_software(const char* gl_renderer) {
    constexpr const char* SOFTWARE[] = {"llvmpipe", "softpipe", "swiftshader",
                                        "microsoft basic render driver"};
    for (const char* soft : SOFTWARE) {
        const size_t n = strlen(soft);
        // This is a substring search that lowers the renderer's bytes to compare with the
        // lowercase names. A null renderer matches nothing, which counts as hardware.
        for (const char* p = gl_renderer; p && *p; p++) {
            size_t i = 0;
            while (i < n && p[i] && tolower(static_cast<unsigned char>(p[i])) == soft[i]) i++;
            if (i == n) return true;
        }
    }
    return false;
}

int32_t engine_msaa_auto_samples(const char* gl_renderer) {
    return engine_renderer_is_software(gl_renderer) ? 0 : MSAA_HARDWARE_SAMPLES;
}

bool engine_msaa_valid(int32_t samples) {
    return samples == MSAA_AUTO || samples == 0 || samples == 2 || samples == 4 || samples == 8;
}

int32_t engine_msaa_asked() {
    int32_t asked = engine_start_msaa_samples == MSAA_FROM_CONFIG ? engine.msaa_samples
                                                                  : engine_start_msaa_samples;
    return engine_msaa_valid(asked) ? asked : MSAA_AUTO;
}

bool engine_quality_parse(const char* text, QualitySetting* out) {
    constexpr const char* WORDS[QUALITY_SETTING_COUNT] = {"auto", "high", "medium", "low"};
    for (uint8_t i = 0; i < QUALITY_SETTING_COUNT; i++) {
        if (strcasecmp(text, WORDS[i]) == 0) {
            *out = QualitySetting(i);
            return true;
        }
    }
    return false;
}

QualitySetting engine_quality_asked() {
    // Any value outside the enum's range, including QUALITY_FROM_CONFIG, falls through to the
    // file's setting.
    if (engine_start_quality >= 0 && engine_start_quality < QUALITY_SETTING_COUNT)
        return QualitySetting(engine_start_quality);
    return engine.quality;
}

void engine_set_quality(QualitySetting setting) {
    engine.quality = setting;
    // Restarts the budget controller so the new setting takes effect from its first tier, not from
    // where the old one had drifted.
    frame_budget_start(&engine.frame_budget, setting, engine.software_renderer);
}

int32_t engine_msaa_next_lower(int32_t samples) {
    // Any count of 2 or less, negative ones included, steps to 0, which ends the loop in
    // engine_msaa_open.
    if (samples > 4) return 4;
    if (samples > 2) return 2;
    return 0;
}

int32_t engine_msaa_open(int32_t asked, int32_t (*attempt)(int32_t samples)) {
    int32_t samples = asked;
    int32_t got = attempt(samples);
    // Stops at the first window made, or after the attempt at 0 also fails. A window made with
    // fewer samples is kept and not retried.
    while (got < 0 && samples > 0) {
        samples = engine_msaa_next_lower(samples);
        got = attempt(samples);
    }
    // Example: asked 8, with 8 and 4 refused and 2 granted, returns 2 with one line naming 8 and
    // 2. A driver that grants 2 on the first ask gives the same line.
    if (got >= 0 && got < asked)
        say("engine: the graphics driver refused anti-aliasing with %d samples per pixel; "
            "using %d\n",
            int(asked), int(got));
    return got;
}

double engine_time() { return std::chrono::duration<double>(Clock::now() - clock_start).count(); }

void engine_register_config() {
    // The built-in values, those of the shipped config.txt.
    engine.fps_enabled_in_release = false;
    engine.fps_color = {255, 255, 255};
    engine.sound_volume = 70;
    engine.music_volume = 60;
    engine.msaa_samples = MSAA_AUTO;
    engine.board_url[0] = '\0';
    format_into(engine.quality_text, sizeof engine.quality_text, "auto");
    engine.quality = QualitySetting::automatic;
    config_begin_section("main");
    config_register_typed("fps_enabled_in_release", &engine.fps_enabled_in_release, CONFIG_BOOL);
    config_register_typed("fps_color", &engine.fps_color, 0, CONFIG2_RGB);
    config_register_typed("sound_volume", &engine.sound_volume, CONFIG_INT32);
    config_register_typed("music_volume", &engine.music_volume, CONFIG_INT32);
    config_register_typed("msaa_samples", &engine.msaa_samples, CONFIG_INT32);
    config_register_typed("board_url", engine.board_url, CONFIG_STRING);
    config_register_typed("quality", engine.quality_text, CONFIG_STRING);
    config_end_section();
    config_add_hook(check_main_config);
}

bool engine_load_config_without_window(const char* config_file, const char* who, FILE* err,
                                       void (*register_more)()) {
    char* text = nullptr;
    uint32_t size = 0;
    // The file is read before data_dir_enter changes the working directory, so a relative name
    // resolves from where the program started.
    if (config_file) {
        format_into(path_buffer, sizeof path_buffer, "%s", config_file);
        text = file_read_whole(&size);
        if (!text) {
            fprintf(err, "%s: ", who);
            command_line_print_escaped(err, config_file);
            fprintf(err, ": cannot read it: %s\n", file_read_problem());
            return false;
        }
    }
    char dir[PATH_BUFFER_SIZE];
    program_dir(dir, sizeof dir);
    DataDirSearch search;
    data_dir_search(dir, &search);
    if (!data_dir_enter(search)) {
        free(text);
        return false;
    }
    // Clearing first lets a second call register each variable and the hook once, not twice.
    config_clear();
    engine_register_config();
    register_more();
    // config_parse_bytes does not run the hooks, so they are run here explicitly. config_load
    // reads config.txt from the data directory, now the working one, and runs them itself.
    if (text) {
        config_parse_bytes(text, size, config_file);
        config_run_hooks();
        free(text);
    } else {
        config_load();
    }
    return true;
}
