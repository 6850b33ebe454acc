// engine.cpp: start-up, the frame loop and teardown.
#include "engine/engine.h"

#include <GLFW/glfw3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/config.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "render/label.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/transform.h"

float screen_w, screen_h;
float content_scale = 1.0f;
EngineState engine;
uint32_t engine_start_seed;
const char* engine_start_save_dir;
bool engine_start_fullscreen;
int32_t engine_start_msaa_samples = MSAA_FROM_CONFIG;

namespace {

const AppHooks NO_HOOKS = {};

using Clock = std::chrono::steady_clock;
Clock::time_point clock_start = Clock::now();

constexpr float CLEAR_R = 100.0f / 255.0f, CLEAR_G = 170.0f / 255.0f, CLEAR_B = 250.0f / 255.0f;
constexpr const char* FPS_FONT = "LiberationMono-Regular.ttf";
constexpr uint8_t FPS_FONT_SIZE = 20;
constexpr float FPS_INSET = 10.0f;  // logical units from the right and bottom edges

void glfw_error(int code, const char* description) {
    fprintf(stderr, "glfw: error %d: %s\n", code, description);
}

// Finds the data (the program's own directory, else ../share/torvane beside
// it) and makes it the working directory, so every relative asset path
// resolves there; then chooses where saved files go. False, with one message,
// when there is no data: nothing else starts.
bool enter_data_dir() {
    char dir[PATH_BUFFER_SIZE];
    if (!program_dir(dir, sizeof dir))
        fprintf(stderr, "engine: cannot find the program's directory; looking from %s\n", dir);
    DataDirSearch search;
    data_dir_search(dir, &search);
    if (!data_dir_enter(search)) return false;
    if (engine_start_save_dir)
        save_dir_use(save_dir_at(engine_start_save_dir));
    else
        save_dir_use(save_dir_choose(search.places[search.found], search.found == 0,
                                     getenv("XDG_DATA_HOME"), getenv("HOME")));
    return true;
}

void* gl_proc(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

bool gl_entry_points_missing;  // the last window's context lacked GL ES 3.0 entry points

// engine_msaa_open's attempt: makes the (hidden) window asking `samples` per
// pixel, makes its context current and loads GL. A refused window with
// samples says nothing: the fallback says it once.
int32_t attempt_window(int32_t samples) {
    glfwWindowHint(GLFW_SAMPLES, samples);
    glfwSetErrorCallback(samples > 0 ? nullptr : glfw_error);
    engine.window = glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE, nullptr, nullptr);
    glfwSetErrorCallback(glfw_error);
    if (!engine.window) return -1;
    glfwMakeContextCurrent(engine.window);
    gl_entry_points_missing = !renderer_load_gl(gl_proc);
    if (gl_entry_points_missing) {
        glfwDestroyWindow(engine.window);
        engine.window = nullptr;
        return -1;
    }
    return renderer_samples();
}

// The samples asked of the window: the test's override, else the file's.
int32_t msaa_asked() {
    int32_t asked = engine_start_msaa_samples == MSAA_FROM_CONFIG ? engine.msaa_samples
                                                                  : engine_start_msaa_samples;
    return engine_msaa_valid(asked) ? asked : MSAA_AUTO;
}

// Opens the window with its anti-aliasing settled and GL loaded; false, with
// a message, when there is no window or no GL ES 3.0.
bool open_window() {
    // Hidden until its framebuffer is settled, so a window made a second time
    // never flashes on screen.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    int32_t asked = msaa_asked();
    int32_t used = -1;
    if (asked == MSAA_AUTO) {
        // The renderer is known only once a context exists. A software one
        // keeps this first window (multisampling there costs more than it
        // shows); a graphics card gets a window made again with samples,
        // before any shader or texture exists in this context.
        used = attempt_window(0);
        if (used >= 0) {
            asked = engine_msaa_auto_samples(renderer_gl_name());
            if (asked > 0) {
                glfwDestroyWindow(engine.window);
                engine.window = nullptr;
                used = engine_msaa_open(asked, attempt_window);
            }
        }
    } else {
        used = engine_msaa_open(asked, attempt_window);
    }
    if (used < 0) {
        if (gl_entry_points_missing)
            fprintf(stderr, "engine: cannot load the OpenGL ES 3.0 entry points\n");
        else
            fprintf(stderr, "engine: cannot create a %dx%d window with an OpenGL ES 3.0 context\n",
                    WINDOW_WIDTH, WINDOW_HEIGHT);
        return false;
    }
    engine.msaa_samples_used = used;
    glfwShowWindow(engine.window);
    return true;
}

bool engine_init() {
    glfwSetErrorCallback(glfw_error);
    if (!glfwInit()) {
        fprintf(stderr, "engine: cannot initialise the window library (no display?)\n");
        return false;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    if (!open_window()) {
        glfwTerminate();
        return false;
    }

    float xscale = 1.0f, yscale = 1.0f;
    glfwGetWindowContentScale(engine.window, &xscale, &yscale);
    content_scale = xscale;
    engine.scaled = xscale != 1.0f;

    input_install(engine.window);
    // Made windowed first, so Alt+Enter later returns to this window's size.
    if (engine_start_fullscreen) input_toggle_fullscreen(engine.window);
    glfwSwapInterval(1);

    if (!renderer_init()) {
        fprintf(stderr, "engine: shaders failed to build; see the messages above\n");
        renderer_shutdown();
        glfwTerminate();
        return false;
    }
    projection_matrix = mat4_identity();
    model_matrix = mat4_identity();

    int w = 0, h = 0;
    glfwGetFramebufferSize(engine.window, &w, &h);
    input_apply_framebuffer_size(w, h);

    renderer_clear_color(CLEAR_R, CLEAR_G, CLEAR_B, 1.0f);
    renderer_clear_color_buffer();
    return true;
}

// Post-load hook: a sound volume outside 0..SOUND_VOLUME_MAX is brought to
// the nearest end, and a sample count other than -1, 0, 2, 4, 8 becomes
// automatic, each said once.
void check_main_config() {
    const int32_t read = engine.sound_volume;
    const int32_t used = std::clamp(read, int32_t(0), SOUND_VOLUME_MAX);
    if (used != read) {
        fprintf(stderr, "config: config.txt: sound_volume = %d is not within 0 to %d; using %d\n",
                int(read), int(SOUND_VOLUME_MAX), int(used));
        engine.sound_volume = used;
    }
    if (!engine_msaa_valid(engine.msaa_samples)) {
        fprintf(stderr,
                "config: config.txt: msaa_samples = %d is not -1 (automatic), 0, 2, 4 or 8; "
                "using %d\n",
                int(engine.msaa_samples), int(MSAA_AUTO));
        engine.msaa_samples = MSAA_AUTO;
    }
}

void set_title(const char* title) {
    format_into(engine.title, sizeof engine.title, "%s", title);
    glfwSetWindowTitle(engine.window, engine.title);
}

}  // namespace

bool engine_renderer_is_software(const char* gl_renderer) {
    constexpr const char* SOFTWARE[] = {"llvmpipe", "softpipe", "swiftshader"};
    for (const char* soft : SOFTWARE) {
        const size_t n = strlen(soft);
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

int32_t engine_msaa_next_lower(int32_t samples) {
    if (samples > 4) return 4;
    if (samples > 2) return 2;
    return 0;
}

int32_t engine_msaa_open(int32_t asked, int32_t (*attempt)(int32_t samples)) {
    int32_t samples = asked;
    int32_t got = attempt(samples);
    while (got < 0 && samples > 0) {
        samples = engine_msaa_next_lower(samples);
        got = attempt(samples);
    }
    if (got >= 0 && got < asked)
        fprintf(stderr,
                "engine: the graphics driver refused anti-aliasing with %d samples per pixel; "
                "using %d\n",
                int(asked), int(got));
    return got;
}

double engine_time() {
    return std::chrono::duration<double>(Clock::now() - clock_start).count();
}

void engine_register_config() {
    // The built-in values, those of the shipped config.txt.
    engine.fps_enabled_in_release = false;
    engine.fps_color = {25, 25, 25};
    engine.sound_volume = 70;
    engine.msaa_samples = MSAA_AUTO;
    config_begin_section("main");
    config_register_typed("fps_enabled_in_release", &engine.fps_enabled_in_release, CONFIG_BOOL);
    config_register_typed("fps_color", &engine.fps_color, 0, CONFIG2_RGB);
    config_register_typed("sound_volume", &engine.sound_volume, CONFIG_INT32);
    config_register_typed("msaa_samples", &engine.msaa_samples, CONFIG_INT32);
    config_end_section();
    config_add_hook(check_main_config);
}

bool engine_start(const AppHooks* hooks) {
    memset(&engine, 0, sizeof engine);
    engine.hooks = hooks ? hooks : &NO_HOOKS;
    engine.fps_min = 1000;
    clock_start = Clock::now();
    if (!enter_data_dir()) {
        engine.hooks = &NO_HOOKS;
        return false;
    }
    // The config comes before the window, whose framebuffer takes
    // msaa_samples from it; no registration or post-load hook touches GL.
    engine_register_config();
    if (engine.hooks->register_config) engine.hooks->register_config();
    config_load();
    if (!engine_init()) {
        config_clear();
        engine.window = nullptr;
        engine.hooks = &NO_HOOKS;
        return false;
    }
    format_into(engine.title, sizeof engine.title, "%s", WINDOW_TITLE);
    glfwSwapBuffers(engine.window);
    renderer_enable_blending();
    rng_seed(engine_start_seed ? engine_start_seed : uint32_t(time(nullptr)));

    if (engine.hooks->init) engine.hooks->init();
    engine.engine_ready = true;
    if (engine.fps_enabled_in_release) engine.fps_label = label_create(FPS_FONT, FPS_FONT_SIZE);

    double now = engine_time();
    engine.last_frame_time = now;
    engine.last_second_time = now;
    engine.frames = 0;
    engine.fps_min = 1000;
    engine.fps_max = 0;
    glfwSwapBuffers(engine.window);
    return true;
}

void engine_frame_at(double now) {
    engine.frame_dt = (float)(now - engine.last_frame_time);
    if (engine.frame_dt > FRAME_DT_MAX) engine.frame_dt = FRAME_DT_MAX;
    engine.frames += 1;
    engine.last_frame_time = now;

    if (now - engine.last_second_time >= 1.0) {
        char title[128];
        format_into(title, sizeof title, "%s (fps: %d)", WINDOW_TITLE, engine.frames);
        set_title(title);
        if (engine.frames < engine.fps_min) engine.fps_min = engine.frames;
        if (engine.frames > engine.fps_max) engine.fps_max = engine.frames;
        if (engine.fps_enabled_in_release) {
            char text[128];
            format_into(text, sizeof text, "FPS: %d|%d|%d", engine.frames, engine.fps_min,
                        engine.fps_max);
            label_set_text(engine.fps_label, text);
        }
        engine.last_second_time = now;
        engine.frames = 0;
    }

    glfwPollEvents();
    input_poll_gamepad(engine.window);
    if (engine.quit_requested) return;

    if (!engine.engine_paused) {
        if (engine.hooks->update) engine.hooks->update(engine.frame_dt);
        tween_advance(engine.frame_dt);
    }
    // Nothing can be seen of a minimised window.
    if (engine.framebuffer_empty) return;

    render_frame_begin();
    renderer_clear_all();
    if (engine.hooks->render) engine.hooks->render();

    set_2d_projection();
    if (engine.fps_enabled_in_release) {
        set_color(color_of(engine.fps_color, 255));
        matrix_push();
        translate({screen_w - FPS_INSET, screen_h - FPS_INSET});
        draw_label(engine.fps_label, {1.0f, 1.0f});
        matrix_pop();
    }
    render_frame_end();  // everything batched reaches GL before the frame is presented
}

void engine_frame() { engine_frame_at(engine_time()); }

void engine_present() { glfwSwapBuffers(engine.window); }

bool engine_running() {
    return engine.window && !engine.quit_requested && !glfwWindowShouldClose(engine.window);
}

void engine_stop() {
    if (!engine.window) return;
    if (engine.hooks->shutdown) engine.hooks->shutdown();
    if (engine.fps_label) label_free(engine.fps_label);
    engine.fps_label = nullptr;
    config_clear();
    renderer_shutdown();
    pool_destroy_all();
    glfwTerminate();
    engine.window = nullptr;
    engine.engine_ready = false;
    engine.hooks = &NO_HOOKS;
}

int engine_run(const AppHooks* hooks) {
    if (!engine_start(hooks)) return 1;
    while (engine_running()) {
        engine_frame();
        engine_present();
    }
    engine_stop();
    return 0;
}
