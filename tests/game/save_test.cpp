// The saved files: migration marker, skin, best score, crash-safe writes.
#include <sys/stat.h>

#include "game/save.h"
#include "sim_fixture.h"

namespace {

class SaveTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        save_reset_for_tests();
        game.skin_color = 5;
    }
};

TEST_F(SaveTest, MigrationMarkerIsWrittenOnlyWhenNotOne) {
    struct Case {
        const char* before;  // nullptr = no file
        std::string after;
    } cases[] = {
        {nullptr, std::string("\x01", 1)},
        {"\x00", std::string("\x01", 1)},
        {"\x02", std::string("\x01", 1)},
    };
    for (const Case& c : cases) {
        save_reset_for_tests();
        remove("migration_id");
        if (c.before) write_bytes("migration_id", std::string(c.before, 1));
        write_bytes("skin", std::string("\x02\x07", 2));
        save_migrate();
        EXPECT_EQ(file_bytes("migration_id"), c.after);
        EXPECT_EQ(file_bytes("skin"), std::string("\x02\x07", 2));  // other files untouched
    }
}

TEST_F(SaveTest, SkinFileIsReadOnlyWhenValid) {
    struct Case {
        std::string bytes;  // empty = no file
        bool exists;
        uint8_t model, color;
    } cases[] = {
        {"", false, 0, 5},
        {std::string("\x02\x0b", 2), true, 2, 11},
        {std::string("\x03", 1), true, 0, 5},      // too short
        {std::string("\x04\x01", 2), true, 0, 5},  // model out of range
        {std::string("\x01\x0c", 2), true, 0, 5},  // colour out of range
    };
    for (const Case& c : cases) {
        game.skin_model = 0;
        game.skin_color = 5;
        remove("skin");
        if (!c.bytes.empty()) write_bytes("skin", c.bytes);
        EXPECT_EQ(save_load_skin(), c.exists);
        EXPECT_EQ(game.skin_model, c.model);
        EXPECT_EQ(game.skin_color, c.color);
    }
}

TEST_F(SaveTest, ASavedModelTheBestScoreHasNotUnlockedFallsBackToTheFirst) {
    struct Case {
        uint8_t model;
        uint64_t best;
        uint8_t expected;
    } cases[] = {
        {1, 19999, 0}, {1, 20000, 1}, {3, 99999, 0}, {3, 100000, 3}, {2, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        write_bytes("skin", std::string{char(c.model), '\x07'});
        write_bytes("best_score", std::string(reinterpret_cast<const char*>(&c.best), 8));
        game.skin_model = 0;
        game.skin_color = 5;
        ASSERT_TRUE(save_load_skin());
        save_load_best_score();
        save_drop_locked_model();
        EXPECT_EQ(game.skin_model, c.expected) << "model " << int(c.model) << " best " << c.best;
        EXPECT_EQ(game.skin_color, 7);  // the colour is never locked
    }
}

TEST_F(SaveTest, BestScoreBytesAreLittleEndian) {
    game.best_score = 1200;
    ASSERT_TRUE(save_write_best_score());
    EXPECT_EQ(file_bytes("best_score"), std::string("\xB0\x04\x00\x00\x00\x00\x00\x00", 8));
    game.best_score = 0;
    save_load_best_score();
    EXPECT_EQ(game.best_score, 1200u);

    write_bytes("best_score", std::string("\x01\x02\x03", 3));  // short: no best score
    save_load_best_score();
    EXPECT_EQ(game.best_score, 0u);
    remove("best_score");
    game.best_score = 7;
    save_load_best_score();
    EXPECT_EQ(game.best_score, 0u);
}

TEST_F(SaveTest, WritesReplaceWholeFilesAndFailuresKeepTheOld) {
    game.skin_model = 3;
    game.skin_color = 9;
    ASSERT_TRUE(save_write_skin());
    EXPECT_EQ(file_bytes("skin"), std::string("\x03\x09", 2));
    EXPECT_EQ(file_bytes("skin.tmp"), "<missing>");  // no temporary left behind

    // A directory that cannot be written: the write fails with one message
    // and the old file stays whole.
    if (geteuid() != 0) {
        chmod(".", 0555);
        game.skin_model = 1;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_write_skin());
        std::string err = testing::internal::GetCapturedStderr();
        chmod(".", 0755);
        EXPECT_NE(err.find("skin"), std::string::npos);
        EXPECT_EQ(file_bytes("skin"), std::string("\x03\x09", 2));
    }
    // A name whose temporary cannot be created (its directory is missing).
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_write_file("no_such_dir/skin", "x", 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no_such_dir/skin"), std::string::npos);
}

}  // namespace
