// contrast.h: how readable the texts of a frame are, as the WCAG 2 contrast
// ratio between each text pixel and the pixel behind it (at least 4.5 for
// text to count as readable).
//
// A test draws the same frame twice: as the game draws it, and with the
// labels' fills hidden (label_fill_hidden_for_tests in render/label.h, which
// keeps their outlines). The pixels that differ are the texts' glyphs, the
// hidden frame holds what lies behind them, and glyph pixels a few pixels
// apart are grouped into one text (a word, or a line of them). No window
// needed: the frames are plain RGBA rows.
#pragma once
#include <cstdint>
#include <vector>

struct ContrastOptions {
    int ink_threshold = 8;     // a glyph pixel differs by more than this in some channel
    int join = 8;              // glyph pixels this close (along each axis) are one text
    float core_share = 0.75f;  // measured pixels: text coverage at least this share
    float percentile = 0.10f;  // the contrast reported: this low percentile of the measured
};

// One text found in the frames.
struct TextContrast {
    int x0, y0, x1, y1;  // bounding box of its glyph pixels, inclusive, rows from the top
    int pixels;          // its glyph pixels
    int core_pixels;     // those measured: fully covered by the text, edges left out
    float contrast;      // the `percentile` of their contrast ratios, from 1 to 21
};

// WCAG relative luminance of an sRGB colour, from 0 (black) to 1 (white).
float contrast_luminance(const uint8_t rgb[3]);

// WCAG contrast ratio of two sRGB colours: (L1 + 0.05) / (L2 + 0.05), the
// lighter over the darker, from 1 to 21.
float contrast_ratio(const uint8_t a[3], const uint8_t b[3]);

// The texts of a w x h frame drawn whole (`drawn`) and with the label fills
// hidden (`hidden`), both RGBA rows of 4 * w bytes (alpha is ignored), in
// the order of their first pixel read row by row from the top.
//
// The text's colour is taken from the group's pixel that differs most; a
// pixel's coverage is how far it moved from the hidden frame towards that
// colour, so pixels over a background close to the text's colour count as
// fully covered too (they are the unreadable ones), while anti-aliased edges
// do not. A group is taken to have one fill colour. A glyph pixel that
// matches what lies behind it within `ink_threshold` cannot be told from the
// background and is not found at all.
std::vector<TextContrast> contrast_measure(const uint8_t* drawn, const uint8_t* hidden, int w,
                                           int h, const ContrastOptions& options = {});
