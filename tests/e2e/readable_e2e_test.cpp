// Every text the game draws over its screens reads: a WCAG contrast ratio of
// at least 4.5 against what lies behind it, in the lobby (a first start and
// one with a best score), the skins popup, play, the level-up choice and the
// game-over screen.
#include "e2e_util.h"

#include <string>

#include "game/skins.h"
#include "harness/contrast.h"
#include "render/label.h"

namespace {

constexpr float READABLE = 4.5f;

class ReadableE2e : public GameE2e {
protected:
    // The frame drawn twice at a standstill, with and without the texts'
    // fills; every text found must read.
    static void expect_readable(const char* screen) {
        harness_frames(1, 0.0f);
        int w = 0, h = 0;
        const std::vector<uint8_t> drawn = harness_read_frame(&w, &h);
        label_fill_hidden_for_tests = true;
        harness_frames(1, 0.0f);
        const std::vector<uint8_t> hidden = harness_read_frame(&w, &h);
        label_fill_hidden_for_tests = false;
        ContrastOptions options;
        options.join = 16;  // a large title is one text
        const std::vector<TextContrast> texts =
            contrast_measure(drawn.data(), hidden.data(), w, h, options);
        EXPECT_FALSE(texts.empty()) << screen << ": no text found";
        for (const TextContrast& t : texts) {
            printf("%s: text at %d,%d-%d,%d: contrast %.2f\n", screen, t.x0, t.y0, t.x1, t.y1,
                   double(t.contrast));
            EXPECT_GE(t.contrast, READABLE)
                << screen << ": the text at " << t.x0 << "," << t.y0 << "-" << t.x1 << "," << t.y1
                << " (" << t.pixels << " pixels)";
        }
    }

    static void restart_with_best_score(uint64_t best) {
        harness_stop();
        FILE* f = fopen(harness_saved_file("best_score").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 8; i++) fputc(int((best >> (8 * i)) & 0xFF), f);
        fclose(f);
        ASSERT_TRUE(harness_start(&game_hooks));
    }
};

TEST_F(ReadableE2e, TextsReadOverEveryScreen) {
    frames(5);
    expect_readable("lobby, first start");
    click_placeholder(assets.lobby_layout, "play_button");
    frames(10);
    expect_readable("play, first run with its hint");

    // With a best score: its line and the skins hint in the lobby.
    restart_with_best_score(1200);
    frames(5);
    expect_readable("lobby with a best score");
    click_placeholder(assets.lobby_layout, "skins_button");
    ASSERT_TRUE(run_until([] { return game.skins_ready != 0; }, 60));
    // A locked model: its perk line over the field and the footer's words.
    const Vec2 cell = skins_popup.model_button_centres[1];
    harness_click(cell.x, cell.y);
    ASSERT_EQ(game.skin_model, 1);
    frames(2);
    expect_readable("skins");
    harness_press_key(GLFW_KEY_ESCAPE);
    ASSERT_TRUE(run_until([] { return game.skins_open == 0; }, 60));

    harness_press_key(GLFW_KEY_ENTER);
    game.score = 460;
    frames(20);
    expect_readable("play");

    open_level_up();
    ASSERT_TRUE(game.level_up_open);
    ASSERT_TRUE(run_until([] { return game.level_up_ready != 0; }, 60));
    expect_readable("level-up");
    harness_press_key(GLFW_KEY_1);
    frames(2);

    game.player_hp = 0.5f;
    Enemy* e = pool_new<Enemy>(&game.enemy_pool);
    e->position = game.player_pos;
    e->hp = e->max_hp = 5;
    frames(1);
    ASSERT_TRUE(game.game_over);
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 30 * 30));
    expect_readable("game over");
}

}  // namespace
