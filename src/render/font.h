// font.h: TrueType font files checked and baked with stb_truetype into a
// single-channel bitmap of the printable characters (32 to 126). No GL: the
// labels (label.h) upload what is baked here, and a tool or fuzzer can read
// fonts without a window.
//
// Font files are untrusted bytes and stb_truetype reads them without bounds
// checks, so every table, offset and glyph outline the baker will touch is
// checked first (font_check).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int FONT_GLYPH_COUNT = 95;
constexpr int FONT_ATLAS_MAX = 16384;  // atlas side cap over any driver limit: a 256 MiB bitmap
constexpr int FONT_RASTER_MAX = 4096;  // raster height in pixels past which baking refuses
constexpr int FONT_GLYPH_POINTS_MAX =
    16384;                                   // outline points of one character, components included
constexpr int FONT_COMPONENT_DEPTH_MAX = 8;  // nesting of composite glyphs
constexpr int FONT_COMPONENTS_MAX = 256;     // components visited for one character
constexpr int FONT_OUTLINE_MAX = 65536;      // outline extent of one character, raster pixels

struct Glyph {
    uint8_t code;
    float corners[4][2];  // c0 (0,0), c1 (w,0), c2 (0,h), c3 (w,h), atlas pixels
    float uvs[4][2];
    float xoff, yoff;  // box top-left from the pen on the baseline, atlas pixels
    float xadvance;    // atlas pixels
};

// True when the `size` bytes of a TrueType font (no NUL needed) are safe to
// bake: a TrueType or collection header, a table directory and every table
// record inside the data; cmap, head, hhea, hmtx, loca, glyf and maxp present
// and long enough; a known loca format with numGlyphs + 1 offsets that rise
// and stay inside glyf; hmtx long enough for numGlyphs; a positive line
// height; a Unicode character map of format 0, 4, 6, 12 or 13 whose lookups
// of characters 32..126 stay inside cmap and give glyphs below numGlyphs; and
// for each of those glyphs an outline inside its loca range (contour ends
// rising, flags and coordinates present, a box that is not inverted) and
// composites with offset arguments, existing components, at most
// FONT_COMPONENT_DEPTH_MAX levels and FONT_COMPONENTS_MAX components, at most
// FONT_GLYPH_POINTS_MAX points and coordinates that fit 16 bits once placed;
// and every glyph's outline, components placed as stb places them, inside
// the box in its header (stb sizes the glyph's bitmap by that box).
// Otherwise one message on stderr naming `name` and what is wrong.
bool font_check(const uint8_t* data, size_t size, const char* name);

// The 95 printable characters baked into a single-channel bitmap.
struct FontBitmap {
    uint8_t* pixels;                 // side * side coverage bytes, malloc'd; null when refused
    int side;                        // 256 times a power of two
    Glyph glyphs[FONT_GLYPH_COUNT];  // characters 32..126, atlas pixels and uvs
    int ascent;                      // hhea ascent, font units
    int line_height;                 // hhea ascent - descent, font units (> 0)
};

// Checks the font as font_check does, then bakes characters 32..126 at
// `raster` pixels into the smallest square atlas (256 doubled) that holds
// them. Refused with one message naming `name` when the check fails, the
// raster is outside 0..FONT_RASTER_MAX, a glyph outline spans more than
// FONT_OUTLINE_MAX pixels, or the glyphs do not fit an atlas of `max_side`.
bool font_bake_bitmap(const uint8_t* data, size_t size, const char* name, int raster, int max_side,
                      FontBitmap* out);
// Frees the bitmap's pixels and zeroes it.
void font_bitmap_free(FontBitmap* bitmap);

// How many of stb_truetype's own assertions have failed in this process: 0
// as long as font_check refuses every font the library cannot bake. Counted
// in release builds too; a build without NDEBUG aborts at the first.
int font_library_faults();

// One line "font: <name>: <what>" on stderr, unless the same file was the
// last one reported (a font used by many labels is reported once). Returns
// false, so refusals read `return font_refuse(...)`.
bool font_refuse(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
