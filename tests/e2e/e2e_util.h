// Shared set-up for end-to-end tests: the real game in a real window, driven
// through the engine's own callbacks with fixed-step frames. The game saves
// into the harness's temporary save directory, emptied before and after each
// test; the saved files beside the program are never touched.
#pragma once
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/pool.h"
#include "platform/platform.h"
#include "engine/rng.h"
#include "game/state.h"
#include "harness/harness.h"
#include "harness/reference.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/game_hooks.h"

constexpr float E2E_DT = 1.0f / 30.0f;

inline std::string read_file(const char* name) {
    FILE* f = fopen(name, "rb");
    if (!f) return "<missing>";
    std::string out;
    int c;
    while ((c = fgetc(f)) != EOF) out += char(c);
    fclose(f);
    return out;
}

// The bytes of a file the game saved, or "<missing>".
inline std::string saved_file(const char* name) {
    return read_file(harness_saved_file(name).c_str());
}

class GameE2e : public ::testing::Test {
protected:
    void SetUp() override {
        harness_clear_saves();
        mkdir("../screenshots", 0755);
        engine_start_seed = 2026;  // the same ground decals every time
        ASSERT_TRUE(harness_start(&game_hooks));
        rng_seed(2026);  // the same run every time
    }
    void TearDown() override {
        harness_stop();
        engine_start_seed = 0;
        harness_clear_saves();
    }

    // Saves the frame for review and compares it with its reference picture.
    static void shot(const char* name) {
        std::string path = std::string("../screenshots/") + name + ".png";
        EXPECT_TRUE(harness_save_png(path.c_str()));
        expect_reference(name);
    }

    static void expect_reference(const char* name) {
        const ReferenceDiff d = frame_compare_reference(name);
        printf("reference %s: %d pixels beyond the tolerance, largest channel difference %d\n",
               name, d.differing, d.max_channel);
        EXPECT_FALSE(d.missing) << "no reference picture for " << name;
        EXPECT_TRUE(reference_diff_ok(d))
            << name << ": " << d.differing << " of " << d.pixels << " pixels differ by more than "
            << REFERENCE_CHANNEL_TOLERANCE << " (largest channel difference " << d.max_channel
            << ")";
    }

    static void frames(int n) { harness_frames(n, E2E_DT); }

    // Opens the level-up choice as play does: the experience just short of
    // the next level and a diamond under the tank, collected in one frame.
    static void open_level_up() {
        game.xp = game.xp_next_threshold - 10;
        Diamond* d = pool_new<Diamond>(&game.diamond_pool);
        d->position = game.player_pos;
        frames(1);
    }

    // Runs frames until `done` holds or `limit` frames passed; true when it held.
    template <typename Pred>
    static bool run_until(Pred done, int limit) {
        for (int i = 0; i < limit; i++) {
            if (done()) return true;
            harness_frames(1, E2E_DT);
        }
        return done();
    }

    // A press and release of the left button on a named placeholder.
    static void click_placeholder(const Layout* layout, const char* name, int button = 0,
                                  float shift_x = 0.0f) {
        Vec2 p = layout_placeholder_pos(layout, name);
        harness_click(p.x + shift_x, p.y, button);
    }

    static Color pixel(int x, int y) {
        uint8_t p[4];
        harness_read_pixel(x, y, p);
        return color_rgba(p[0], p[1], p[2], 255);
    }

    static int lum(Color c) { return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF); }
};
