// Level tables, level-up offers and texts, applying upgrades, confetti.
#include <sys/stat.h>

#include <numeric>
#include <set>
#include <vector>

#include "game/flow.h"
#include "game/player.h"
#include "game/progression.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/screens.h"
#include "sim_fixture.h"

namespace {

// Every test starts from level 1 with round tunables, so expected values can be written as
// literals. For example, a maximum-health pick heals to 130 (100 plus the first +30% offer), slow
// motion lasts 0.5 s and the level-up card appears over 0.4 s.
class ProgressionTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        build_xp_tables();
        tunables.player_bullet_damage = 10;
        tunables.bullet_speed = 10;
        tunables.bullet_interval = 0.5f;
        tunables.bullet_shoot_radius = 5;
        tunables.player_move_speed = 4;
        tunables.player_initial_hp = 100;
        tunables.bomb_damage = 50;
        tunables.bomb_radius = 4;
        tunables.magnet_duration = 5;
        tunables.magnet_radius = 8;
        tunables.slow_motion_duration = 0.5f;
        tunables.level_up_appear_duration = 0.4f;
        game.level = 1;
        // Loads level 1's XP start, need and threshold, which the offer and xp-bar expectations
        // below build on.
        load_level_entries(1);
        game.last_interlude_time = game_clock();  // the gate lets choices through at once
    }
};

// Each level needs 20 XP more than the one before (80, 100, 120, …), and a level starts at the sum
// of all earlier needs. So level 47 starts at 46·60 + 20·1081 = 24380 and needs 60 + 20·47 = 1000.
TEST_F(ProgressionTest, LevelTables) {
    struct Case {
        uint16_t level;
        uint32_t start, needed, threshold;
    } cases[] = {
        {1, 0, 80, 80},
        {2, 80, 100, 180},
        {3, 180, 120, 300},
        {47, 46 * 60 + 20 * (46 * 47 / 2), 1000, 0},
    };
    for (const Case& c : cases) {
        load_level_entries(c.level);
        EXPECT_EQ(game.xp_level_start, c.start) << c.level;
        EXPECT_EQ(game.xp_needed, c.needed) << c.level;
        if (c.threshold) {
            EXPECT_EQ(game.xp_next_threshold, c.threshold) << c.level;
        }
        EXPECT_EQ(game.xp_next_threshold, game.xp_level_start + game.xp_needed);
    }
    // XP_STEPS is indexed by level, and index 0 holds 0 so that level 1's step sits at index 1.
    EXPECT_EQ(XP_STEPS[0], 0);
    EXPECT_EQ(XP_STEPS[1], 80);
    EXPECT_EQ(XP_STEPS[47], 1000);
}

// Past the table, each further level needs the last step of 1000 again, so level n+1 starts
// exactly where level n ends.
TEST_F(ProgressionTest, PastTheLastLevelTheLastStepRepeats) {
    load_level_entries(999);
    uint32_t end_999 = game.xp_next_threshold;
    load_level_entries(1000);
    EXPECT_EQ(game.xp_level_start, end_999);
    EXPECT_EQ(game.xp_needed, 1000u);
    load_level_entries(1001);
    EXPECT_EQ(game.xp_level_start, end_999 + 1000);
    // At the largest value a uint16_t can hold, a level-up must leave the counter unchanged.
    game.level = 0xFFFF;
    level_up();  // the level counter stays put instead of wrapping
    EXPECT_EQ(game.level, 0xFFFF);
}

// Over 200 seeds the two offers must differ and both be valid kinds. The checks after the loop
// look at the state left by the last seed.
TEST_F(ProgressionTest, LevelUpOpensTheChoiceWithTwoDifferentOffers) {
    for (uint32_t seed = 1; seed <= 200; seed++) {
        rng_seed(seed);
        game.level_up_open = 0;
        game.level = 1;
        level_up();
        ASSERT_NE(game.level_up_option_a, game.level_up_option_b) << seed;
        ASSERT_LT(game.level_up_option_a, UPGRADE_KIND_COUNT);
        ASSERT_LT(game.level_up_option_b, UPGRADE_KIND_COUNT);
    }
    EXPECT_TRUE(game.level_up_open);
    EXPECT_TRUE(game.confetti_active);
    EXPECT_EQ(game.level, 2);
    // 180 is level 2's threshold, 80 + 100, as in LevelTables.
    EXPECT_EQ(game.xp_next_threshold, 180u);
    EXPECT_EQ(texts[GameText::level], "Level 2");
    EXPECT_FLOAT_EQ(game.level_up_appear_timer, 0.4f);
    // The offer texts shown on screen must be the same strings that upgrade_texts gives for option
    // a.
    UpgradeTexts a = upgrade_texts(game.level_up_option_a);
    EXPECT_EQ(texts[GameText::offer_a_gain], a.gain);
    EXPECT_EQ(texts[GameText::offer_a_word2], a.word2);
}

TEST_F(ProgressionTest, AStreamThatNeverVariesStillGivesTwoDifferentOffers) {
    rng_seed(0);  // every word of this stream is 0, so every draw agrees
    level_up();
    EXPECT_TRUE(game.level_up_open);
    EXPECT_LT(game.level_up_option_a, UPGRADE_KIND_COUNT);
    EXPECT_LT(game.level_up_option_b, UPGRADE_KIND_COUNT);
    // When every draw is equal, the second offer cannot simply repeat the draw, yet it must still
    // differ from the first.
    EXPECT_NE(game.level_up_option_a, game.level_up_option_b);
    EXPECT_EQ(texts[GameText::offer_b_word1], upgrade_texts(game.level_up_option_b).word1);
}

// Keys and presses on the level-up screen, with card buttons that touch at
// x = 150 so one press there lies on both.
TEST_F(ProgressionTest, OneLevelUpTakesOneChoice) {
    // The layout is written under ui/ but loaded by its bare name, so layout_load resolves names
    // under that directory.
    mkdir("ui", 0755);
    write_bytes("ui/test_cards.lua",
                "add_placeholder2(100, 100, 'left_button', 100, 100)\n"
                "add_placeholder2(200, 100, 'right_button', 100, 100)\n");
    assets.level_up_layout = layout_load("test_cards.lua");
    ASSERT_NE(assets.level_up_layout, nullptr);

    // press_both lands on the spot where the two card buttons meet.
    enum Input { key_1, key_2, press_left, press_right, press_both };
    struct Case {
        const char* name;
        bool close_waits;  // the gate holds the close for an interlude
        std::vector<Input> inputs;
        bool takes_a;  // the one choice is the left offer, else the right
    } cases[] = {
        {"1 then 2 before the close", true, {key_1, key_2}, true},
        {"1 then 1 before the close", true, {key_1, key_1}, true},
        {"2 then the left card before the close", true, {key_2, press_left}, false},
        {"right card then 1 before the close", true, {press_right, key_1}, false},
        {"one press on both cards", true, {press_both}, true},
        {"one press on both cards, closing at once", false, {press_both}, true},
    };
    for (const Case& c : cases) {
        game.level_up_open = 0;
        std::fill(std::begin(game.upgrade_levels), std::end(game.upgrade_levels), 0);
        // With the last interlude 100 s back, the gate holds the close in pending_continuation.
        // With it at the current clock, close_level_up runs at once.
        game.last_interlude_time = game_clock() - (c.close_waits ? 100.0 : 0.0);
        level_up();
        // Readiness is set directly instead of stepping the appear timer.
        game.level_up_ready = 1;
        // The two offers are captured before any input, because the pick and the close may change
        // the game state.
        const uint8_t a = game.level_up_option_a, b = game.level_up_option_b;
        for (Input in : c.inputs) {
            switch (in) {
            case key_1:
                screens_key_down(KEY_1, 0);
                break;
            case key_2:
                screens_key_down(KEY_2, 0);
                break;
            case press_left:
                screens_mouse_down({100, 100}, true);
                break;
            case press_right:
                screens_mouse_down({200, 100}, true);
                break;
            case press_both:
                screens_mouse_down({150, 100}, true);
                break;
            }
            level_up_take_pick();  // the next update takes what was picked
        }
        // The sum over all upgrade levels must be exactly 1. A second key or press after the first
        // pick, or one press that lies on both cards, must not take a second upgrade.
        const int total =
            std::accumulate(std::begin(game.upgrade_levels), std::end(game.upgrade_levels), 0);
        EXPECT_EQ(total, 1) << c.name;
        EXPECT_EQ(game.upgrade_levels[c.takes_a ? a : b], 1) << c.name;
        // The screen is still open only in the cases where the close waits for an interlude.
        EXPECT_EQ(game.level_up_open != 0, c.close_waits) << c.name;
        if (c.close_waits) {
            // The interlude ends: the held close runs, and the next screen
            // takes a choice again.
            ASSERT_EQ(game.pending_continuation, close_level_up) << c.name;
            // This runs the held close as the end of the interlude would, then clears it so no
            // later update runs it again.
            game.pending_continuation();
            game.pending_continuation = nullptr;
            EXPECT_FALSE(game.level_up_open) << c.name;
        }
        screens_key_down(KEY_2, 0);  // the screen has closed: nothing to choose
        level_up_take_pick();
        EXPECT_EQ(
            std::accumulate(std::begin(game.upgrade_levels), std::end(game.upgrade_levels), 0), 1)
            << c.name;
    }
    // This is a fresh level-up under the last case's gate, where the close is not held. Key 2
    // takes the right-hand offer.
    std::fill(std::begin(game.upgrade_levels), std::end(game.upgrade_levels), 0);
    level_up();
    screens_key_down(KEY_2, 0);
    level_up_take_pick();
    EXPECT_EQ(game.upgrade_levels[game.level_up_option_b], 1);

    // The layout is freed and the pointer cleared, so later tests never see a dangling layout.
    layout_free(assets.level_up_layout);
    assets.level_up_layout = nullptr;
}

// The gain shrinks with each level already taken. Index n is the upgrade level before the pick, so
// the messages number the offers from 1.
TEST_F(ProgressionTest, OfferTextsFollowTheGrowthRule) {
    struct Case {
        uint8_t kind;
        const char* gains[6];
        const char* word1;
        const char* word2;
    } cases[] = {
        {0, {"+20%", "+16%", "+13%", "+10%", "+8%", "+7%"}, "Bullet", "Damage"},
        {1, {"+20%", "+16%", "+13%", "+10%", "+8%", "+7%"}, "Bullet", "Speed"},
        {2, {"+25%", "+19%", "+15%", "+11%", "+9%", "+7%"}, "Shooting", "Rate"},
        {3, {"+20%", "+14%", "+10%", "+7%", "+5%", "+3%"}, "Shooting", "Range"},
        {4, {"+20%", "+14%", "+10%", "+7%", "+5%", "+3%"}, "Movement", "Speed"},
        {5, {"+30%", "+24%", "+19%", "+15%", "+12%", "+10%"}, "Maximum", "Health"},
        {6, {"+20%", "+16%", "+13%", "+10%", "+8%", "+7%"}, "Bomb", "Damage"},
        {7, {"+10%", "+7%", "+5%", "+3%", "+2%", "+2%"}, "Bomb", "Range"},
        {8, {"+30%", "+21%", "+15%", "+10%", "+7%", "+5%"}, "Magnet", "Duration"},
        {9, {"+20%", "+16%", "+13%", "+10%", "+8%", "+7%"}, "Magnet", "Range"},
    };
    for (const Case& c : cases) {
        for (int n = 0; n < 6; n++) {
            game.upgrade_levels[c.kind] = uint8_t(n);
            UpgradeTexts t = upgrade_texts(c.kind);
            EXPECT_STREQ(t.gain, c.gains[n]) << int(c.kind) << " offer " << n + 1;
            EXPECT_STREQ(t.word1, c.word1);
            EXPECT_STREQ(t.word2, c.word2);
        }
        // At the cap of 255 the gain reads "+0%". The level is then reset so the next kind's cases
        // start clean.
        game.upgrade_levels[c.kind] = 255;
        EXPECT_STREQ(upgrade_texts(c.kind).gain, "+0%");
        game.upgrade_levels[c.kind] = 0;
    }
    // Kind 10 lies past the ten kinds listed above, and it gives an empty gain string.
    UpgradeTexts none = upgrade_texts(10);
    EXPECT_STREQ(none.gain, "");
}

// Before the pick, xp is 100 and level 2 starts at 80 and needs 100. So the xp bar must read (100
// − 80) / 100 = 0.2 after the choice closes.
TEST_F(ProgressionTest, ApplyingAnUpgradeClosesTheChoiceIntoSlowMotion) {
    game.level_up_open = game.level_up_ready = 1;
    game.player_hp = 60;
    game.xp = 100;
    load_level_entries(2);
    apply_upgrade(UPGRADE_MAX_HEALTH);
    EXPECT_EQ(game.upgrade_levels[UPGRADE_MAX_HEALTH], 1);
    EXPECT_FLOAT_EQ(game.player_hp, 130);  // healed to the new maximum
    EXPECT_FALSE(game.level_up_open);
    EXPECT_FALSE(game.level_up_ready);
    EXPECT_FLOAT_EQ(game.xp_bar_value, 20.0f / 100.0f);
    EXPECT_FLOAT_EQ(game.slow_motion_timer, 0.5f);

    // At 255 the upgrade level saturates instead of wrapping to 0.
    game.upgrade_levels[UPGRADE_RANGE] = 255;
    apply_upgrade(UPGRADE_RANGE);
    EXPECT_EQ(game.upgrade_levels[UPGRADE_RANGE], 255);  // stops instead of wrapping to 0
}

// Over 0.5 s, vy grows by 200, which is 400 units/s² of fall. The position moves by the new vy
// times dt, not the old one.
TEST_F(ProgressionTest, ConfettiFallsShrinksAndEnds) {
    level_up();
    ConfettiPiece first = game.confetti[0];
    confetti_step(0.5f);
    const ConfettiPiece& p = game.confetti[0];
    EXPECT_NEAR(p.vy, first.vy + 200.0f, 1e-3);
    EXPECT_NEAR(p.y, first.y + (first.vy + 200.0f) * 0.5f, 1e-2);
    EXPECT_LT(p.size, first.size);
    // Ten more 0.5 s steps bring the total to 5.5 s, past the longest confetti life.
    for (int i = 0; i < 10; i++) confetti_step(0.5f);  // all live at most 4 s
    EXPECT_FALSE(game.confetti_active);
}

}  // namespace
