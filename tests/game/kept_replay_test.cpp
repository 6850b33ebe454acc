// The kept replay of play_bench's scripted run (seed 2026, the soak bot on
// the arrow keys, the first upgrade at every level-up, the tough tank, to
// the level-up screen of level 15) still plays the same, digest for digest,
// to the same final state. A change meant to alter the simulation records
// it again (play_bench --rounds 1 --record tests/replays/play_bench_2026.tvr)
// and updates KEPT_FINAL_DIGEST in the same commit, saying why.
//
// The same test is built against the simulation compiled at -O0
// (replay_o0_tests): the optimisation level changes no bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files.h"
#include "game/replay.h"
#include "harness/replay_script.h"

namespace {

constexpr uint64_t KEPT_FINAL_DIGEST = 0x4b81a6c1656bfb02ull;

std::vector<uint8_t> read_kept(const char* name) {
    std::vector<uint8_t> out;
    const std::string path = std::string(TORVANE_REPLAYS_DIR) + "/" + name;
    format_into(path_buffer, sizeof path_buffer, "%s", path.c_str());
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (bytes) out.assign(bytes, bytes + size);
    free(bytes);
    return out;
}

TEST(KeptReplay, PlayBenchRunPlaysTheSameToItsLastDigest) {
    replay_script_prepare();
    use_tough_tank();
    const std::vector<uint8_t> bytes = read_kept("play_bench_2026.tvr");
    ASSERT_FALSE(bytes.empty()) << "no kept replay in " << TORVANE_REPLAYS_DIR;
    Replay replay;
    char error[200];
    ASSERT_TRUE(replay_parse(bytes.data(), bytes.size(), &replay, error, sizeof error)) << error;
    EXPECT_EQ(replay.header.start.seed, 2026u);

    const ReplayCheck check = replay_verify(bytes.data(), bytes.size());
    EXPECT_EQ(check.verdict, ReplayVerdict::matched) << check.message;
    EXPECT_EQ(check.marks_checked, replay.header.mark_count);
    EXPECT_GE(check.tally.level, 15);
    EXPECT_EQ(run_state_hash(), replay.marks.back().hash);
    EXPECT_EQ(run_state_hash(), KEPT_FINAL_DIGEST)
        << std::hex << "final digest 0x" << run_state_hash();
    replay_script_finish();
}

}  // namespace
