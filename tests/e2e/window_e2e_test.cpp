// The window on any screen: fitted to a scripted monitor with the portrait
// layout's 540 logical units across, and in fullscreen showing about as much
// of the field as the portrait window, the camera, the view rectangle and
// the drawn tank agreeing.
#include "e2e_util.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/skins.h"
#include "game/world.h"
#include "harness/crowd.h"
#include "presentation/camera.h"

namespace {

// A small laptop, a 1080p screen at 125 % and a 4K one at 200 %: the window
// keeps 9:16 inside the work area, the game keeps its 540 x 960 layout, and
// a click on the lobby's PLAY button where it is drawn starts a run.
TEST(WindowE2e, FitsTheMonitorWithThePortraitLayout) {
    struct Case {
        int work_w, work_h;
        float scale;
        int width, height;
    } cases[] = {{1366, 768, 1.0f, 405, 720},
                 {1920, 1080, 1.25f, 576, 1024},
                 {3840, 2160, 2.0f, 1080, 1920}};
    mkdir("../screenshots", 0755);
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.work_w) + "x" + std::to_string(c.work_h);
        SCOPED_TRACE("monitor " + name);
        harness_clear_saves();
        harness_set_monitor(c.work_w, c.work_h, c.scale);
        ASSERT_TRUE(harness_start(&game_hooks));
        harness_frames(5, E2E_DT);

        int ww = 0, wh = 0, fw = 0, fh = 0;
        glfwGetWindowSize(platform_window, &ww, &wh);
        glfwGetFramebufferSize(platform_window, &fw, &fh);
        EXPECT_EQ(ww, c.width);
        EXPECT_EQ(wh, c.height);
        EXPECT_EQ(fw, c.width);  // X11: screen coordinates are pixels
        EXPECT_EQ(fh, c.height);
        EXPECT_FLOAT_EQ(content_scale, float(c.width) / WINDOW_WIDTH);
        EXPECT_FLOAT_EQ(screen_w, float(WINDOW_WIDTH));
        EXPECT_FLOAT_EQ(screen_h, float(WINDOW_HEIGHT));
        EXPECT_TRUE(harness_save_png(("../screenshots/window_" + name + ".png").c_str()));

        // The pointer arrives in window coordinates, the layout is logical.
        EXPECT_TRUE(game.in_lobby);
        const Vec2 play = layout_placeholder_pos(assets.lobby_layout, "play_button");
        harness_click(play.x * double(ww) / WINDOW_WIDTH, play.y * double(wh) / WINDOW_HEIGHT);
        EXPECT_FALSE(game.in_lobby);
        harness_stop();
        harness_clear_saves();
    }
}

// The bounding box of the pixels of one colour within `radius` pixels of a point.
struct Extent {
    int x0, x1, y0, y1;
    int width() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
};
Extent extent_of(Color colour, Vec2 around, int radius) {
    int w = 0, h = 0;
    const std::vector<uint8_t> frame = harness_read_frame(&w, &h);
    Extent e = {w, -1, h, -1};
    const int cx = int(around.x), cy = int(around.y);
    for (int y = std::max(0, cy - radius); y < std::min(h, cy + radius); y++)
        for (int x = std::max(0, cx - radius); x < std::min(w, cx + radius); x++) {
            const uint8_t* p = &frame[(size_t(y) * w + x) * 4];
            if (color_rgba(p[0], p[1], p[2], 255) != colour) continue;
            e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
            e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
        }
    return e;
}

using WindowFullscreenE2e = GameE2e;

// Fullscreen on the display's screen (1280 x 1024 under the suite's Xvfb, a
// landscape 5:4): the tank is drawn as much larger than in the portrait
// window as the view rule says, the view rectangle is what the camera shows,
// and its shorter side holds at least the portrait window's width in tiles.
TEST_F(WindowFullscreenE2e, FullscreenShowsAboutThePortraitWindowsField) {
    frames(3);
    crowd_the_world(EMPTY_FIELD);
    frames(2);
    ASSERT_FALSE(game.in_lobby);
    ASSERT_EQ(content_scale, 1.0f);

    // A hit tank flashes in its skin colour, unlit: its pixels are exactly
    // that colour. The world stands still (P) while both windows draw it.
    const Rgb skin = SKIN_COLORS[game.skin_color % SKIN_COLOR_COUNT];
    const Color flat = color_rgba(skin.r, skin.g, skin.b, 255);
    game.player_blink_timer = 100.0f;
    harness_press_key(GLFW_KEY_P);
    frames(1);
    const float e = view_half_extent();
    const float portrait_px_per_tile = screen_w / (2 * e);
    const Extent portrait = extent_of(flat, world_to_screen(game.player_pos), 200);

    harness_key(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
    harness_key(GLFW_KEY_ENTER, GLFW_RELEASE, GLFW_MOD_ALT);
    frames(2);
    ASSERT_NE(glfwGetWindowMonitor(platform_window), nullptr);
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(platform_window, &fw, &fh);
    ASSERT_EQ(screen_w, float(fw));
    ASSERT_EQ(screen_h, float(fh));
    ASSERT_GT(fw, fh) << "the display's screen is not landscape";
    const float s = view_short_half(e, screen_w, screen_h);
    const float px_per_tile = screen_h / (2 * s);
    const Extent wide = extent_of(flat, world_to_screen(game.player_pos), 400);
    const float expected = portrait.width() * px_per_tile / portrait_px_per_tile;
    printf(
        "tank %d px wide in the %dx%d window, %d px at %dx%d (%.1f expected); "
        "%.1f x %.1f tiles in view\n",
        portrait.width(), WINDOW_WIDTH, WINDOW_HEIGHT, wide.width(), fw, fh, expected,
        screen_w / px_per_tile, screen_h / px_per_tile);
    EXPECT_GT(portrait.width(), 20);
    EXPECT_NEAR(wide.width(), expected, expected * 0.06f);

    // Its shorter side: at least the portrait window's width in tiles, and
    // up to 16:9 about the portrait window's field in all.
    EXPECT_GE(s, e);
    const float tiles = (screen_w / px_per_tile) * (screen_h / px_per_tile);
    const float portrait_tiles = 2 * e * 2 * e * WINDOW_HEIGHT / WINDOW_WIDTH;
    if (fw * WINDOW_WIDTH <= fh * WINDOW_HEIGHT)
        EXPECT_NEAR(tiles, portrait_tiles, portrait_tiles * 0.01f);
    else
        EXPECT_GE(tiles, portrait_tiles);

    // The simulation's view rectangle (spawning, culling) is what the camera
    // shows: its sides land on the screen's edges (at the tank's height).
    harness_press_key(GLFW_KEY_P);
    game.player_blink_timer = 0.0f;
    frames(1);
    const Vec3 p = game.player_pos;
    EXPECT_NEAR(world_to_screen({game.view_min_x, p.y, p.z}).x, 0.0f, 1.0f);
    EXPECT_NEAR(world_to_screen({game.view_max_x, p.y, p.z}).x, screen_w, 1.0f);
    EXPECT_NEAR(world_to_screen({p.x, p.y, game.view_min_z}).y, 0.0f, screen_h * 0.01f);
    EXPECT_NEAR(world_to_screen({p.x, p.y, game.view_max_z}).y, screen_h, screen_h * 0.01f);
    mkdir("../screenshots", 0755);
    const std::string name =
        "../screenshots/fullscreen_" + std::to_string(fw) + "x" + std::to_string(fh) + ".png";
    EXPECT_TRUE(harness_save_png(name.c_str()));
}

}  // namespace
