// The file readers on damaged input, without GL: PNG images, TrueType fonts
// and OBJ models. Each damaged input must be refused with one message naming
// it, never decoded, baked or parsed into garbage (and never crash).
//
// With TORVANE_SAVE_REGRESSIONS=<dir> set, every damaged input built here is
// also written to <dir>/png, <dir>/font or <dir>/obj: that is how the files
// under tests/fuzz/regressions were made.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "fuzz/damaged_inputs.h"
#include "render/font.h"
#include "render/obj.h"
#include "render/png.h"
#include "render/texture.h"

// The system stb library's zlib compressor (used by its PNG writer).
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len,
                                             int quality);

namespace {

// Writes v big-endian, high byte first. The caller keeps at + 1 inside b, and put32 calls it for
// the two halves.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
// Big-endian reads, the byte order of PNG and TrueType numbers. get32 joins two 16-bit reads, high
// half first.
uint32_t get16(const Bytes& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) << 16 | get16(b, at + 2); }
// Like put16 and put32, but grows the buffer at its end instead of writing in place.
void append16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void append32(Bytes& b, uint32_t v) {
    append16(b, v >> 16);
    append16(b, v & 0xFFFF);
}

// --- PNG ---------------------------------------------------------------------

uint32_t crc32_of(const uint8_t* p, size_t n) {
    // A bitwise CRC-32. It starts from all ones and xors each byte into the low bits. Each of the
    // eight shift steps applies the constant only when the low bit was set, because 0u - (c & 1)
    // is all ones or zero. The result is inverted at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void append_chunk(Bytes& png, const char* type, const Bytes& data) {
    append32(png, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length field. That is why start is taken
    // after the length has been appended.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    append32(png, crc32_of(png.data() + start, png.size() - start));
}

Bytes zlib(const Bytes& raw) {
    int n = 0;
    // Compressed at level 8 by stb; the result is copied into a Bytes and the stb buffer is freed
    // here.
    unsigned char* z = stbi_zlib_compress(const_cast<uint8_t*>(raw.data()), int(raw.size()), &n, 8);
    Bytes out(z, z + n);
    free(z);
    return out;
}

// The picture is 4 x 4. The over_max_side case passes IMAGE_SIDE - 1, which is 3.
constexpr int IMAGE_SIDE = 4;

// The 4 x 4 RGBA test picture: every pixel distinct.
Bytes picture() {
    // Pixel i, from 0 to 15, gets R = 16i, G = 255 - i, B = 7i and A = 128 + i. For example, pixel
    // 15 is 240, 240, 105, 143. No two pixels match, so a shifted or swapped row changes the
    // result.
    Bytes rgba;
    for (int i = 0; i < IMAGE_SIDE * IMAGE_SIDE; i++) {
        rgba.push_back(uint8_t(i * 16));
        rgba.push_back(uint8_t(255 - i));
        rgba.push_back(uint8_t(i * 7));
        rgba.push_back(uint8_t(128 + i));
    }
    return rgba;
}

// The 13-byte IHDR body holds width and height, then five bytes; byte 9 is the colour type, which
// the bomb case sets to grey.
Bytes ihdr(uint32_t w, uint32_t h) {
    Bytes b;
    append32(b, w);
    append32(b, h);
    b.insert(b.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    return b;
}

// The picture's compressed rows (filter byte 0 before each).
Bytes picture_idat() {
    Bytes rgba = picture(), raw;
    // Each 16-byte row is preceded by a filter byte, so 4 x 17 = 68 raw bytes go to the
    // compressor.
    for (int y = 0; y < IMAGE_SIDE; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * IMAGE_SIDE * 4,
                   rgba.begin() + (y + 1) * IMAGE_SIDE * 4);
    }
    return zlib(raw);
}

const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG of the picture's data with the given header size, optionally with
// an empty IDAT before the real one.
Bytes make_png(uint32_t w, uint32_t h, bool empty_idat_first = false) {
    // The chunks come in the order signature, IHDR, an optional empty IDAT, the data, IEND. The
    // data is always the 4 x 4 picture, whatever size the header claims.
    Bytes png(SIGNATURE, SIGNATURE + 8);
    append_chunk(png, "IHDR", ihdr(w, h));
    if (empty_idat_first) append_chunk(png, "IDAT", {});
    append_chunk(png, "IDAT", picture_idat());
    append_chunk(png, "IEND", {});
    return png;
}

// The stb writers call this with each piece of output. The context is the Bytes the piece is
// appended to.
void collect(void* context, void* data, int size) {
    Bytes* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The picture written in another format (each one decodable by a
// multi-format decoder).
Bytes other_format(char kind) {
    // 'b', 't' and 'j' give BMP, TGA and JPEG; any other letter leaves the result empty.
    Bytes out, rgba = picture();
    if (kind == 'b') stbi_write_bmp_to_func(collect, &out, IMAGE_SIDE, IMAGE_SIDE, 4, rgba.data());
    if (kind == 't') stbi_write_tga_to_func(collect, &out, IMAGE_SIDE, IMAGE_SIDE, 4, rgba.data());
    if (kind == 'j')
        stbi_write_jpg_to_func(collect, &out, IMAGE_SIDE, IMAGE_SIDE, 4, rgba.data(), 90);
    return out;
}

TEST(PngDecode, TheTestPictureDecodesExactly) {
    Bytes png = make_png(IMAGE_SIDE, IMAGE_SIDE);
    DecodedImage image;
    // said_by runs the lambda and returns the messages it produced. An ASSERT inside the lambda
    // returns only from the lambda, so the test goes on after it.
    std::string err = said_by(
        [&] { ASSERT_TRUE(png_decode(png.data(), png.size(), "picture.png", 16, &image)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(image.width, IMAGE_SIDE);
    EXPECT_EQ(image.height, IMAGE_SIDE);
    Bytes expected = picture();
    EXPECT_EQ(Bytes(image.pixels, image.pixels + expected.size()), expected);
    png_free(&image);
    // png_free must also reset the pointer, not only release the pixels.
    EXPECT_EQ(image.pixels, nullptr);
}

// Every .png under images is decoded at the no-GL side limit. Its size must match the IHDR fields
// read straight from the file: width at 8 (signature) + 4 (length) + 4 (type) = 16, and height at
// 20.
TEST(PngDecode, ShippedImagesDecode) {
    DIR* dir = opendir("images");
    ASSERT_NE(dir, nullptr);
    int decoded = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Names shorter than four characters, such as "." and "..", and names without a .png
        // ending are skipped.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
        Bytes png = read_file("images/" + name);
        DecodedImage image;
        EXPECT_TRUE(png_decode(png.data(), png.size(), name.c_str(), TEXTURE_SIDE_NO_GL, &image))
            << name;
        EXPECT_EQ(uint32_t(image.width), get32(png, 16)) << name;
        EXPECT_EQ(uint32_t(image.height), get32(png, 20)) << name;
        png_free(&image);
        decoded++;
    }
    closedir(dir);
    EXPECT_GT(decoded, 0);
}

TEST(PngDecode, DamagedOrForeignFilesAreRefusedBeforeDecoding) {
    const Bytes good = make_png(IMAGE_SIDE, IMAGE_SIDE);
    Bytes bad_signature = good;
    // Byte 1 is the 'P' of the signature.
    bad_signature[1] = 'X';
    Bytes ihdr_renamed = good;
    // Bytes 12..15 hold the first chunk's type, so byte 15 is the last letter of IHDR.
    ihdr_renamed[15] = 'X';                          // "IHDX"
    // IEND takes 12 bytes (length, type, CRC). Cutting 20 removes IEND, the IDAT's CRC and its
    // last 4 data bytes.
    Bytes truncated(good.begin(), good.end() - 20);  // inside the IDAT chunk
    // Exactly the 12-byte IEND chunk is dropped, leaving a file whose chunks are whole but which
    // has no end marker.
    Bytes no_iend(good.begin(), good.end() - 12);
    // A 1 x 1 header over a stream that inflates to 2 MiB.
    Bytes bomb(SIGNATURE, SIGNATURE + 8);
    Bytes one = ihdr(1, 1);
    // A 1 x 1 grey 8-bit image needs 2 raw bytes: the filter byte and one sample. The stream below
    // inflates to 2 << 20 = 2097152 bytes.
    one[9] = 0;  // grey
    append_chunk(bomb, "IHDR", one);
    append_chunk(bomb, "IDAT", zlib(Bytes(2 << 20, 0)));
    append_chunk(bomb, "IEND", {});

    struct Case {
        const char* file;
        Bytes bytes;
        int max_side;
        const char* message;  // part of the one line expected
    } cases[] = {
        {"bmp_renamed.png", other_format('b'), 16, "not a PNG file"},
        {"tga_renamed.png", other_format('t'), 16, "not a PNG file"},
        {"jpeg_renamed.png", other_format('j'), 16, "not a PNG file"},
        {"bad_signature.png", bad_signature, 16, "not a PNG file"},
        {"empty.png", Bytes(), 16, "not a PNG file"},
        {"ihdr_not_first.png", ihdr_renamed, 16, "IHDR"},
        {"huge_ihdr_33292x10820.png", make_png(33292, 10820), 16384, "33292 x 10820"},
        {"over_64mib_8192x4096.png", make_png(8192, 4096), 16384, "MiB"},
        {"over_max_side.png", good, IMAGE_SIDE - 1, "largest texture side of 3"},
        {"zero_width.png", make_png(0, IMAGE_SIDE), 16, "zero size"},
        {"zero_length_idat_first.png", make_png(IMAGE_SIDE, IMAGE_SIDE, true), 16, "empty IDAT"},
        {"truncated_in_idat.png", truncated, 16, "cut short"},
        {"no_iend.png", no_iend, 16, "cut short"},
        {"inflates_past_header.png", bomb, 16, "more data than 1 x 1"},
    };
    for (const Case& c : cases) {
        // Only empty.png may be empty. This catches an other_format call that wrote nothing.
        ASSERT_TRUE(!c.bytes.empty() || strcmp(c.file, "empty.png") == 0) << c.file;
        // A sound picture refused only by a small limit is no damaged file.
        if (c.max_side > IMAGE_SIDE) save_regression("png", c.file, c.bytes);
        DecodedImage image{};
        bool ok = true;
        std::string err = said_by(
            [&] { ok = png_decode(c.bytes.data(), c.bytes.size(), c.file, c.max_side, &image); });
        EXPECT_FALSE(ok) << c.file;
        EXPECT_EQ(image.pixels, nullptr) << c.file;
        // Each refusal must produce one line that names the file and holds the expected fragment,
        // and must leave pixels null.
        EXPECT_EQ(line_count(err), 1) << c.file << ": " << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.file << ": " << err;
        png_free(&image);
    }
}

// --- fonts -------------------------------------------------------------------

struct TableRecord {
    // record is the offset of the 16-byte directory entry; offset and length are read from its
    // bytes 8 and 12.
    size_t record;  // offset of the directory entry
    uint32_t offset, length;
};

TableRecord find_table(const Bytes& font, const char* tag) {
    // The table count is at byte 4, and the 16-byte entries start at byte 12 with the four-byte
    // tag. A missing tag fails the test and returns all zeros.
    const uint32_t count = get16(font, 4);
    for (uint32_t i = 0; i < count; i++) {
        const size_t at = 12 + 16 * i;
        if (memcmp(&font[at], tag, 4) == 0) return {at, get32(font, at + 8), get32(font, at + 12)};
    }
    ADD_FAILURE() << "no table " << tag;
    return {0, 0, 0};
}

// A complete TrueType font of three glyphs: 0 empty, 1 a square, 2 a
// composite of glyph 1 (offset 0, 0, scale 1); characters 32..126 map to 1,
// except ':' to 2.
constexpr size_t TINY_SQUARE = 0;      // glyph 1 inside glyf
// The square takes 34 bytes: a 10-byte header, 2 for the end point, 2 for the instruction length,
// 4 flag bytes and 16 coordinate bytes. The composite therefore begins at 34 and ends at 54.
constexpr size_t TINY_COMPOSITE = 34;  // glyph 2 inside glyf
Bytes tiny_font() {
    // head is 54 bytes of zeros apart from what is set below. Its byte 50 stays 0, choosing the
    // short loca format, which stores offsets halved.
    Bytes head(54, 0), hhea(36, 0), hmtx, maxp, loca, glyf, cmap;
    put32(head, 0, 0x00010000);
    put32(head, 12, 0x5F0F3CF5);  // magic
    put16(head, 18, 1000);        // units per em
    // head bytes 40 and 42 hold the largest x and y, which are 500 and 700, the square's corner.
    put16(head, 40, 500), put16(head, 42, 700);
    put32(hhea, 0, 0x00010000);
    // The descent of -200 is stored as its 16-bit two's complement.
    put16(hhea, 4, 800), put16(hhea, 6, uint16_t(-200));  // ascent, descent
    // There are three long metrics, so hmtx below holds three advance and side-bearing pairs of
    // 600 and 0.
    put16(hhea, 34, 3);                                   // long metrics
    for (int g = 0; g < 3; g++) append16(hmtx, 600), append16(hmtx, 0);
    // A six-byte maxp whose glyph count 3 sits at byte 4, the place the glyph-count cases
    // overwrite.
    append32(maxp, 0x00005000), append16(maxp, 3);
    // The square: one contour of four on-curve points, 16-bit deltas.
    append16(glyf, 1);
    for (int v : {100, 0, 500, 700}) append16(glyf, uint16_t(v));
    append16(glyf, 3), append16(glyf, 0);  // last point 3, no instructions
    for (int i = 0; i < 4; i++) glyf.push_back(1);
    // The x deltas 100, 400, 0, -400 give x = 100, 500, 500, 100. The y deltas 0, 0, 700, 0 give y
    // = 0, 0, 700, 700: the box 100..500 by 0..700.
    for (int v : {100, 400, 0, -400, 0, 0, 700, 0}) append16(glyf, uint16_t(v));
    // The composite: flags, component, 16-bit offsets, scale.
    append16(glyf, uint16_t(-1));
    for (int v : {100, 0, 500, 700}) append16(glyf, uint16_t(v));
    append16(glyf, 0x000B), append16(glyf, 1), append16(glyf, 0), append16(glyf, 0);
    append16(glyf, 0x4000);  // scale 1.0
    // Short loca stores offsets halved: 0, 0, 17, 27 give glyph 0 nothing, glyph 1 bytes 0..34 and
    // glyph 2 bytes 34..54.
    for (int v : {0, 0, 34, 54}) append16(loca, uint16_t(v / 2));
    // cmap: one Windows Unicode record, format 6 over 32..126.
    append16(cmap, 0), append16(cmap, 1);
    // The one record is platform 3, encoding 1; its subtable starts at 12, after the 4-byte header
    // and the 8-byte record.
    append16(cmap, 3), append16(cmap, 1), append32(cmap, 12);
    // Format 6 with length 10 + 2 x 95 = 200, language 0, first code 32 and 95 entries, one glyph
    // number per character.
    append16(cmap, 6), append16(cmap, 10 + 2 * 95), append16(cmap, 0);
    append16(cmap, 32), append16(cmap, 95);
    for (int c = 32; c < 127; c++) append16(cmap, c == ':' ? 2 : 1);

    struct Part {
        const char* tag;
        const Bytes* data;
    } parts[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                 {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    Bytes font;
    // The tables are 7: 64 is 16 times 4, the largest power of two not above 7; 2 is its base-2
    // exponent; 48 = 7 x 16 - 64.
    append32(font, 0x00010000), append16(font, 7);
    append16(font, 64), append16(font, 2), append16(font, 48);
    // Table data starts after the 12-byte header and seven 16-byte entries, at 124. Each table is
    // padded to four bytes, and the checksums are left 0.
    size_t offset = 12 + 16 * 7;
    for (const Part& p : parts) {
        font.insert(font.end(), p.tag, p.tag + 4);
        append32(font, 0), append32(font, uint32_t(offset)),
            append32(font, uint32_t(p.data->size()));
        offset += (p.data->size() + 3) & ~size_t(3);
    }
    for (const Part& p : parts) {
        font.insert(font.end(), p.data->begin(), p.data->end());
        font.resize((font.size() + 3) & ~size_t(3), 0);
    }
    return font;
}

// The character map subtable stb_truetype uses: the last Unicode record.
size_t used_cmap_subtable(const Bytes& font) {
    // Scans every cmap record and keeps the last one that is platform 0, or platform 3 with
    // encoding 1 or 10. It returns 0 when none matches.
    const TableRecord cmap = find_table(font, "cmap");
    size_t chosen = 0;
    for (uint32_t i = 0; i < get16(font, cmap.offset + 2); i++) {
        const size_t r = cmap.offset + 4 + 8 * i;
        const uint32_t platform = get16(font, r), encoding = get16(font, r + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            chosen = cmap.offset + get32(font, r + 4);
    }
    return chosen;
}

constexpr const char* SHIPPED_FONTS[] = {"PoetsenOne-Regular.ttf", "LiberationMono-Regular.ttf"};

// Both shipped fonts and the tiny font must pass font_check and bake at rasters 0, 20 and 64. Each
// bake gives a power-of-two atlas of at least 256 with a positive line height and ink under 'A'.
// Nothing may be said, and the library fault count must not move.
TEST(FontCheck, ShippedAndTinyFontsBake) {
    std::vector<std::pair<std::string, Bytes>> fonts;
    for (const char* name : SHIPPED_FONTS)
        fonts.push_back({name, read_file(std::string("fonts/") + name)});
    fonts.push_back({"tiny.ttf", tiny_font()});
    for (const auto& [name, bytes] : fonts) {
        ASSERT_FALSE(bytes.empty()) << name;
        // The count is taken before each font, so only faults raised while checking and baking
        // this font are compared.
        const int library_faults = font_library_faults();
        std::string err = said_by([&] {
            EXPECT_TRUE(font_check(bytes.data(), bytes.size(), name.c_str())) << name;
            for (int raster : {0, 20, 64}) {
                FontBitmap bitmap;
                ASSERT_TRUE(font_bake_bitmap(bytes.data(), bytes.size(), name.c_str(), raster,
                                             FONT_ATLAS_MAX, &bitmap))
                    << name << " " << raster;
                const int side = bitmap.side;
                EXPECT_GE(side, 256);
                EXPECT_EQ(side & (side - 1), 0);
                EXPECT_GT(bitmap.line_height, 0);
                // Glyphs are stored from character 32, so 'A' is at index 33. In the tiny font it
                // is the square.
                const Glyph& a = bitmap.glyphs['A' - 32];
                EXPECT_EQ(a.code, 'A');
                if (raster > 0) {
                    EXPECT_GT(a.xadvance, 0.0f) << name;
                }
                // Some coverage was drawn where 'A' sits.
                int ink = 0;
                // uvs[0] and uvs[3] are used as opposite corners of 'A''s rectangle, scaled by
                // side to pixel rows and columns. Pixels above 128 count as ink. Raster 0 checks
                // only the code and skips the ink count.
                for (long y = lroundf(a.uvs[0][1] * side); y < lroundf(a.uvs[3][1] * side); y++)
                    for (long x = lroundf(a.uvs[0][0] * side); x < lroundf(a.uvs[3][0] * side); x++)
                        ink += bitmap.pixels[y * side + x] > 128;
                if (raster >= 20) {
                    EXPECT_GT(ink, 10) << name << " " << raster;
                }
                font_bitmap_free(&bitmap);
            }
        });
        EXPECT_EQ(err, "") << name;
        EXPECT_EQ(font_library_faults(), library_faults) << name;
    }
}

TEST(FontCheck, AtlasGrowsToTheGivenLimitAndNoFurther) {
    const Bytes font = read_file("fonts/PoetsenOne-Regular.ttf");
    FontBitmap big;
    // A raster of 800 needs an atlas wider than 4096, which the 16384 limit allows.
    ASSERT_TRUE(font_bake_bitmap(font.data(), font.size(), "big.ttf", 800, 16384, &big));
    EXPECT_GT(big.side, 4096);  // what the old fixed 4096 cap refused
    font_bitmap_free(&big);

    struct Case {
        const char* name;
        int raster, max_side;
        const char* message;
    } cases[] = {
        {"limit_256.ttf", 120, 256, "does not fit the largest atlas, 256 x 256"},
        {"limit_odd.ttf", 120, 300, "300 x 300"},
        {"raster_too_big.ttf", FONT_RASTER_MAX + 1, 16384, "cannot be baked at"},
        {"raster_negative.ttf", -1, 16384, "cannot be baked at"},
    };
    // A bake must fail when the atlas limit is too small for the raster or the raster is out of
    // range. It must say so in one line naming the file, and leave no pixels behind.
    for (const Case& c : cases) {
        FontBitmap bitmap;
        bool ok = true;
        std::string err = said_by([&] {
            ok = font_bake_bitmap(font.data(), font.size(), c.name, c.raster, c.max_side, &bitmap);
        });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(bitmap.pixels, nullptr);
        EXPECT_EQ(line_count(err), 1) << err;
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(FontCheck, DamagedFontsAreRefusedBeforeBaking) {
    const Bytes shipped = read_file("fonts/PoetsenOne-Regular.ttf");
    const Bytes tiny = tiny_font();
    ASSERT_FALSE(shipped.empty());
    const TableRecord glyf = find_table(tiny, "glyf");
    // These are absolute offsets of the two tiny glyphs, so the changes below can address their
    // fields directly.
    const size_t square = glyf.offset + TINY_SQUARE, composite = glyf.offset + TINY_COMPOSITE;

    // Copies of a font with one change each.
    auto changed = [](const Bytes& font, auto change) {
        Bytes b = font;
        change(b);
        return b;
    };
    // Overwrites the first letter of the tag in the directory, so the table can no longer be found
    // by its name.
    auto rename = [](Bytes& b, const char* tag) { b[find_table(b, tag).record] = 'X'; };

    struct Case {
        const char* file;
        Bytes bytes;
        const char* message;
    } cases[] = {
        // The shipped font, cut short or with damaged records.
        {"font_first_2000_bytes.ttf", Bytes(shipped.begin(), shipped.begin() + 2000),
         "past the end"},
        {"font_directory_only.ttf",
         Bytes(shipped.begin(), shipped.begin() + 12 + 16 * get16(shipped, 4)), "past the end"},
        {"font_first_100_bytes.ttf", Bytes(shipped.begin(), shipped.begin() + 100), "directory"},
        {"shipped_glyf_past_end.ttf",
         changed(
             shipped,
             [](Bytes& b) { put32(b, find_table(b, "glyf").record + 8, uint32_t(b.size() - 16)); }),
         "'glyf'"},
        {"shipped_no_loca.ttf", changed(shipped, [&](Bytes& b) { rename(b, "loca"); }),
         "no 'loca'"},
        {"shipped_no_maxp.ttf", changed(shipped, [&](Bytes& b) { rename(b, "maxp"); }),
         "no 'maxp'"},
        {"shipped_loca_past_glyf.ttf",
         changed(shipped,
                 [](Bytes& b) {
                     // Every other 16-bit word of loca becomes 0xFFFF, so glyph offsets point past
                     // the end of glyf.
                     const TableRecord loca = find_table(b, "loca");
                     for (size_t i = 1; i < loca.length / 2; i += 2)
                         put16(b, loca.offset + 2 * i, 0xFFFF);
                 }),
         "past the glyf table"},
        {"shipped_cmap_segments_past_end.ttf",
         changed(shipped, [](Bytes& b) { put16(b, used_cmap_subtable(b) + 6, 0xFFFE); }),
         "reads outside the cmap"},
        // The tiny font, one table or glyph damaged.
        {"font_table_past_end.ttf",
         changed(tiny,
                 [](Bytes& b) { put32(b, find_table(b, "hmtx").record + 8, uint32_t(b.size())); }),
         "'hmtx'"},
        {"font_table_length_past_end.ttf",
         changed(tiny, [](Bytes& b) { put32(b, find_table(b, "glyf").record + 12, 0x7FFFFFFF); }),
         "past the end"},
        {"font_not_truetype.ttf", changed(tiny, [](Bytes& b) { b[0] = 'X'; }),
         "not a TrueType font"},
        {"font_bad_collection.ttf",
         changed(tiny,
                 [](Bytes& b) { memcpy(b.data(), "ttcf\0\1\0\0\0\0\0\1\xff\xff\xff\xff", 16); }),
         "collection"},
        {"font_no_cmap.ttf", changed(tiny, [&](Bytes& b) { rename(b, "cmap"); }), "no 'cmap'"},
        {"font_no_hmtx.ttf", changed(tiny, [&](Bytes& b) { rename(b, "hmtx"); }), "no 'hmtx'"},
        {"font_no_glyf.ttf", changed(tiny, [&](Bytes& b) { rename(b, "glyf"); }), "no 'glyf'"},
        {"font_short_head.ttf",
         changed(tiny, [](Bytes& b) { put32(b, find_table(b, "head").record + 12, 50); }),
         "'head' table of 50 bytes"},
        {"font_loca_format_2.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "head").offset + 50, 2); }),
         "loca format"},
        {"font_long_loca_too_short.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "head").offset + 50, 1); }),
         "loca table too short"},
        {"font_glyph_count_65535.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "maxp").offset + 4, 0xFFFF); }),
         "loca table too short"},
        {"font_no_glyphs.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "maxp").offset + 4, 0); }),
         "no glyphs"},
        {"font_loca_backwards.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "loca").offset + 2, 20); }),
         "backwards"},
        {"font_loca_past_glyf.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "loca").offset + 6, 0x7000); }),
         "past the glyf table"},
        {"font_no_metrics.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "hhea").offset + 34, 0); }),
         "no horizontal metrics"},
        {"font_hmtx_too_short.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "hhea").offset + 34, 1000); }),
         "hmtx"},
        {"font_zero_line_height.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "hhea").offset + 6, 800); }),
         "line height"},
        {"font_cmap_records_past_table.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "cmap").offset + 2, 500); }),
         "more records"},
        {"font_cmap_subtable_past_table.ttf",
         changed(tiny, [](Bytes& b) { put32(b, find_table(b, "cmap").offset + 8, 0x10000); }),
         "outside the cmap"},
        {"font_cmap_format_2.ttf",
         changed(tiny, [](Bytes& b) { put16(b, used_cmap_subtable(b), 2); }), "format 2"},
        {"font_cmap_no_unicode.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "cmap").offset + 4, 1); }),
         "no Unicode"},
        {"font_cmap_range_past_table.ttf",
         changed(tiny,
                 [](Bytes& b) {
                     put16(b, used_cmap_subtable(b) + 6, 0);  // characters 0..4999
                     put16(b, used_cmap_subtable(b) + 8, 5000);
                 }),
         "outside the cmap"},
        {"font_cmap_glyph_missing.ttf",
         changed(tiny, [](Bytes& b) { put16(b, used_cmap_subtable(b) + 10 + 2 * ('A' - 32), 50); }),
         "maps 'A' to glyph 50"},
        {"font_glyph_30000_contours.ttf", changed(tiny, [&](Bytes& b) { put16(b, square, 30000); }),
         "more contours than data"},
        {"font_glyph_points_past_end.ttf",
         changed(tiny, [&](Bytes& b) { put16(b, square + 10, 1000); }), "past its end"},
        {"font_glyph_inverted_box.ttf", changed(tiny, [&](Bytes& b) { put16(b, square + 2, 600); }),
         "inverted"},
        {"font_glyph_one_point_off_curve.ttf",
         changed(tiny,
                 [&](Bytes& b) {
                     put16(b, square + 10, 0);  // one point
                     b[square + 14] = 0;        // off the curve
                 }),
         "one-point off-curve contour"},
        {"font_glyph_outline_above_box.ttf",
         changed(tiny,
                 [&](Bytes& b) {
                     put16(b, square + 4, uint16_t(-100));  // box y -100..0: the bitmap's top row
                     put16(b, square + 8, 0);               // sits on the baseline
                     put16(b, square + 26, 100);            // and the square rises from y 100
                 }),
         "outside its box"},
        {"font_glyph_contour_ends_fall.ttf",
         changed(tiny,
                 [&](Bytes& b) {
                     put16(b, square, 2);  // two contours: ends 3, then 0
                     put16(b, square + 12, 0);
                 }),
         "do not rise"},
        {"font_composite_of_itself.ttf",
         changed(tiny, [&](Bytes& b) { put16(b, composite + 12, 2); }), "deep"},
        {"font_composite_missing_glyph.ttf",
         changed(tiny, [&](Bytes& b) { put16(b, composite + 12, 9); }), "uses glyph 9"},
        {"font_composite_point_matching.ttf",
         changed(tiny, [&](Bytes& b) { put16(b, composite + 10, 0x0001); }), "matching points"},
        {"font_composite_past_16_bits.ttf",
         changed(tiny,
                 [&](Bytes& b) {
                     put16(b, composite + 14, 30000);   // x offset
                     put16(b, composite + 18, 0x7FFF);  // scale just under 2
                 }),
         "outside 16 bits"},
        {"font_composite_above_box.ttf",
         changed(tiny,
                 [&](Bytes& b) {
                     put16(b, composite + 4, uint16_t(-100));  // box y -100..0, as above
                     put16(b, composite + 8, 0);
                     put16(b, composite + 16, 100);  // the square placed 100 up
                 }),
         "outside its box"},
        {"font_composite_past_end.ttf",
         changed(tiny, [](Bytes& b) { put16(b, find_table(b, "loca").offset + 6, 24); }),
         "component data past its end"},
    };
    // Each damaged font must be refused by font_check and then by font_bake_bitmap. Both calls
    // together must give exactly one line, which names the file and holds the case's fragment.
    for (const Case& c : cases) {
        // Only copies of up to 8192 bytes are saved, which keeps the shipped font's larger damaged
        // copies out of the regression files.
        if (c.bytes.size() <= 8192) save_regression("font", c.file, c.bytes);
        std::string err = said_by([&] {
            EXPECT_FALSE(font_check(c.bytes.data(), c.bytes.size(), c.file)) << c.file;
            // The same file again: refused without a second message.
            FontBitmap bitmap;
            EXPECT_FALSE(
                font_bake_bitmap(c.bytes.data(), c.bytes.size(), c.file, 32, 4096, &bitmap))
                << c.file;
            EXPECT_EQ(bitmap.pixels, nullptr);
        });
        EXPECT_EQ(line_count(err), 1) << c.file << ": " << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.file << ": " << err;
    }
}

// --- OBJ models --------------------------------------------------------------

TEST(ObjBytes, DamagedModelsAreRefusedWithTheirName) {
    Bytes random(300);
    uint32_t state = 12345;
    // 300 bytes from a fixed-seed linear congruential sequence, taking the top byte of each state,
    // so the input is the same on every run.
    for (uint8_t& b : random) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    std::string many_faces = triangle;
    // One face more than OBJ_FACE_MAX. This file is not saved as a regression, as its save flag
    // below is false.
    for (uint32_t i = 0; i <= OBJ_FACE_MAX; i++) many_faces += "f 1/1/1 2/1/1 3/1/1\n";

    struct Case {
        const char* file;
        Bytes bytes;
        const char* message;
        bool save;
    } cases[] = {
        {"random_bytes.obj", random, "has no faces", true},
        {"cut_before_faces.obj", text(triangle + "f 1/1"), "line 6: face is not three", true},
        {"cut_short_no_faces.obj", text(triangle), "has no faces", true},
        {"empty.obj", Bytes(), "has no faces", true},
        {"index_4294967297.obj", text(triangle + "f 4294967297/1/1 2/1/1 3/1/1\n"),
         "(4294967297/1/1)", true},
        {"index_past_vertices_by_2_pow_32.obj", text(triangle + "f 1/1/1 4294967299/1/1 3/1/1\n"),
         "(4294967299/1/1)", true},
        {"index_past_vertices.obj", text(triangle + "f 1/1/1 2/1/1 4/1/1\n"), "(4/1/1)", true},
        {"position_not_finite.obj", text("v 1e999 0 0\n" + triangle + "f 1/1/1 2/1/1 3/1/1\n"),
         "line 1: number out of range", true},
        {"too_many_faces.obj", text(many_faces), "more than", false},
    };
    for (const Case& c : cases) {
        if (c.save) save_regression("obj", c.file, c.bytes);
        // Exactly the bytes, with no NUL after them, so a read past the end
        // shows under the address sanitizer.
        char* exact = static_cast<char*>(malloc(c.bytes.size() + 1));
        if (!c.bytes.empty()) memcpy(exact, c.bytes.data(), c.bytes.size());
        ObjData d{};
        // The parser is given the length, so it must stop at size and not at a terminator.
        std::string err = said_by([&] { d = obj_parse_bytes(exact, c.bytes.size(), c.file); });
        free(exact);
        EXPECT_EQ(d.vertex_count, 0u) << c.file;
        EXPECT_EQ(d.vertices, nullptr) << c.file;
        EXPECT_EQ(line_count(err), 1) << c.file << ": " << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.file << ": " << err;
        obj_free(&d);
    }
}

TEST(ObjBytes, NulBytesAndMissingTerminatorAreSafe) {
    // A NUL ends what is readable of its line; the size, not a NUL, ends the text.
    const char text[] = "v 0 0 0\nv 1 0 0\0junk\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1";
    ObjData d = obj_parse_bytes(text, sizeof text - 1, "nul.obj");
    EXPECT_EQ(d.vertex_count, 3u);
    obj_free(&d);
    // The same text cut before its last character's NUL: no terminator at all.
    Bytes exact(text, text + sizeof text - 1);
    d = obj_parse_bytes(reinterpret_cast<const char*>(exact.data()), exact.size(), "exact.obj");
    EXPECT_EQ(d.vertex_count, 3u);
    obj_free(&d);
}

}  // namespace
