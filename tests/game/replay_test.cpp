// Runs recorded and played again: a scripted run verifies against its own
// digests, stays small, goes another way exactly where its inputs, steps,
// seed or tunables were changed, and damaged files are refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/pool.h"
#include "engine/tween.h"
#include "game/daily.h"
#include "game/events.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/state.h"
#include "game/tunables.h"
#include "harness/bot.h"
#include "harness/replay_script.h"
#include "presentation/replays.h"

namespace {

// The replay script harness is prepared before each test and finished after it, so recorded runs
// do not leak state between tests.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { replay_script_prepare(); }
    void TearDown() override { replay_script_finish(); }
};

// This parses the bytes and fails the test with the parser's message if they are refused. It then
// walks a cursor over the body, expanding it into one input and time step per update, and fills
// *replay with the header and digest marks.
std::vector<ReplayUpdate> updates_of(const std::vector<uint8_t>& bytes, Replay* replay) {
    char error[200];
    EXPECT_TRUE(replay_parse(bytes.data(), bytes.size(), replay, error, sizeof error)) << error;
    std::vector<ReplayUpdate> out;
    ReplayCursor c;
    replay_cursor_start(&c, *replay);
    ReplayUpdate u;
    while (replay_cursor_next(&c, &u.input, &u.dt)) out.push_back(u);
    return out;
}

// The first digest at or after update `k`.
uint32_t first_mark_from(const Replay& replay, uint32_t k) {
    for (const ReplayMark& m : replay.marks)
        if (m.update >= k) return m.update;
    // When no digest lies at or after k, the result is UINT32_MAX.
    return UINT32_MAX;
}

// The script must pass through level-ups, pauses, the joystick and death, and it must also verify
// against its own digests.
TEST_F(ReplayTest, ScriptedRunVerifiesAgainstItsOwnDigests) {
    const ScriptedRun run = record_scripted_run({.seed = 7, .max_updates = 40000});
    ASSERT_FALSE(run.bytes.empty());
    // The script went through what a run meets: upgrades picked, a pause,
    // the joystick, a resize, kills, and a death.
    EXPECT_GE(run.level_ups, 3);
    EXPECT_GT(run.paused_updates, 0);
    EXPECT_GT(run.joystick_updates, 0);
    EXPECT_EQ(run.end, RunEnd::died);

    const ReplayCheck check = replay_verify(run.bytes.data(), run.bytes.size());
    EXPECT_EQ(check.verdict, ReplayVerdict::matched) << check.message;
    EXPECT_TRUE(check.same_build);
    EXPECT_EQ(check.tally.score, run.tally.score);
    EXPECT_EQ(check.tally.level, run.tally.level);
    EXPECT_EQ(check.tally.kills, run.tally.kills);
    EXPECT_GT(check.tally.kills, 0u);
    Replay replay;
    updates_of(run.bytes, &replay);
    EXPECT_EQ(check.marks_checked, replay.header.mark_count);
    // There is at least one digest per whole second of game time, since the cast truncates
    // game_time.
    EXPECT_GE(replay.header.mark_count, uint32_t(replay.header.game_time));

    // Played twice, the same bytes.
    const ScriptedRun again = record_scripted_run({.seed = 7, .max_updates = 40000});
    EXPECT_EQ(again.bytes, run.bytes);
}

TEST_F(ReplayTest, HalfAnHourFitsInAMegabyte) {
    // Steering by drag half the time, a step that jitters every frame: the
    // bytes per update, scaled to 30 minutes at 60 updates a second.
    const ScriptedRun run =
        record_scripted_run({.seed = 11, .max_updates = 20000, .immortal = true});
    ASSERT_EQ(run.updates, 20000);
    const double per_update = double(run.bytes.size()) / run.updates;
    // Half an hour at 60 updates a second is 108000 updates, and 1 << 20 is 1048576 bytes. So the
    // run may average at most about 9.7 bytes per update: 9 bytes passes (972000), while 10 fails
    // (1080000).
    EXPECT_LE(per_update * 30 * 60 * 60, 1 << 20) << per_update << " bytes per update";
}

TEST_F(ReplayTest, AChangeIsFoundAtTheFirstSecondItAffects) {
    const ScriptedRun run = record_scripted_run({.seed = 3, .max_updates = 6000});
    Replay replay;
    const std::vector<ReplayUpdate> original = updates_of(run.bytes, &replay);
    ASSERT_GT(original.size(), 3000u);

    // An update in the middle of the run while the tank drives by keys.
    uint32_t k = 2500;
    while (k < original.size() && (original[k].input.keys == 0 || original[k].input.paused ||
                                   original[k].input.joystick_active))
        k++;
    ASSERT_LT(k, original.size());

    struct Case {
        const char* name;
        // Each case edits copies of the updates and the header. The original marks are kept, so
        // the verifier compares the changed run against the old digests.
        void (*change)(std::vector<ReplayUpdate>&, ReplayHeader&, uint32_t k);
        bool from_start;  // found at the first digest
    } cases[] = {
        {"one key bit", [](auto& u, auto&, uint32_t k) { u[k].input.keys ^= RUN_KEY_RIGHT; },
         false},
        {"the lowest bit of one step",
         [](auto& u, auto&, uint32_t k) {
             // The float's bits are flipped through memcpy, which changes the step by one unit in
             // the last place without breaking type aliasing.
             uint32_t bits;
             memcpy(&bits, &u[k].dt, 4);
             bits ^= 1;
             memcpy(&u[k].dt, &bits, 4);
         },
         false},
        {"the seed", [](auto&, auto& h, uint32_t) { h.start.seed ^= 1; }, true},
    };
    for (const Case& c : cases) {
        std::vector<ReplayUpdate> changed = original;
        ReplayHeader header = replay.header;
        c.change(changed, header, k);
        std::vector<uint8_t> bytes;
        // The original marks are written with the changed updates, so every digest still expects
        // the unchanged run.
        ASSERT_TRUE(replay_write(header, changed, replay.marks, &bytes)) << c.name;
        const ReplayCheck check = replay_verify(bytes.data(), bytes.size());
        EXPECT_EQ(check.verdict, ReplayVerdict::mismatched) << c.name;
        const uint32_t expected =
            c.from_start ? replay.marks[0].update : first_mark_from(replay, k);
        EXPECT_EQ(check.first_mismatch_update, int64_t(expected))
            << c.name << ": " << check.message;
    }

    // A tunable the run reads: the build differs, and the run goes another
    // way from the first second (the tank is slower).
    tunables.player_move_speed *= 1.01f;
    const ReplayCheck check = replay_verify(run.bytes.data(), run.bytes.size());
    EXPECT_EQ(check.verdict, ReplayVerdict::mismatched);
    EXPECT_FALSE(check.same_build);
    EXPECT_GE(check.first_mismatch_update, 0) << check.message;
    EXPECT_NE(std::string(check.message).find("game settings"), std::string::npos) << check.message;
}

// The hash changes only for tunables the simulation reads. Tunables used by the water, the camera
// and the skins screen leave it alone.
TEST_F(ReplayTest, TunablesHashCoversWhatTheRunReads) {
    const uint64_t base = run_tunables_hash();
    struct Case {
        const char* key;
        float* value;
        bool counts;
    } cases[] = {
        {"bullet_speed", &tunables.bullet_speed, true},
        {"bomb_radius", &tunables.bomb_radius, true},
        {"frustum_z_scale", &tunables.frustum_z_scale, true},
        {"water_speed", &tunables.water_speed, false},
        {"camera_shake_amp", &tunables.camera_shake_amp, false},
        {"skins_appear_duration", &tunables.skins_appear_duration, false},
    };
    for (const Case& c : cases) {
        // Each value is restored after its case, so every case is compared against the same base
        // hash.
        const float old = *c.value;
        *c.value = old + 0.5f;
        EXPECT_EQ(run_tunables_hash() != base, c.counts) << c.key;
        *c.value = old;
    }
    tunables.ground_color.r ^= 1;  // a colour is never the run's
    EXPECT_EQ(run_tunables_hash(), base);
}

// Each damaged file is refused with a line that says what is wrong.
// A free run's file relabelled as 2026-12-17's daily run.
std::vector<uint8_t> daily_with_seed_of_free_run(std::vector<uint8_t> b) {
    // Byte 38 holds the run mode, and bytes 86–87 hold the day, low byte first: 20804 splits into
    // 0x44 and 0x51. The seed stays the free run's.
    b[38] = uint8_t(ReplayMode::daily);
    b[86] = 20804 & 0xff;
    b[87] = 20804 >> 8;
    return b;
}

TEST_F(ReplayTest, DamagedFilesAreRefusedWithOneLine) {
    const ScriptedRun run = record_scripted_run({.seed = 5, .max_updates = 1500});
    const std::vector<uint8_t>& good = run.bytes;
    // This returns a copy of the good file with bytes_at written from offset at onward.
    auto with = [&](size_t at, std::vector<uint8_t> bytes_at) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < bytes_at.size(); i++) b[at + i] = bytes_at[i];
        return b;
    };
    // This returns the first n bytes of the good file.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // The file is one byte over REPLAY_MAX_BYTES and carries a good header, so its size is what
    // gets it refused.
    std::vector<uint8_t> huge(REPLAY_MAX_BYTES + 1, 0);
    memcpy(huge.data(), good.data(), REPLAY_HEADER_SIZE);

    const uint8_t body0 = REPLAY_HEADER_SIZE;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "not a replay"},
        {"another magic", with(0, {'P', 'N', 'G', 0}), "not a replay"},
        {"header cut", cut(60), "cut short inside its header"},
        {"body cut", cut(good.size() - 13), "cut short"},
        {"one byte more", trailing, "more than"},
        {"oversized", huge, "larger than a replay can be"},
        {"a later format", with(4, {2, 0}), "format 2"},
        {"a skin beyond the table", with(36, {9}), "skin"},
        {"an unknown end", with(39, {7}), "way for the run to end"},
        {"level 0", with(84, {0, 0}), "level 0"},
        {"no updates", with(72, {0, 0, 0, 0}), "0 updates"},
        {"a NaN screen", with(40, {0, 0, 0xc0, 0x7f}), "screen size"},
        {"a version of control bytes", with(8, {'1', 27, '[', '2'}), "printable"},
        {"a tag no update has", with(body0, {0x03}), "does not decode"},
        {"a first update that repeats", with(body0, {0x80, 1}), "repeat of no update"},
        {"a step beyond the clamp", with(body0, {0x02, 0, 0, 0x80, 0x3f}),  // raw 1.0 s
         "time step"},
        {"an unknown mode", with(38, {2}), "unknown run mode 2"},
        {"a free run naming a day", with(86, {0x10, 0x4f}), "free run that names a day"},
        {"a daily run naming no day", with(38, {1}), "daily run that names no day"},
        // The seed is the free run's, not 2026-12-17's.
        {"a daily run with another seed", daily_with_seed_of_free_run(good),
         "seed is not the seed of 2026-12-17"},
    };
    // Every damaged file must be refused by the parser and by the verifier, with a message that
    // contains the expected phrase on a single line.
    for (const Case& c : cases) {
        Replay replay;
        // The error buffer starts empty, so the searches stay defined even if the parser writes
        // nothing.
        char error[200] = "";
        EXPECT_FALSE(replay_parse(c.bytes.data(), c.bytes.size(), &replay, error, sizeof error))
            << c.name;
        EXPECT_NE(std::string(error).find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(strchr(error, '\n'), nullptr) << c.name;
        const ReplayCheck check = replay_verify(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check.verdict, ReplayVerdict::bad_file) << c.name;
    }
}

TEST_F(ReplayTest, DailyRunNamesItsDayAndVerifies) {
    const uint16_t day = 20804;  // 2026-12-17
    // The seed passed here is not the one the run uses: the header must carry daily_seed(day).
    const ScriptedRun run = record_scripted_run({.seed = 0, .max_updates = 900, .daily_day = day});
    Replay replay;
    char error[200];
    ASSERT_TRUE(replay_parse(run.bytes.data(), run.bytes.size(), &replay, error, sizeof error))
        << error;
    EXPECT_EQ(replay.header.mode, ReplayMode::daily);
    EXPECT_EQ(replay.header.daily_day, day);
    EXPECT_EQ(replay.header.start.seed, daily_seed(day));
    EXPECT_EQ(replay_verify(run.bytes.data(), run.bytes.size()).verdict, ReplayVerdict::matched);
}

TEST_F(ReplayTest, AnotherVersionIsNamed) {
    const ScriptedRun run = record_scripted_run({.seed = 5, .max_updates = 300});
    std::vector<uint8_t> b = run.bytes;
    // The eight version bytes are replaced with a shorter, NUL-padded version. Parsing still
    // succeeds, but the build check rejects the file and names that version.
    memcpy(&b[8], "0.9.0\0\0\0", 8);
    Replay replay;
    char error[200];
    ASSERT_TRUE(replay_parse(b.data(), b.size(), &replay, error, sizeof error)) << error;
    EXPECT_FALSE(replay_matches_build(replay.header, error, sizeof error));
    EXPECT_NE(std::string(error).find("version 0.9.0"), std::string::npos) << error;
}

// torvane --verify: one line of tally and verdict, and its exit status.
TEST_F(ReplayTest, VerifyCommandAnswersByItsExitStatus) {
    const ScriptedRun run = record_scripted_run({.seed = 5, .max_updates = 1500});
    std::vector<uint8_t> other_seed = run.bytes;
    // Byte 32 lies inside the header's seed, so flipping it keeps the file well-formed but sends
    // the run another way.
    other_seed[32] ^= 1;
    const std::vector<uint8_t> cut(run.bytes.begin(), run.bytes.begin() + 200);
    char dir[] = "/tmp/verify_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // This writes the bytes to a file in the temporary directory and returns the file's path.
    auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = std::string(dir) + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    };
    struct Case {
        std::string path;
        int code;
        const char* says;
    } cases[] = {
        {put("run.tvr", run.bytes), 0, "; matched"},
        {put("seed.tvr", other_seed), 1, "goes another way at second 1"},
        {put("cut.tvr", cut), 2, "cut short"},
        {std::string(dir) + "/missing.tvr", 2, "no such file"},
    };
    // Both output streams go to one memory buffer. Exit code 0 means matched, 1 means the run goes
    // another way, and 2 means a bad or missing file. Every answer must name the path.
    for (const Case& c : cases) {
        char* text = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&text, &size);
        const int code = replays_verify_command(c.path.c_str(), nullptr, f, f);
        fclose(f);
        const std::string said(text, size);
        free(text);
        EXPECT_EQ(code, c.code) << c.path << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
    }
    // This removes the temporary directory and all the files written into it.
    const std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

// Coordinates are rounded to the nearest eighth: 100.3·8 = 802.4 rounds to 802, giving 100.25, and
// 33.3333·8 ≈ 266.67 rounds to 267, giving 33.375. Values are clamped to ±RUN_POINTER_LIMIT, and
// NaN becomes 0.
TEST(RunPointer, HoldsPositionsToEighthsOfAPoint) {
    struct Case {
        Vec2 in, out;
    } cases[] = {
        {{100.0f, 200.5f}, {100.0f, 200.5f}},
        {{100.3f, 33.3333f}, {100.25f, 33.375f}},
        {{-1e9f, 1e9f}, {-RUN_POINTER_LIMIT, RUN_POINTER_LIMIT}},
        {{NAN, 5.0f}, {0.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        const Vec2 v = run_pointer(c.in);
        EXPECT_EQ(v.x, c.out.x);
        EXPECT_EQ(v.y, c.out.y);
    }
}

}  // namespace
