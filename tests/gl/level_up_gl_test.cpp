// The level-up screen under its confetti: the pieces fall behind the cards,
// so the cards' words read the same with confetti as without.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "engine/pool.h"
#include "render/label.h"

namespace {

using LevelUpConfetti = GameE2e;

// A screen box in framebuffer pixels (the window is 540 x 960 at scale 1).
struct Box {
    int x0, y0, x1, y1;
    std::string what;
};

// The boxes of the level-up cards' labels (gain, name, key) as drawn now.
std::vector<Box> card_words() {
    std::vector<Box> out;
    const Pool& p = assets.level_up_layout->elements;
    for (int i = 0; i < p.capacity; i++) {
        if (!p.used[i]) continue;
        const auto* e = reinterpret_cast<const LayoutElement*>(p.items + i * p.item_size);
        if (e->type != ElementType::label || !e->label || !e->label->font) continue;
        // The cards' labels are the dark ones; the title's over the field are light.
        if (std::string(e->text).find("LEVEL") == 0 || std::string(e->text).find("Choose") == 0)
            continue;
        const float cx = screen_w * e->origin.x + e->x, cy = screen_h * e->origin.y + e->y;
        const float half_w = float(e->label->width) * 0.5f + 2.0f;
        const float half_h = float(e->label->font->size) * 0.5f + 2.0f;
        out.push_back({int(cx - half_w), int(cy - half_h), int(cx + half_w), int(cy + half_h),
                       std::string(e->text) + " \"" + e->label->text + "\""});
    }
    return out;
}

TEST_F(LevelUpConfetti, FallsBehindTheCardsWords) {
    frames(5);
    harness_press_key(GLFW_KEY_ENTER);
    frames(3);
    open_level_up();
    ASSERT_TRUE(game.level_up_open);
    ASSERT_TRUE(run_until([] { return game.level_up_ready != 0; }, 60));

    // Frozen (P), so the frames below draw the same world; first without
    // confetti.
    engine.engine_paused = true;
    for (ConfettiPiece& p : game.confetti) p.active = 0;
    game.confetti_active = 0;
    frames(1);
    int w = 0, h = 0;
    const std::vector<uint8_t> bare = harness_read_frame(&w, &h);

    // Then a blanket of large bright pieces over the whole screen.
    int n = 0;
    for (float y = 0.0f; y < screen_h && n < CONFETTI_CAPACITY; y += 40.0f)
        for (float x = 0.0f; x < screen_w && n < CONFETTI_CAPACITY; x += 40.0f) {
            ConfettiPiece& p = game.confetti[n++];
            p = {};
            p.x = x, p.y = y;
            p.size = p.start_size = 40.0f;
            p.duration = 10.0f;
            p.color = {255, 0, 255};
            p.active = 1;
        }
    game.confetti_active = 1;
    frames(1);
    const std::vector<uint8_t> covered = harness_read_frame(&w, &h);
    engine.engine_paused = false;
    ASSERT_EQ(bare.size(), covered.size());
    EXPECT_TRUE(harness_save_png("../screenshots/level_up_confetti.png"));

    auto differs = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        for (int k = 0; k < 3; k++)
            if (std::abs(int(bare[i + k]) - int(covered[i + k])) > 2) return true;
        return false;
    };
    // The confetti shows over the field.
    EXPECT_TRUE(differs(40, 40));  // a piece's centre, left of the experience bar
    const std::vector<Box> words = card_words();
    EXPECT_EQ(words.size(), 8u);  // gain, two words and the key on each card
    for (const Box& b : words) {
        int touched = 0;
        for (int y = std::max(0, b.y0); y < std::min(h, b.y1); y++)
            for (int x = std::max(0, b.x0); x < std::min(w, b.x1); x++) touched += differs(x, y);
        EXPECT_EQ(touched, 0) << b.what << ": pixels changed by the confetti";
    }
}

}  // namespace
