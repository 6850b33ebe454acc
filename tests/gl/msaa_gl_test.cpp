// Anti-aliasing of the window's framebuffer: how the sample count is chosen,
// checked and lowered (no window needed), and what a multisampled window
// shows along a slanted edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/engine.h"
#include "gl_test_util.h"
#include "harness/harness.h"
#include "render/passes.h"
#include "render/renderer.h"
#include "render/transform.h"
#include "said.h"

namespace {

// --- choosing, checking and lowering the count --------------------------------

TEST(MsaaChoice, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* gl_renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE", true},
        {"softpipe", true},
        {"Gallium 0.4 on softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), "
         "SwiftShader driver)",
         true},
        // A browser's, unmasked: Windows' WARP where there is no GPU, a card's driver.
        {"ANGLE (Microsoft, Microsoft Basic Render Driver (0x0000008C) Direct3D11 vs_5_0 ps_5_0, "
         "D3D11)",
         true},
        {"ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002503) Direct3D11 vs_5_0 ps_5_0, D3D11)",
         false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        // Hardware drivers built on LLVM name it too, without "pipe".
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"Apple M1", false},
        {"llvm pipe", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl_renderer);
        EXPECT_EQ(engine_renderer_is_software(c.gl_renderer), c.software);
        EXPECT_EQ(engine_msaa_auto_samples(c.gl_renderer), c.software ? 0 : MSAA_HARDWARE_SAMPLES);
    }
    EXPECT_FALSE(engine_renderer_is_software(nullptr));
}

TEST(MsaaChoice, FileValueOutsideTheChoicesBecomesAutomaticSaidOnce) {
    struct Case {
        const char* text;
        int32_t used;
        const char* read;  // the value the message quotes; null: no message
    } cases[] = {
        {"[main]\nsound_volume=70\n", MSAA_AUTO, nullptr},  // not mentioned: the built-in value
        {"[main]\nmsaa_samples=-1\n", MSAA_AUTO, nullptr},
        {"[main]\nmsaa_samples=0\n", 0, nullptr},
        {"[main]\nmsaa_samples=2\n", 2, nullptr},
        {"[main]\nmsaa_samples=4\n", 4, nullptr},
        {"[main]\nmsaa_samples=8\n", 8, nullptr},
        {"[main]\nmsaa_samples=1\n", MSAA_AUTO, "1"},
        {"[main]\nmsaa_samples=3\n", MSAA_AUTO, "3"},
        {"[main]\nmsaa_samples=16\n", MSAA_AUTO, "16"},
        {"[main]\nmsaa_samples=-2\n", MSAA_AUTO, "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        config_clear();
        engine_register_config();
        said_start();
        config_parse(c.text);
        config_run_hooks();
        const std::string err = said_text();
        EXPECT_EQ(engine.msaa_samples, c.used);
        if (c.read) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            const std::string quoted = std::string("msaa_samples = ") + c.read + " ";
            EXPECT_NE(err.find("config.txt"), std::string::npos) << err;
            EXPECT_NE(err.find(quoted), std::string::npos) << err;
            EXPECT_NE(err.find("using -1"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    config_clear();
}

// A driver for engine_msaa_open: refuses windows asking more than
// `window_max` samples (every window when it is negative) and gives each
// window asking for samples its one multisampled framebuffer, of
// `framebuffer_samples` (llvmpipe: 4 whether 2, 4 or 8 are asked). Records
// every count asked.
struct FakeDriver {
    int32_t window_max;
    int32_t framebuffer_samples;
    std::vector<int32_t> asked;
};
FakeDriver driver;

int32_t fake_attempt(int32_t samples) {
    driver.asked.push_back(samples);
    if (samples > driver.window_max) return -1;
    return samples > 0 ? driver.framebuffer_samples : 0;
}

TEST(MsaaChoice, RefusedCountsFallToTheNextLowerWithOneMessage) {
    EXPECT_EQ(engine_msaa_next_lower(8), 4);
    EXPECT_EQ(engine_msaa_next_lower(4), 2);
    EXPECT_EQ(engine_msaa_next_lower(2), 0);
    EXPECT_EQ(engine_msaa_next_lower(0), 0);

    struct Case {
        const char* what;
        int32_t asked, window_max, framebuffer_samples;
        int32_t used;
        std::vector<int32_t> attempts;
    } cases[] = {
        {"granted", 8, 8, 8, 8, {8}},
        {"no samples asked", 0, 8, 8, 0, {0}},
        {"more samples than asked are kept", 2, 8, 4, 4, {2}},
        {"windows above 4 refused", 8, 4, 4, 4, {8, 4}},
        {"every window with samples refused", 8, 0, 4, 0, {8, 4, 2, 0}},
        {"a window with fewer samples is the fallback", 8, 8, 4, 4, {8}},
        {"a window without samples is the fallback", 4, 8, 0, 0, {4}},
        {"no window at all", 4, -1, 8, -1, {4, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver = {c.window_max, c.framebuffer_samples, {}};
        said_start();
        const int32_t used = engine_msaa_open(c.asked, fake_attempt);
        const std::string err = said_text();
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(driver.asked, c.attempts);
        if (used >= 0 && used < c.asked) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("with " + std::to_string(c.asked) + " samples"), std::string::npos)
                << err;
            EXPECT_NE(err.find("using " + std::to_string(used)), std::string::npos) << err;
        } else {
            // A missing window is said by the caller, with the reason.
            EXPECT_EQ(err, "");
        }
    }
}

// --- a real window -------------------------------------------------------------

constexpr uint8_t CLEAR_RGB[3] = {100, 170, 250};  // the engine's clear colour
constexpr uint8_t RED_RGB[3] = {255, 0, 0};

class MsaaGl : public ::testing::Test {
protected:
    void TearDown() override {
        harness_stop();
        engine_start_msaa_samples = MSAA_FROM_CONFIG;
    }

    // Starts the engine asking `samples`; the lines it printed on stderr
    // about anti-aliasing go to `err` (without the game, the file's game
    // section is reported as unknown).
    static bool start(int32_t samples, std::string* err) {
        engine_start_msaa_samples = samples;
        said_start();
        const bool started = harness_start(nullptr);
        const std::string all = said_text();
        err->clear();
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = std::min(all.find('\n', at), all.size());
            const std::string line = all.substr(at, end - at);
            if (line.find("anti-aliasing") != std::string::npos ||
                line.find("msaa") != std::string::npos)
                *err += line + "\n";
        }
        return started;
    }

    // Draws one flat red triangle, turned so its long edge runs at an angle
    // to the pixel grid, over the clear colour, and reads the pixels up to
    // three either side of that edge, in window pixels from the top.
    static std::vector<std::array<uint8_t, 3>> edge_pixels() {
        renderer_clear_all();
        begin_top_down_3d();  // 27 pixels per unit, y up
        rotate(17.0f, 0, 0, 1);
        scale3(12, 12, 1);
        // The plane's first triangle: corners (-0.5, -0.5), (0.5, 0.5), (-0.5, 0.5).
        const Vec3 a = mat4_transform_point(model_matrix, {-0.5f, -0.5f, 0});
        const Vec3 b = mat4_transform_point(model_matrix, {0.5f, 0.5f, 0});
        set_color(color_rgba(RED_RGB[0], RED_RGB[1], RED_RGB[2]));
        draw_triangles(plane_mesh, 3);
        color_pass_end();

        int w = 0, h = 0;
        const std::vector<uint8_t> frame = harness_read_frame(&w, &h);
        const float ax = 270 + a.x * 27, ay = 480 - a.y * 27;
        const float bx = 270 + b.x * 27, by = 480 - b.y * 27;
        const float len = std::hypot(bx - ax, by - ay);
        const float nx = -(by - ay) / len, ny = (bx - ax) / len;
        std::vector<std::array<uint8_t, 3>> out;
        for (float t = 0.1f; t <= 0.9f; t += 0.01f) {
            for (int d = -3; d <= 3; d++) {
                const int x = int(std::lround(ax + (bx - ax) * t + nx * d));
                const int y = int(std::lround(ay + (by - ay) * t + ny * d));
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const uint8_t* p = &frame[(size_t(y) * w + x) * 4];
                out.push_back({p[0], p[1], p[2]});
            }
        }
        return out;
    }

    static bool is(const std::array<uint8_t, 3>& p, const uint8_t rgb[3]) {
        return p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
    }
    // Strictly between the two colours in every channel (they differ in all three).
    static bool blended(const std::array<uint8_t, 3>& p) {
        for (int c = 0; c < 3; c++) {
            const uint8_t lo = std::min(CLEAR_RGB[c], RED_RGB[c]);
            const uint8_t hi = std::max(CLEAR_RGB[c], RED_RGB[c]);
            if (!(p[c] > lo && p[c] < hi)) return false;
        }
        return true;
    }
};

// Multisampling here means the window's own framebuffer: the edge of the
// triangle mixes both colours exactly when the window got samples, and the
// pixels read back are the resolved ones the window shows.
TEST_F(MsaaGl, SlantedEdgeBlendsOnlyWithSamples) {
    struct Case {
        const char* what;
        int32_t asked;
    } cases[] = {
        {"8 forced", 8},
        {"4 forced", 4},
        {"0 forced", 0},
        {"automatic (the shipped file)", MSAA_FROM_CONFIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        ASSERT_TRUE(start(c.asked, &err)) << err;
        const int32_t used = engine.msaa_samples_used;
        EXPECT_EQ(used, renderer_samples());
        const size_t said = size_t(std::count(err.begin(), err.end(), '\n'));
        if (c.asked == MSAA_FROM_CONFIG) {
            // A software renderer keeps its window without samples.
            if (engine_renderer_is_software(renderer_gl_name())) {
                EXPECT_EQ(used, 0);
            }
            EXPECT_EQ(err, "");
        } else if (used < c.asked) {
            // llvmpipe offers 4 samples at most: 8 falls back, said once.
            EXPECT_EQ(said, 1u) << err;
            EXPECT_NE(err.find("with " + std::to_string(c.asked) + " samples"), std::string::npos)
                << err;
            EXPECT_NE(err.find("using " + std::to_string(used)), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        if (c.asked == 4) {
            EXPECT_EQ(used, 4);
        }

        const std::vector<std::array<uint8_t, 3>> edge = edge_pixels();
        const size_t reds =
            size_t(std::count_if(edge.begin(), edge.end(), [](auto& p) { return is(p, RED_RGB); }));
        const size_t clears = size_t(
            std::count_if(edge.begin(), edge.end(), [](auto& p) { return is(p, CLEAR_RGB); }));
        const size_t mixed = size_t(std::count_if(edge.begin(), edge.end(), blended));
        EXPECT_GT(reds, 0u);  // the walk crosses the edge
        EXPECT_GT(clears, 0u);
        if (used > 0) {
            EXPECT_GT(mixed, 0u);
        } else {
            EXPECT_EQ(mixed, 0u);
            EXPECT_EQ(reds + clears, edge.size());
        }
        harness_stop();
    }
}

}  // namespace
