// label.cpp: font baking with stb_truetype and label geometry.
#include "render/label.h"

#include <stb/stb_truetype.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/transform.h"

static Pool font_pool;
static Pool label_pool;
static char last_failed_font[128];  // reported once, not once per label

namespace {

bool ensure_pools() {
    if (font_pool.capacity == 0 && !pool_create(&font_pool, sizeof(Font), FONT_CAPACITY))
        return false;
    if (label_pool.capacity == 0 && !pool_create(&label_pool, sizeof(Label), LABEL_CAPACITY))
        return false;
    return true;
}

// Bakes the 95 printable characters of the font file at `path` into the font
// and its atlas. False (with a message) when the file is missing, is not a
// font, or does not fit the largest atlas; the font then has no glyphs.
bool font_bake(Font* font, Texture* atlas, const char* path, uint8_t size) {
    font->size = size;
    asset_path(path);
    uint32_t file_size = 0;
    unsigned char* ttf = reinterpret_cast<unsigned char*>(file_read_whole(&file_size));
    if (!ttf) {
        if (strcmp(last_failed_font, path) != 0) fprintf(stderr, "font: cannot read %s\n", path);
        format_into(last_failed_font, sizeof last_failed_font, "%s", path);
        return false;
    }
    stbtt_fontinfo info;
    int offset = file_size >= 12 ? stbtt_GetFontOffsetForIndex(ttf, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&info, ttf, offset)) {
        fprintf(stderr, "font: %s is not a TrueType font\n", path);
        free(ttf);
        return false;
    }

    int raster = int(size * content_scale);
    stbtt_bakedchar baked[FONT_GLYPH_COUNT];
    int side = 256;
    unsigned char* bitmap = nullptr;
    for (;;) {
        bitmap = static_cast<unsigned char*>(malloc(size_t(side) * side));
        if (!bitmap) break;
        int result = stbtt_BakeFontBitmap(ttf, offset, float(raster), bitmap, side, side, 32,
                                          FONT_GLYPH_COUNT, baked);
        if (result > 0) break;
        free(bitmap);
        bitmap = nullptr;
        if (side >= FONT_ATLAS_MAX) break;
        side *= 2;
    }
    if (!bitmap) {
        fprintf(stderr, "font: %s at %d pixels does not fit a %d atlas\n", path, raster,
                FONT_ATLAS_MAX);
        free(ttf);
        return false;
    }

    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    font->ascent = float(ascent) * stbtt_ScaleForPixelHeight(&info, float(size));
    free(ttf);

    font->glyph_count = FONT_GLYPH_COUNT;
    font->glyphs = static_cast<Glyph*>(calloc(FONT_GLYPH_COUNT, sizeof(Glyph)));
    const float inv = 1.0f / float(side);
    for (int i = 0; i < FONT_GLYPH_COUNT && font->glyphs; i++) {
        const stbtt_bakedchar& b = baked[i];
        Glyph& g = font->glyphs[i];
        float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0);
        g.code = uint8_t(32 + i);
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        const float uvs[4][2] = {{b.x0 * inv, b.y0 * inv},
                                 {b.x1 * inv, b.y0 * inv},
                                 {b.x0 * inv, b.y1 * inv},
                                 {b.x1 * inv, b.y1 * inv}};
        memcpy(g.corners, corners, sizeof corners);
        memcpy(g.uvs, uvs, sizeof uvs);
        g.xoff = b.xoff;
        g.yoff = b.yoff;
        g.xadvance = b.xadvance;
    }

    atlas->width = uint16_t(side);
    atlas->height = uint16_t(side);
    glGenTextures(1, &atlas->id);
    glBindTexture(GL_TEXTURE_2D, atlas->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Samples read (1, 1, 1, coverage): text takes the colour set with set_color.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap);
    free(bitmap);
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
        fprintf(stderr, "label: all %d label slots in use\n", LABEL_CAPACITY);
        return nullptr;
    }
    Font* font = pool_new<Font>(&font_pool);
    if (!font) {
        fprintf(stderr, "label: all %d font slots in use\n", FONT_CAPACITY);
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

void draw_label(const Label* label, Vec2 anchor) {
    if (!label || !label->font || label->vertex_count == 0) return;
    matrix_push();
    const float box = 2.0f * label->font->ascent - float(label->font->size);
    translate({-float(label->width) * anchor.x, box * (1.0f - anchor.y)});
    // The vertices are copied into the 2D stream now, so a later
    // label_set_text in the same frame does not change what this draw shows.
    batch_2d_triangles(label->vertices, label->vertex_count, label->texture);
    matrix_pop();
}

void label_free(Label* label) {
    if (!label) return;
    font_release(label->font);
    pool_release(&label_pool, label);
}

int label_count() { return label_pool.count; }
