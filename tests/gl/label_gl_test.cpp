// Labels: baking, width, anchoring, text rules and failure.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "harness/contrast.h"
#include "platform/frame.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/texture.h"
#include "said.h"

namespace {

// Resolved under fonts/ beside the program: the missing-font and damaged-font tests find that
// prefix in the reported path and write their fonts there.
constexpr const char* FONT = "PoetsenOne-Regular.ttf";

using LabelGl = Gl2dTest;

// Bounding box of pixels that differ from the clear colour.
struct Box {
    // x0 and y0 start far above any pixel and x1 and y1 at -1, so the first ink pixel sets all
    // four; x1 still -1 after a scan means nothing differed from the clear colour, which the tests
    // use as "nothing drawn".
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
// Only pixels exactly equal to the clear colour (100, 170, 250) are skipped, so antialiased edges
// count as ink; one changed pixel at (5, 7) gives the box 5..5 by 7..7.
Box ink_box() {
    int w, h;
    std::vector<uint8_t> px = harness_read_frame(&w, &h);
    Box b;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Rows are packed RGBA, 4 bytes a pixel, w pixels a row; the size_t cast makes the
            // offset arithmetic unsigned.
            const uint8_t* p = &px[(size_t(y) * w + x) * 4];
            if (p[0] == 100 && p[1] == 170 && p[2] == 250) continue;
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

// Glyphs are indexed by character code minus 32, so the table starts at the space; the callers
// pass only printable ASCII.
float advance_sum(const Label* l, const char* text) {
    float pen = 0;
    for (const char* c = text; *c; c++) pen += l->font->glyphs[*c - 32].xadvance;
    return pen;
}

// Eleven characters, space and colon included, at 6 vertices each; the width is the advance sum
// cut to an integer, and 32 pixels still fits a 256-wide atlas.
TEST_F(LabelGl, WidthIsTheAdvanceSum) {
    Label* l = label_create(FONT, 32, "Score: 1200");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->font, nullptr);
    EXPECT_EQ(l->width, uint16_t(advance_sum(l, "Score: 1200")));
    EXPECT_EQ(l->vertex_count, 6 * 11);
    EXPECT_GT(l->font->ascent, 16.0f);
    EXPECT_EQ(l->font->atlas->width, 256);
    label_free(l);
}

// With ay = 1 the baseline sits on the translated y of 300, and ax moves the left edge back by ax
// times the width, checked within a pixel.
TEST_F(LabelGl, AnchorsPlaceTheBaselineAndTheAdvance) {
    struct Case {
        Vec2 anchor;
    } cases[] = {{{0, 1}}, {{1, 1}}, {{0.5f, 1}}};
    Label* l = label_create(FONT, 40, "HITH");
    for (const Case& c : cases) {
        begin_2d();
        translate({270, 300});
        set_color(WHITE);
        draw_label(l, c.anchor);
        Box b = ink_box();
        // For a width of 100 and ax = 0.5: left = 270 - 50 = 220, so ink must lie in 219..321.
        const float left = 270 - l->width * c.anchor.x;
        EXPECT_GE(b.x0, int(left) - 1) << c.anchor.x;
        EXPECT_LE(b.x1, int(left + l->width) + 1) << c.anchor.x;
        EXPECT_GT(b.x1 - b.x0, l->width / 2);
        // Screen y grows downward, so nothing below the baseline means y1 <= 300.
        EXPECT_LE(b.y1, 300);       // no descenders: nothing below the baseline
        EXPECT_GE(b.y1, 297);       // and the letters sit on it
        EXPECT_LT(b.y0, 300 - 20);  // capitals are tall
    }
    // ay = 0.5 moves the text down by half the anchor box.
    begin_2d();
    translate({270, 300});
    set_color(WHITE);
    draw_label(l, {0, 0.5f});
    Box half = ink_box();
    // The anchor box is 2 * ascent - size; with an ascent of 30 it is 20, and ay = 0.5 should put
    // the bottom of the ink near 310.
    float box = 2 * l->font->ascent - 40;
    EXPECT_NEAR(half.y1, 300 + box * 0.5f, 1.5f);
    label_free(l);
}

TEST_F(LabelGl, TextRules) {
    Label* l = label_create(FONT, 24, "");
    EXPECT_EQ(l->vertex_count, 0);
    EXPECT_EQ(l->width, 0);
    set_color(WHITE);
    draw_label(l, {0, 0});
    EXPECT_EQ(ink_box().x1, -1);  // empty text draws nothing

    // 200 characters keep 127, and the vertex count follows the kept text: 127 * 6 = 762.
    std::string long_text(200, 'a');
    label_set_text(l, long_text.c_str());
    EXPECT_EQ(std::string(l->text), std::string(127, 'a'));
    EXPECT_EQ(l->vertex_count, 127 * 6);

    label_set_text(l, "\xc3\xa9\n");  // UTF-8 e-acute and a line feed
    uint16_t w = l->width;
    label_set_text(l, "???");
    EXPECT_EQ(l->width, w);
    EXPECT_EQ(l->vertex_count, 18);
    label_free(l);
}

// At 120 pixels the glyphs outgrow a 256 atlas, so it grows to at least 512 and stays square;
// every glyph's fourth uv corner must keep u <= 1, inside the texture.
TEST_F(LabelGl, LargeSizesGrowTheAtlas) {
    Label* l = label_create(FONT, 120, "Big");
    ASSERT_NE(l->font, nullptr);
    EXPECT_GE(l->font->atlas->width, 512);
    EXPECT_EQ(l->font->atlas->width, l->font->atlas->height);
    for (int i = 0; i < FONT_GLYPH_COUNT; i++) EXPECT_LE(l->font->glyphs[i].uvs[3][0], 1.0f);
    label_free(l);
}

// At content scale 2 the glyphs are rastered finer, yet the width stays in logical units within 2
// of the width at scale 1. content_scale is restored before any check so a failure does not leave
// it at 2.
TEST_F(LabelGl, ContentScaleRastersFinerAtTheSameLogicalWidth) {
    Label* one = label_create(FONT, 32, "Tap to change tank");
    float saved = content_scale;
    content_scale = 2.0f;
    Label* two = label_create(FONT, 32, "Tap to change tank");
    content_scale = saved;
    EXPECT_NEAR(two->width, one->width, 2);
    EXPECT_GT(two->font->atlas->width, one->font->atlas->width - 1);
    label_free(one);
    label_free(two);
}

// A font that cannot be read still gives a label that keeps its text, with width 0 and no font. It
// draws nothing, and freeing it leaves the texture and label counts where they started.
TEST_F(LabelGl, MissingFontDrawsNothingAndFreesCleanly) {
    int textures = texture_count();
    // Messages are collected from here until said_text returns them.
    said_start();
    Label* l = label_create("no_such_font.ttf", 20, "hello");
    std::string err = said_text();
    ASSERT_NE(l, nullptr);
    EXPECT_NE(err.find("fonts/no_such_font.ttf"), std::string::npos) << err;
    EXPECT_STREQ(l->text, "hello");
    EXPECT_EQ(l->width, 0);
    set_color(WHITE);
    draw_label(l, {0.5f, 0.5f});
    EXPECT_EQ(ink_box().x1, -1);
    label_free(l);
    EXPECT_EQ(texture_count(), textures);
    EXPECT_EQ(label_count(), 0);
}

// Pixels drawn in (near) white: the text itself, not a black box.
int white_count() {
    // Only pixels above 200 in all three channels count, so the white fill does and a dark box or
    // rim does not.
    int w, h;
    std::vector<uint8_t> px = harness_read_frame(&w, &h);
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        n += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
    return n;
}

// Each shipped font must bake at 20 pixels without printing anything and give a non-zero width.
TEST_F(LabelGl, ShippedFontsBakeWithoutMessages) {
    for (const char* name : {"PoetsenOne-Regular.ttf", "LiberationMono-Regular.ttf"}) {
        said_start();
        Label* l = label_create(name, 20, "Shipped");
        std::string err = said_text();
        EXPECT_EQ(err, "") << name;
        ASSERT_NE(l->font, nullptr) << name;
        EXPECT_GT(l->width, 0) << name;
        label_free(l);
    }
}

// Skipped where the driver's largest texture is 4096 or less, since the glyphs at this size need
// more.
TEST_F(LabelGl, LargeLabelAtHighContentScaleGrowsPastTheOldCap) {
    if (texture_max_side() <= 4096) GTEST_SKIP() << "the driver's textures stop at 4096";
    const float saved = content_scale;
    content_scale = 4.0f;  // raster height 800: the glyphs need an 8192 atlas
    said_start();
    Label* l = label_create(FONT, 200, "Big");
    std::string err = said_text();
    // Restored before the ASSERT, which returns on failure and would otherwise leave content_scale
    // at 4 for later tests.
    content_scale = saved;
    ASSERT_NE(l->font, nullptr) << err;
    EXPECT_EQ(err, "");
    EXPECT_GT(l->font->atlas->width, 4096);
    EXPECT_LE(l->font->atlas->width, texture_max_side());
    translate({20, 400});
    set_color(WHITE);
    draw_label(l, {0, 0.5f});
    // More than 1000 near-white pixels shows the large atlas really holds the glyphs that were
    // drawn.
    EXPECT_GT(white_count(), 1000);
    label_free(l);
}

// The first 2000 bytes of a shipped font are written back cut at 172 and at 2000 bytes. Two labels
// from the same damaged file must give a single message line, no font, and no leftover texture.
TEST_F(LabelGl, DamagedFontIsReportedOnceAndDrawsNothing) {
    FILE* in = fopen("fonts/PoetsenOne-Regular.ttf", "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> font(2000);
    // Fails here if the shipped font is shorter than 2000 bytes.
    ASSERT_EQ(fread(font.data(), 1, font.size(), in), font.size());
    fclose(in);
    // Cut inside the table directory, and after it (its records point past the end).
    for (size_t cut : {size_t(172), size_t(2000)}) {
        const std::string name = "test_cut_" + std::to_string(cut) + ".ttf";
        const std::string path = "fonts/" + name;
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(font.data(), 1, cut, out);
        fclose(out);
        // Counted before either label is made and compared after both are freed.
        const int textures = texture_count();
        said_start();
        Label* a = label_create(name.c_str(), 24, "hello");
        Label* b = label_create(name.c_str(), 24, "again");
        std::string err = said_text();
        // Removed before the ASSERTs so a failing one cannot leave the damaged font in fonts/.
        remove(path.c_str());
        ASSERT_TRUE(a && b);
        // One newline for two loads: the second label_create of the same name adds no message of
        // its own.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(a->font, nullptr);
        EXPECT_EQ(a->width, 0);
        set_color(WHITE);
        draw_label(a, {0, 0});
        EXPECT_EQ(ink_box().x1, -1);
        label_free(a);
        label_free(b);
        EXPECT_EQ(texture_count(), textures);
    }
}

// A white label over mid-green ground, drawn by draw_label_outlined with a
// black outline of `width`, or by draw_label; the frame as RGBA rows.
constexpr Color GROUND = color_rgba(70, 150, 60);
// Any width other than PLAIN goes to draw_label_outlined, 0 included.
constexpr float PLAIN = -1.0f;
// Each call clears, sets the 2D projection and resets the model matrix, so frames from separate
// calls can be compared byte for byte.
std::vector<uint8_t> ground_with_label(const Label* l, float width) {
    renderer_clear_all();
    set_2d_projection();
    model_matrix = mat4_identity();
    set_color(GROUND);
    draw_rect(WINDOW_WIDTH, WINDOW_HEIGHT, {0, 0});
    translate({270, 300});
    set_color(WHITE);
    if (width == PLAIN)
        draw_label(l, {0.5f, 0.5f});
    else
        draw_label_outlined(l, {0.5f, 0.5f}, color_rgba(0, 0, 0), width);
    int w, h;
    std::vector<uint8_t> px = harness_read_frame(&w, &h);
    EXPECT_EQ(w, WINDOW_WIDTH);
    return px;
}

// A plain and a width-2 outlined frame are compared over x 150..389, y 230..369. Pure white pixels
// must stay white, ground pixels next to a half-covered pixel must turn near black, and pixels
// with no ink within 4 must stay green. Antialiased pixels in between are not checked.
TEST_F(LabelGl, OutlineRimsTheGlyphsUnderTheText) {
    Label* l = label_create(FONT, 48, "HOW");
    const std::vector<uint8_t> plain = ground_with_label(l, PLAIN);
    const std::vector<uint8_t> outlined = ground_with_label(l, 2);
    // Width 0 must give exactly the plain frame.
    EXPECT_TRUE(ground_with_label(l, 0) == plain);  // no width, no outline
    auto at = [](const std::vector<uint8_t>& px, int x, int y) {
        return &px[(size_t(y) * WINDOW_WIDTH + x) * 4];
    };
    auto ground = [&](int x, int y) {
        const uint8_t* p = at(plain, x, y);
        return color_rgba(p[0], p[1], p[2]) == GROUND;
    };
    // Ink of the plain label within `r` pixels of (x, y).
    auto ink_near = [&](int x, int y, int r) {
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (!ground(x + dx, y + dy)) return true;
        return false;
    };
    // Next to the glyph itself (a pixel at least half covered by the white).
    auto glyph_next_to = [&](int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (at(plain, x + dx, y + dy)[0] >= (70 + 255) / 2) return true;
        return false;
    };
    int cores = 0, rim = 0, far = 0;
    for (int y = 230; y < 370; y++) {
        for (int x = 150; x < 390; x++) {
            const uint8_t* p = at(plain, x, y);
            const uint8_t* o = at(outlined, x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                cores += 1;  // the glyph's core stays white
                EXPECT_TRUE(o[0] == 255 && o[1] == 255 && o[2] == 255) << x << "," << y;
            } else if (ground(x, y) && glyph_next_to(x, y)) {
                rim += 1;  // just outside the glyph: the outline colour
                EXPECT_LE(std::max({o[0], o[1], o[2]}), 20) << x << "," << y;
            } else if (!ink_near(x, y, 4)) {
                far += 1;  // no wider than asked
                EXPECT_EQ(color_rgba(o[0], o[1], o[2]), GROUND) << x << "," << y;
            }
        }
    }
    // The minimum counts keep each class from being empty, which would let the checks pass without
    // testing anything.
    EXPECT_GT(cores, 500);
    EXPECT_GT(rim, 100);
    EXPECT_GT(far, 10000);
    label_free(l);
}

// Flushed first so earlier pending drawing is not counted; the outlined label and the plain one
// after it must reach the GPU in a single draw call.
TEST_F(LabelGl, OutlinedLabelIsOneBatch) {
    Label* l = label_create(FONT, 32, "Best Score");
    render_flush();
    const uint32_t before = render_draw_calls();
    translate({270, 300});
    draw_label_outlined(l, {0.5f, 0.5f}, color_rgba(0, 0, 0), 3);
    draw_label(l, {0.5f, 2.0f});
    render_flush();
    EXPECT_EQ(render_draw_calls() - before, 1u);
    label_free(l);
}

// With the fills hidden, what the label leaves is its outline: the measure
// finds the text, and only the outlined one reads over the green.
TEST_F(LabelGl, HiddenFillsShowWhatTheTextStandsOn) {
    // readable is whether the measured contrast should reach 4.5.
    struct Case {
        float width;
        bool readable;
    } cases[] = {{PLAIN, false}, {2, true}};
    Label* l = label_create(FONT, 32, "Score");
    // Each case is drawn twice, once normally and once with the fills hidden; contrast_measure
    // compares the pair to find the text and its contrast.
    for (const Case& c : cases) {
        const std::vector<uint8_t> drawn = ground_with_label(l, c.width);
        label_fill_hidden_for_tests = true;
        const std::vector<uint8_t> hidden = ground_with_label(l, c.width);
        // Reset right after the hidden frame so later drawing shows the fills again.
        label_fill_hidden_for_tests = false;
        const std::vector<TextContrast> texts =
            contrast_measure(drawn.data(), hidden.data(), WINDOW_WIDTH, WINDOW_HEIGHT);
        ASSERT_EQ(texts.size(), 1u) << c.width;
        EXPECT_NEAR((texts[0].x0 + texts[0].x1) * 0.5f, 270, 2) << c.width;
        EXPECT_EQ(texts[0].contrast >= 4.5f, c.readable) << c.width << ": " << texts[0].contrast;
    }
    label_free(l);
}

// Turns the overlay on after the configuration is read, as the file would.
AppHooks fps_on_hooks() {
    // Value-initialised, so every other hook is null; only init turns the frame-rate display on.
    AppHooks hooks{};
    hooks.init = [] { engine.fps_enabled_in_release = true; };
    return hooks;
}

// With no hooks the display is off and no label or font exists. With the display turned on in
// init, four 0.25 s frames make one second and each of the three numbers reads 4.
TEST(FpsLabel, ShownBottomRightOnlyWhenEnabled) {
    ASSERT_TRUE(harness_start(nullptr));
    EXPECT_EQ(frame_fps_label(), nullptr);  // off in the shipped config: no font baked
    EXPECT_EQ(label_count(), 0);
    harness_stop();

    const AppHooks hooks = fps_on_hooks();
    ASSERT_TRUE(harness_start(&hooks));
    ASSERT_NE(frame_fps_label(), nullptr);
    engine.fps_color = {255, 255, 255};
    harness_frames(4, 0.25f);
    EXPECT_STREQ(frame_fps_label()->text, "FPS: 4|4|4");
    // The text ends 10 units from the right edge; its dark rim reaches
    // TEXT_RIM_WIDTH further.
    Box b = ink_box();
    // Truncated to whole pixels for the bounds below.
    const int rim = int(TEXT_RIM_WIDTH);
    EXPECT_LE(b.x1, WINDOW_WIDTH - 10 + rim);
    EXPECT_GT(b.x1, WINDOW_WIDTH - 14);
    EXPECT_LE(b.y1, WINDOW_HEIGHT - 4 + rim);  // the baseline is 10 up; "|" descends below it
    EXPECT_GT(b.y0, WINDOW_HEIGHT - 40);
    harness_stop();
}

}  // namespace
