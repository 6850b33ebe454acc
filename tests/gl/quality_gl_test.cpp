// The quality tiers and render scales of the 3D scene (render/scene_target.h):
// the [main] quality setting, and what each rung draws: a whole window at any
// scale, the ground's shadows at every tier, the models' until the last, and
// the window's anti-aliasing until the tier that gives it up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "harness/harness.h"
#include "platform/frame.h"
#include "render/gl.h"
#include "render/gpu_timer.h"
#include "render/label.h"
#include "render/passes.h"
#include "render/scene_target.h"
#include "said.h"

namespace {

TEST(QualityChoice, FileValueOutsideTheChoicesBecomesAutoSaidOnce) {
    struct Case {
        const char* text;
        QualitySetting used;
        bool said;
    } cases[] = {
        {"[main]\nsound_volume=70\n", QualitySetting::automatic, false},  // not mentioned
        {"[main]\nquality=auto\n", QualitySetting::automatic, false},
        {"[main]\nquality=high\n", QualitySetting::high, false},
        {"[main]\nquality=Medium\n", QualitySetting::medium, false},
        {"[main]\nquality=low\n", QualitySetting::low, false},
        {"[main]\nquality=ultra\n", QualitySetting::automatic, true},
        {"[main]\nquality=\n", QualitySetting::automatic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        config_clear();
        engine_register_config();
        said_start();
        config_parse(c.text);
        config_run_hooks();
        const std::string err = said_text();
        EXPECT_EQ(engine.quality, c.used);
        if (c.said) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("config.txt"), std::string::npos) << err;
            EXPECT_NE(err.find("quality"), std::string::npos) << err;
            EXPECT_NE(err.find("using auto"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    config_clear();
}

TEST(QualityChoice, SettingRestartsTheControllerAndTheReadoutNamesTheRung) {
    struct Case {
        QualitySetting setting;
        bool software;
        int frames, low, high;
        const char* readout;
    } cases[] = {
        // The full picture reads as it always did.
        {QualitySetting::high, true, 60, 59, 61, "FPS: 60|59|61"},
        {QualitySetting::automatic, false, 58, 55, 60, "FPS: 58|55|60"},
        // A software renderer starts Auto a tier down.
        {QualitySetting::automatic, true, 58, 55, 60, "FPS: 58|55|60  100% 1 tap"},
        {QualitySetting::medium, false, 60, 60, 60, "FPS: 60|60|60  70% 1 tap"},
        {QualitySetting::low, false, 144, 140, 150, "FPS: 144|140|150  50% no mdl sh"},
    };
    const EngineState saved = engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readout);
        engine.software_renderer = c.software;
        engine.frame_budget.scale_step = 5;  // whatever was there before
        engine_set_quality(c.setting);
        EXPECT_EQ(engine.quality, c.setting);
        EXPECT_EQ(engine.frame_budget.setting, c.setting);
        char text[64];
        frame_rate_text(text, sizeof text, c.frames, c.low, c.high, engine.frame_budget);
        EXPECT_STREQ(text, c.readout);
    }
    engine = saved;
}

// --- the scene at each rung ------------------------------------------------------

const Vec3 LIGHT_DIR = {1, -2, 0.6f};

// A tall post standing on the ground (its shadow falls on the ground), and a
// low slab with a cube floating over it (whose shadow falls on the slab, a
// model), the whole drawn as the game draws them: the ground unlit and
// shadowed, the models lit with scene_models_shadowed's shadow test.
constexpr Vec3 POST = {-2.0f, 1.0f, -2.0f};  // centre; 1 x 2 x 1
constexpr Vec3 SLAB = {1.5f, 0.2f, 1.0f};     // centre; 3 x 0.4 x 3
constexpr Vec3 FLOATER = {1.5f, 1.4f, 1.0f};  // centre; 0.8 on a side
// A diamond (a cube turned 45 degrees) whose edges run slanted on screen.
constexpr Vec3 DIAMOND = {-1.5f, 0.5f, 2.0f};

// Points to compare: ground in the post's shadow and in the open; the
// slab's top under the floater's shadow and in the open.
constexpr Vec3 GROUND_SHADOWED = {POST.x + 0.9f, 0.0f, POST.z + 0.5f};
constexpr Vec3 GROUND_LIT = {-3.0f, 0.0f, -0.5f};
constexpr Vec3 SLAB_SHADOWED = {FLOATER.x + 0.5f, 0.4f, FLOATER.z + 0.3f};
constexpr Vec3 SLAB_LIT = {SLAB.x - 1.0f, 0.4f, SLAB.z + 1.2f};

void box(Vec3 centre, Vec3 size, Color color, ScenePass pass, float turn = 0.0f) {
    matrix_push();
    translate3(centre);
    if (turn != 0.0f) rotate(turn, 0, 1, 0);
    scale3(size.x, size.y, size.z);
    if (pass == ScenePass::color) {
        set_color(color);
        scene_set_flags(true, false, scene_models_shadowed());
    }
    draw_triangles(cube_mesh, 36);
    matrix_pop();
}

void draw_rung_scene(ScenePass pass) {
    if (pass == ScenePass::shadow)
        shadow_pass_begin();
    else
        color_pass_begin();
    box(POST, {1, 2, 1}, color_rgba(200, 90, 60), pass);
    box(SLAB, {3, 0.4f, 3}, color_rgba(230, 220, 200), pass);
    box(FLOATER, {0.8f, 0.8f, 0.8f}, color_rgba(60, 90, 200), pass);
    box(DIAMOND, {1, 1, 1}, color_rgba(240, 200, 40), pass, 45.0f);
    if (pass == ScenePass::color) {
        // The ground: unlit, shadowed, casting nothing.
        matrix_push();
        rotate(90, 1, 0, 0);
        scale3(20, 20, 1);
        set_color(color_rgba(140, 200, 105));
        scene_set_flags(false, false, true);
        draw_triangles(plane_mesh, 6);
        matrix_pop();
        color_pass_end();
    } else {
        shadow_pass_end();
    }
}

PassSetup rung_setup() {
    PassSetup s{};
    s.camera_focus = s.camera_target = {0, 0.5f, 0};
    s.camera_offset = {0, 10, 8};
    s.camera_half = 4;
    s.camera_near = 1;
    s.camera_far = 40;
    s.light_dir = {LIGHT_DIR.x * 8, LIGHT_DIR.y * 8, LIGHT_DIR.z * 8};
    const float len = std::sqrt(LIGHT_DIR.x * LIGHT_DIR.x + LIGHT_DIR.y * LIGHT_DIR.y +
                                LIGHT_DIR.z * LIGHT_DIR.z);
    s.light_dir_unit = {LIGHT_DIR.x / len, LIGHT_DIR.y / len, LIGHT_DIR.z / len};
    s.light_ambiance = 0.5f;
    s.shadow_half = 8;
    s.shadow_near = 1;
    s.shadow_far = 40;
    return s;
}

int luminance(const uint8_t* p) { return int(p[0]) + int(p[1]) + int(p[2]); }

struct Frame {
    std::vector<uint8_t> rgba;  // top row first
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    // The window pixel of a world point under the last frame's camera.
    const uint8_t* of(Vec3 p) const {
        const Vec3 c = mat4_transform_point(camera_matrix, p);
        const int x = int((c.x * 0.5f + 0.5f) * float(w));
        const int y = int((0.5f - c.y * 0.5f) * float(h));
        return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    }
};

// Draws the scene at `scale` and `tier` and reads the window back; the
// picture is kept under screenshots/ for a look.
Frame draw_at(float scale, QualityTier tier, const char* name) {
    scene_target_set_quality(scale, tier);
    renderer_clear_all();
    scene_passes_run(rung_setup(), draw_rung_scene);
    Frame f;
    f.rgba = harness_read_frame(&f.w, &f.h);
    mkdir("../screenshots", 0755);
    const std::string path = std::string("../screenshots/quality_") + name + ".png";
    EXPECT_TRUE(harness_write_png(path.c_str(), f.w, f.h, 4, f.rgba.data()));
    return f;
}

class QualityGl : public ::testing::Test {
protected:
    void TearDown() override {
        shadow_map_destroy();
        harness_stop();
        engine_start_msaa_samples = MSAA_FROM_CONFIG;
    }
    static void start(int32_t samples) {
        engine_start_msaa_samples = samples;
        ASSERT_TRUE(harness_start(nullptr));
        shadow_map_create();
    }
};

TEST_F(QualityGl, EveryRungFillsTheWindowAndKeepsTheShadowsItShould) {
    start(0);
    struct Case {
        const char* name;
        float scale;
        QualityTier tier;
    } cases[] = {
        {"full", 1.0f, QualityTier::full},
        {"one_tap", 1.0f, QualityTier::one_shadow_tap},
        {"no_aa", 1.0f, QualityTier::no_antialiasing},
        {"no_model_shadows", 1.0f, QualityTier::no_model_shadows},
        {"scale_70_one_tap", 0.7f, QualityTier::one_shadow_tap},
        {"scale_40_full", 0.4f, QualityTier::full},
        {"scale_40_no_model_shadows", 0.4f, QualityTier::no_model_shadows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame f = draw_at(c.scale, c.tier, c.name);
        int dw = 0, dh = 0, samples = 0;
        scene_target_drawn(&dw, &dh, &samples);
        EXPECT_EQ(dw, int(std::lround(float(f.w) * c.scale))) << "drawn at the scale";
        EXPECT_EQ(dh, int(std::lround(float(f.h) * c.scale)));
        // Scaled up over the whole window: the ground reaches every corner,
        // none is left in the window's clear colour or black.
        for (auto [x, y] : {std::pair{1, 1}, {f.w - 2, 1}, {1, f.h - 2}, {f.w - 2, f.h - 2}}) {
            const uint8_t* p = f.at(x, y);
            EXPECT_FALSE(p[0] == 100 && p[1] == 170 && p[2] == 250) << "clear at " << x << "," << y;
            EXPECT_GT(luminance(p), 150) << "dark at " << x << "," << y;
            EXPECT_GT(p[1], p[2]) << "not ground at " << x << "," << y;
        }
        // The ground keeps its shadows at every tier.
        const int ground_shadowed = luminance(f.of(GROUND_SHADOWED));
        const int ground_lit = luminance(f.of(GROUND_LIT));
        EXPECT_LT(ground_shadowed, ground_lit * 3 / 4)
            << "ground " << ground_shadowed << " vs " << ground_lit;
        // The models lose theirs at the last tier only.
        const int slab_shadowed = luminance(f.of(SLAB_SHADOWED));
        const int slab_lit = luminance(f.of(SLAB_LIT));
        if (c.tier < QualityTier::no_model_shadows) {
            EXPECT_LT(slab_shadowed, slab_lit * 3 / 4)
                << "slab " << slab_shadowed << " vs " << slab_lit;
        } else {
            EXPECT_NEAR(slab_shadowed, slab_lit, 6) << "slab still shadowed";
        }
    }
}

// The one-tap tier draws a harder shadow edge: fewer distinct shades where
// the ground's shadow ends.
TEST_F(QualityGl, OneTapShadowIsHarderThanFour) {
    start(0);
    auto shades = [](const Frame& f) {
        std::set<int> seen;
        for (float t = -1.0f; t <= 1.0f; t += 0.01f) {
            const uint8_t* p = f.of({GROUND_SHADOWED.x + t, 0.0f, GROUND_SHADOWED.z});
            seen.insert(luminance(p));
        }
        return seen.size();
    };
    const size_t four = shades(draw_at(1.0f, QualityTier::full, "edge_four_taps"));
    const size_t one = shades(draw_at(1.0f, QualityTier::one_shadow_tap, "edge_one_tap"));
    EXPECT_LT(one, four) << "one tap " << one << " shades, four taps " << four;
}

// On a multisampled window the target keeps the samples until the tier that
// gives anti-aliasing up, which goes through the target even at scale 1.
TEST_F(QualityGl, AntiAliasingLastsUntilItsTier) {
    start(4);
    const int window_samples = engine.msaa_samples_used;
    if (window_samples == 0) GTEST_SKIP() << "the driver gives no multisampled window";
    // Distinct colours along the diamond's slanted edges: blended ones only
    // with samples.
    auto colours = [](const Frame& f) {
        std::set<uint32_t> seen;
        const Vec3 c = mat4_transform_point(camera_matrix, DIAMOND);
        const int cx = int((c.x * 0.5f + 0.5f) * float(f.w));
        const int cy = int((0.5f - c.y * 0.5f) * float(f.h));
        for (int y = cy - 40; y <= cy + 40; y++)
            for (int x = cx - 40; x <= cx + 40; x++) {
                const uint8_t* p = f.at(std::clamp(x, 0, f.w - 1), std::clamp(y, 0, f.h - 1));
                seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        return seen.size();
    };
    struct Case {
        const char* name;
        float scale;
        QualityTier tier;
        bool target, samples;
    } cases[] = {
        {"msaa_full", 1.0f, QualityTier::full, false, true},
        {"msaa_scale_70", 0.7f, QualityTier::one_shadow_tap, true, true},
        {"msaa_no_aa", 1.0f, QualityTier::no_antialiasing, true, false},
    };
    size_t with_samples = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame f = draw_at(c.scale, c.tier, c.name);
        EXPECT_EQ(scene_target_needed(window_samples), c.target);
        int dw = 0, dh = 0, samples = 0;
        scene_target_drawn(&dw, &dh, &samples);
        EXPECT_EQ(samples > 0, c.samples);
        const size_t n = colours(f);
        if (c.samples) with_samples = std::max(with_samples, n);
        if (!c.samples) {
            EXPECT_LT(n * 2, with_samples) << n << " colours vs " << with_samples;
        }
    }
}

// The longest readout fits the portrait window beside its inset.
TEST_F(QualityGl, LongestReadoutFitsTheWindow) {
    start(0);
    FrameBudget fb{};
    fb.setting = QualitySetting::automatic;
    fb.scale_step = RENDER_SCALE_COUNT - 1;
    fb.tier = QualityTier::no_model_shadows;
    char text[64];
    frame_rate_text(text, sizeof text, 144, 140, 150, fb);
    Label* label = label_create("LiberationMono-Regular.ttf", 20, text);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width, WINDOW_WIDTH - 2 * 10) << text;
    label_free(label);
}

// The GPU timer reads each frame's time once it is there, never more frames
// in flight than it has queries, and nothing once stopped.
TEST_F(QualityGl, GpuTimerReadsFramesWithoutWaiting) {
    start(0);
    if (!gpu_timer_start()) GTEST_SKIP() << "the context offers no timer queries";
    auto frame = [] {
        gpu_timer_frame_begin();
        scene_passes_run(rung_setup(), draw_rung_scene);
        gpu_timer_frame_end();
    };
    // More frames than queries, none read: the extra ones go untimed.
    for (int i = 0; i < GPU_TIMER_QUERIES + 3; i++) frame();
    glFinish();
    EXPECT_GT(gpu_timer_take_ms(), 0.0);
    EXPECT_LT(gpu_timer_take_ms(), 0.0) << "read twice";
    // Read as they finish, every frame is timed again.
    int timed = 0;
    for (int i = 0; i < 8; i++) {
        frame();
        glFinish();
        timed += gpu_timer_take_ms() > 0.0;
    }
    EXPECT_EQ(timed, 8);
    gpu_timer_stop();
    EXPECT_FALSE(gpu_timer_running());
    frame();
    EXPECT_LT(gpu_timer_take_ms(), 0.0);
}

}  // namespace
