// draw2d.h: the 2D primitives: filled rectangles, outlines, sprites (whole
// images or a rectangle cut from a sheet) and nine-slice panels.
//
// Everything draws at the current origin of model_matrix in the colour last
// set with set_color; `anchor` is the fraction of the size that lands on the
// origin ((0, 0) top-left, (0.5, 0.5) centre, (1, 1) bottom-right). Sprites
// and panels share their image through the texture's reference count.
#pragma once
#include <cstdint>

#include "engine/types.h"

struct Texture;

constexpr int SPRITE_CAPACITY = 50;   // a full pool refuses: sprite_create gives null
constexpr int SPRITE9_CAPACITY = 10;  // likewise for sprite9_create

struct Sprite {
    Texture* texture;  // shared image
    Vec2 origin;       // placement as a fraction of the screen; not read by drawing
    Vec2 offset;       // logical pixels added to the origin point; not read by drawing
    float width;       // drawn size, logical pixels
    float height;
    float uv[4];  // u0, v0, u1, v1 of the shown rectangle of the image
};

struct Sprite9 {
    float width;  // size the geometry was last built for; 0 until drawn
    float height;
    float border;      // border in pixels, all four sides
    Texture* texture;  // shared image
    // Column x and u, row y and v of the nine cells at the built size.
    float xs[4], us[4], ys[4], vs[4];
};

void draw_rect(float w, float h, Vec2 anchor);
// A frame of thickness t inside the w x h box: full-width top and bottom bars,
// side bars between them.
void draw_rect_outline(float w, float h, float t, Vec2 anchor);

// A sprite showing the whole image "images/<name>"; null when the pool is full.
Sprite* sprite_create(const char* name);
// Shows the rectangle (offset, size) of the image, in image pixels, at that size.
void sprite_set_rect(Sprite* sprite, Vec2 offset, Vec2 size);
void draw_sprite(const Sprite* sprite, Vec2 anchor);
void sprite_free(Sprite* sprite);

// A nine-slice panel of image "images/<name>"; null when the pool is full.
Sprite9* sprite9_create(const char* name, float border);
// The first panel whose image has this name, or null.
Sprite9* sprite9_find(const char* name);
// Draws the panel stretched to w x h; geometry is rebuilt only when the size changes.
void draw_sprite9(Sprite9* panel, float w, float h, Vec2 anchor);
// Frees the first panel of that image; unknown names are ignored.
void sprite9_free(const char* name);

// How many times panel geometry has been (re)built since start: lets tests
// see that drawing at an unchanged size rebuilds nothing.
uint32_t sprite9_build_count();

// Draws the whole texture stretched to w x h (the confetti's quads).
void draw_texture(const Texture* texture, float w, float h, Vec2 anchor);
