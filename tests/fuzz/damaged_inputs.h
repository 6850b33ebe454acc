// damaged_inputs.h: helpers for tests that build damaged files and check that
// a reader refuses them with one message.
//
// With TORVANE_SAVE_REGRESSIONS=<dir> set, save_regression also writes each
// damaged input to <dir>/<kind>/<file>: that is how the files under
// tests/fuzz/regressions were made.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "said.h"

using Bytes = std::vector<uint8_t>;

// The whole file, or nothing when it cannot be read.
inline Bytes read_file(const std::string& path) {
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

inline void save_regression(const char* kind, const std::string& file, const Bytes& bytes) {
    const char* dir = getenv("TORVANE_SAVE_REGRESSIONS");
    if (!dir) return;
    const std::string folder = std::string(dir) + "/" + kind;
    mkdir(dir, 0755);
    mkdir(folder.c_str(), 0755);
    FILE* f = fopen((folder + "/" + file).c_str(), "wb");
    ASSERT_NE(f, nullptr) << folder;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// What `run` says (engine/say.h).
template <typename F>
std::string said_by(F run) {
    said_start();
    run();
    return said_text();
}

inline int line_count(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }
