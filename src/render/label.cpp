// label.cpp: labels: each one's font baked (render/font.h) and uploaded as
// its atlas, and the text laid out as quads.
#include "render/label.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "engine/say.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/transform.h"

static Pool font_pool;
static Pool label_pool;

namespace {

bool ensure_pools() {
    if (font_pool.capacity == 0 && !pool_create(&font_pool, sizeof(Font), FONT_CAPACITY))
        return false;
    if (label_pool.capacity == 0 && !pool_create(&label_pool, sizeof(Label), LABEL_CAPACITY))
        return false;
    return true;
}

// Bakes the font file at `path` into the font and uploads its atlas. False
// (with one message) when the file is missing, damaged, or too large for the
// driver's largest texture; the font then has no glyphs.
bool font_bake(Font* font, Texture* atlas, const char* path, uint8_t size) {
    font->size = size;
    asset_path(path);
    uint32_t file_size = 0;
    uint8_t* ttf = reinterpret_cast<uint8_t*>(file_read_whole(&file_size));
    if (!ttf) return font_refuse(path, "cannot read the file");

    const int limit = texture_max_side() < FONT_ATLAS_MAX ? texture_max_side() : FONT_ATLAS_MAX;
    FontBitmap baked;
    // Raster height in physical pixels; an absurd scale lands past the
    // limit (and is refused there) instead of overflowing the conversion.
    const float raster = float(size) * content_scale;
    const int raster_px =
        raster >= 0 && raster < float(FONT_RASTER_MAX + 1) ? int(raster) : FONT_RASTER_MAX + 1;
    const bool ok = font_bake_bitmap(ttf, file_size, path, raster_px, limit, &baked);
    free(ttf);
    if (!ok) return false;

    font->glyph_count = FONT_GLYPH_COUNT;
    font->glyphs = static_cast<Glyph*>(calloc(FONT_GLYPH_COUNT, sizeof(Glyph)));
    if (font->glyphs) memcpy(font->glyphs, baked.glyphs, sizeof baked.glyphs);
    // stbtt_ScaleForPixelHeight at the nominal size, times the ascent.
    font->ascent = float(baked.ascent) * (float(size) / float(baked.line_height));

    texture_upload(atlas, baked.pixels, baked.side, baked.side, TexelFormat::coverage_linear);
    font_bitmap_free(&baked);
    return font->glyphs != nullptr;
}

void font_release(Font* font) {
    if (!font) return;
    texture_free(font->atlas);
    free(font->glyphs);
    pool_release(&font_pool, font);
}

}  // namespace

Label* label_create(const char* font_name, uint8_t size, const char* text) {
    if (!ensure_pools()) return nullptr;
    Label* label = pool_new<Label>(&label_pool);
    if (!label) {
        say("label: all %d label slots in use\n", LABEL_CAPACITY);
        return nullptr;
    }
    Font* font = pool_new<Font>(&font_pool);
    if (!font) {
        say("label: all %d font slots in use\n", FONT_CAPACITY);
        pool_release(&label_pool, label);
        return nullptr;
    }
    font->atlas = texture_alloc();
    char path[128];
    format_into(path, sizeof path, "fonts/%s", font_name);
    if (font->atlas && font_bake(font, font->atlas, path, size)) {
        label->font = font;
        label->texture = font->atlas->id;
    } else {
        // The label keeps its text but has no glyphs to draw.
        font_release(font);
    }

    if (text) label_set_text(label, text);
    return label;
}

void label_set_text(Label* label, const char* text) {
    if (!label) return;
    size_t n = strnlen(text, LABEL_TEXT_MAX);
    memcpy(label->text, text, n);
    label->text[n] = '\0';
    label->vertex_count = 0;
    label->width = 0;
    const Font* font = label->font;
    if (!font) return;

    const float s = content_scale;
    float pen = 0.0f;
    float* out = label->vertices;
    static constexpr int CORNER_ORDER[6] = {0, 1, 2, 1, 2, 3};
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(label->text[i]);
        if (c < 32 || c > 126) c = '?';
        const Glyph& g = font->glyphs[c - 32];
        for (int k : CORNER_ORDER) {
            *out++ = (g.corners[k][0] + g.xoff + pen) / s;
            *out++ = (g.corners[k][1] + g.yoff) / s;
            *out++ = g.uvs[k][0];
            *out++ = g.uvs[k][1];
        }
        pen += g.xadvance;
    }
    label->vertex_count = uint16_t(6 * n);
    label->width = uint16_t(pen / s);
}

bool label_fill_hidden_for_tests;

namespace {

// Moves the origin so that `anchor` of the label's box lands on it.
void translate_to_anchor(const Label* label, Vec2 anchor) {
    const float box = 2.0f * label->font->ascent - float(label->font->size);
    translate({-float(label->width) * anchor.x, box * (1.0f - anchor.y)});
}

// The label's glyph quads at the current model matrix. The vertices are
// copied into the 2D stream now, so a later label_set_text in the same frame
// does not change what this draw shows.
void batch_glyphs(const Label* label) {
    batch_2d_triangles(label->vertices, label->vertex_count, label->texture);
}

// The eight directions of an outline ring: the axes and the diagonals.
constexpr float DIAGONAL = 0.70710678f;
constexpr Vec2 OUTLINE_DIRECTIONS[8] = {
    {1, 0},  {DIAGONAL, DIAGONAL},   {0, 1},  {-DIAGONAL, DIAGONAL},
    {-1, 0}, {-DIAGONAL, -DIAGONAL}, {0, -1}, {DIAGONAL, -DIAGONAL},
};

}  // namespace

void draw_label(const Label* label, Vec2 anchor) {
    if (!label || !label->font || label->vertex_count == 0) return;
    if (label_fill_hidden_for_tests) return;
    matrix_push();
    translate_to_anchor(label, anchor);
    batch_glyphs(label);
    matrix_pop();
}

void draw_label_outlined(const Label* label, Vec2 anchor, Color outline, float width) {
    if (!label || !label->font || label->vertex_count == 0) return;
    if (!(width > 0.0f) || (outline >> 24) == 0) {
        draw_label(label, anchor);
        return;
    }
    width = fminf(width, LABEL_OUTLINE_MAX);
    matrix_push();
    translate_to_anchor(label, anchor);
    const Color fill = current_color();
    set_color(outline);
    // The shifts are added after the model matrix (to its translation), so
    // they are logical pixels on screen even when the label is scaled.
    const Mat4 placed = model_matrix;
    const int rings = int(ceilf(width));
    for (int ring = 1; ring <= rings; ring++) {
        const float r = width * float(ring) / float(rings);
        for (const Vec2& d : OUTLINE_DIRECTIONS) {
            model_matrix.m[12] = placed.m[12] + r * d.x;
            model_matrix.m[13] = placed.m[13] + r * d.y;
            batch_glyphs(label);
        }
    }
    model_matrix = placed;
    set_color(fill);
    if (!label_fill_hidden_for_tests) batch_glyphs(label);
    matrix_pop();
}

void label_free(Label* label) {
    if (!label) return;
    font_release(label->font);
    pool_release(&label_pool, label);
}

int label_count() { return label_pool.count; }
