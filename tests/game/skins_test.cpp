// The skins popup's timers and button positions, and leaving the lobby while
// it is open.
#include <sys/stat.h>

#include "game/skins.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/screens.h"
#include "sim_fixture.h"

namespace {

class SkinsTest : public SimTest {
protected:
    Vec2 saved_screen = {};
    void SetUp() override {
        SimTest::SetUp();
        saved_screen = game_screen;
        game_screen = {540, 960};
        skins_popup = SkinsPopup{};
        tunables.skins_appear_duration = 0.4f;
        tunables.skins_disappear_duration = 0.4f;
        tunables.skin_model_button_size = 80;
        tunables.skin_model_button_spacing = 10;
        tunables.skin_color_button_size = 40;
        tunables.skin_color_button_spacing = 8;
        game.skins_open = 1;
        skins_popup.appear_timer = 0.4f;
    }
    void TearDown() override {
        game_screen = saved_screen;
        SimTest::TearDown();
    }
};

TEST_F(SkinsTest, ButtonCentres) {
    skins_step(0.01f);
    // One row of models 160 above the centre; three rows of four swatches
    // around a line 24 below it.
    const float xs[4] = {135, 225, 315, 405};
    for (int m = 0; m < 4; m++) {
        EXPECT_FLOAT_EQ(skins_popup.model_button_centres[m].x, xs[m]);
        EXPECT_FLOAT_EQ(skins_popup.model_button_centres[m].y, 320);
    }
    for (int c = 0; c < 12; c++) {
        EXPECT_FLOAT_EQ(skins_popup.color_button_centres[c].x, 198 + 48 * (c % 4));
        EXPECT_FLOAT_EQ(skins_popup.color_button_centres[c].y, 456 + 48 * (c / 4));
    }
    tunables.skins_bg_offset_x = 90;
    skins_step(0.01f);
    EXPECT_FLOAT_EQ(skins_popup.model_button_centres[0].x, 225);
}

TEST_F(SkinsTest, SlideInThenOutClosesThePopup) {
    skins_step(0.2f);
    EXPECT_FLOAT_EQ(skins_progress(), 0.5f);
    EXPECT_FLOAT_EQ(skins_eased(), 0.75f);
    EXPECT_FALSE(game.skins_ready);
    skins_step(0.25f);
    EXPECT_TRUE(game.skins_ready);
    EXPECT_FLOAT_EQ(skins_progress(), 1.0f);
    game.skins_closing = 1;
    skins_popup.disappear_timer = 0.4f;
    skins_step(0.1f);
    EXPECT_FLOAT_EQ(skins_progress(), 0.75f);
    skins_step(0.35f);
    EXPECT_FALSE(game.skins_open);
    EXPECT_FALSE(game.skins_ready);
    EXPECT_FALSE(game.skins_closing);
}

// The popup was opened on model 0 in colour 5. However the run starts while
// it is open, it starts with an unlocked skin, the popup gone and presses
// going to the game; while the popup slides in, Enter waits for it.
TEST_F(SkinsTest, StartingARunWithThePopupOpenClosesItFirst) {
    // A lobby whose play and skins buttons overlap around (100, 100).
    mkdir("ui", 0755);
    write_bytes("ui/test_lobby.lua",
                "add_placeholder2(100, 80, 'play_button', 100, 60)\n"
                "add_placeholder2(100, 120, 'skins_button', 100, 60)\n");
    assets.lobby_layout = layout_load("test_lobby.lua");
    ASSERT_NE(assets.lobby_layout, nullptr);

    enum Phase { sliding_in, shown, sliding_out, closed };
    struct Case {
        const char* name;
        Phase phase;
        uint8_t picked_model, picked_color;  // the skin when the run starts
        bool by_press;                       // a press on both buttons, else Enter
        bool plays;                          // the run starts
        uint8_t model, color;                // the skin afterwards
        std::string saved;                   // the "skin" file afterwards
    } cases[] = {
        {"Enter while it slides in", sliding_in, 0, 5, false, false, 0, 5, "<missing>"},
        {"Enter while done slides it out", sliding_out, 0, 3, false, true, 0, 3, "<missing>"},
        {"a press on play and skins together", closed, 0, 5, true, true, 0, 5, "<missing>"},
    };
    for (const Case& c : cases) {
        remove("skin");
        game.in_lobby = 1;
        game.best_score = 0;
        game.skins_open = c.phase != closed;
        game.skins_ready = c.phase == shown || c.phase == sliding_out;
        game.skins_closing = c.phase == sliding_out;
        skins_popup.skin_model_before = 0;
        skins_popup.skin_color_before = 5;
        game.skin_model = c.picked_model;
        game.skin_color = c.picked_color;
        game.joystick_active = 0;

        if (c.by_press)
            screens_mouse_down({100, 100}, true);
        else
            screens_key_down(KEY_ENTER, 0);

        EXPECT_EQ(game.skin_model, c.model) << c.name;
        EXPECT_EQ(game.skin_color, c.color) << c.name;
        EXPECT_EQ(file_bytes("skin"), c.saved) << c.name;
        if (!c.plays) {
            EXPECT_TRUE(game.in_lobby && game.skins_open && !game.skins_ready) << c.name;
            continue;
        }
        EXPECT_FALSE(game.in_lobby) << c.name;
        EXPECT_FALSE(game.skins_open || game.skins_ready || game.skins_closing) << c.name;
        screens_mouse_down({300, 500}, true);
        EXPECT_TRUE(game.joystick_active) << c.name;  // the press plants the joystick
    }

    layout_free(assets.lobby_layout);
    assets.lobby_layout = nullptr;
}

}  // namespace
