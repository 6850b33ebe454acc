// The engine's start-up, frame loop, keys and pointer, in a real window.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/input.h"
#include "engine/tween.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "harness/harness.h"
#include "render/gl.h"

namespace {

// Records every hook call the engine makes.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<float> dts;
    std::vector<int> key_downs, key_ups;
    std::vector<Vec2> downs, moves;
    std::vector<bool> down_left;
    int renders = 0;
    bool config_seen_at_init = false;
};
Recorder rec;
float probe_value;  // a registered variable and a tween target
float tweened;

const AppHooks RECORDING_HOOKS = {
    .init =
        [] {
            rec.calls.push_back("init");
            rec.config_seen_at_init = config_registry.count > 0;
        },
    .shutdown = [] { rec.calls.push_back("shutdown"); },
    .update = [](float dt) { rec.dts.push_back(dt); },
    .render = [] { rec.renders++; },
    .register_config =
        [] {
            rec.calls.push_back("register_config");
            config_register_typed("probe", &probe_value, CONFIG_FLOAT);
        },
    .resize = [] { rec.calls.push_back("resize"); },
    .pause = nullptr,
    .host_away = nullptr,
    .user_gesture = nullptr,
    .request_interlude = nullptr,
    .gamepad_stick = nullptr,
    .key_down = [](KeyCode c, int) { rec.key_downs.push_back(c); },
    .key_repeat = nullptr,
    .key_up = [](KeyCode c, int) { rec.key_ups.push_back(c); },
    .mouse_down =
        [](Vec2 p, bool left) {
            rec.downs.push_back(p);
            rec.down_left.push_back(left);
        },
    .mouse_up = nullptr,
    .mouse_move = [](Vec2 p) { rec.moves.push_back(p); },
};

class EngineGl : public ::testing::Test {
protected:
    void SetUp() override {
        rec = Recorder{};
        ASSERT_TRUE(harness_start(&RECORDING_HOOKS));
    }
    void TearDown() override { harness_stop(); }
};

TEST_F(EngineGl, StartupOrderWindowAndClearColour) {
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"register_config", "init"}));
    EXPECT_TRUE(rec.config_seen_at_init);
    EXPECT_TRUE(engine.engine_ready);
    EXPECT_EQ(screen_w, float(WINDOW_WIDTH));
    EXPECT_EQ(screen_h, float(WINDOW_HEIGHT));
    EXPECT_STREQ(engine.title, "Torvane");

    harness_frames(1);
    uint8_t px[4];
    harness_read_pixel(WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2, px);
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[1], 170);
    EXPECT_EQ(px[2], 250);
    EXPECT_EQ(rec.renders, 1);

    mkdir("../screenshots", 0755);
    EXPECT_TRUE(harness_save_png("../screenshots/engine_startup.png"));
}

TEST_F(EngineGl, FrameClampAndTitleOncePerSecond) {
    engine.fps_enabled_in_release = true;  // the frame rate in the title
    harness_wait(0.5);
    harness_frames(1, 0.0f);
    ASSERT_EQ(rec.dts.size(), 1u);
    EXPECT_EQ(rec.dts[0], 0.1f);  // a 0.5 s frame hands exactly 0.1 to update

    EXPECT_STREQ(engine.title, "Torvane");
    harness_frames(1, 0.25f);
    EXPECT_STREQ(engine.title, "Torvane");
    harness_frames(1, 0.25f);  // one second since start: three frames, this one included
    EXPECT_STREQ(engine.title, "Torvane (fps: 3)");
    harness_frames(3, 0.25f);
    EXPECT_STREQ(engine.title, "Torvane (fps: 3)");
    harness_frames(1, 0.25f);
    EXPECT_STREQ(engine.title, "Torvane (fps: 4)");
    harness_wait(1.0);
    harness_frames(1, 0.0f);
    EXPECT_STREQ(engine.title, "Torvane (fps: 1)");
    EXPECT_EQ(engine.fps_min, 1);
    EXPECT_EQ(engine.fps_max, 4);
}

// The frame rate joins the title only while the frame-rate display is on,
// which the game may switch at any time: the next second shows the change.
TEST_F(EngineGl, TitleShowsTheFrameRateOnlyWhileItsDisplayIsOn) {
    struct Step {
        bool fps_on;
        int frames;         // of 0.25 s each
        const char* title;  // after them
    } steps[] = {
        {false, 4, "Torvane"},  // a second with the display off (as shipped)
        {true, 3, "Torvane"},   // switched on: shown at the next second
        {true, 1, "Torvane (fps: 4)"},
        {false, 3, "Torvane (fps: 4)"},  // switched off: gone at the next second
        {false, 1, "Torvane"},
    };
    for (const Step& s : steps) {
        engine.fps_enabled_in_release = s.fps_on;
        harness_frames(s.frames, 0.25f);
        EXPECT_STREQ(engine.title, s.title) << "display " << (s.fps_on ? "on" : "off");
    }
}

TEST_F(EngineGl, PFreezesUpdateAndTweensWhileDrawingGoesOn) {
    tweened = 0.0f;
    tween_start(&tweened, 1.0f, 1.0f, ease_out_quad, nullptr);
    harness_frames(2, 0.1f);
    float before = tweened;
    size_t updates = rec.dts.size();
    harness_press_key(GLFW_KEY_P);
    harness_frames(5, 0.1f);
    EXPECT_EQ(tweened, before);
    EXPECT_EQ(rec.dts.size(), updates);
    EXPECT_EQ(rec.renders, 7);
    harness_press_key(GLFW_KEY_P);
    harness_frames(1, 0.1f);
    EXPECT_GT(tweened, before);
    EXPECT_EQ(rec.dts.size(), updates + 1);
    // P never reaches the game, its release does.
    EXPECT_TRUE(rec.key_downs.empty());
    EXPECT_EQ(rec.key_ups, (std::vector<int>{KEY_P, KEY_P}));
}

TEST_F(EngineGl, QEndsTheLoopWithoutAnotherUpdate) {
    harness_frames(1);
    harness_key(GLFW_KEY_Q, GLFW_PRESS, GLFW_MOD_CONTROL);  // modifiers are not looked at
    EXPECT_FALSE(platform_running());
    harness_frames(1);
    EXPECT_EQ(rec.dts.size(), 1u);
    EXPECT_EQ(rec.renders, 1);
    harness_stop();
    EXPECT_EQ(rec.calls.back(), "shutdown");
}

TEST_F(EngineGl, KeysReachTheGameAsKeyCodes) {
    harness_press_key(GLFW_KEY_ENTER);
    harness_press_key(GLFW_KEY_KP_1);
    harness_press_key(GLFW_KEY_W);
    harness_key(GLFW_KEY_D, GLFW_REPEAT);  // no key_repeat slot: skipped
    EXPECT_EQ(rec.key_downs, (std::vector<int>{KEY_ENTER, 0, KEY_W}));
    EXPECT_EQ(rec.key_ups, (std::vector<int>{KEY_ENTER, 0, KEY_W}));
}

TEST_F(EngineGl, AltEnterTogglesFullscreenAndOnlyTheReleaseIsSeen) {
    GLFWwindow* w = platform_window;
    int x0, y0;
    glfwGetWindowPos(w, &x0, &y0);
    harness_key(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
    harness_frames(2);
    EXPECT_NE(glfwGetWindowMonitor(w), nullptr);
    harness_key(GLFW_KEY_ENTER, GLFW_RELEASE, GLFW_MOD_ALT);
    harness_key(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
    harness_frames(2);
    EXPECT_EQ(glfwGetWindowMonitor(w), nullptr);
    int ww, wh;
    glfwGetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, WINDOW_WIDTH);
    EXPECT_EQ(wh, WINDOW_HEIGHT);
    EXPECT_TRUE(rec.key_downs.empty());
    EXPECT_EQ(rec.key_ups, (std::vector<int>{KEY_ENTER}));
}

TEST_F(EngineGl, PointerButtonsAndMoves) {
    harness_mouse_move(120, 340);
    ASSERT_FALSE(rec.moves.empty());
    EXPECT_FLOAT_EQ(rec.moves.back().x, 120);
    EXPECT_FLOAT_EQ(rec.moves.back().y, 340);

    harness_mouse_button(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    harness_mouse_button(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);  // ignored
    harness_click(10, 20);
    ASSERT_EQ(rec.downs.size(), 2u);
    EXPECT_FALSE(rec.down_left[0]);
    EXPECT_FLOAT_EQ(rec.downs[0].x, 120);
    EXPECT_FLOAT_EQ(rec.downs[0].y, 340);
    EXPECT_TRUE(rec.down_left[1]);
    EXPECT_FLOAT_EQ(rec.downs[1].x, 10);
    EXPECT_FLOAT_EQ(rec.downs[1].y, 20);
}

TEST_F(EngineGl, ContentScaleGivesLogicalUnitsForDrawingAndPointer) {
    // As if the window moved to a display with content scale 1.25.
    input_on_content_scale(platform_window, 1.25f, 1.25f);
    EXPECT_FLOAT_EQ(screen_w, WINDOW_WIDTH / 1.25f);
    EXPECT_FLOAT_EQ(screen_h, WINDOW_HEIGHT / 1.25f);
    EXPECT_EQ(rec.calls.back(), "resize");
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], WINDOW_WIDTH);  // the viewport still covers the framebuffer
    EXPECT_EQ(viewport[3], WINDOW_HEIGHT);

    // Pointer positions arrive in the same logical units as drawing.
    harness_click(100, 200);
    ASSERT_EQ(rec.downs.size(), 1u);
    EXPECT_FLOAT_EQ(rec.downs[0].x, 80);
    EXPECT_FLOAT_EQ(rec.downs[0].y, 160);
    EXPECT_FLOAT_EQ(rec.moves.back().x, 80);

    input_on_content_scale(platform_window, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(screen_w, WINDOW_WIDTH);
}

TEST_F(EngineGl, MinimisedWindowKeepsTheLastSizeAndDrawsNothing) {
    const Tunables saved_tunables = tunables;
    tunables.iso_ortho[0] = 10.0f;
    tunables.frustum_z_scale = 1.0f;
    harness_frames(1);
    const int renders = rec.renders;
    const size_t updates = rec.dts.size();
    const size_t calls = rec.calls.size();

    // Minimised: an empty framebuffer. Before any size was known the logical
    // size falls back to the window's own.
    for (float before : {float(WINDOW_WIDTH), 0.0f}) {
        screen_w = before, screen_h = before ? float(WINDOW_HEIGHT) : 0.0f;
        input_on_framebuffer_size(platform_window, 0, 0);
        EXPECT_EQ(screen_w, float(WINDOW_WIDTH));
        EXPECT_EQ(screen_h, float(WINDOW_HEIGHT));
        game_screen = {screen_w, screen_h};  // as the game's update hook hands it down
        compute_view_rect();
        for (float v : {game.view_min_x, game.view_max_x, game.view_min_z, game.view_max_z})
            EXPECT_TRUE(std::isfinite(v)) << v;
        EXPECT_LT(game.view_min_x, game.view_max_x);
    }
    EXPECT_EQ(rec.calls.size(), calls);  // no resize: the logical size did not change
    harness_frames(3);
    EXPECT_EQ(rec.renders, renders);         // nothing drawn
    EXPECT_EQ(rec.dts.size(), updates + 3);  // the simulation goes on

    // Restored: drawing and resizes resume.
    input_on_framebuffer_size(platform_window, WINDOW_WIDTH, WINDOW_HEIGHT);
    EXPECT_EQ(rec.calls.back(), "resize");
    harness_frames(1);
    EXPECT_EQ(rec.renders, renders + 1);
    tunables = saved_tunables;
}

}  // namespace
