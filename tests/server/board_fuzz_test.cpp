// The board_request fuzz target's seeds and kept findings
// (tests/fuzz/{corpus,regressions}/board_request/) through the same call
// the target makes: a check that breaks its promise aborts.
#include <gtest/gtest.h>

#include <filesystem>

#include "damaged_inputs.h"
#include "fuzz_inputs.h"

namespace {

namespace fs = std::filesystem;

TEST(BoardFuzzInputs, KeptInputsAreCheckedSafely) {
    int checked = 0;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(TORVANE_FUZZ_DIR) / kind / "board_request";
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            SCOPED_TRACE(e.path().string());
            const Bytes bytes = read_file(e.path().string());
            fuzz_board_request(bytes.data(), bytes.size());
            checked++;
        }
    }
    EXPECT_GT(checked, 0) << "no seeds under " << TORVANE_FUZZ_DIR;
}

}  // namespace
