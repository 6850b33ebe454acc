// The game's configuration variables and the shipped "config.txt".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/config.h"
#include "engine/files.h"
#include "game/tunables.h"

namespace {

class TunablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_clear();
        memset(&tunables, 0, sizeof tunables);
        register_game_config();
    }
    void TearDown() override { config_clear(); }
};

TEST_F(TunablesTest, RegistersAllInOrderInTorvaneSection) {
    ASSERT_EQ(config_registry.count, GAME_CONFIG_VAR_COUNT);
    EXPECT_STREQ(config_registry.entries[0].name, "desc_color");
    EXPECT_STREQ(config_registry.entries[9].name, "iso_ortho");
    EXPECT_STREQ(config_registry.entries[39].name, "map_w");
    EXPECT_STREQ(config_registry.entries[88].name, "water_speed");
    std::set<std::string> names;
    for (int i = 0; i < config_registry.count; i++) {
        const ConfigVar& v = config_registry.entries[i];
        EXPECT_STREQ(v.section, "torvane");
        EXPECT_TRUE(v.type_flags || v.type_flags2) << v.name;
        names.insert(v.name);
    }
    EXPECT_EQ(names.size(), size_t(GAME_CONFIG_VAR_COUNT));
    EXPECT_EQ(config_registry.hook_count, 1);
}

TEST_F(TunablesTest, ParsesEveryTypeAndDerives) {
    config_parse(
        "[torvane]\n"
        "light_dir=0,-2,0\n"
        "map_w=30\n"
        "bg_color=1,2,3\n"
        "score_label_color=10,20,30,40\n"
        "enemy_move_speeds=1,2,3,4,5,6,7\n"
        "hp_bar_size=40,6\n"
        "xp_bar_size=320,32\n");
    config_run_hooks();
    EXPECT_EQ(tunables.map_w, 30);
    EXPECT_EQ(tunables.bg_color.b, 3);
    EXPECT_EQ(tunables.score_label_color, 0x281E140Au);
    EXPECT_FLOAT_EQ(tunables.enemy_move_speeds[6], 7.0f);
    EXPECT_FLOAT_EQ(tunables.light_dir_unit.y, -1.0f);
    EXPECT_FLOAT_EQ(tunables.hp_bar_w, 40.0f);
    EXPECT_FLOAT_EQ(tunables.hp_bar_h, 6.0f);
    EXPECT_FLOAT_EQ(tunables.xp_bar_w, 320.0f);
    EXPECT_FLOAT_EQ(tunables.xp_bar_h, 32.0f);

    config_parse("[torvane]\nlight_dir=1,-2,1\n");
    derive_config();
    const float r6 = std::sqrt(6.0f);
    EXPECT_NEAR(tunables.light_dir_unit.x, 1 / r6, 1e-6);
    EXPECT_NEAR(tunables.light_dir_unit.y, -2 / r6, 1e-6);
    EXPECT_FLOAT_EQ(tunables.light_dir.y, -2.0f);  // the configured vector itself is kept
}

// The shipped file must set every registered key, with every list complete:
// a key left out would silently read as 0.
TEST_F(TunablesTest, ShippedConfigSetsEveryKey) {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    ASSERT_NE(text, nullptr) << "config.txt must sit beside the test program";

    // Fill every variable with a sentinel byte pattern; any byte the file does
    // not overwrite keeps it.
    memset(&tunables, 0xA5, offsetof(Tunables, light_dir_unit));
    config_parse(text);
    free(text);

    for (const TunableInfo& t : TUNABLE_TABLE) {
        size_t size;
        if (t.list_count) size = t.list_count * sizeof(float);
        else if (t.type_flags == CONFIG_INT16) size = 2;
        else if (t.type_flags == CONFIG_VEC3) size = 12;
        else if (t.type_flags2 == CONFIG2_RGB) size = 3;
        else size = 4;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&tunables) + t.offset;
        // Each element must differ from the all-0xA5 sentinel.
        size_t elem = t.type_flags2 == CONFIG2_RGB || t.type_flags2 == CONFIG2_RGBA ? size
                      : t.type_flags == CONFIG_INT16                              ? 2
                                                                                  : 4;
        for (size_t off = 0; off < size; off += elem) {
            bool all_sentinel = true;
            for (size_t b = 0; b < elem; b++) all_sentinel &= p[off + b] == 0xA5;
            EXPECT_FALSE(all_sentinel) << t.key << " element " << off / elem
                                       << " is not set by config.txt";
        }
    }
}

TEST_F(TunablesTest, ShippedConfigKeepsEnemySpeedsBelowPlayer) {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    ASSERT_NE(text, nullptr);
    config_parse(text);
    free(text);
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        if (i == 6) continue;  // type 6 follows its own speed rule
        EXPECT_LT(tunables.enemy_move_speeds[i], tunables.player_move_speed) << i;
    }
    // Only the types with bullet models fire.
    for (int i : {0, 1, 2, 6}) EXPECT_EQ(tunables.enemy_bullet_intervals[i], 0.0f) << i;
}

}  // namespace
