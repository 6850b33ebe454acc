// The skins popup's timers and button positions.
#include "engine/engine.h"
#include "game/skins.h"
#include "sim_fixture.h"

namespace {

class SkinsTest : public SimTest {
protected:
    float saved_w = 0, saved_h = 0;
    void SetUp() override {
        SimTest::SetUp();
        saved_w = screen_w, saved_h = screen_h;
        screen_w = 540, screen_h = 960;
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
        screen_w = saved_w, screen_h = saved_h;
        SimTest::TearDown();
    }
};

TEST_F(SkinsTest, ButtonCentres) {
    skins_step(0.01f);
    const float xs[4] = {135, 225, 315, 405};
    for (int m = 0; m < 4; m++) {
        EXPECT_FLOAT_EQ(skins_popup.model_button_centres[m].x, xs[m]);
        EXPECT_FLOAT_EQ(skins_popup.model_button_centres[m].y, 368);
    }
    for (int c = 0; c < 12; c++) {
        EXPECT_FLOAT_EQ(skins_popup.color_button_centres[c].x, 150 + 48 * (c % 6));
        EXPECT_FLOAT_EQ(skins_popup.color_button_centres[c].y, c < 6 ? 516 : 564);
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

}  // namespace
