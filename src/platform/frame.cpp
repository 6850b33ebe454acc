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
#include "render/gpu_timer.h"
#include "render/label.h"
#include "render/renderer.h"
#include "render/scene_target.h"
#include "render/transform.h"

namespace {

constexpr float CLEAR_R = 100.0f / 255.0f, CLEAR_G = 170.0f / 255.0f, CLEAR_B = 250.0f / 255.0f;
constexpr const char* FPS_FONT = "LiberationMono-Regular.ttf";
constexpr uint8_t FPS_FONT_SIZE = 20;
constexpr float FPS_INSET = 10.0f;  // logical units from the right and bottom edges
// The tiers as the readout names them: short enough that the longest line
// ("FPS: 144|140|150  40% no mdl sh") stays inside the portrait window.
constexpr const char* TIER_SHORT[QUALITY_TIER_COUNT] = {"full", "1 tap", "no AA", "no mdl sh"};

Label* fps_label;

// What the frame-budget controller is fed: when the current frame's work
// began (engine_time), and what the last frame cost from there to after its
// swap, in ms (negative while unknown: the platform did not report the
// swap, and the frame interval stands in). A graphics card times its own
// work where it can (render/gpu_timer.h): there the swap waits for the
// display, which says nothing of the cost; the newest result stands until
// the next arrives.
double work_start = -1.0;
double last_cost_ms = -1.0;
double last_gpu_ms = -1.0;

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
    // A software renderer starts a tier down under Auto.
    engine.software_renderer = engine_renderer_is_software(renderer_gl_name());
    engine_set_quality(engine_quality_asked());
    // A software renderer draws in the swap and waits for no display: the
    // time to after it is the cost, and queries would only add to it.
    if (!engine.software_renderer) gpu_timer_start();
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
    work_start = last_cost_ms = last_gpu_ms = -1.0;
}

void frame_abandon() {
    config_clear();
    engine_drop_hooks();
}

bool frame_clock(double now) {
    const double interval_s = now - engine.last_frame_time;
    if (engine.engine_ready) {
        const double gpu_ms = gpu_timer_take_ms();
        if (gpu_ms >= 0.0) last_gpu_ms = gpu_ms;
        const double measured = gpu_timer_running() ? last_gpu_ms : last_cost_ms;
        const float cost_ms = measured >= 0.0 ? float(measured) : float(interval_s * 1e3);
        frame_budget_frame(&engine.frame_budget, cost_ms,
                           float(interval_s < FRAME_DT_MAX ? interval_s : FRAME_DT_MAX));
    }
    last_cost_ms = -1.0;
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
        frame_rate_text(text, sizeof text, engine.frames, engine.fps_min, engine.fps_max,
                        engine.frame_budget);
        label_set_text(shown_fps_label(), text);
    }
    engine.last_second_time = now;
    engine.frames = 0;
    return title_changed;
}

void frame_run() {
    if (engine.quit_requested) return;
    work_start = engine_time();

    if (!engine.engine_paused) {
        if (engine.hooks->update) engine.hooks->update(engine.frame_dt);
        tween_advance(engine.frame_dt);
    }
    // Nothing can be seen of a minimised window.
    if (engine.framebuffer_empty) return;

    render_frame_begin();
    gpu_timer_frame_begin();
    scene_target_set_quality(frame_budget_scale(engine.frame_budget), engine.frame_budget.tier);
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
    gpu_timer_frame_end();
}

void frame_presented() {
    if (work_start >= 0.0) last_cost_ms = (engine_time() - work_start) * 1e3;
    work_start = -1.0;
}

void frame_rate_text(char* out, uint16_t capacity, int frames, int low, int high,
                     const FrameBudget& fb) {
    const int pct = int(frame_budget_scale(fb) * 100.0f + 0.5f);
    if (fb.setting == QualitySetting::high || (pct == 100 && fb.tier == QualityTier::full))
        format_into(out, capacity, "FPS: %d|%d|%d", frames, low, high);
    else if (fb.tier == QualityTier::full)
        format_into(out, capacity, "FPS: %d|%d|%d  %d%%", frames, low, high, pct);
    else
        format_into(out, capacity, "FPS: %d|%d|%d  %d%% %s", frames, low, high, pct,
                    TIER_SHORT[uint8_t(fb.tier) % QUALITY_TIER_COUNT]);
}

const Label* frame_fps_label() { return fps_label; }

void frame_stop() {
    if (engine.hooks->shutdown) engine.hooks->shutdown();
    if (fps_label) label_free(fps_label);
    fps_label = nullptr;
    config_clear();
    gpu_timer_stop();
    renderer_shutdown();
    pool_destroy_all();
    engine_drop_hooks();
}
