// Reduced motion: with it on, a hit neither shakes the camera nor flashes
// the screen or the tanks, and no confetti falls over the screen; with it
// off all of them show. The world is frozen (P) and each effect set by
// hand, so the frames differ only by what is drawn.
#include <cstdlib>
#include <vector>

#include "e2e_util.h"
#include "game/tunables.h"
#include "presentation/scene.h"
#include "presentation/settings.h"

namespace {

// Pixels that differ by more than a rounding's worth in any channel.
int pixels_changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; c++)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) {
                n++;
                break;
            }
    return n;
}

std::vector<uint8_t> frame() {
    harness_frames(1, E2E_DT);
    int w, h;
    return harness_read_frame(&w, &h);
}

void for_each_enemy(void (*fn)(Enemy*)) {
    for (int i = 0; i < game.enemy_pool.capacity; i++)
        if (pool_slot_used(&game.enemy_pool, i)) fn(pool_at<Enemy>(&game.enemy_pool, i));
}

// The effects a hit, a bomb or a level-up starts, and how to end them again.
struct Effect {
    const char* name;
    void (*start)();
    void (*stop)();
    int least_pixels;  // what it changes at the least when shown
};

const Effect EFFECTS[] = {
    {"shake and white flash",
     [] { game.camera_shake_timer = tunables.camera_shake_duration * 0.5f; },
     [] { game.camera_shake_timer = 0.0f; }, 100000},
    {"hit flash of the tanks",
     [] {
         game.player_blink_timer = tunables.hit_blink_duration;
         for_each_enemy([](Enemy* e) { e->blink_timer = tunables.hit_blink_duration; });
     },
     [] {
         game.player_blink_timer = 0.0f;
         for_each_enemy([](Enemy* e) { e->blink_timer = 0.0f; });
     },
     300},
    {"confetti",
     [] {
         // Pieces over the whole screen, as the burst has them once it fell in.
         game.confetti_active = 1;
         for (int i = 0; i < CONFETTI_CAPACITY; i++) {
             ConfettiPiece& p = game.confetti[i];
             p = {};
             p.active = 1;
             p.x = float(40 + (i * 97) % 460);
             p.y = float(60 + (i * 151) % 840);
             p.size = p.start_size = 30.0f;
             p.duration = 4.0f;
             p.color = {255, 40, 200};
         }
     },
     [] {
         game.confetti_active = 0;
         for (ConfettiPiece& p : game.confetti) p.active = 0;
     },
     3000},
};

using MotionE2e = GameE2e;

TEST_F(MotionE2e, ReducedMotionDrawsNoShakeFlashOrConfetti) {
    frames(10);
    harness_press_key(GLFW_KEY_ENTER);
    ASSERT_FALSE(game.in_lobby);
    ASSERT_TRUE(run_until([] { return game.enemy_pool.count >= 3; }, 30 * 30));
    frames(30);  // the enemies come into view
    harness_press_key(GLFW_KEY_P);
    ASSERT_TRUE(engine.engine_paused);

    settings.reduced_motion = false;
    const std::vector<uint8_t> calm = frame();
    ASSERT_EQ(pixels_changed(calm, frame()), 0) << "the frozen world still moves";
    for (const Effect& e : EFFECTS) {
        for (bool reduced : {false, true}) {
            settings.reduced_motion = reduced;
            e.start();
            const Vec3 target = scene_pass_setup().camera_target;
            const int changed = pixels_changed(calm, frame());
            if (reduced) {
                EXPECT_EQ(changed, 0) << e.name << " shows with reduced motion";
                EXPECT_EQ(target.x, game.camera_focus.x) << e.name;
                EXPECT_EQ(target.z, game.camera_focus.z) << e.name;
            } else {
                EXPECT_GE(changed, e.least_pixels) << e.name << " does not show";
            }
            if (!reduced && game.camera_shake_timer > 0.0f) {
                EXPECT_NE(target.x, game.camera_focus.x) << "the camera does not shake";
            }
            e.stop();
        }
    }
    settings.reduced_motion = false;
}

}  // namespace
