// contrast.cpp: glyph pixels from two frames, grouped into texts, and the
// WCAG contrast ratio of each text against what lies behind it.
#include "harness/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The largest channel difference of two RGBA pixels (alpha left out).
int difference(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int c = 0; c < 3; c++) d = std::max(d, std::abs(int(a[c]) - int(b[c])));
    return d;
}

float linear(uint8_t channel) {
    const float v = float(channel) / 255.0f;
    return v <= 0.04045f ? v / 12.92f : powf((v + 0.055f) / 1.055f, 2.4f);
}

// How far `seen` moved from `behind` towards `text`: 1 where the text covers
// the pixel wholly, about 0.5 on an anti-aliased edge. A background as
// bright as the text itself leaves no way to tell; such a pixel counts as
// covered (it is a glyph pixel all the same, and an unreadable one).
float coverage(const uint8_t* seen, const uint8_t* behind, const uint8_t* text) {
    float along = 0.0f, full = 0.0f;
    for (int c = 0; c < 3; c++) {
        const float t = float(text[c]) - float(behind[c]);
        along += (float(seen[c]) - float(behind[c])) * t;
        full += t * t;
    }
    return full < 1.0f ? 1.0f : along / full;
}

}  // namespace

float contrast_luminance(const uint8_t rgb[3]) {
    return 0.2126f * linear(rgb[0]) + 0.7152f * linear(rgb[1]) + 0.0722f * linear(rgb[2]);
}

float contrast_ratio(const uint8_t a[3], const uint8_t b[3]) {
    const float la = contrast_luminance(a), lb = contrast_luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::vector<TextContrast> contrast_measure(const uint8_t* drawn, const uint8_t* hidden, int w,
                                           int h, const ContrastOptions& options) {
    std::vector<TextContrast> texts;
    if (w <= 0 || h <= 0) return texts;
    const size_t n = size_t(w) * size_t(h);
    // -1: no glyph; -2: a glyph pixel not yet grouped; else its text's index.
    std::vector<int> group(n, -1);
    for (size_t i = 0; i < n; i++)
        if (difference(drawn + 4 * i, hidden + 4 * i) > options.ink_threshold) group[i] = -2;

    const int join = std::max(options.join, 1);
    std::vector<size_t> members;  // the pixels of the text being grouped
    std::vector<float> ratios;
    for (size_t start = 0; start < n; start++) {
        if (group[start] != -2) continue;
        const int index = int(texts.size());
        TextContrast text = {w, h, -1, -1, 0, 0, 0.0f};
        members.clear();
        members.push_back(start);
        group[start] = index;
        // Breadth first over the glyph pixels within `join` of one another.
        for (size_t next = 0; next < members.size(); next++) {
            const int x = int(members[next] % size_t(w)), y = int(members[next] / size_t(w));
            text.x0 = std::min(text.x0, x), text.y0 = std::min(text.y0, y);
            text.x1 = std::max(text.x1, x), text.y1 = std::max(text.y1, y);
            for (int ny = std::max(y - join, 0); ny <= std::min(y + join, h - 1); ny++) {
                for (int nx = std::max(x - join, 0); nx <= std::min(x + join, w - 1); nx++) {
                    const size_t j = size_t(ny) * size_t(w) + size_t(nx);
                    if (group[j] != -2) continue;
                    group[j] = index;
                    members.push_back(j);
                }
            }
        }
        text.pixels = int(members.size());

        // The text's colour: where the frames differ most.
        size_t strongest = members[0];
        int most = -1;
        for (size_t i : members) {
            const int d = difference(drawn + 4 * i, hidden + 4 * i);
            if (d > most) most = d, strongest = i;
        }
        const uint8_t* colour = drawn + 4 * strongest;
        ratios.clear();
        for (size_t i : members) {
            if (coverage(drawn + 4 * i, hidden + 4 * i, colour) < options.core_share) continue;
            ratios.push_back(contrast_ratio(drawn + 4 * i, hidden + 4 * i));
        }
        text.core_pixels = int(ratios.size());
        if (!ratios.empty()) {
            const float p = std::clamp(options.percentile, 0.0f, 1.0f);
            const size_t at = size_t(p * float(ratios.size() - 1));
            std::nth_element(ratios.begin(), ratios.begin() + long(at), ratios.end());
            text.contrast = ratios[at];
        }
        texts.push_back(text);
    }
    return texts;
}
