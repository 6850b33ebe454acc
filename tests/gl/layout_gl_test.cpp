// Layout scripts: loading rules, errors, lookups, hit testing and drawing.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "layout/layout.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/texture.h"
#include "said.h"

namespace {

// A script under ui/ beside the program for one test.
struct TempScript {
    // name is what layout_load receives; path is where the text is written, under ui/.
    std::string name, path;
    TempScript(const char* file, const std::string& text)
        : name(file), path(std::string("ui/") + file) {
        mkdir("ui", 0755);
        FILE* f = fopen(path.c_str(), "wb");
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Removed when the fixture goes out of scope, so each script exists only for its own test.
    ~TempScript() { remove(path.c_str()); }
};

// Loads a script given as text; stderr output lands in `err`.
Layout* load(const char* file, const std::string& text, std::string* err = nullptr) {
    // The script is removed when load returns, so layout_load must read it during the call.
    TempScript script(file, text);
    said_start();
    Layout* l = layout_load(file);
    std::string out = said_text();
    if (err) *err = out;
    return l;
}

// The text of a damaged or hostile script kept in the source tree for
// regression runs.
std::string regression_script(const char* file) {
    // Resolved from this source file's directory through __FILE__, not from the working directory
    // where the ui/ scripts live.
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../fuzz/regressions/layout/" + file;
    std::string text;
    // An unreadable file leaves the text empty; the EXPECT reports it, and the empty text is still
    // returned to the caller.
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    EXPECT_FALSE(text.empty()) << "cannot read " << path;
    return text;
}

// The search resumes one character past each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

using LayoutGl = Gl2dTest;

// set_origin picks a point of the screen as a fraction of its size, and later elements are offset
// from it. top_centre is 0.5 * 540 + 0 = 270, and corner is 540 - 50 = 490 by 960 - 30 = 930. The
// first element uses the origin in effect before any set_origin call.
TEST_F(LayoutGl, OriginsPlaceElementsAndFollowResizes) {
    Layout* l = load("test_origins.lua",
                     "add_placeholder2(30, 40, 'top_left', 10, 10)\n"
                     "set_origin(0.5, 0)\n"
                     "add_placeholder(0, 60, 'top_centre')\n"
                     "set_origin(1, 1)\n"
                     "add_placeholder2(-50, -30, 'corner', 20, 10)\n");
    EXPECT_EQ(l->elements.count, 3);
    Vec2 p = layout_placeholder_pos(l, "top_left");
    EXPECT_FLOAT_EQ(p.x, 30);
    EXPECT_FLOAT_EQ(p.y, 40);
    p = layout_placeholder_pos(l, "top_centre");
    EXPECT_FLOAT_EQ(p.x, 270);
    EXPECT_FLOAT_EQ(p.y, 60);
    p = layout_placeholder_pos(l, "corner");
    EXPECT_FLOAT_EQ(p.x, 490);
    EXPECT_FLOAT_EQ(p.y, 930);
    // A landscape window: the corner element moves with the corner.
    float w = screen_w, h = screen_h;
    // Positions are worked out from the screen size at lookup time: at 960 x 540 the corner is 960
    // - 50 = 910 by 540 - 30 = 510.
    screen_w = 960, screen_h = 540;
    p = layout_placeholder_pos(l, "corner");
    EXPECT_FLOAT_EQ(p.x, 910);
    EXPECT_FLOAT_EQ(p.y, 510);
    screen_w = w, screen_h = h;
    layout_free(l);
}

// Each failing statement stops its script while earlier elements stay. The cases are a non-integer
// 1.5, print, math, a syntax error that runs nothing, add_label with eight arguments where other
// scripts pass nine, and set_label_outline with four where others pass five. Every message must
// name the script file.
TEST_F(LayoutGl, ScriptErrorsAreReportedAndEarlierElementsStay) {
    struct Case {
        const char* file;
        const char* text;
        int elements;
        const char* message;
    } cases[] = {
        {"test_int.lua",
         "add_placeholder(1, 2, 'a')\nadd_rect(10, 10, 1.5, 20, 0, 0, 0, 255)\nadd_placeholder(3, 4, 'b')\n",
         1, "number has no integer representation"},
        {"test_print.lua", "add_placeholder(1, 2, 'a')\nprint('hi')\n", 1, "print"},
        {"test_math.lua", "add_placeholder(1, 2, 'a')\nlocal x = math.floor(1.5)\n", 1, "math"},
        {"test_syntax.lua", "add_placeholder(1, 2, 'a'\n", 0, "test_syntax.lua"},
        {"test_arg.lua", "add_label(0, 0, 'PoetsenOne-Regular.ttf', 20, 'x', 1, 2, 3)\n", 0,
         "bad argument"},
        {"test_outline_arg.lua", "add_placeholder(1, 2, 'a')\nset_label_outline(0, 0, 0, 255)\n", 1,
         "bad argument"},
    };
    for (const Case& c : cases) {
        std::string err;
        Layout* l = load(c.file, c.text, &err);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->elements.count, c.elements) << c.file;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        layout_free(l);
    }
    // Counted after every layout is freed: the refused add_label left no label behind.
    EXPECT_EQ(label_count(), 0);  // the refused label made nothing
}

// A missing script still gives a layout, with no elements and a message naming
// ui/no_such_layout.lua; drawing it does nothing and hits on it are false.
TEST_F(LayoutGl, MissingScriptGivesEmptyLayout) {
    said_start();
    Layout* l = layout_load("no_such_layout.lua");
    std::string err = said_text();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->elements.count, 0);
    EXPECT_NE(err.find("ui/no_such_layout.lua"), std::string::npos);
    layout_draw(l);
    EXPECT_FALSE(layout_hit(l, "play_button", {0, 0}));
    layout_free(l);
}

// 140 labels are asked for; the layout keeps LAYOUT_ELEMENT_CAPACITY, makes no labels for the
// refused ones, and refuses the later placeholder too.
TEST_F(LayoutGl, ElementLimitRefusesExtrasOnce) {
    std::string err;
    Layout* l = load(
        "test_many.lua",
        "for i = 1, 140 do add_label(0, i, 'PoetsenOne-Regular.ttf', 12, 'n', 0, 0, 0, 255) end\n"
        "add_placeholder(0, 0, 'after')\n",
        &err);
    EXPECT_EQ(l->elements.count, LAYOUT_ELEMENT_CAPACITY);
    EXPECT_EQ(label_count(), LAYOUT_ELEMENT_CAPACITY);
    EXPECT_NE(err.find("more than 128"), std::string::npos) << err;
    // find and rfind agree only when the text occurs once.
    EXPECT_EQ(err.find("more than 128"), err.rfind("more than 128"));  // reported once
    layout_free(l);
    EXPECT_EQ(label_count(), 0);
}

// The origin is the centre, (270, 480), so the first button spans x 220..320 and y 460..500, edges
// included, and half a pixel outside misses. A dot of size 0 hits only at its centre, and unknown
// names miss and sit at (0, 0).
TEST_F(LayoutGl, LookupsAndTheHitRule) {
    Layout* l = load("test_lookup.lua",
                     "set_origin(0.5, 0.5)\n"
                     "add_placeholder2(0, 0, 'button', 100, 40)\n"
                     "add_placeholder2(200, 0, 'button', 10, 10)\n"
                     "add_placeholder(-100, 0, 'dot')\n"
                     "add_label(0, 100, 'PoetsenOne-Regular.ttf', 20, 'Best Score', 0, 0, 0, 255)\n"
                     "add_label(0, 140, 'PoetsenOne-Regular.ttf', 20, '" +
                         std::string(200, 'x') + "', 0, 0, 0, 255)\n");
    // Two placeholders with one name: the first created wins.
    Vec2 c, s;
    // c.x is 270, not 200 + 270: the first button created is the one found.
    ASSERT_TRUE(layout_placeholder_rect(l, "button", &c, &s));
    EXPECT_FLOAT_EQ(c.x, 270);
    EXPECT_FLOAT_EQ(s.x, 100);
    struct Hit {
        Vec2 pos;
        bool hit;
    } hits[] = {
        {{270, 480}, true},     {{320, 500}, true},     {{220, 460}, true},  // edges belong to it
        {{320.5f, 480}, false}, {{270, 500.5f}, false}, {{219.5f, 480}, false},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(layout_hit(l, "button", h.pos), h.hit) << h.pos.x << "," << h.pos.y;
    // A shift of 20 moves the centre to 290, so the span is 240..340 and 330 hits.
    EXPECT_TRUE(layout_hit(l, "button", {330, 480}, 20));  // centre shifted right
    EXPECT_TRUE(layout_hit(l, "dot", {170, 480}));         // size 0: only the centre
    EXPECT_FALSE(layout_hit(l, "dot", {170.5f, 480}));
    EXPECT_FALSE(layout_hit(l, "nothing", {0, 0}));
    Vec2 none = layout_placeholder_pos(l, "nothing");
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);

    // Labels are found by the text the script gave them, even after label_set_text changes what
    // they show.
    Label* best = layout_find_label(l, "Best Score");
    ASSERT_NE(best, nullptr);
    label_set_text(best, "Best Score: 1200");
    EXPECT_EQ(layout_find_label(l, "Best Score"), best);  // found by the script text
    EXPECT_EQ(layout_find_label(l, "Best Score: 1200"), nullptr);
    // The 200-x label was cut to 127 characters, and the lookup matches that cut text.
    EXPECT_NE(layout_find_label(l, std::string(127, 'x').c_str()), nullptr);
    layout_free(l);
}

// Rects centre on their position: the red one spans 60..140 and the green one 100..180, so (120,
// 120) shows the later green. Alpha is taken modulo 256, unknown nine-slice images draw nothing,
// and set_config's 0 turns the debug box on at (270, 680).
TEST_F(LayoutGl, DrawingOrderFadeSpritesAndDebugBoxes) {
    Sprite9* panel = sprite9_create("test_missing_panel_image.png", 16);
    (void)panel;
    Layout* l = load("test_draw.lua",
                     "add_rect(100, 100, 80, 80, 255, 0, 0, 255)\n"
                     "add_rect(120, 120, 80, 80, 0, 0, 255, 256)\n"  // alpha 256 -> 0: invisible
                     "add_rect(140, 140, 80, 80, 0, 255, 0, -1)\n"   // alpha -1 -> 255
                     "add_sprite9(300, 300, 'no_panel_made.png', 50, 50, 255, 255, 255, 255)\n"
                     "set_origin(0.5, 0.5)\n"
                     "add_placeholder2(0, 200, 'box', 40, 40)\n"
                     "set_config('debug_draw_enabled', 0)\n"
                     "set_config('debug_draw_color', 255, 0, 0, 255)\n");
    EXPECT_TRUE(l->debug_draw_enabled);  // 0 is true in Lua
    EXPECT_EQ(l->elements.count, 5);
    begin_2d();
    layout_draw(l);
    // (70, 70) lies inside the red rect's span 60..140 and outside the other two rects.
    EXPECT_EQ(pixel(70, 70), color_rgba(255, 0, 0));
    EXPECT_EQ(pixel(120, 120), color_rgba(0, 255, 0));  // the later rect is on top
    EXPECT_EQ(pixel(300, 300), CLEAR);                  // unknown panel: nothing drawn
    EXPECT_EQ(pixel(270, 680), color_rgba(255, 0, 0));  // debug box
    // layout_draw must leave the matrix stack as it found it.
    EXPECT_EQ(matrix_depth(), 0);
    layout_free(l);
    sprite9_free("test_missing_panel_image.png");

    // The low byte is red, 100 in the clear colour; black at alpha 128 leaves 100 * (1 - 128/255),
    // about 50.
    Layout* fade = load("test_fade.lua", "set_origin(0.5, 0.5)\nadd_fade(0, 0, 0, 128)\n");
    begin_2d();
    layout_draw(fade);
    // The two corners and the centre all darken, so the fade covers the whole window wherever the
    // origin is.
    for (auto [x, y] : {std::pair{0, 0}, {539, 959}, {270, 480}}) {
        Color c = pixel(x, y);
        EXPECT_NEAR(int(c & 0xFF), 50, 1);  // 100 at half opacity
    }
    layout_free(fade);
}

// A set_label_outline call applies to labels added after it. A width of 99 is clamped to
// LABEL_OUTLINE_MAX, and a transparent outline or a width of 0 is stored as width 0, the same as a
// label added before any outline.
TEST_F(LayoutGl, LabelOutlinesApplyToTheLabelsAfterThem) {
    Layout* l = load("test_outline.lua",
                     "local F = 'PoetsenOne-Regular.ttf'\n"
                     "set_origin(0.5, 0)\n"
                     "add_label(0, 100, F, 40, 'plain', 255, 255, 255, 255)\n"
                     "set_label_outline(0, 0, 0, 255, 2)\n"
                     "add_label(0, 250, F, 40, 'rimmed', 255, 255, 255, 255)\n"
                     "set_label_outline(20, 30, 40, 255, 99)\n"
                     "add_label(0, 400, F, 40, 'widest', 255, 255, 255, 255)\n"
                     "set_label_outline(0, 0, 0, 0, 3)\n"
                     "add_label(0, 550, F, 40, 'clear rim', 255, 255, 255, 255)\n"
                     "set_label_outline(0, 0, 0, 255, 0)\n"
                     "add_label(0, 700, F, 40, 'no width', 255, 255, 255, 255)\n");
    begin_2d();
    layout_draw(l);
    int w, h;
    const std::vector<uint8_t> px = harness_read_frame(&w, &h);
    struct Case {
        const char* text;
        int y;
        float width;
        Color outline;
    } cases[] = {
        {"plain", 100, 0, 0},
        {"rimmed", 250, 2, color_rgba(0, 0, 0)},
        {"widest", 400, LABEL_OUTLINE_MAX, color_rgba(20, 30, 40)},
        {"clear rim", 550, 0, 0},
        {"no width", 700, 0, 0},
    };
    for (const Case& c : cases) {
        const LayoutElement* e = layout_find_label_element(l, c.text);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_FLOAT_EQ(e->outline_width, c.width) << c.text;
        // The colour is compared only where an outline is kept.
        if (c.width > 0) {
            EXPECT_EQ(e->outline, c.outline) << c.text;
        }
        // Drawn with its rim: dark pixels around the white text on the sky blue.
        int dark = 0;
        // Rows within 40 of each label's y are scanned; neither the sky blue nor the white text
        // falls below these thresholds, so dark pixels come only from a rim.
        for (int y = c.y - 40; y < c.y + 40; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* p = &px[(size_t(y) * w + x) * 4];
                dark += p[0] < 50 && p[1] < 50 && p[2] < 60;
            }
        EXPECT_EQ(dark > 100, c.width > 0) << c.text << ": " << dark;
    }
    layout_free(l);
}

// A label hidden by a transparent colour (the lobby's hint once the skins
// were opened) takes its rim with it; a half-faded one keeps a fainter rim
// (fewer pixels as dark as a full rim's: the rim's shifted copies overlap).
TEST_F(LayoutGl, ALabelsRimFadesWithItsFill) {
    // One outline set before all three labels, whose fills have alpha 0, 128 and 255.
    Layout* l = load("test_rim_fade.lua",
                     "local F = 'PoetsenOne-Regular.ttf'\n"
                     "set_origin(0.5, 0)\n"
                     "set_label_outline(0, 0, 0, 255, 2)\n"
                     "add_label(0, 200, F, 40, 'hidden', 255, 255, 255, 0)\n"
                     "add_label(0, 400, F, 40, 'faded', 255, 255, 255, 128)\n"
                     "add_label(0, 600, F, 40, 'shown', 255, 255, 255, 255)\n");
    begin_2d();
    layout_draw(l);
    int w, h;
    const std::vector<uint8_t> px = harness_read_frame(&w, &h);
    // Pixels darker than the background by more than `by` in each channel.
    auto darker = [&](int cy, int by) {
        // The background is sampled 60 rows above the label, at x = 5, outside the text.
        const uint8_t* bg = &px[(size_t(cy - 60) * w + 5) * 4];
        int n = 0;
        for (int y = cy - 40; y < cy + 40; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* p = &px[(size_t(y) * w + x) * 4];
                // A pixel counts only if each channel is darker than the background by more than
                // `by`.
                n += p[0] + by < bg[0] && p[1] + by < bg[1] && p[2] + by < bg[2];
            }
        return n;
    };
    EXPECT_EQ(darker(200, 3), 0) << "a hidden label draws no rim";
    EXPECT_GT(darker(400, 3), 100);
    // With `by` at 80 only near-full darkness counts, and the half-faded rim must have fewer such
    // pixels than the full one.
    EXPECT_LT(darker(400, 80), darker(600, 80)) << "a half-faded label's rim is fainter";
    layout_free(l);
}

// Both sprite elements use one image and share a texture, and the label adds a font atlas: two
// textures. Freeing the layout brings textures, labels and layouts back to where they started.
TEST_F(LayoutGl, FreeingReleasesSpritesAndLabels) {
    int textures = texture_count();
    const uint8_t px[4] = {255, 255, 255, 255};
    TempImage image("test_layout_sprite.png", 1, 1, 4, px);
    Layout* l = load("test_free.lua",
                     "add_sprite(10, 10, 'test_layout_sprite.png', 2.0)\n"
                     "add_sprite_rect(10, 10, 'test_layout_sprite.png', 0, 0, 1, 1)\n"
                     "add_label(0, 0, 'PoetsenOne-Regular.ttf', 20, 'hello', 0, 0, 0, 255)\n");
    EXPECT_EQ(texture_count(), textures + 2);  // one shared image, one font atlas
    layout_free(l);
    EXPECT_EQ(texture_count(), textures);
    EXPECT_EQ(label_count(), 0);
    EXPECT_EQ(layout_count(), 0);
}

// Each regression script must be stopped by the named limit, reported once with its ui/ path,
// while the elements made before the stop stay.
TEST_F(LayoutGl, RunawayScriptsStopAtALimitAndKeepEarlierElements) {
    struct Case {
        const char* file;
        int elements;       // made before the script was stopped
        const char* limit;  // named in the one message about it
    } cases[] = {
        {"endless_loop.lua", 2, "instruction limit"},
        {"busy_calls.lua", LAYOUT_ELEMENT_CAPACITY, "instruction limit"},
        {"string_doubling.lua", 1, "memory limit"},
        {"table_growth.lua", 0, "memory limit"},
        {"deep_recursion.lua", 1, "memory limit"},
    };
    for (const Case& c : cases) {
        std::string err;
        Layout* l = load(c.file, regression_script(c.file), &err);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->elements.count, c.elements) << c.file;
        EXPECT_EQ(occurrences(err, c.limit), 1u) << c.file << ": " << err;
        EXPECT_NE(err.find(std::string("ui/") + c.file), std::string::npos) << err;
        layout_free(l);
    }

    // The loop's elements are the ones made before it, with their origins.
    Layout* l = load("endless_loop.lua", regression_script("endless_loop.lua"));
    // The elements kept from the endless loop carry their own settings: before_loop has centre x
    // 10 and height 40, and also_before_loop sits at half the screen width.
    Vec2 c, s;
    EXPECT_TRUE(layout_placeholder_rect(l, "before_loop", &c, &s));
    EXPECT_FLOAT_EQ(c.x, 10);
    EXPECT_FLOAT_EQ(s.y, 40);
    EXPECT_FLOAT_EQ(layout_placeholder_pos(l, "also_before_loop").x, screen_w * 0.5f);
    EXPECT_FALSE(layout_placeholder_rect(l, "never_reached", &c, &s));
    layout_free(l);

    // The limits belong to one load: the next script starts afresh.
    std::string err;
    // 'x' doubled 16 times is 2^16 = 65536 characters, and the empty loop runs 10000 times; with
    // no message and one element, each load starts with fresh limits.
    l = load("test_after_runaway.lua",
             "local s = 'x'\nfor i = 1, 16 do s = s .. s end\n"
             "for i = 1, 10000 do end\nadd_placeholder(0, 0, 'fine')\n",
             &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(l->elements.count, 1);
    layout_free(l);
}

}  // namespace
