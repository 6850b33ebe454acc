// engine.h: the engine's state for the running program: the hook table, the
// frame's timing and flags, the logical screen size, the [main] settings,
// start options, and the choices made before a window exists (where the
// data and saves lie, how large a window to open, how many samples to ask
// of it). No GL and no window library: the platform layer (platform/) owns
// the window and the frame loop, and fills this in.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/frame_budget.h"
#include "engine/hooks.h"

constexpr int WINDOW_WIDTH = 540;
constexpr int WINDOW_HEIGHT = 960;
constexpr const char* WINDOW_TITLE = "Torvane";
constexpr float FRAME_DT_MAX = 0.1f;          // seconds; longer frames are clamped
constexpr int32_t SOUND_VOLUME_MAX = 100;     // [main] sound_volume, music_volume: 0 to 100
constexpr double QUIT_CONFIRM_SECONDS = 3.0;  // a second Q within this quits a run

// [main] msaa_samples: samples per pixel of the window's framebuffer
// (multisample anti-aliasing). MSAA_AUTO asks MSAA_HARDWARE_SAMPLES of a
// graphics card and none of a software renderer; 0, 2, 4 and 8 force that
// count. A count the driver refuses falls back to the next lower one.
constexpr int32_t MSAA_AUTO = -1;
constexpr int32_t MSAA_HARDWARE_SAMPLES = 4;
constexpr int32_t MSAA_FROM_CONFIG = -2;  // engine_start_msaa_samples: use the file's value

// [main] quality: how the 3D scene is drawn (engine/frame_budget.h), "auto",
// "high", "medium" or "low"; anything else is said once and taken as auto.
constexpr int32_t QUALITY_FROM_CONFIG = -1;  // engine_start_quality: use the file's value

// Logical screen size (framebuffer divided by content_scale when scaled),
// kept by the platform layer as the window changes. At start-up the desktop
// sets content_scale to the window's framebuffer width / WINDOW_WIDTH, so a
// fresh window is WINDOW_WIDTH x WINDOW_HEIGHT logical units whatever its
// pixels (window_fit below).
extern float screen_w, screen_h;
extern float content_scale;

// What the player last played with; hints speak of it.
enum class InputKind : uint8_t { keys, mouse, touch, pad };

struct EngineState {
    const AppHooks* hooks;
    bool scaled;              // content_scale != 1
    double last_frame_time;   // seconds since start-up
    double last_second_time;  // seconds since start-up
    float frame_dt;           // clamped time of the current frame, seconds
    uint16_t frames;          // frames counted in the current second
    uint16_t fps_min;
    uint16_t fps_max;
    bool quit_requested;      // Q
    bool quit_needs_confirm;  // the game has a run on: Q asks first (the game keeps it)
    double quit_asked_at;     // seconds since start-up of the Q that asked; < 0: none pending
    bool engine_paused;       // P: update and tweens frozen
    bool engine_ready;        // set once init has returned
    bool framebuffer_empty;   // 0 x 0 framebuffer (minimised): frames update but draw nothing
    bool fps_enabled_in_release;
    Rgb fps_color;
    int32_t sound_volume;              // 0..SOUND_VOLUME_MAX, percent of full loudness
    int32_t music_volume;              // the music's, likewise
    int32_t msaa_samples;              // [main] msaa_samples: MSAA_AUTO, 0, 2, 4 or 8
    char board_url[128];               // [main] board_url: the score board's address, or empty
    int32_t msaa_samples_used;         // samples per pixel the window got (GL_SAMPLES); 0 = none
    char quality_text[128];            // [main] quality as written
    QualitySetting quality;            // what it chose (or engine_set_quality since)
    bool software_renderer;            // the context is a software renderer (set with the renderer)
    FrameBudget frame_budget;          // the scale and tier the scene is drawn at
    char title[128];                   // the window's title (with the frame rate once a second)
    bool fullscreen;                   // the window covers a monitor (the platform keeps it)
    bool fullscreen_toggle_requested;  // the game asks the platform to switch, as Alt+Enter does
    bool fullscreen_saved;             // the player's saved choice, for the next start
    bool fullscreen_key_used;          // Alt+Enter switched: the game keeps the choice
    bool fullscreen_key_choice;        // what Alt+Enter chose: true for fullscreen
    InputKind input_kind;              // the platform keeps it; keys until anything else
};
extern EngineState engine;

// The state of a program just started, with these hooks (null: none).
void engine_reset(const AppHooks* hooks);

// After teardown or a failed start: no hooks are called any more.
void engine_drop_hooks();

// Finds the data (the program's own directory, else ../share/torvane beside
// it) and makes it the working directory, so every relative asset path
// resolves there; then chooses where saved files go (engine_start_save_dir
// when set). False, with one message, when there is no data.
bool engine_enter_data_dir();

// Registers section "main" of config.txt, its variables set to their built-in
// values (start-up calls it before the game's registration), and the
// post-load check that holds sound_volume and music_volume within
// 0..SOUND_VOLUME_MAX and msaa_samples to one of its values (one stderr
// line for each it changes).
void engine_register_config();

// The settings as the game reads them, for the programs that play runs
// without a window (the replay check, the board server): reads
// `config_file` when given (before anything moves, so a relative name means
// what it meant at start-up), enters the data the game would use, registers
// the engine's settings and `register_more`'s, then takes the given file or
// the data's config.txt. False, with one line on `err` starting with `who`,
// when the file cannot be read or there is no data. The data directory is
// left as the working directory.
bool engine_load_config_without_window(const char* config_file, const char* who, FILE* err,
                                       void (*register_more)());

// Seed of the random generator for the next start; 0 (the default) seeds
// from the calendar time. Tests set it to get the same world twice.
extern uint32_t engine_start_seed;

// Save directory for the next start in place of the one chosen from where
// the data lies (tests point it at a temporary directory, so a test never
// touches a player's saved files); null (the default) chooses.
extern const char* engine_start_save_dir;

// Where the data lies for the next start, looked for there as in the
// program's own directory; null (the default) looks beside the program. A
// platform with no program file (the browser) names its data package's
// folder.
extern const char* engine_start_data_dir;

// Sound may start only once the person has pressed a key, clicked or
// touched (a browser's rule): the game opens the sound device at the hook
// table's user_gesture in place of at init. False (the default) opens it at
// init.
extern bool engine_start_sound_on_gesture;

// Start in fullscreen mode, as Alt+Enter would switch to (--fullscreen), or
// in a window (--windowed), whatever the saved settings say; with neither
// (the default) the saved choice (engine.fullscreen_saved) decides.
extern bool engine_start_fullscreen;
extern bool engine_start_windowed;

// Whether the window opens fullscreen: the start options, else the saved choice.
bool engine_starts_fullscreen();

// Q: quits at once, unless the game has a run on (quit_needs_confirm). Then
// the first Q only asks (quit_asked_at = now, the game shows the question)
// and a second Q within QUIT_CONFIRM_SECONDS quits.
void engine_on_quit_key(double now);

// True while a Q has asked and not yet timed out.
bool engine_quit_pending(double now);

// Samples per pixel asked of the next start's window in place of [main]
// msaa_samples: MSAA_AUTO, 0, 2, 4 or 8; MSAA_FROM_CONFIG (the default)
// reads the file. Tests force a count with it.
extern int32_t engine_start_msaa_samples;

// The quality setting asked of the next start in place of [main] quality: a
// QualitySetting as an integer, or QUALITY_FROM_CONFIG (the default) to read
// the file. The test harness fixes High, so pictures never depend on speed.
extern int32_t engine_start_quality;

// The setting a start uses: the test's override, else the file's.
QualitySetting engine_quality_asked();

// Reads "auto", "high", "medium" or "low" (any case); false for anything else.
bool engine_quality_parse(const char* text, QualitySetting* out);

// Chooses how the scene is drawn from now on and starts the frame-budget
// controller over under it (a software renderer starts a tier down under
// Auto). The settings screen calls it; the choice is the caller's to save.
void engine_set_quality(QualitySetting setting);

// Seconds since start-up on the monotonic clock (engine_reset restarts it).
double engine_time();

// --- sizing the window (no window needed) ---

// The window a start opens: portrait 9:16, laid out for WINDOW_WIDTH x
// WINDOW_HEIGHT logical units and drawn at `logical_scale` pixels per unit.
struct WindowFit {
    int width, height;    // screen coordinates, which are pixels on X11 and Windows
    float logical_scale;  // width / WINDOW_WIDTH: the content_scale that keeps 540 units across
};

// Room left above and below the window for its title bar and the desktop's
// panels: WINDOW_FIT_MARGIN screen coordinates, or WINDOW_FIT_MARGIN_SHARE of
// the work area's height when that is more.
constexpr int WINDOW_FIT_MARGIN = 48;
constexpr float WINDOW_FIT_MARGIN_SHARE = 0.05f;
constexpr int WINDOW_FIT_STEP = 16;         // heights are whole multiples (9:16 stays exact)
constexpr int WINDOW_FIT_MIN_HEIGHT = 240;  // a usable window even on an absurd work area

// The window for a monitor whose work area (the desktop less its panels, in
// screen coordinates) is work_width x work_height and whose content scale
// (pixels per unit the desktop wants, 2 on a high-density screen) is
// `content_scale`: WINDOW_HEIGHT x content_scale tall, so it is as sharp as
// the desktop's own text, but never taller than the work area less the
// margin nor wider than the work area, rounded down to a whole
// WINDOW_FIT_STEP. An unknown work area (0 or less) sets no bound; an
// unknown scale (0 or less, or not finite) counts as 1.
WindowFit window_fit(int work_width, int work_height, float content_scale);

// --- sizing a browser's canvas (no window needed) ---

// Device pixels drawn per CSS pixel of the page, at most: a phone's 3 would
// draw 2.25 times the pixels of 2 for a sharpness few can see, and a
// software renderer (SwiftShader where a browser has no GPU) draws every
// pixel on the CPU, where fill rate is everything.
constexpr double CANVAS_PIXEL_RATIO_MAX = 2.0;
constexpr double CANVAS_PIXEL_RATIO_MAX_SOFTWARE = 1.0;

// The canvas's drawing buffer and the logical size drawn into it.
struct CanvasFit {
    int pixel_w, pixel_h;  // drawing buffer, device pixels
    double pixel_ratio;    // drawing-buffer pixels per CSS pixel: the device's, capped
    float content_scale;   // drawing-buffer pixels per logical unit
    float pointer_scale;   // CSS pixels -> logical units
};

// The drawing buffer for a canvas of css_w x css_h CSS pixels on a device
// of `device_ratio` device pixels per CSS pixel, capped at
// CANVAS_PIXEL_RATIO_MAX (CANVAS_PIXEL_RATIO_MAX_SOFTWARE when `software`),
// at least 1 x 1; laid out WINDOW_WIDTH logical units wide in portrait and
// at the page's own size in landscape (a desktop window's rule). An unknown
// ratio (0 or less, or not finite) counts as 1.
CanvasFit canvas_fit(double css_w, double css_h, double device_ratio, bool software);

// --- choosing the anti-aliasing (no window needed) ---

// True when a GL_RENDERER string names a software renderer: Mesa's llvmpipe
// or softpipe, SwiftShader, or Windows' WARP ("Microsoft Basic Render
// Driver", which a browser on Windows without a GPU draws with) (any case,
// anywhere in the string).
bool engine_renderer_is_software(const char* gl_renderer);

// The samples MSAA_AUTO asks for under that renderer: 0 on a software one,
// MSAA_HARDWARE_SAMPLES otherwise.
int32_t engine_msaa_auto_samples(const char* gl_renderer);

// True for the values [main] msaa_samples takes: MSAA_AUTO, 0, 2, 4, 8.
bool engine_msaa_valid(int32_t samples);

// The samples to ask of a window: the test's override, else the file's;
// MSAA_AUTO for anything else.
int32_t engine_msaa_asked();

// The count asked after `samples` is refused: 8 -> 4 -> 2 -> 0 (0 stays 0).
int32_t engine_msaa_next_lower(int32_t samples);

// Opens a window through `attempt`, which makes one asking for `samples` per
// pixel and returns the samples its framebuffer got, or -1 when it made none.
// Asks `asked` (0, 2, 4 or 8), then after each window refused the next lower
// count. A window with fewer samples than asked is kept as the fallback: the
// window library already chose the nearest count the driver offers, so asking
// again lower would give the same framebuffer. One stderr line when fewer
// than asked are used. Returns the samples used, or -1 when not even a window
// without samples could be made.
int32_t engine_msaa_open(int32_t asked, int32_t (*attempt)(int32_t samples));
