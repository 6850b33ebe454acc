// The saved files: migration marker, skin, best score, crash-safe writes.
#include <sys/stat.h>

#include <algorithm>

#include "engine/paths.h"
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
    void TearDown() override {
        save_dir_reset();
        SimTest::TearDown();
    }

    // A path under the temporary working directory.
    std::string at(const char* rel) const { return std::string(dir) + "/" + rel; }

    // Saving as start-up would set it up for a data directory no one can
    // write to (a path below a plain file: this holds for root too).
    void use_save_dir(const char* xdg, const char* home) {
        write_bytes("file", "");
        save_dir_use(save_dir_choose(at("file/data").c_str(), xdg, home));
    }

    static mode_t mode_of(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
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

TEST_F(SaveTest, SettingsSayMutedOnlyWithAOneByte) {
    struct Case {
        const char* bytes;  // nullptr = no file
        size_t size;
        bool muted;
    } cases[] = {
        {nullptr, 0, false},
        {"", 0, false},
        {"\x00", 1, false},
        {"\x01", 1, true},
        {"\x02", 1, false},
        {"\x01\x00", 2, true},  // bytes past the first are ignored
        {"1", 1, false},        // the digit is not the byte
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes ? std::string(c.bytes, c.size) : "<missing>";
        remove("settings");
        if (c.bytes) write_bytes("settings", bytes);
        EXPECT_EQ(save_load_muted(), c.muted) << testing::PrintToString(bytes);
    }
    ASSERT_TRUE(save_write_muted(true));
    EXPECT_EQ(file_bytes("settings"), std::string("\x01", 1));
    ASSERT_TRUE(save_write_muted(false));
    EXPECT_EQ(file_bytes("settings"), std::string("\x00", 1));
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

TEST_F(SaveTest, AMissingSaveDirHoldsNothingAndIsMadeWithMode0700AtTheFirstWrite) {
    struct Case {
        const char* xdg;   // relative to the temporary directory; null: unset
        const char* home;  // likewise
        const char* save_dir;
        const char* made;  // the outermost directory the first write makes
    } cases[] = {
        {"x1", "h1", "x1/torvane", "x1"},
        {"deep/er/x2", "h2", "deep/er/x2/torvane", "deep"},
        {nullptr, "h3", "h3/.local/share/torvane", "h3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save_dir);
        save_reset_for_tests();
        std::string xdg = c.xdg ? at(c.xdg) : "", home = at(c.home);
        testing::internal::CaptureStderr();
        use_save_dir(c.xdg ? xdg.c_str() : nullptr, home.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        // Reading first: no files, and nothing is made.
        game.best_score = 9;
        save_load_best_score();
        EXPECT_EQ(game.best_score, 0u);
        EXPECT_FALSE(save_load_skin());
        EXPECT_EQ(mode_of(at(c.made)), 0u);

        game.best_score = 1200;
        ASSERT_TRUE(save_write_best_score());
        EXPECT_EQ(mode_of(at(c.save_dir)), mode_t(0700));
        EXPECT_EQ(mode_of(at(c.made)), mode_t(0700));
        EXPECT_EQ(file_bytes(at((std::string(c.save_dir) + "/best_score").c_str()).c_str()),
                  std::string("\xB0\x04\x00\x00\x00\x00\x00\x00", 8));
        EXPECT_EQ(file_bytes("best_score"), "<missing>");  // not in the working directory
        game.best_score = 0;
        save_load_best_score();
        EXPECT_EQ(game.best_score, 1200u);
    }
}

TEST_F(SaveTest, WithNowhereToSaveTheGameSaysSoOnceAndPlaysOn) {
    struct Case {
        const char* name;
        const char* xdg;   // "<unset>" or a value; "@" prefixes a path under the temporary directory
        const char* home;
        const char* named;  // what the one message names
    } cases[] = {
        {"HOME unset, XDG empty", "", "<unset>", "XDG_DATA_HOME"},
        {"HOME unset, XDG relative", "rel/xdg", "<unset>", "HOME"},
        {"HOME empty, XDG unset", "<unset>", "", "HOME"},
        {"XDG below a file", "@file", "@home", "file/torvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save_reset_for_tests();
        auto value = [&](const char* v) -> std::string { return v[0] == '@' ? at(v + 1) : v; };
        std::string xdg = value(c.xdg), home = value(c.home);
        testing::internal::CaptureStderr();
        use_save_dir(std::string(c.xdg) == "<unset>" ? nullptr : xdg.c_str(),
                     std::string(c.home) == "<unset>" ? nullptr : home.c_str());
        game.best_score = 500;
        save_migrate();
        save_load_best_score();
        EXPECT_EQ(game.best_score, 0u);
        // Runs end and the skins popup closes: nothing more is said.
        for (int i = 0; i < 3; i++) {
            game.best_score = 1000u + i;
            EXPECT_FALSE(save_write_best_score());
            EXPECT_FALSE(save_write_skin());
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
        for (const char* f : {"migration_id", "skin", "best_score", "file/data"})
            EXPECT_EQ(file_bytes(f), "<missing>") << f;
        remove("file");
    }
}

TEST_F(SaveTest, ASaveDirThatCannotBeMadeIsReportedOnceAtTheFirstWrite) {
    const std::string xdg = at("later");
    use_save_dir(xdg.c_str(), nullptr);
    // After the choice a plain file takes the directory's place.
    write_bytes("later", "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_write_best_score());
    EXPECT_FALSE(save_write_skin());
    EXPECT_FALSE(save_write_best_score());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(xdg + "/torvane"), std::string::npos) << err;
    EXPECT_FALSE(save_load_skin());
}

}  // namespace
