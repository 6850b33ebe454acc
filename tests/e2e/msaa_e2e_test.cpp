// The game's screens on a multisampled window, as a graphics card gets them
// (four samples, forced here under the software renderer), against the same
// frames without samples: edges are smoothed and nothing else changes.
#include "e2e_util.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "game/tunables.h"
#include "presentation/camera.h"

namespace {

struct Frame {
    std::string name;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Vec2 tank;  // the player's tank on the screen, logical pixels
};

// Lobby, skins popup and play, the same world and input at any sample count.
std::vector<Frame> take_screens(int32_t samples) {
    std::vector<Frame> out;
    harness_clear_saves();
    engine_start_seed = 2026;
    engine_start_msaa_samples = samples;
    const bool started = harness_start(&game_hooks);
    engine_start_msaa_samples = MSAA_FROM_CONFIG;
    engine_start_seed = 0;
    EXPECT_TRUE(started);
    if (!started) return out;
    EXPECT_EQ(engine.msaa_samples_used, samples);
    rng_seed(2026);
    auto take = [&](const char* name) {
        Frame f;
        f.name = name;
        f.rgba = harness_read_frame(&f.w, &f.h);
        f.tank = world_to_screen(game.player_pos);
        const std::string path =
            "../screenshots/msaa" + std::to_string(samples) + "_" + name + ".png";
        EXPECT_TRUE(harness_save_png(path.c_str()));
        out.push_back(std::move(f));
    };
    auto frames = [](int n) { harness_frames(n, E2E_DT); };

    frames(10);
    take("lobby");
    const Vec2 skins = layout_placeholder_pos(assets.lobby_layout, "skins_button");
    harness_click(skins.x, skins.y);
    frames(20);  // the popup has slid in
    EXPECT_TRUE(game.skins_ready);
    take("skins");
    harness_click(2, 2);  // outside the panel
    frames(20);
    EXPECT_FALSE(game.skins_open);
    harness_press_key(GLFW_KEY_ENTER);
    harness_key(GLFW_KEY_D, GLFW_PRESS);
    frames(90);
    EXPECT_GT(game.enemy_pool.count, 0);
    take("play");
    harness_stop();
    harness_clear_saves();
    return out;
}

// Pixel i differs by more than a rounding step in some channel.
bool differs(const Frame& a, const Frame& b, size_t i) {
    for (int c = 0; c < 3; c++)
        if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > 2) return true;
    return false;
}

TEST(MsaaE2e, FourSamplesSmoothEdgesAndLeaveTheRestAlone) {
    mkdir("../screenshots", 0755);
    const std::vector<Frame> plain = take_screens(0);
    const std::vector<Frame> smooth = take_screens(4);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(smooth.size(), 3u);
    for (size_t s = 0; s < plain.size(); s++) {
        const Frame& a = plain[s];
        const Frame& b = smooth[s];
        SCOPED_TRACE(a.name);
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        const size_t pixels = size_t(a.w) * size_t(a.h);
        // Where the samples changed the picture, white on black, for review.
        std::vector<uint8_t> mask(pixels);
        size_t changed = 0;
        for (size_t i = 0; i < pixels; i++) {
            const bool d = differs(a, b, i);
            mask[i] = d ? 255 : 0;
            changed += d;
        }
        const std::string path = "../screenshots/msaa_changed_" + a.name + ".png";
        EXPECT_TRUE(harness_write_png(path.c_str(), a.w, a.h, 1, mask.data()));
        // The tank's silhouette is smoothed ...
        constexpr int TANK_BOX = 40;  // pixels each way from the tank's centre
        int tank_changed = 0;
        for (int y = int(b.tank.y) - TANK_BOX; y <= int(b.tank.y) + TANK_BOX; y++)
            for (int x = int(b.tank.x) - TANK_BOX; x <= int(b.tank.x) + TANK_BOX; x++)
                if (x >= 0 && y >= 0 && x < a.w && y < a.h)
                    tank_changed += mask[size_t(y) * a.w + x] != 0;
        printf("%s: %zu of %zu pixels changed by four samples, %d around the tank\n",
               a.name.c_str(), changed, pixels, tank_changed);
        EXPECT_GT(tank_changed, 50);
        // ... and only edges change: surfaces keep their colours (shading runs
        // once per pixel either way), and so does the 2D layer but where a
        // glyph's quad cuts a pixel.
        EXPECT_LT(changed, pixels / 20);
    }
}

}  // namespace
