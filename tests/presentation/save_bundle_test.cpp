// The save folder as one file: packed and imported back byte for byte, and
// a truncated, corrupted, foreign or hostile bundle refused with one line
// and nothing written.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/paths.h"
#include "game/sim_fixture.h"
#include "presentation/save.h"
#include "presentation/save_bundle.h"
#include "presentation/scores.h"

namespace {

// Returns an empty vector when the file cannot be read; play_a_while asserts that it is not empty.
std::vector<uint8_t> kept_replay() {
    std::vector<uint8_t> out;
    format_into(path_buffer, sizeof path_buffer, "%s/play_bench_2026.tvr", TORVANE_REPLAYS_DIR);
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (bytes) out.assign(bytes, bytes + size);
    free(bytes);
    return out;
}

// Copies the characters without a terminator, so std::string(42, 'a') + " " gives 43 bytes.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// play_a_while writes this as board_key, and it must come back byte for byte.
const std::string KEY = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_9";  // 43 characters

// CRC-32 with the reflected polynomial 0xedb88320 and all-ones start and end. 0u - (c & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32_of(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The bundle's sum made right again after a change, as a hostile file would.
std::vector<uint8_t> resummed(std::vector<uint8_t> b) {
    // The bundle's last 4 bytes are taken to be its sum, least significant byte first (a sum of
    // 0x12345678 is stored as 78 56 34 12). Recomputing it lets a changed header reach the check
    // it aims at rather than the sum check. The bundle must be at least 4 bytes long.
    const uint32_t sum = crc32_of(b.data(), b.size() - 4);
    for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(sum >> (8 * i));
    return b;
}

struct Named {
    std::string name;
    std::vector<uint8_t> data;
};

// The records borrow the data pointers of files, which stays alive through save_bundle_encode. An
// empty list gives a bundle with no records.
std::vector<uint8_t> bundle_of(const std::vector<Named>& files) {
    std::vector<SaveBundleRecord> records(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        format_into(records[i].name, sizeof records[i].name, "%s", files[i].name.c_str());
        records[i].data = files[i].data.data();
        records[i].size = uint32_t(files[i].data.size());
    }
    std::vector<uint8_t> out;
    save_bundle_encode(records.data(), uint32_t(records.size()), &out);
    return out;
}

// SetUp pins the scores clock so the score rows written are the same on every run; TearDown undoes
// SetUp in reverse order.
class SaveBundleTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        save_reset_for_tests();
        scores_clock_override = 1797508800;
        scores_load();
    }
    void TearDown() override {
        scores_clock_override = 0;
        scores_reset_for_tests();
        save_dir_reset();
        SimTest::TearDown();
    }

    // Every file under the working directory, "name=bytes" sorted.
    std::vector<std::string> folder() const {
        std::vector<std::string> out;
        // Only the working directory, replays/ and outbox/ are listed, and only regular files, so
        // an empty folder adds nothing. When a folder is missing, d is null and the loop does not
        // run.
        for (const char* sub : {"", "replays/", "outbox/"}) {
            DIR* d = opendir(*sub ? sub : ".");
            while (const dirent* e = d ? readdir(d) : nullptr) {
                const std::string name = std::string(sub) + e->d_name;
                struct stat st;
                if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    out.push_back(name + "=" + file_bytes(name.c_str()));
            }
            if (d) closedir(d);
        }
        // Sorting makes the result independent of readdir's order.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A save folder as play leaves it: every kind of saved file.
    void play_a_while() {
        const std::vector<uint8_t> replay = kept_replay();
        ASSERT_FALSE(replay.empty());
        // The migration marker is written first; the export is expected to contain it as
        // migration_id.
        save_migrate();
        game.best_score = 4321;
        save_write_best_score();
        game.skin_color = 3;
        save_write_skin();
        SavedSettings s = {true, 40, false, 4, true, OnlineScores::daily, "Tank 7"};
        save_write_settings(s);
        ReplayHeader h{};
        h.mode = ReplayMode::free_run;
        h.tally.score = 4321;
        h.tally.level = 5;
        h.tally.kills = 12;
        // scores_run_ended is expected to return 1. The export is then expected to hold scores and
        // replays/run_1.tvr beside the files written directly.
        ASSERT_EQ(scores_run_ended(h, replay), 1u);
        save_write_file("replays/last.tvr", replay.data(), uint32_t(replay.size()));
        save_write_file("outbox/3.tvr", replay.data(), uint32_t(replay.size()));
        save_write_file("board_key", KEY.data(), uint32_t(KEY.size()));
    }
};

TEST_F(SaveBundleTest, APackedFolderImportsBackByteForByte) {
    play_a_while();
    // Files the game does not read back stay out of the bundle.
    save_write_file("replays/run_99.tvr", "stale", 5);
    save_write_file("notes", "mine", 4);
    // Taken before packing, so it still lists run_99.tvr and notes; the comparison below filters
    // them out.
    const std::vector<std::string> before = folder();

    std::vector<uint8_t> bundle;
    char why[200] = "";
    ASSERT_TRUE(save_bundle_pack(&bundle, why, sizeof why)) << why;
    SaveBundle read;
    ASSERT_TRUE(save_bundle_read(bundle.data(), bundle.size(), &read, why, sizeof why)) << why;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < read.count; i++) names.push_back(read.records[i].name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"best_score", "board_key", "migration_id",
                                               "outbox/3.tvr", "replays/last.tvr",
                                               "replays/run_1.tvr", "scores", "settings", "skin"}));

    // Into an empty folder: the same files, the same bytes.
    ASSERT_EQ(system("rm -rf ./*"), 0);
    // The folder is empty at this point, so every file present afterwards comes from the bundle.
    ASSERT_TRUE(save_bundle_import(bundle.data(), bundle.size(), why, sizeof why)) << why;
    std::vector<std::string> expected;
    // rfind(prefix, 0) == 0 tests whether f starts with prefix. Each entry begins with the file's
    // name, so this drops the two files that were left out of the bundle.
    for (const std::string& f : before)
        if (f.rfind("replays/run_99.tvr", 0) != 0 && f.rfind("notes", 0) != 0)
            expected.push_back(f);
    EXPECT_EQ(folder(), expected);

    // Over a folder with other saves: the bundle's files replace theirs,
    // the rest stays.
    game.best_score = 9;
    save_write_best_score();
    save_write_file("replays/run_5.tvr", "other", 5);
    ASSERT_TRUE(save_bundle_import(bundle.data(), bundle.size(), why, sizeof why)) << why;
    EXPECT_EQ(file_bytes("best_score"), std::string("\xe1\x10\0\0\0\0\0\0", 8));
    // run_5.tvr is not in the bundle, so the import leaves it alone.
    EXPECT_EQ(file_bytes("replays/run_5.tvr"), "other");
}

TEST_F(SaveBundleTest, AnEmptyFolderHasNothingToExport) {
    std::vector<uint8_t> bundle;
    char why[200] = "";
    EXPECT_FALSE(save_bundle_pack(&bundle, why, sizeof why));
    EXPECT_STREQ(why, "There are no saves to export yet.");
}

TEST_F(SaveBundleTest, ATruncatedOrCorruptedBundleIsRefusedWhole) {
    // The two records are valid and sum-checked, so each refusal below comes only from the cut or
    // the flipped byte.
    const std::vector<uint8_t> good =
        bundle_of({{"best_score", {1, 2, 3, 4, 5, 6, 7, 8}}, {"skin", {1, 2}}});
    char why[200];
    SaveBundle read;
    ASSERT_TRUE(save_bundle_read(good.data(), good.size(), &read, why, sizeof why)) << why;
    // Every strict prefix, from zero bytes up to one short of the whole, must be refused with a
    // non-empty reason.
    for (size_t n = 0; n < good.size(); n++) {
        EXPECT_FALSE(save_bundle_read(good.data(), n, &read, why, sizeof why)) << n;
        EXPECT_STRNE(why, "");
    }
    // No sum is redone here, so a flip in any byte, the sum's own bytes included, must be refused.
    for (size_t i = 0; i < good.size(); i++) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0x20;
        EXPECT_FALSE(save_bundle_import(bad.data(), bad.size(), why, sizeof why)) << i;
    }
    // The folder is still empty after all these imports, which shows that a refusal writes
    // nothing.
    EXPECT_EQ(folder(), std::vector<std::string>{}) << "a refused bundle wrote something";
}

TEST_F(SaveBundleTest, AForeignOrHostileBundleIsRefusedInOneLineAndNothingIsWritten) {
    const std::vector<uint8_t> replay = kept_replay();
    std::vector<uint8_t> bad_replay = replay;
    // Flips a byte in the middle of the replay. bundle_of then sums the bundle correctly, so only
    // the replay's own reader can find the damage.
    bad_replay[bad_replay.size() / 2] ^= 0xff;
    ScoreTable table{};
    uint8_t scores[SCORES_FILE_SIZE];
    scores_encode(table, scores);
    std::vector<uint8_t> bad_scores(scores, scores + SCORES_FILE_SIZE);
    // Likewise, only the scores table's own sum check sees this flip.
    bad_scores[20] ^= 1;
    const std::vector<uint8_t> skin = {1, 2};
    const std::vector<uint8_t> one_good = bundle_of({{"skin", skin}});
    // The header's count says more records than there are.
    std::vector<uint8_t> more_said = one_good;
    // Byte 10 holds the record count and byte 8 the version.
    more_said[10] = 2;
    std::vector<uint8_t> too_many = one_good;
    too_many[10] = uint8_t(SAVE_BUNDLE_MAX_RECORDS + 1);
    std::vector<uint8_t> later_version = one_good;
    later_version[8] = 2;
    // A record's length past the end of the bundle.
    std::vector<uint8_t> long_record = one_good;
    // 12 + 1 + 4 + 3 follows a 12-byte header, the one-byte name length, the four bytes of "skin"
    // and then the fourth byte of the record's length. Setting 0x7f there makes the length reach
    // far past the end.
    long_record[12 + 1 + 4 + 3] = 0x7f;
    std::vector<uint8_t> left_over = one_good;
    // Inserts a zero byte just before the 4 sum bytes, so the records end one byte before the sum.
    left_over.insert(left_over.end() - 4, uint8_t(0));
    std::vector<uint8_t> nameless = one_good;
    // A name length of zero.
    nameless[12] = 0;

    // The resummed cases pass the sum check, so their message names the header fault; the
    // bundle_of cases have correct sums and headers, so they are refused for a name or a record's
    // contents. Each case must give exactly this line.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"nothing", {}, "That file is not a Torvane save export."},
        {"a replay", replay, "That file is not a Torvane save export."},
        {"a picture", bytes_of("\x89PNG\r\n\x1a\n and so on"),
         "That file is not a Torvane save export."},
        {"another version", resummed(later_version),
         "That save export comes from another version of the game."},
        {"no records", bundle_of({}), "That save export holds no saves."},
        {"more records said than held", resummed(more_said), "That save export is cut short."},
        {"too many records", resummed(too_many), "That save export holds too many files."},
        {"a length past the end", resummed(long_record), "That save export is cut short."},
        {"bytes left over", resummed(left_over), "That save export is damaged (bytes left over)."},
        {"an empty name", resummed(nameless),
         "That save export is damaged (a file's name does not fit)."},
        {"a path out of the folder", bundle_of({{"../../etc/passwd", skin}}),
         "That save export holds a file the game does not save (../../etc/passwd)."},
        {"an absolute path", bundle_of({{"/tmp/skin", skin}}),
         "That save export holds a file the game does not save (/tmp/skin)."},
        {"a folder's name", bundle_of({{"replays", skin}}),
         "That save export holds a file the game does not save (replays)."},
        {"replay 0", bundle_of({{"replays/run_0.tvr", replay}}),
         "That save export holds a file the game does not save (replays/run_0.tvr)."},
        {"a padded number", bundle_of({{"outbox/03.tvr", replay}}),
         "That save export holds a file the game does not save (outbox/03.tvr)."},
        {"a name twice", bundle_of({{"skin", skin}, {"skin", skin}}),
         "That save export holds skin twice."},
        {"a skin out of range", bundle_of({{"skin", {200, 1}}}),
         "That save export's skin cannot be used: not a known skin."},
        {"a volume out of range", bundle_of({{"settings", {0, 200, 0, 0, 0}}}),
         "That save export's settings cannot be used: values out of range."},
        {"a settings record cut inside the name",
         bundle_of({{"settings", {0, 70, 0, 0, 0, 0, 5, 'a'}}}),
         "That save export's settings cannot be used: values out of range."},
        {"settings too long",
         bundle_of({{"settings", std::vector<uint8_t>(SETTINGS_FILE_SIZE + 1)}}),
         "That save export's settings cannot be used: the wrong size."},
        {"a short best score", bundle_of({{"best_score", {1, 2, 3}}}),
         "That save export's best_score cannot be used: the wrong size."},
        {"damaged scores", bundle_of({{"scores", bad_scores}}),
         "That save export's scores cannot be used: damaged (its sum does not match)."},
        {"a key with a space", bundle_of({{"board_key", bytes_of(std::string(42, 'a') + " ")}}),
         "That save export's board_key cannot be used: not a key this game makes."},
        {"another marker", bundle_of({{"migration_id", {2}}}),
         "That save export's migration_id cannot be used: not a version this game writes."},
    };
    char why[300];
    for (const auto& c : cases) {
        // Cleared for each case, so a message left by the case before cannot match.
        why[0] = '\0';
        EXPECT_FALSE(save_bundle_import(c.bytes.data(), c.bytes.size(), why, sizeof why)) << c.what;
        EXPECT_STREQ(why, c.says) << c.what;
    }
    // A damaged replay among good files: the reader's own line, and not
    // even the good files are written.
    const std::vector<uint8_t> mixed =
        bundle_of({{"skin", skin}, {"replays/best.tvr", bad_replay}});
    EXPECT_FALSE(save_bundle_import(mixed.data(), mixed.size(), why, sizeof why));
    // Only the start of the message is fixed; the rest is the replay reader's own reason.
    EXPECT_EQ(std::string(why).rfind("That save export's replays/best.tvr cannot be used: ", 0), 0u)
        << why;
    EXPECT_EQ(folder(), std::vector<std::string>{}) << "a refused bundle wrote something";
}

// Earlier versions' shorter settings records are saves too.
TEST_F(SaveBundleTest, OlderSettingsRecordsImport) {
    // Records of 1, 5 and 7 bytes, all shorter than SETTINGS_FILE_SIZE.
    const std::vector<uint8_t> records[] = {{1}, {0, 55, 1, 0, 1}, {0, 55, 1, 0, 1, 2, 0}};
    char why[200];
    for (const std::vector<uint8_t>& r : records) {
        const std::vector<uint8_t> b = bundle_of({{"settings", r}});
        EXPECT_TRUE(save_bundle_import(b.data(), b.size(), why, sizeof why)) << r.size() << why;
        // Each record is written as it came, not padded to the current size.
        EXPECT_EQ(file_bytes("settings"), std::string(r.begin(), r.end()));
    }
}

}  // namespace
