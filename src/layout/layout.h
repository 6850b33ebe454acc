// layout.h: 2D screens described by Lua scripts under "ui/".
//
// A script runs once, in a fresh Lua state with no standard library and
// eleven global functions that set the current origin, set the outline of
// the labels that follow, or append elements (fades, rects, sprites,
// nine-slice panels, labels, named placeholders). The game then draws the
// layout, finds placeholders and labels by name, and hit-tests presses
// against placeholders. An element's centre sits at
// (screen_w * origin.x + x, screen_h * origin.y + y), read at draw time, so
// layouts follow window resizes.
//
// set_label_outline(r, g, b, a, width) gives every label added after it a
// rim of that colour, `width` logical pixels wide (draw_label_outlined in
// render/label.h; at most LABEL_OUTLINE_MAX), so light text reads over the
// bright and the dark parts of the field alike. A width of 0 or less, or an
// alpha of 0, turns it off again; labels start without one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/pool.h"
#include "engine/types.h"

struct Sprite;
struct Sprite9;
struct Label;

constexpr int LAYOUT_CAPACITY = 20;  // layouts alive at once; a full pool refuses the load
constexpr int LAYOUT_ELEMENT_CAPACITY =
    64;  // elements per layout; extra ones are dropped with a message

// Limits of one script run, so a looping or memory-hungry script cannot stall
// or exhaust the machine at start-up. A script past either stops there with
// one message, as for a script error. Measured on the shipped layouts: at most
// 173 instructions and a peak of 10.6 KiB of Lua memory (level_up.lua), so
// the budget is over 5000 times and the memory limit over 350 times that.
constexpr int64_t LAYOUT_SCRIPT_INSTRUCTION_LIMIT = 1000000;  // Lua VM instructions
constexpr size_t LAYOUT_SCRIPT_MEMORY_LIMIT = 4u << 20;       // bytes held by the Lua state

enum class ElementType : uint8_t {
    none = 0,
    fade = 1,
    rect = 2,
    sprite = 3,
    sprite9 = 4,
    label = 5,
    placeholder = 6,
};

struct LayoutElement {
    ElementType type;
    Vec2 origin;  // anchor point as fractions of the screen size
    float x, y;   // centre offset from the anchor point, logical pixels
    float w, h;   // size where the type has one
    float scale;  // sprites: uniform scale
    Color color;
    char text[128];      // a label's script text, or a placeholder's name
    union {              // what draws the element (sprite, sprite9 and label types)
        Sprite* sprite;  // owned
        Sprite9* panel;  // the game's; null when the named panel does not exist
        Label* label;    // owned
        void* handle;
    };
    float max_width;      // a label's largest drawn width; 0 = unlimited
    Color outline;        // a label's outline colour (set_label_outline)
    float outline_width;  // its width, logical pixels; 0 = no outline
};

struct Layout {
    Pool elements;            // LayoutElement, in creation order
    bool debug_draw_enabled;  // draw placeholders as tinted boxes
    Color debug_draw_color;
};

// Loads "ui/<name>", the script's global `page` set to `page`, so one script
// can describe each page of a screen. A missing script, or one that fails to compile, raises
// an error or goes past one of the limits above, is reported on stderr with
// its name and Lua's message (or the limit); the elements made before the
// error stay. Null only when all layouts are in use.
Layout* layout_load(const char* name, int32_t page = 0);

// Draws every element in creation order on top of the current model matrix.
void layout_draw(const Layout* layout);

// Centre of the first placeholder with that name, or (0, 0) when there is none.
Vec2 layout_placeholder_pos(const Layout* layout, const char* name);

// Centre and size of the first placeholder with that name; false (outputs
// untouched) when there is none.
bool layout_placeholder_rect(const Layout* layout, const char* name, Vec2* centre, Vec2* size);

// True when `pos` lies on the named placeholder, edges included; a missing
// placeholder is never hit. `shift_x` moves the placeholder's centre right.
bool layout_hit(const Layout* layout, const char* name, Vec2 pos, float shift_x = 0.0f);

// The label element / its Label whose script text equals `text`, or null.
LayoutElement* layout_find_label_element(const Layout* layout, const char* text);
Label* layout_find_label(const Layout* layout, const char* text);

// Frees the layout's sprites and labels (not the game's panels), its
// element pool and the layout itself.
void layout_free(Layout* layout);

int layout_count();
