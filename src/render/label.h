// label.h: one-line text labels, each with its own TrueType font baked by
// stb_truetype into a single-channel atlas (characters 32 to 126).
//
// Glyphs are rasterised at size x content_scale and placed in logical pixels,
// so text stays sharp on dense displays. Bytes outside 32..126 draw as '?'.
//
// Checking and baking the font file is render/font.h's, without GL:
// label_create only uploads the bitmap that font_bake_bitmap makes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/types.h"
#include "render/font.h"

struct Texture;

constexpr int FONT_CAPACITY = 100;  // every label owns one font; a full pool refuses the label
constexpr int LABEL_CAPACITY = 100;
constexpr int LABEL_TEXT_MAX = 127;  // characters kept; longer text is cut
struct Font {
    uint8_t size;         // nominal pixel size S
    uint8_t glyph_count;  // 95
    Glyph* glyphs;        // heap array, owned
    Texture* atlas;       // owned
    float ascent;         // logical pixels at size S
};

struct Label {
    char text[LABEL_TEXT_MAX + 1];
    uint16_t width;                          // advance width, logical pixels, truncated
    uint16_t vertex_count;                   // 6 per character
    float vertices[LABEL_TEXT_MAX * 6 * 4];  // x, y, u, v relative to the baseline origin
    Font* font;                              // owned; null when the font file could not be used
    uint32_t texture;                        // the atlas's GL texture
};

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
