// Rectangles, outlines, sprites, nine-slice panels and texture sharing.
#include <dirent.h>

#include <algorithm>
#include <vector>

#include "gl/gl_test_util.h"
#include "render/draw2d.h"
#include "render/gl.h"
#include "render/label.h"
#include "render/texture.h"
#include "said.h"

namespace {

using Draw2dGl = Gl2dTest;

// Each anchor moves the rectangle back from the translated point by that fraction of its size:
// anchor 0.5 on 100 x 40 at (270, 480) gives x 270 - 50 = 220 to 319 and y 480 - 20 = 460 to 499.
TEST_F(Draw2dGl, RectAnchors) {
    struct Case {
        Vec2 anchor;
        int x0, y0, x1, y1;  // covered pixels, inclusive
    } cases[] = {
        {{0.5f, 0.5f}, 220, 460, 319, 499},
        {{1.0f, 1.0f}, 170, 440, 269, 479},
        {{0.0f, 0.0f}, 270, 480, 369, 519},
    };
    for (const Case& c : cases) {
        // Called for each case before the translate, so each case starts from the same state
        // instead of stacking on the previous case's translate.
        begin_2d();
        translate({270, 480});
        set_color(WHITE);
        draw_rect(100, 40, c.anchor);
        EXPECT_EQ(pixel(c.x0, c.y0), WHITE);
        EXPECT_EQ(pixel(c.x1, c.y1), WHITE);
        // The pixels just outside two opposite corners pin each edge exactly, not just that
        // something was covered.
        EXPECT_EQ(pixel(c.x0 - 1, c.y0), CLEAR);
        EXPECT_EQ(pixel(c.x1 + 1, c.y1), CLEAR);
        EXPECT_EQ(pixel(c.x0, c.y0 - 1), CLEAR);
        EXPECT_EQ(pixel(c.x1, c.y1 + 1), CLEAR);
        // draw_rect must leave no matrix pushed.
        EXPECT_EQ(matrix_depth(), 0);
    }
}

// The same drawing calls work under whichever program is current: a
// rectangle placed while the 3D colour pass is current shows its colour
// where that pass's projection puts it, and the pass's own copies still draw.
TEST_F(Draw2dGl, ARectDrawnUnderThe3dProgramShowsItsColour) {
    // At 27 pixels per unit around the window centre (270, 480), the 4-unit square spans 108
    // pixels, 54 each side: (320, 430) is inside and x 330 is outside.
    begin_top_down_3d();
    const Color red = color_rgba(220, 30, 30);
    set_color(red);
    draw_rect(4, 4, {0.5f, 0.5f});  // 4 x 4 units around the origin: 108 pixels
    // Flushed before reading pixels so the batched rectangle reaches the frame.
    render_flush();
    // Drawing the rectangle must not switch away from the 3D program.
    EXPECT_EQ(current_program, &program_3d);
    EXPECT_EQ(pixel(270, 480), red);
    EXPECT_EQ(pixel(270 + 50, 480 - 50), red);
    EXPECT_EQ(pixel(270 + 60, 480), CLEAR);
}

TEST_F(Draw2dGl, OutlineFillsExactlyTheBorder) {
    translate({10, 10});
    set_color(WHITE);
    draw_rect_outline(100, 40, 2, {0, 0});
    int frame_w, frame_h;
    std::vector<uint8_t> px = harness_read_frame(&frame_w, &frame_h);
    int wrong = 0;
    // Every pixel of a 120 x 60 area around the box is compared with the expected 2-pixel border
    // inside the 100 x 40 box at (10, 10), by red channel alone; the border lies inside the box,
    // so (109, 10) is on it and (110, 10) is not.
    for (int y = 0; y < 60; y++) {
        for (int x = 0; x < 120; x++) {
            int lx = x - 10, ly = y - 10;
            bool inside_box = lx >= 0 && lx < 100 && ly >= 0 && ly < 40;
            bool on_border = inside_box && (lx < 2 || lx >= 98 || ly < 2 || ly >= 38);
            bool white = px[(size_t(y) * frame_w + x) * 4] == 255;
            wrong += white != on_border;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(matrix_depth(), 0);
}

TEST_F(Draw2dGl, SpriteCutFromASheet) {
    // A 128 x 32 sheet of four 32 x 32 cells: red, green, blue, white.
    const Color cells[4] = {color_rgba(255, 0, 0), color_rgba(0, 255, 0), color_rgba(0, 0, 255),
                            WHITE};
    // Byte k of each pixel is bits 8k to 8k+7 of the cell's Color, so the Color's low byte lands
    // in the first channel; column x / 32 picks the cell.
    std::vector<uint8_t> sheet(128 * 32 * 4);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 128; x++)
            for (int k = 0; k < 4; k++)
                sheet[(y * 128 + x) * 4 + k] = (cells[x / 32] >> (8 * k)) & 0xFF;
    TempImage image("test_sheet.png", 128, 32, 4, sheet.data());

    Sprite* s = sprite_create(image.name.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 128.0f);
    // Cuts the second cell, x 32 to 63, so the sprite takes the cut's size and only green shows.
    sprite_set_rect(s, {32, 0}, {32, 32});
    EXPECT_EQ(s->width, 32.0f);
    EXPECT_EQ(s->height, 32.0f);
    translate({50, 50});
    set_color(WHITE);
    draw_sprite(s, {0, 0});
    // Drawn unscaled at (50, 50) the cut covers 50 to 81 on both axes; 82 on either axis must stay
    // empty, so the sprite is exactly 32 pixels.
    for (auto [x, y] : {std::pair{50, 50}, {81, 50}, {50, 81}, {81, 81}, {66, 66}})
        EXPECT_EQ(pixel(x, y), cells[1]) << x << "," << y;
    EXPECT_EQ(pixel(82, 60), CLEAR);
    EXPECT_EQ(pixel(60, 82), CLEAR);
    sprite_free(s);
}

TEST_F(Draw2dGl, NineSliceKeepsCornersAndUploadsOnlyOnResize) {
    // 48 x 48 image: each 16 x 16 corner its own colour, edges grey, centre white.
    const Color tl = color_rgba(255, 0, 0), tr = color_rgba(0, 255, 0), bl = color_rgba(0, 0, 255),
                br = color_rgba(255, 255, 0), edge = color_rgba(128, 128, 128);
    std::vector<uint8_t> img(48 * 48 * 4);
    for (int y = 0; y < 48; y++) {
        for (int x = 0; x < 48; x++) {
            // Which third of the image the pixel falls in: the middle third on both axes is the
            // centre, on one axis an edge, otherwise a corner chosen by row and column.
            int cx = x / 16, cy = y / 16;
            Color c = cx == 1 && cy == 1     ? WHITE
                      : (cx == 1 || cy == 1) ? edge
                      : cy == 0              ? (cx == 0 ? tl : tr)
                                             : (cx == 0 ? bl : br);
            for (int k = 0; k < 4; k++) img[(y * 48 + x) * 4 + k] = (c >> (8 * k)) & 0xFF;
        }
    }
    TempImage image("test_panel.png", 48, 48, 4, img.data());
    // Border 16: the corners keep their 16 x 16 size and only the edges and centre stretch.
    Sprite9* p = sprite9_create(image.name.c_str(), 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sprite9_find(image.name.c_str()), p);

    // Compared against the count before this test rather than zero, since earlier tests may
    // already have built panels.
    uint32_t builds = sprite9_build_count();
    translate({100, 100});
    set_color(WHITE);
    // At (100, 100) and 200 x 100 the corners stay 16 pixels: top-right spans x 284 to 299, the
    // centre 116 to 283 by 116 to 183, and the panel ends before x 300 and y 200.
    draw_sprite9(p, 200, 100, {0, 0});
    EXPECT_EQ(sprite9_build_count(), builds + 1);
    struct Probe {
        int x, y;
        Color c;
    } probes[] = {
        {100, 100, tl},    {115, 115, tl},    {284, 100, tr},    {299, 115, tr},
        {100, 184, bl},    {115, 199, bl},    {284, 184, br},    {299, 199, br},
        {116, 116, WHITE}, {283, 183, WHITE}, {200, 150, WHITE}, {200, 100, edge},
        {100, 150, edge},  {299, 150, edge},  {200, 199, edge},  {99, 100, CLEAR},
        {300, 150, CLEAR}, {200, 200, CLEAR},
    };
    for (const Probe& pr : probes) EXPECT_EQ(pixel(pr.x, pr.y), pr.c) << pr.x << "," << pr.y;

    draw_sprite9(p, 200, 100, {0, 0});
    EXPECT_EQ(sprite9_build_count(), builds + 1);  // same size: nothing uploaded
    // A new size builds once more.
    draw_sprite9(p, 120, 60, {0, 0});
    EXPECT_EQ(sprite9_build_count(), builds + 2);

    sprite9_free("no_such_panel.png");  // unknown names are ignored
    // Freeing the panel by name also releases its texture, so neither lookup finds it.
    sprite9_free(image.name.c_str());
    EXPECT_EQ(sprite9_find(image.name.c_str()), nullptr);
    EXPECT_EQ(texture_find(image.name.c_str()), nullptr);
}

TEST_F(Draw2dGl, TexturesAreSharedByNameAndCounted) {
    const uint8_t grey[4] = {10, 20, 30, 40};
    // A 2 x 2 single-channel image, four bytes in all.
    TempImage image("test_grey.png", 2, 2, 1, grey);
    int before = texture_count();
    Sprite* a = sprite_create(image.name.c_str());
    Sprite* b = sprite_create(image.name.c_str());
    ASSERT_TRUE(a && b);
    // The same name through sprite_create gives one shared texture counted once per sprite, and
    // texture_count grows by one only.
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(a->texture->refcount, 2);
    EXPECT_EQ(texture_count(), before + 1);
    // The texture outlives the first sprite and goes only with the last.
    sprite_free(a);
    EXPECT_EQ(texture_find(image.name.c_str()), b->texture);
    EXPECT_EQ(b->texture->refcount, 1);
    sprite_free(b);
    EXPECT_EQ(texture_find(image.name.c_str()), nullptr);
    EXPECT_EQ(texture_count(), before);

    // image_load always makes a new texture; a freed slot comes back zeroed.
    Texture* t1 = image_load(image.name.c_str());
    Texture* t2 = image_load(image.name.c_str());
    EXPECT_NE(t1, t2);
    // A texture from image_load is not counted by sprites: refcount 0, and it is released directly
    // with texture_free.
    EXPECT_EQ(t1->refcount, 0);
    EXPECT_EQ(t1->width, 2);
    texture_free(t1);
    texture_free(t2);
    EXPECT_EQ(texture_count(), before);
}

TEST_F(Draw2dGl, ImageColourTypesLoadAsRgba) {
    // Grey and alpha pairs: the first pixel is grey 200 with alpha 255, the second grey 50 with
    // alpha 128.
    const uint8_t grey_alpha[2 * 2] = {200, 255, 50, 128};
    TempImage ga("test_grey_alpha.png", 2, 1, 2, grey_alpha);
    const uint8_t rgb[3] = {1, 2, 3};
    TempImage one("test_1x1.png", 1, 1, 3, rgb);
    // Sizes are checked for both the grey-alpha and the RGB file; only the grey-alpha one is
    // drawn.
    Texture* t = image_load(ga.name.c_str());
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 1);
    Texture* u = image_load(one.name.c_str());
    EXPECT_EQ(u->width, 1);
    EXPECT_EQ(u->height, 1);
    Sprite* s = sprite_create(ga.name.c_str());
    // Cut to the first pixel and scaled ten times to cover 5 to 14, so (9, 9) shows it: grey 200
    // on red, green and blue alike.
    sprite_set_rect(s, {0, 0}, {1, 1});
    translate({5, 5});
    scale({10, 10});
    set_color(WHITE);
    draw_sprite(s, {0, 0});
    EXPECT_EQ(pixel(9, 9), color_rgba(200, 200, 200));  // grey 200, opaque
    sprite_free(s);
    texture_free(t);
    texture_free(u);
}

TEST_F(Draw2dGl, MissingOrBrokenImageGivesVisiblePlaceholder) {
    // Three bytes that are no PNG, written under images/ where names are looked up, so the loader
    // meets a file it cannot decode.
    const uint8_t junk[3] = {'n', 'o', 't'};
    mkdir("images", 0755);
    FILE* f = fopen("images/test_broken.png", "wb");
    fwrite(junk, 1, sizeof junk, f);
    fclose(f);
    for (const char* name : {"test_missing.png", "test_broken.png"}) {
        begin_2d();
        said_start();
        Sprite* s = sprite_create(name);
        std::string err = said_text();
        ASSERT_NE(s, nullptr);
        // Each case must name the full path in its message and still return a usable sprite of
        // placeholder size.
        EXPECT_NE(err.find(std::string("images/") + name), std::string::npos) << err;
        EXPECT_EQ(s->width, float(PLACEHOLDER_SIZE));
        EXPECT_EQ(s->height, float(PLACEHOLDER_SIZE));
        translate({20, 20});
        set_color(WHITE);
        draw_sprite(s, {0, 0});
        // The placeholder is drawn, not skipped: magenta at its corner, black two pixels to the
        // right.
        EXPECT_EQ(pixel(20, 20), color_rgba(255, 0, 255));
        EXPECT_EQ(pixel(22, 20), color_rgba(0, 0, 0));
        sprite_free(s);
    }
    // Removed after both cases; the shipped-images test skips names starting test_ in any case.
    remove("images/test_broken.png");
}

TEST_F(Draw2dGl, EmptyImageNameNeverSharesAFontAtlas) {
    // Creates a font atlas texture before the empty-name calls, so the checks below show those
    // calls get their own placeholder rather than the atlas.
    Label* label = label_create("PoetsenOne-Regular.ttf", 40, "HI");
    ASSERT_NE(label->font, nullptr);
    said_start();
    Sprite* sprite = sprite_create("");
    Sprite9* panel = sprite9_create("", 4);
    std::string err = said_text();
    ASSERT_TRUE(sprite && panel);
    EXPECT_NE(sprite->texture, label->font->atlas);
    EXPECT_NE(panel->texture, label->font->atlas);
    EXPECT_EQ(sprite->width, float(PLACEHOLDER_SIZE));  // the missing-image path
    EXPECT_NE(err.find("empty image name"), std::string::npos) << err;
    // No texture is registered under the empty name.
    EXPECT_EQ(texture_find(""), nullptr);
    sprite_free(sprite);
    sprite9_free("");
    // The atlas is alive and the label still draws white text.
    EXPECT_TRUE(glIsTexture(label->texture));
    translate({100, 300});
    set_color(WHITE);
    draw_label(label, {0, 1});
    int w, h, white = 0;
    std::vector<uint8_t> px = harness_read_frame(&w, &h);
    // Counts near-white pixels over the whole frame; more than 100 shows the glyphs of the label
    // were drawn.
    for (size_t i = 0; i < px.size(); i += 4)
        white += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
    EXPECT_GT(white, 100);
    label_free(label);
}

TEST_F(Draw2dGl, ShippedImagesLoadWithoutMessages) {
    DIR* dir = opendir("images");
    ASSERT_NE(dir, nullptr);
    int loaded = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Only shipped PNGs: names under four characters, other extensions and the test_ files
        // these tests write are skipped.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png" ||
            name.rfind("test_", 0) == 0)
            continue;
        said_start();
        Texture* t = image_load(name.c_str());
        std::string err = said_text();
        EXPECT_EQ(err, "") << name;
        // The size from the file's header, not the placeholder's.
        FILE* f = fopen(("images/" + name).c_str(), "rb");
        uint8_t header[24] = {};
        EXPECT_EQ(fread(header, 1, 24, f), 24u);
        fclose(f);
        // In a PNG the width is big-endian at bytes 16 to 19 and the height at 20 to 23; only the
        // low two bytes of each are read, which holds for sides below 65536.
        EXPECT_EQ(t->width, header[18] << 8 | header[19]) << name;
        EXPECT_EQ(t->height, header[22] << 8 | header[23]) << name;
        texture_free(t);
        loaded++;
    }
    closedir(dir);
    // Guards against an empty or wrong images directory passing with no checks run.
    EXPECT_GT(loaded, 10);
}

TEST_F(Draw2dGl, ImageWiderThanTheDriverAllowsIsRefusedBeforeDecoding) {
    const int side = texture_max_side();
    ASSERT_GE(side, 1024);
    // One pixel over the limit and one row high keeps the file small while still too wide.
    std::vector<uint8_t> row(size_t(side + 1) * 4, 255);
    TempImage wide("test_too_wide.png", side + 1, 1, 4, row.data());
    said_start();
    Sprite* s = sprite_create(wide.name.c_str());
    std::string err = said_text();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(err.find("images/test_too_wide.png"), std::string::npos) << err;
    EXPECT_NE(err.find("largest texture side of " + std::to_string(side)), std::string::npos)
        << err;
    // Exactly one newline: a single message for the refused file.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // The refused image still gives a placeholder-sized sprite.
    EXPECT_EQ(s->width, float(PLACEHOLDER_SIZE));
    sprite_free(s);
}

}  // namespace
