// Every input kept under tests/fuzz/regressions/<reader>/ (each once broke
// that reader, or is a damaged file of that kind) replayed through the same
// call the fuzz target makes. A reader that breaks a promise aborts, and a
// crash or a sanitizer report fails the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "damaged_inputs.h"
#include "fuzz_inputs.h"

namespace {

namespace fs = std::filesystem;

constexpr FuzzReader READERS[] = {
    {"config", fuzz_config},
    {"obj", fuzz_obj},
    {"png", fuzz_png},
    {"font", fuzz_font},
    {"wav", fuzz_wav},
    {"save", fuzz_save},
    {"replay", fuzz_replay},
    {"save_bundle", fuzz_save_bundle},
};

TEST(FuzzRegressions, EveryKeptInputIsReadSafely) {
    int replayed = 0;
    for (const FuzzReader& reader : READERS) {
        const fs::path dir = fs::path(TORVANE_FUZZ_DIR) / "regressions" / reader.name;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            SCOPED_TRACE(e.path().string());
            const Bytes bytes = read_file(e.path().string());
            reader.run(bytes.data(), bytes.size());
            replayed++;
        }
    }
    EXPECT_GT(replayed, 0) << "no kept inputs found under " << TORVANE_FUZZ_DIR;
}

// The seed corpora are valid inputs of each kind; they must read cleanly too.
TEST(FuzzRegressions, SeedCorporaAreReadSafely) {
    for (const FuzzReader& reader : READERS) {
        const fs::path dir = fs::path(TORVANE_FUZZ_DIR) / "corpus" / reader.name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            const Bytes bytes = read_file(e.path().string());
            reader.run(bytes.data(), bytes.size());
        }
    }
}

}  // namespace
