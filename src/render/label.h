// label.h: text labels drawn with a baked TrueType font.
//
// This is the interface the engine's frame-rate label uses. Until font baking
// lands, labels are not created: label_create returns null and the other
// calls accept null and do nothing.
#pragma once
#include "engine/types.h"

struct Label;

// A label of the font "fonts/<font_name>" at `size` pixels, with no text.
Label* label_create(const char* font_name, float size);
void label_set_text(Label* label, const char* text);
// Draws at the current origin; `anchor` is the fraction of the label's size
// that lands on the origin, (1, 1) = the end of its baseline.
void draw_label(Label* label, Vec2 anchor);
void label_free(Label* label);
