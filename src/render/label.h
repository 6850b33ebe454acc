// label.h: one-line text labels, each with its own TrueType font baked by
// stb_truetype into a single-channel atlas (characters 32 to 126).
//
// Glyphs are rasterised at size x content_scale and placed in logical pixels,
// so text stays sharp on dense displays. Bytes outside 32..126 draw as '?'.
//
// Font files are untrusted bytes and stb_truetype reads them without bounds
// checks, so every table, offset and glyph outline the baker will touch is
// checked first (font_check). Checking and baking need no GL context:
// label_create only uploads the bitmap that font_bake_bitmap makes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/types.h"

struct Texture;

constexpr int FONT_CAPACITY = 50;    // every label owns one font; a full pool refuses the label
constexpr int LABEL_CAPACITY = 100;
constexpr int LABEL_TEXT_MAX = 127;  // characters kept; longer text is cut
constexpr int FONT_GLYPH_COUNT = 95;
constexpr int FONT_ATLAS_MAX = 16384;  // atlas side cap over any driver limit: a 256 MiB bitmap
constexpr int FONT_RASTER_MAX = 4096;  // raster height in pixels past which baking refuses
constexpr int FONT_GLYPH_POINTS_MAX = 16384;  // outline points of one character, components included
constexpr int FONT_COMPONENT_DEPTH_MAX = 8;   // nesting of composite glyphs
constexpr int FONT_COMPONENTS_MAX = 256;      // components visited for one character
constexpr int FONT_OUTLINE_MAX = 65536;       // outline extent of one character, raster pixels

struct Glyph {
    uint8_t code;
    float corners[4][2];  // c0 (0,0), c1 (w,0), c2 (0,h), c3 (w,h), atlas pixels
    float uvs[4][2];
    float xoff, yoff;     // box top-left from the pen on the baseline, atlas pixels
    float xadvance;       // atlas pixels
};

struct Font {
    uint8_t size;         // nominal pixel size S
    uint8_t glyph_count;  // 95
    Glyph* glyphs;        // heap array, owned
    Texture* atlas;       // owned
    float ascent;         // logical pixels at size S
};

struct Label {
    char text[LABEL_TEXT_MAX + 1];
    uint16_t width;         // advance width, logical pixels, truncated
    uint16_t vertex_count;  // 6 per character
    float vertices[LABEL_TEXT_MAX * 6 * 4];  // x, y, u, v relative to the baseline origin
    Font* font;             // owned; null when the font file could not be used
    uint32_t texture;       // the atlas's GL texture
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
bool font_bake_bitmap(const uint8_t* data, size_t size, const char* name, int raster,
                      int max_side, FontBitmap* out);
// Frees the bitmap's pixels and zeroes it.
void font_bitmap_free(FontBitmap* bitmap);

// How many of stb_truetype's own assertions have failed in this process: 0
// as long as font_check refuses every font the library cannot bake. Counted
// in release builds too; a build without NDEBUG aborts at the first.
int font_library_faults();

// A label of "fonts/<font_name>" at `size` pixels, with `text` when not null.
// The atlas grows up to the driver's largest texture (at most FONT_ATLAS_MAX).
// A missing, damaged or too large font is reported on stderr (once per file,
// see font_check and font_bake_bitmap) and gives a label that keeps its text
// but draws nothing (width 0). Null only when the label or font pool is full.
Label* label_create(const char* font_name, uint8_t size, const char* text = nullptr);
void label_set_text(Label* label, const char* text);
// Draws at the current origin. ax: 0 starts the text there, 1 ends it;
// ay: 1 puts the baseline there, 0 the top of the cap box, 0.5 centres it.
void draw_label(const Label* label, Vec2 anchor);
void label_free(Label* label);

int label_count();
