// frame.cpp: start-up, the frame and teardown as every platform shares them.
#include "platform/frame.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/say.h"
#include "engine/tween.h"
#include "render/batch.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/transform.h"

namespace {

constexpr float CLEAR_R = 100.0f / 255.0f, CLEAR_G = 170.0f / 255.0f, CLEAR_B = 250.0f / 255.0f;
constexpr const char* FPS_FONT = "LiberationMono-Regular.ttf";
constexpr uint8_t FPS_FONT_SIZE = 20;
constexpr float FPS_INSET = 10.0f;  // logical units from the right and bottom edges

Label* fps_label;

// The frame-rate label, made the first time the display is on (the
// settings screen switches it at any time).
Label* shown_fps_label() {
    if (!fps_label) fps_label = label_create(FPS_FONT, FPS_FONT_SIZE);
    return fps_label;
}

}  // namespace

bool frame_start_before_window(const AppHooks* hooks) {
    engine_reset(hooks);
    format_into(engine.title, sizeof engine.title, "%s", WINDOW_TITLE);
    if (!engine_enter_data_dir()) {
        engine_drop_hooks();
        return false;
    }
    // No registration or post-load hook touches GL.
    engine_register_config();
    if (engine.hooks->register_config) engine.hooks->register_config();
    config_load();
    return true;
}

bool frame_start_renderer() {
    if (!renderer_init()) {
        say("engine: shaders failed to build; see the messages above\n");
        renderer_shutdown();
        return false;
    }
    projection_matrix = mat4_identity();
    model_matrix = mat4_identity();
    renderer_clear_color(CLEAR_R, CLEAR_G, CLEAR_B, 1.0f);
    renderer_clear_color_buffer();
    return true;
}

void frame_start_game() {
    renderer_enable_blending();
    rng_seed(engine_start_seed ? engine_start_seed : uint32_t(time(nullptr)));

    if (engine.hooks->init) engine.hooks->init();
    engine.engine_ready = true;
    if (engine.fps_enabled_in_release) shown_fps_label();

    const double now = engine_time();
    engine.last_frame_time = now;
    engine.last_second_time = now;
    engine.frames = 0;
    engine.fps_min = 1000;
    engine.fps_max = 0;
}

void frame_abandon() {
    config_clear();
    engine_drop_hooks();
}

bool frame_clock(double now) {
    engine.frame_dt = (float)(now - engine.last_frame_time);
    if (engine.frame_dt > FRAME_DT_MAX) engine.frame_dt = FRAME_DT_MAX;
    engine.frames += 1;
    engine.last_frame_time = now;
    if (now - engine.last_second_time < 1.0) return false;

    char title[sizeof engine.title];
    if (engine.fps_enabled_in_release)
        format_into(title, sizeof title, "%s (fps: %d)", WINDOW_TITLE, engine.frames);
    else
        format_into(title, sizeof title, "%s", WINDOW_TITLE);
    const bool title_changed = strcmp(title, engine.title) != 0;
    if (title_changed) format_into(engine.title, sizeof engine.title, "%s", title);
    if (engine.frames < engine.fps_min) engine.fps_min = engine.frames;
    if (engine.frames > engine.fps_max) engine.fps_max = engine.frames;
    if (engine.fps_enabled_in_release) {
        char text[128];
        format_into(text, sizeof text, "FPS: %d|%d|%d", engine.frames, engine.fps_min,
                    engine.fps_max);
        label_set_text(shown_fps_label(), text);
    }
    engine.last_second_time = now;
    engine.frames = 0;
    return title_changed;
}

void frame_run() {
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
        draw_label_outlined(shown_fps_label(), {1.0f, 1.0f}, TEXT_RIM_COLOR, TEXT_RIM_WIDTH);
        matrix_pop();
    }
    render_frame_end();  // everything batched reaches GL before the frame is presented
}

const Label* frame_fps_label() { return fps_label; }

void frame_stop() {
    if (engine.hooks->shutdown) engine.hooks->shutdown();
    if (fps_label) label_free(fps_label);
    fps_label = nullptr;
    config_clear();
    renderer_shutdown();
    pool_destroy_all();
    engine_drop_hooks();
}
