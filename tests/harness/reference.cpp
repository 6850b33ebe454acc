// reference.cpp: reference frames on disk and their comparison.
#include "harness/reference.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/harness.h"

#ifndef TORVANE_REFERENCE_DIR
#error "TORVANE_REFERENCE_DIR must name tests/reference"
#endif

namespace {

std::string reference_path(const char* name) {
    return std::string(TORVANE_REFERENCE_DIR) + "/" + name + ".png";
}

bool writing_references() {
    const char* v = getenv("TORVANE_WRITE_REFERENCES");
    return v && v[0] == '1';
}

}  // namespace

// In write mode the frame becomes the new reference and is not compared.
ReferenceDiff frame_compare_reference(const char* name) {
    ReferenceDiff d{};
    int w = 0, h = 0;
    std::vector<uint8_t> frame = harness_read_frame(&w, &h);
    const std::string path = reference_path(name);
    if (writing_references()) {
        d.written = harness_write_png(path.c_str(), w, h, 4, frame.data());
        return d;
    }
    int rw = 0, rh = 0, comp = 0;
    // Asks for 4 channels so the reference is indexed exactly like the RGBA frame.
    uint8_t* ref = stbi_load(path.c_str(), &rw, &rh, &comp, 4);
    // An unreadable file or one of another size counts as missing.
    if (!ref || rw != w || rh != h) {
        stbi_image_free(ref);
        d.missing = true;
        return d;
    }
    // The diff image is RGB: red where a pixel exceeds the tolerance, green where it differs
    // within it, black where it is identical.
    std::vector<uint8_t> diff(size_t(w) * h * 3, 0);
    d.pixels = w * h;
    for (int i = 0; i < w * h; i++) {
        // A pixel's worst is its largest colour channel difference; alpha is not compared.
        int worst = 0;
        for (int c = 0; c < 3; c++) {
            int delta = std::abs(int(frame[size_t(i) * 4 + c]) - int(ref[size_t(i) * 4 + c]));
            if (delta > worst) worst = delta;
        }
        if (worst > d.max_channel) d.max_channel = worst;
        if (worst > REFERENCE_CHANNEL_TOLERANCE) {
            d.differing += 1;
            diff[size_t(i) * 3] = 255;
        } else if (worst > 0) {
            diff[size_t(i) * 3 + 1] = 255;
        }
    }
    stbi_image_free(ref);
    // Only a failing comparison writes the frame and its diff to ../screenshots, relative to the
    // working directory.
    if (!reference_diff_ok(d)) {
        mkdir("../screenshots", 0755);
        const std::string base = std::string("../screenshots/") + name;
        harness_write_png((base + "_frame.png").c_str(), w, h, 4, frame.data());
        harness_write_png((base + "_diff.png").c_str(), w, h, 3, diff.data());
    }
    return d;
}

// A written reference always passes and a missing one always fails. Otherwise up to the given
// share of pixels may differ, with the limit truncated to an int.
bool reference_diff_ok(const ReferenceDiff& d) {
    if (d.written) return true;
    if (d.missing) return false;
    return d.differing <= int(double(d.pixels) * REFERENCE_DIFFERING_SHARE);
}
