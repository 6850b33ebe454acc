// The saved files: migration marker, skin, best score, crash-safe writes,
// and what a hostile save directory cannot do.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/command_line.h"
#include "engine/paths.h"
#include "engine/engine.h"
#include "game/replay.h"
#include "presentation/save.h"
#include "presentation/scores.h"
#include "game/sim_fixture.h"
#include "said.h"

namespace {

// The default controls as the settings record holds them: W none, S none,
// A none, D none, Esc B, M none, P none, 1 X, 2 Y, Q none.
const std::string DEFAULT_CONTROLS(
    "\x29\xff\x25\xff\x13\xff\x16\xff\x31\x01\x1f\xff\x22\xff\x08\x02\x09\x03\x23\xff", 20);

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
        save_dir_use(save_dir_choose(at("file/data").c_str(), true, xdg, home));
    }

    static mode_t mode_of(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    // The names in a directory, sorted, without "." and "..".
    static std::vector<std::string> names_in(const char* path) {
        std::vector<std::string> out;
        DIR* d = opendir(path);
        while (const dirent* e = d ? readdir(d) : nullptr)
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                out.push_back(e->d_name);
        if (d) closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool is_link(const char* path) {
        struct stat st;
        return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    }
};

const char* const SAVED_NAMES[] = {"migration_id", "skin", "best_score", "settings"};

// Writes every saved file the way play does: the marker, a death with a new
// best score, the skins popup closing, M.
void save_everything() {
    save_migrate();
    game.best_score = 4321;
    save_write_best_score();
    game.skin_model = 0;
    game.skin_color = 3;
    save_write_skin();
    save_write_settings({true, 70, false, MSAA_AUTO, false});
}

bool muted_on_disk() {
    SavedSettings s = {};
    save_load_settings(&s);
    return s.muted;
}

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

// Each field of "settings" is taken when valid; one the file lacks (the
// one-byte file of earlier versions) or holds nonsense in keeps config.txt's.
TEST_F(SaveTest, SettingsTakeEachValidFieldAndKeepTheDefaultsForTheRest) {
    const SavedSettings D = {false, 55, false, 2, false};  // as config.txt gave them
    struct Case {
        const char* bytes;  // nullptr = no file
        size_t size;
        SavedSettings expected;
        int32_t taken;
    } cases[] = {
        {nullptr, 0, D, 0},
        {"", 0, D, 0},
        {"\x00", 1, D, 1},
        {"\x01", 1, {true, 55, false, 2, false}, 1},  // an earlier version's muted sound
        {"\x02", 1, D, 0},
        {"1", 1, D, 0},  // the digit is not the byte
        {"\x00\x64\x01\x00\x01", 5, {false, 100, true, MSAA_AUTO, true}, 5},
        {"\x01\x28\x00\x01\x00", 5, {true, 40, false, 0, false}, 5},
        {"\x00\x00\x01\x08\x01\xff\xff", 7, {false, 0, true, 8, true}, 5},  // extra bytes
        {"\x01\x65\x02\x05\x02", 5, {true, 55, false, 2, false}, 1},        // out of range
        {"\x00\x1e\x00\xff", 4, {false, 30, false, 2, false}, 3},
        // Online scores and the name.
        {"\x00\x37\x00\x02\x00\x02\x03"
         "Ace",
         10,
         {false, 55, false, 2, false, OnlineScores::all, "Ace"},
         7},
        {"\x00\x37\x00\x02\x00\x01\x03 ab",
         10,  // a name that starts with a space
         {false, 55, false, 2, false, OnlineScores::daily, ""},
         6},
        {"\x00\x37\x00\x02\x00\x03\x05"
         "Ace",
         10,  // online 3; a name longer than the file
         {false, 55, false, 2, false, OnlineScores::off, ""},
         5},
        {"\x00\x37\x00\x02\x00\x01\x02\x1b[",
         9,  // control bytes
         {false, 55, false, 2, false, OnlineScores::daily, ""},
         6},
        // The music's volume, reduced motion and the interface scale.
        {"\x00\x37\x00\x02\x00\x02\x03"
         "Ace\0\0\0\0\0\0\0\0\0\0\0\0\0"
         "\x28\x01\x02",
         26,
         {false, 55, false, 2, false, OnlineScores::all, "Ace", 40, true, 2},
         10},
        {"\x00\x37\x00\x02\x00\x02\x03"
         "Ace\0\0\0\0\0\0\0\0\0\0\0\0\0"
         "\x00",
         24,
         {false, 55, false, 2, false, OnlineScores::all, "Ace", 0},
         8},
        {"\x00\x37\x00\x02\x00\x02\x03"
         "Ace\0\0\0\0\0\0\0\0\0\0\0\0\0"
         "\x65\x02\x03",
         26,
         {false, 55, false, 2, false, OnlineScores::all, "Ace"},
         7},  // out of range
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes ? std::string(c.bytes, c.size) : "<missing>";
        remove("settings");
        if (c.bytes) write_bytes("settings", bytes);
        SavedSettings s = D;
        EXPECT_EQ(save_load_settings(&s), c.taken) << testing::PrintToString(bytes);
        EXPECT_EQ(s.muted, c.expected.muted) << testing::PrintToString(bytes);
        EXPECT_EQ(s.sound_volume, c.expected.sound_volume) << testing::PrintToString(bytes);
        EXPECT_EQ(s.fullscreen, c.expected.fullscreen) << testing::PrintToString(bytes);
        EXPECT_EQ(s.msaa_samples, c.expected.msaa_samples) << testing::PrintToString(bytes);
        EXPECT_EQ(s.show_fps, c.expected.show_fps) << testing::PrintToString(bytes);
        EXPECT_EQ(s.online, c.expected.online) << testing::PrintToString(bytes);
        EXPECT_STREQ(s.player_name, c.expected.player_name) << testing::PrintToString(bytes);
        EXPECT_EQ(s.music_volume, c.expected.music_volume) << testing::PrintToString(bytes);
        EXPECT_EQ(s.reduced_motion, c.expected.reduced_motion) << testing::PrintToString(bytes);
        EXPECT_EQ(s.ui_scale, c.expected.ui_scale) << testing::PrintToString(bytes);
    }
    const std::string no_name = std::string(17, '\0') + "\x3c" + std::string(2, '\0');
    const std::string tail = DEFAULT_CONTROLS + std::string(1, '\0');  // and quality Auto
    ASSERT_TRUE(save_write_settings({true, 30, true, 8, false}));
    EXPECT_EQ(file_bytes("settings"),
              std::string("\x01\x1e\x01\x08\x00\x00", 6) + no_name + tail);
    ASSERT_TRUE(save_write_settings({false, 0, false, MSAA_AUTO, true}));
    EXPECT_EQ(file_bytes("settings"),
              std::string("\x00\x00\x00\x00\x01\x00", 6) + no_name + tail);
    ASSERT_TRUE(save_write_settings({false, 100, false, 0, false, OnlineScores::daily, "Tank0042"}));
    EXPECT_EQ(file_bytes("settings"), std::string("\x00\x64\x00\x01\x00\x01\x08Tank0042", 15) +
                                          std::string(8, '\0') + "\x3c" + std::string(2, '\0') +
                                          tail);
    SavedSettings music = {false, 100, false, 0, false, OnlineScores::off, "", 100, true, 1};
    ASSERT_TRUE(save_write_settings(music));
    EXPECT_EQ(file_bytes("settings").substr(23, 3), "\x64\x01\x01");

    // The quality, after the controls: read back; a value past Low keeps
    // config.txt's; a 46-byte record (before the quality) is read whole.
    music.quality = QualitySetting::low;
    ASSERT_TRUE(save_write_settings(music));
    std::string bytes = file_bytes("settings");
    ASSERT_EQ(bytes.size(), SETTINGS_QUALITY_AT + 1);
    EXPECT_EQ(bytes[SETTINGS_QUALITY_AT], '\x03');
    for (auto [last, quality, taken] : {std::tuple{'\x03', QualitySetting::low, 12},
                                        {'\x04', QualitySetting::medium, 11}}) {
        bytes[SETTINGS_QUALITY_AT] = last;
        write_bytes("settings", bytes);
        SavedSettings s = D;
        s.quality = QualitySetting::medium;  // as config.txt gave it
        EXPECT_EQ(save_load_settings(&s), taken);
        EXPECT_EQ(s.quality, quality);
    }
    write_bytes("settings", bytes.substr(0, SETTINGS_QUALITY_AT));
    SavedSettings older = D;
    EXPECT_EQ(save_load_settings(&older), 11);
    EXPECT_EQ(older.quality, QualitySetting::automatic);
    EXPECT_TRUE(older.reduced_motion);
}

// The controls (bytes 26..45: each action's key, then its button) are taken
// whole when the record has them all and they make a table the game can
// play with; else the defaults stay, whatever else the record holds.
TEST_F(SaveTest, SettingsControlsAreTakenWholeOrNotAtAll) {
    const std::string head = std::string("\x00\x37\x00\x02\x00\x00\x00", 7) + std::string(19, '\0');
    ASSERT_EQ(head.size(), SETTINGS_CONTROLS_AT);
    // The defaults with some bytes changed: {offset in the controls, byte}.
    auto with = [](std::initializer_list<std::pair<size_t, int>> changes) {
        std::string c = DEFAULT_CONTROLS;
        for (auto [at, byte] : changes) c[at] = char(byte);
        return c;
    };
    constexpr int KEY_I = 27, KEY_TAB = 51;
    struct Case {
        const char* name;
        std::string controls;  // after the first 26 bytes; none: an earlier 23-byte record
        bool taken;
    } cases[] = {
        {"an earlier version's 23 bytes", std::string(), false},
        {"cut short", DEFAULT_CONTROLS.substr(0, 19), false},
        {"the defaults", DEFAULT_CONTROLS, true},
        {"steer up on I, choice 1 on LB", with({{0, KEY_I}, {15, GAMEPAD_BUTTON_LEFT_BUMPER}}),
         true},
        {"nothing bound", std::string(20, '\xff'), true},
        {"a longer record", with({{0, KEY_I}}) + "\x07\x07", true},
        {"key 0", with({{0, 0}}), false},
        {"a key past the table", with({{2, 88}}), false},
        {"a button's code for a key", with({{4, gamepad_code(GAMEPAD_BUTTON_LEFT_BUMPER)}}), false},
        {"a button past the pad's", with({{1, GAMEPAD_BUTTON_COUNT}}), false},
        {"one key twice", with({{18, KEY_W}}), false},
        {"one button twice", with({{17, GAMEPAD_BUTTON_X}}), false},
        {"Enter", with({{10, KEY_ENTER}}), false},
        {"Escape for mute", with({{8, KEY_TAB}, {10, KEY_ESCAPE}}), false},
        {"an arrow", with({{0, KEY_UP}}), false},
        {"the d-pad", with({{1, GAMEPAD_BUTTON_DPAD_UP}}), false},
        {"A", with({{19, GAMEPAD_BUTTON_A}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove("settings");
        write_bytes("settings", head.substr(0, c.controls.empty() ? 23 : head.size()) + c.controls);
        SavedSettings s = {false, 55, false, 2, false};
        const int32_t taken = save_load_settings(&s);
        // The other fields: seven in 23 bytes, ten in 26.
        EXPECT_EQ(taken, (c.controls.empty() ? 7 : 10) + (c.taken ? 1 : 0));
        const Bindings expected = c.taken ? [&] {
            Bindings b;
            for (uint8_t i = 0; i < ACTION_COUNT; i++) {
                b.keys[i] = uint8_t(c.controls[2 * i]);
                b.buttons[i] = uint8_t(c.controls[2 * i + 1]);
            }
            return b;
        }()
                                          : bindings_default();
        EXPECT_EQ(memcmp(&s.controls, &expected, sizeof expected), 0);
        EXPECT_TRUE(bindings_valid(s.controls));
    }
    // What is written is read back.
    SavedSettings s = {false, 55, false, 2, false};
    ASSERT_EQ(bindings_bind(&s.controls, Action::quit, KEY_I).refusal, BindRefusal::none);
    ASSERT_EQ(bindings_bind(&s.controls, Action::mute, gamepad_code(GAMEPAD_BUTTON_GUIDE)).refusal,
              BindRefusal::none);
    ASSERT_TRUE(save_write_settings(s));
    SavedSettings back = {};
    save_load_settings(&back);
    EXPECT_EQ(memcmp(&back.controls, &s.controls, sizeof s.controls), 0);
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

// After an update the best score is written only when the run raised it past
// what was read or last written, and only once for each raise.
TEST_F(SaveTest, ARaisedBestScoreIsWrittenOnceAfterTheUpdate) {
    const std::string old_file(8, char(0xEE));
    struct Case {
        uint64_t on_disk, best_after_update;
        std::string file;
    } cases[] = {
        {1000, 1200, std::string("\xB0\x04\0\0\0\0\0\0", 8)},
        {0, 5000000000ull, std::string("\x00\xF2\x05\x2A\x01\0\0\0", 8)},
        {1200, 1200, old_file},
        {0, 0, old_file},
    };
    for (const Case& c : cases) {
        save_reset_for_tests();
        write_bytes("best_score", std::string(reinterpret_cast<const char*>(&c.on_disk), 8));
        save_load_best_score();
        write_bytes("best_score", old_file);  // shows whether a write happens
        game.best_score = c.best_after_update;
        save_best_score_if_raised();
        EXPECT_EQ(file_bytes("best_score"), c.file) << c.on_disk << " -> " << c.best_after_update;
        write_bytes("best_score", old_file);
        save_best_score_if_raised();  // the next frame: nothing new
        EXPECT_EQ(file_bytes("best_score"), old_file);
    }
}

TEST_F(SaveTest, WritesReplaceWholeFilesAndFailuresKeepTheOld) {
    game.skin_model = 3;
    game.skin_color = 9;
    ASSERT_TRUE(save_write_skin());
    EXPECT_EQ(file_bytes("skin"), std::string("\x03\x09", 2));
    EXPECT_EQ(mode_of("skin"), mode_t(0600));
    EXPECT_EQ(names_in("."), std::vector<std::string>{"skin"});  // no temporary left behind

    // A directory that cannot be written: the write fails with one message
    // and the old file stays whole.
    if (geteuid() != 0) {
        chmod(".", 0555);
        game.skin_model = 1;
        said_start();
        EXPECT_FALSE(save_write_skin());
        std::string err = said_text();
        chmod(".", 0755);
        EXPECT_NE(err.find("skin"), std::string::npos);
        EXPECT_EQ(file_bytes("skin"), std::string("\x03\x09", 2));
    }
    // A name one folder deep: the folder is made (mode 0700) with its first
    // file; a file where the folder should be is refused, and named.
    EXPECT_TRUE(save_write_file("replays/last.tvr", "run", 3));
    EXPECT_EQ(file_bytes("replays/last.tvr"), "run");
    struct stat st;
    ASSERT_EQ(lstat("replays", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    write_bytes("blocker", "x");
    said_start();
    EXPECT_FALSE(save_write_file("blocker/skin", "x", 1));
    const std::string said = said_text();
    EXPECT_NE(said.find("blocker: not a directory"), std::string::npos) << said;
    // A link planted where the folder should be is never followed.
    ASSERT_EQ(mkdir("elsewhere", 0700), 0);
    ASSERT_EQ(symlink("elsewhere", "linked"), 0);
    said_start();
    EXPECT_FALSE(save_write_file("linked/skin", "x", 1));
    EXPECT_EQ(file_bytes("elsewhere/skin"), "<missing>");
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
        said_start();
        use_save_dir(c.xdg ? xdg.c_str() : nullptr, home.c_str());
        EXPECT_EQ(said_text(), "");

        // Start-up first: no files, and nothing is made, the version
        // marker included.
        save_migrate();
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
        // The marker came with the first save.
        EXPECT_EQ(file_bytes(at((std::string(c.save_dir) + "/migration_id").c_str()).c_str()),
                  std::string("\x01", 1));
        game.best_score = 0;
        save_load_best_score();
        EXPECT_EQ(game.best_score, 1200u);
    }
}

TEST_F(SaveTest, WithNowhereToSaveTheGameSaysSoOnceAndPlaysOn) {
    struct Case {
        const char* name;
        const char* xdg;  // "<unset>" or a value; "@" prefixes a path under the temporary directory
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
        said_start();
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
        std::string err = said_text();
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
    said_start();
    EXPECT_FALSE(save_write_best_score());
    EXPECT_FALSE(save_write_skin());
    EXPECT_FALSE(save_write_best_score());
    std::string err = said_text();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(xdg + "/torvane"), std::string::npos) << err;
    EXPECT_FALSE(save_load_skin());
}

// Another user who may write in the save directory plants links to a file
// of the player's at the temporary names a writer might use. In a directory
// of the player's alone (where no one else could have planted them) the
// links are only removed; a directory others may write in is never used.
TEST_F(SaveTest, LinksPlantedAtTemporaryNamesNeverRedirectAWrite) {
    const std::string victim = at("victim");
    write_bytes("victim", "the player's own");
    auto plant_links = [&](const std::string& in) {
        for (const char* name : SAVED_NAMES) {
            const std::string link = in + "/" + name + ".tmp";
            ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0) << link;
        }
    };

    // The player's own directory: the writes land in regular files.
    ASSERT_EQ(mkdir(at("own").c_str(), 0700), 0);
    plant_links(at("own"));
    save_dir_use(save_dir_at(at("own").c_str()));
    said_start();
    save_everything();
    EXPECT_EQ(said_text(), "");
    EXPECT_EQ(file_bytes("victim"), "the player's own");
    EXPECT_EQ(names_in(at("own").c_str()),
              (std::vector<std::string>{"best_score", "migration_id", "settings", "skin"}));
    for (const char* name : SAVED_NAMES)
        EXPECT_FALSE(is_link(at(("own/" + std::string(name)).c_str()).c_str())) << name;
    EXPECT_EQ(file_bytes(at("own/best_score").c_str()), std::string("\xE1\x10\0\0\0\0\0\0", 8));

    // A directory open to everyone: said once, nothing written, nothing renamed.
    ASSERT_EQ(mkdir(at("open").c_str(), 0700), 0);
    ASSERT_EQ(chmod(at("open").c_str(), 0777), 0);
    plant_links(at("open"));
    const std::vector<std::string> planted = names_in(at("open").c_str());
    save_reset_for_tests();
    said_start();
    save_dir_use(save_dir_at(at("open").c_str()));
    save_everything();
    std::string err = said_text();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(at("open") + ": group or others may write in it"), std::string::npos) << err;
    EXPECT_EQ(file_bytes("victim"), "the player's own");
    EXPECT_EQ(names_in(at("open").c_str()), planted);
    EXPECT_EQ(mode_of(at("open")), mode_t(0777));
}

// A directory made open by someone else between the choice and the first
// write (the choice found nothing there) is refused at that write.
TEST_F(SaveTest, ASaveDirMadeOpenBeforeTheFirstWriteIsRefused) {
    save_dir_use(save_dir_at(at("later").c_str()));
    ASSERT_EQ(mkdir(at("later").c_str(), 0700), 0);
    ASSERT_EQ(chmod(at("later").c_str(), 0777), 0);
    said_start();
    game.best_score = 10;
    EXPECT_FALSE(save_write_best_score());
    EXPECT_FALSE(save_write_skin());
    std::string err = said_text();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(at("later") + ": group or others may write in it"), std::string::npos)
        << err;
    EXPECT_TRUE(names_in(at("later").c_str()).empty());
}

void hung(int) {
    static const char message[] = "reading a FIFO named like a saved file blocked\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

// Something other than a regular file under a saved file's name (a FIFO no
// one writes to, a directory) is refused at once with one message naming
// it, and the default is kept; a write then replaces it with a regular file.
TEST_F(SaveTest, SavedNamesThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    for (const char* name : SAVED_NAMES) ASSERT_EQ(mkfifo(name, 0600), 0) << name;
    game.skin_model = 0;
    game.skin_color = 5;
    game.best_score = 7;
    signal(SIGALRM, hung);
    alarm(20);
    said_start();
    const bool skin_found = save_load_skin();
    save_load_best_score();
    const bool muted = muted_on_disk();
    std::string err = said_text();
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    EXPECT_FALSE(skin_found);
    EXPECT_FALSE(muted);
    EXPECT_EQ(game.skin_color, 5);
    EXPECT_EQ(game.best_score, 0u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    for (const char* name : {"skin", "best_score", "settings"})
        EXPECT_NE(err.find("./" + std::string(name) + ": not a regular file"), std::string::npos)
            << err;

    // A directory as well; the marker's write takes the FIFO's place.
    ASSERT_EQ(remove("skin"), 0);
    ASSERT_EQ(mkdir("skin", 0700), 0);
    said_start();
    EXPECT_FALSE(save_load_skin());
    save_migrate();
    err = said_text();
    EXPECT_NE(err.find("./skin: not a regular file"), std::string::npos) << err;
    EXPECT_NE(err.find("./migration_id: not a regular file"), std::string::npos) << err;
    EXPECT_EQ(file_bytes("migration_id"), std::string("\x01", 1));
}

// Saved files are a few bytes; a huge one (sparse here: gigabytes of size,
// nothing on the disk) is read only as far as its format goes.
TEST_F(SaveTest, OnlyTheFirstBytesOfAHugeSavedFileAreRead) {
    constexpr off_t HUGE_SIZE = off_t(3) << 30;
    auto make_huge = [](const char* name, const std::string& head) {
        write_bytes(name, head);
        ASSERT_EQ(truncate(name, HUGE_SIZE), 0) << name;
    };
    make_huge("settings", std::string("\x01", 1));
    make_huge("best_score", std::string("\x10\x27\0\0\0\0\0\0", 8));
    make_huge("skin", std::string("\x00\x08", 2));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);

    said_start();
    EXPECT_TRUE(muted_on_disk());
    save_load_best_score();
    EXPECT_TRUE(save_load_skin());
    EXPECT_EQ(said_text(), "");
    EXPECT_EQ(game.best_score, 10000u);
    EXPECT_EQ(game.skin_color, 8);

    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
}

// Temporary files a crash left behind (the fixed name of earlier versions
// and this writer's unique ones) go at the next write of that file; other
// files stay.
TEST_F(SaveTest, StaleTemporaryFilesAreRemovedAtTheNextWrite) {
    for (const char* name : {"skin.tmp", "skin.tmp-a1B2c3", "skin.tmp-zzzzzz", "skin.tmp-toolong",
                             "skins.tmp", "best_score.tmp"})
        write_bytes(name, "stale");
    game.skin_model = 0;
    game.skin_color = 2;
    ASSERT_TRUE(save_write_skin());
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"best_score.tmp", "skin", "skin.tmp-toolong",
                                                       "skins.tmp"}));
}

// A writer killed at any moment leaves the old file or the new one, never a
// torn or empty one; the next write clears what the kill left behind.
TEST_F(SaveTest, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
    const std::string a(8, '\x11'), b(8, '\x22');
    ASSERT_TRUE(save_write_file("best_score", a.data(), 8));
    for (int kill_at = 0; kill_at < 40; kill_at++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                save_write_file("best_score", b.data(), 8);
                save_write_file("best_score", a.data(), 8);
            }
        }
        usleep(useconds_t(kill_at * 137 % 3000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string now = file_bytes("best_score");
        EXPECT_TRUE(now == a || now == b)
            << "after a kill at " << kill_at << ": " << testing::PrintToString(now);
    }
    ASSERT_TRUE(save_write_file("best_score", b.data(), 8));
    EXPECT_EQ(names_in("."), std::vector<std::string>{"best_score"});
}

// A replay of this build's format whose run ended with `score`.
std::vector<uint8_t> replay_with_score(uint64_t score) {
    ReplayHeader h{};
    h.format = REPLAY_FORMAT;
    snprintf(h.game_version, sizeof h.game_version, "%s", program_version());
    h.start.seed = 1;
    h.start.screen = {540.0f, 960.0f};
    h.end = RunEnd::died;
    h.tally.level = 1;
    h.tally.score = score;
    std::vector<ReplayUpdate> updates(15);
    std::vector<ReplayMark> marks;
    ReplayClock clock;
    for (uint32_t i = 0; i < updates.size(); i++) {
        updates[i].input.screen = h.start.screen;
        updates[i].dt = 0.1f;
        if (clock.tick(0.1f) || i + 1 == updates.size()) marks.push_back({i, 0});
    }
    h.game_time = clock.time;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(replay_write(h, updates, marks, &bytes));
    return bytes;
}

// Two tabs store their versions of each file in any order: the best score
// and the best run are kept by what they hold, the other files by time.
TEST(SaveMerge, KeepsTheBetterVersionOrTheNewer) {
    const uint8_t best_60[8] = {60}, best_2490[8] = {0xba, 0x09};
    const uint8_t muted[SETTINGS_FILE_SIZE] = {1, 70}, loud[SETTINGS_FILE_SIZE] = {0, 100};
    const std::vector<uint8_t> run_60 = replay_with_score(60), run_2490 = replay_with_score(2490);
    const uint8_t not_a_replay[4] = {'j', 'u', 'n', 'k'};
    auto v = [](const uint8_t* data, size_t size, double time) {
        return SavedVersion{data, uint32_t(size), time};
    };
    const SavedVersion none = {nullptr, 0, 0.0};
    struct Case {
        const char* name;
        SavedVersion mine, theirs;
        SaveMergeKeeps keeps;
    } cases[] = {
        {"best_score", v(best_60, 8, 2000), v(best_2490, 8, 1000), SaveMergeKeeps::theirs},
        {"best_score", v(best_2490, 8, 1000), v(best_60, 8, 2000), SaveMergeKeeps::mine},
        {"best_score", v(best_60, 8, 2000), v(best_60, 8, 1000), SaveMergeKeeps::theirs},
        {"best_score", v(best_60, 8, 2000), v(best_2490, 4, 1000), SaveMergeKeeps::mine},
        {"best_score", none, v(best_60, 8, 1000), SaveMergeKeeps::theirs},
        {"best_score", v(best_60, 8, 1000), none, SaveMergeKeeps::mine},
        {"replays/best.tvr", v(run_60.data(), run_60.size(), 2000),
         v(run_2490.data(), run_2490.size(), 1000), SaveMergeKeeps::theirs},
        {"replays/best.tvr", v(run_2490.data(), run_2490.size(), 1000),
         v(run_60.data(), run_60.size(), 2000), SaveMergeKeeps::mine},
        {"replays/best.tvr", v(not_a_replay, 4, 2000), v(run_60.data(), run_60.size(), 1000),
         SaveMergeKeeps::theirs},
        {"replays/last.tvr", v(run_60.data(), run_60.size(), 2000),
         v(run_2490.data(), run_2490.size(), 1000), SaveMergeKeeps::mine},
        {"settings", v(muted, sizeof muted, 2000), v(loud, sizeof loud, 1000),
         SaveMergeKeeps::mine},
        {"settings", v(muted, sizeof muted, 1000), v(loud, sizeof loud, 2000),
         SaveMergeKeeps::theirs},
        {"skin", v(muted, 2, 1000), v(loud, 2, 1000), SaveMergeKeeps::theirs},
    };
    for (const Case& c : cases) {
        ScoresMerge scores;
        EXPECT_EQ(int(save_merge(c.name, c.mine, c.theirs, &scores)), int(c.keeps))
            << c.name << ", mine " << c.mine.size << " bytes at " << c.mine.time;
    }
}

// "scores" is merged row by row; a damaged side counts as an empty table.
TEST(SaveMerge, ScoresAreMergedAndADamagedTableCountsAsEmpty) {
    ScoreTable t{};
    t.count = 1;
    t.rows[0] = {500, 100, 4, 1, 2, 0, ReplayMode::free_run};
    t.next_replay_id = 2;
    uint8_t bytes[SCORES_FILE_SIZE];
    scores_encode(t, bytes);
    uint8_t damaged[SCORES_FILE_SIZE];
    memcpy(damaged, bytes, sizeof bytes);
    damaged[30] ^= 1;
    ScoresMerge m;
    EXPECT_EQ(save_merge("scores", {damaged, SCORES_FILE_SIZE, 2000},
                         {bytes, SCORES_FILE_SIZE, 1000}, &m),
              SaveMergeKeeps::merged);
    ASSERT_EQ(m.table.count, 1u);
    EXPECT_EQ(m.table.rows[0].score, 500u);
    EXPECT_EQ(save_merge("scores", {bytes, SCORES_FILE_SIZE, 1000}, {nullptr, 0, 0}, &m),
              SaveMergeKeeps::merged);
    EXPECT_EQ(m.mine_replay_id[0], 1u);
}

}  // namespace
