// The contrast measure on small drawn frames: WCAG ratios, texts found as
// groups, anti-aliased edges left out, and mixed backgrounds.
#include "harness/contrast.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/types.h"

namespace {

constexpr Rgb BLACK = {0, 0, 0}, WHITE_RGB = {255, 255, 255};

struct Frame {
    static constexpr int W = 120, H = 40;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H * 4, 255);

    // Covers [x0, x1) x [y0, y1) with `c` at `cover` over what is there.
    void paint(int x0, int y0, int x1, int y1, Rgb c, float cover = 1.0f) {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                uint8_t* p = &px[(size_t(y) * W + size_t(x)) * 4];
                const uint8_t to[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; k++) p[k] = uint8_t(p[k] + (to[k] - p[k]) * cover + 0.5f);
            }
        }
    }
    void background(Rgb left, Rgb right) {
        paint(0, 0, W / 2, H, left);
        paint(W / 2, 0, W, H, right);
    }
};

// A word of `letters` upright strokes, each 4 x 14 pixels with a one-pixel
// anti-aliased rim at 40 %, 3 pixels apart; the first stroke's top-left at (x, 10).
void write_word(Frame* f, int x, int letters, Rgb colour) {
    for (int i = 0; i < letters; i++) {
        const int left = x + 9 * i;
        f->paint(left - 1, 9, left + 5, 25, colour, 0.4f);
        f->paint(left, 10, left + 4, 24, colour);
    }
}

// The 2-pixel black rim an outlined label draws around those strokes.
void outline_word(Frame* f, int x, int letters) {
    for (int i = 0; i < letters; i++) f->paint(x + 9 * i - 2, 8, x + 9 * i + 6, 26, BLACK);
}

TEST(Contrast, RatiosAreWcags) {
    struct Case {
        Rgb a, b;
        float ratio;
    } cases[] = {
        {WHITE_RGB, BLACK, 21.0f},
        {{119, 119, 119}, WHITE_RGB, 4.48f},  // #777 on white: just short of 4.5
        {{0, 0, 255}, WHITE_RGB, 8.59f},
        {{90, 160, 60}, {90, 160, 60}, 1.0f},
    };
    for (const Case& c : cases) {
        const uint8_t a[3] = {c.a.r, c.a.g, c.a.b}, b[3] = {c.b.r, c.b.g, c.b.b};
        EXPECT_NEAR(contrast_ratio(a, b), c.ratio, 0.01f) << int(c.a.r);
        EXPECT_FLOAT_EQ(contrast_ratio(a, b), contrast_ratio(b, a));
    }
}

TEST(Contrast, OneWordOverItsBackground) {
    // The word spans both halves of the background (x 37 to 78; the halves meet at 60).
    struct Case {
        const char* name;
        Rgb left, right;
        bool outlined;
        Rgb text;
        float low, high;  // where the word's contrast lies
    } cases[] = {
        {"white on black, edges left out", BLACK, BLACK, false, WHITE_RGB, 20.9f, 21.01f},
        {"light grey on white", WHITE_RGB, WHITE_RGB, false, {200, 200, 200}, 1.5f, 1.8f},
        // Fine over the dark half, unreadable over the light green one.
        {"white over dark and light green",
         {30, 40, 30},
         {150, 210, 110},
         false,
         WHITE_RGB,
         1.5f,
         2.0f},
        {"outlined white over green and blue",
         {80, 170, 70},
         {60, 120, 220},
         true,
         WHITE_RGB,
         20.9f,
         21.01f},
    };
    for (const Case& c : cases) {
        Frame hidden;
        hidden.background(c.left, c.right);
        if (c.outlined) outline_word(&hidden, 38, 5);
        Frame drawn = hidden;
        write_word(&drawn, 38, 5, c.text);
        const std::vector<TextContrast> texts =
            contrast_measure(drawn.px.data(), hidden.px.data(), Frame::W, Frame::H);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        const TextContrast& t = texts[0];
        EXPECT_EQ(t.x0, 37) << c.name;
        EXPECT_EQ(t.x1, 78) << c.name;
        EXPECT_EQ(t.y0, 9) << c.name;
        EXPECT_EQ(t.y1, 24) << c.name;
        EXPECT_EQ(t.core_pixels, 5 * 4 * 14) << c.name;
        EXPECT_GE(t.contrast, c.low) << c.name;
        EXPECT_LE(t.contrast, c.high) << c.name;
    }
}

TEST(Contrast, WordsApartAreTextsOfTheirOwn) {
    Frame hidden;
    hidden.background(BLACK, BLACK);
    Frame drawn = hidden;
    write_word(&drawn, 10, 3, WHITE_RGB);
    write_word(&drawn, 70, 3, {255, 236, 140});
    const std::vector<TextContrast> texts =
        contrast_measure(drawn.px.data(), hidden.px.data(), Frame::W, Frame::H);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x0, 9);
    EXPECT_EQ(texts[0].x1, 32);
    EXPECT_EQ(texts[1].x0, 69);
    EXPECT_EQ(texts[1].x1, 92);
    for (const TextContrast& t : texts) EXPECT_EQ(t.pixels, 3 * 6 * 16);

    // Joined from further apart, they are one line.
    ContrastOptions wide;
    wide.join = 40;
    EXPECT_EQ(contrast_measure(drawn.px.data(), hidden.px.data(), Frame::W, Frame::H, wide).size(),
              1u);
}

}  // namespace
