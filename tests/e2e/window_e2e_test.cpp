// The window on any screen: fitted to a scripted monitor with the portrait
// layout's 540 logical units across.
#include "e2e_util.h"

#include <string>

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

}  // namespace
