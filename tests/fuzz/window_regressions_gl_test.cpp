// The kept inputs and seeds of the readers that need a GL context, replayed
// through the same call the fuzz target makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_window_inputs.h"
#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;

class WindowFuzzRegressions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness_start(nullptr)); }
    void TearDown() override { harness_stop(); }

    static int replay(const fs::path& dir) {
        int n = 0;
        if (!fs::is_directory(dir)) return 0;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            std::ifstream in(e.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
            fuzz_layout(bytes.data(), bytes.size());
            n++;
        }
        return n;
    }
};

TEST_F(WindowFuzzRegressions, KeptLayoutScriptsAndSeedsLoadSafely) {
    EXPECT_GT(replay(fs::path(TORVANE_FUZZ_DIR) / "corpus" / "layout"), 0);
    replay(fs::path(TORVANE_FUZZ_DIR) / "regressions" / "layout");
}

}  // namespace
