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

constexpr int FONT_CAPACITY = 256;  // every label owns one font; a full pool refuses the label
constexpr int LABEL_CAPACITY = 256;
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

// Widest outline drawn, logical pixels; wider ones are drawn this wide.
constexpr float LABEL_OUTLINE_MAX = 8.0f;

// Draws the label as draw_label does, with a rim of `outline` around its
// glyphs `width` logical pixels wide (on screen, whatever the model matrix
// scales): the glyph quads first in the outline colour, shifted in eight
// directions on rings one logical pixel apart out to `width` (so thin strokes
// leave no gap), then the text in the current colour on top. Everything goes
// into the 2D batch with the label's own texture: one label, outline and
// all, is one batch. A width of 0 or less, or an outline of alpha 0, draws
// the plain label. A translucent outline comes out denser where the shifted
// copies overlap.
void draw_label_outlined(const Label* label, Vec2 anchor, Color outline, float width);

// The dark rim every text drawn straight over the 3D field wears, so it
// reads on grass, water and shadow alike (the layouts' set_label_outline
// uses the same).
constexpr Color TEXT_RIM_COLOR = color_rgba(20, 30, 45, 255);
constexpr float TEXT_RIM_WIDTH = 2.0f;

// For tests that measure how readable text is: while true, labels draw only
// their outlines (draw_label draws nothing), so a frame drawn with and
// without it shows which pixels the texts' fills cover and what lies behind
// them. False in the game.
extern bool label_fill_hidden_for_tests;
void label_free(Label* label);

int label_count();
