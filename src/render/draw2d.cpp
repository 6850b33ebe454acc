// draw2d.cpp: rectangles, outlines, sprites and nine-slice panels.
#include "render/draw2d.h"

#include <cstring>

#include "engine/pool.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/transform.h"

// Created on the first sprite_create with SPRITE_CAPACITY slots; a capacity of 0 means it has not
// been created yet.
static Pool sprite_pool;
static Pool sprite9_pool;
// Incremented by each sprite9_build and read by sprite9_build_count.
static uint32_t panel_builds;

namespace {

// Looks the image up and counts the new reference; loads it when absent.
Texture* share_texture(const char* name) {
    // A name that is neither found nor loadable gives null, and the sprite or panel then keeps a
    // null texture and draws nothing.
    Texture* t = texture_find(name);
    if (!t) t = image_load(name);
    if (t) t->refcount += 1;
    return t;
}

void unshare_texture(Texture* t) {
    if (!t) return;
    // The count never goes below zero, and a texture that reaches zero is freed, so each
    // share_texture must be matched by exactly one unshare.
    if (t->refcount > 0) t->refcount -= 1;
    if (t->refcount == 0) texture_free(t);
}

// A rectangle at (x, y) of size w x h in the current model space.
void rect(float x, float y, float w, float h) { batch_2d_quad(x, y, x + w, y + h, 0, 0, 1, 1, 0); }

}  // namespace

void draw_rect(float w, float h, Vec2 anchor) { rect(-w * anchor.x, -h * anchor.y, w, h); }

// With w=100, h=40, t=2: the top covers y 0–2, the bottom y 38–40, and the sides y 2–38. No pixel
// is drawn twice, which matters under blending.
void draw_rect_outline(float w, float h, float t, Vec2 anchor) {
    const float x = -w * anchor.x, y = -h * anchor.y;
    rect(x, y, w, t);                      // top
    rect(x, y + h - t, w, t);              // bottom
    rect(x, y + t, t, h - 2 * t);          // left
    rect(x + w - t, y + t, t, h - 2 * t);  // right
}

Sprite* sprite_create(const char* name) {
    // If pool creation fails, this call returns null and the next call tries again.
    if (sprite_pool.capacity == 0 && !pool_create(&sprite_pool, sizeof(Sprite), SPRITE_CAPACITY))
        return nullptr;
    Sprite* s = pool_new<Sprite>(&sprite_pool);
    if (!s) return nullptr;
    s->texture = share_texture(name);
    if (s->texture) {
        s->width = s->texture->width;
        s->height = s->texture->height;
    }
    // Sets u1 and v1 so the sprite shows up to the image's far corner. Width and height come from
    // the image only when it loaded.
    s->uv[2] = s->uv[3] = 1.0f;
    return s;
}

void sprite_set_rect(Sprite* sprite, Vec2 offset, Vec2 size) {
    if (!sprite || !sprite->texture) return;
    const float tw = sprite->texture->width, th = sprite->texture->height;
    // Example: offset (32, 0) and size (16, 16) in a 64x64 image give uv (0.5, 0) to (0.75, 0.25),
    // drawn at 16x16.
    sprite->uv[0] = offset.x / tw;
    sprite->uv[1] = offset.y / th;
    sprite->uv[2] = sprite->uv[0] + size.x / tw;
    sprite->uv[3] = sprite->uv[1] + size.y / th;
    sprite->width = size.x;
    sprite->height = size.y;
}

void draw_sprite(const Sprite* sprite, Vec2 anchor) {
    if (!sprite || !sprite->texture) return;
    // With width 20 and anchor.x 0.5, the quad spans x −10 to 10 around the model origin.
    const float x = -sprite->width * anchor.x, y = -sprite->height * anchor.y;
    const float* uv = sprite->uv;
    batch_2d_quad(x, y, x + sprite->width, y + sprite->height, uv[0], uv[1], uv[2], uv[3],
                  sprite->texture->id);
}

void draw_texture(const Texture* texture, float w, float h, Vec2 anchor) {
    if (!texture) return;
    const float x = -w * anchor.x, y = -h * anchor.y;
    batch_2d_quad(x, y, x + w, y + h, 0, 0, 1, 1, texture->id);
}

void sprite_free(Sprite* sprite) {
    if (!sprite) return;
    unshare_texture(sprite->texture);
    pool_release(&sprite_pool, sprite);
}

Sprite9* sprite9_create(const char* name, float border) {
    if (sprite9_pool.capacity == 0 &&
        !pool_create(&sprite9_pool, sizeof(Sprite9), SPRITE9_CAPACITY))
        return nullptr;
    Sprite9* p = pool_new<Sprite9>(&sprite9_pool);
    if (!p) return nullptr;
    p->border = border;
    p->texture = share_texture(name);
    return p;
}

Sprite9* sprite9_find(const char* name) {
    // Scans every slot in order, so when two panels share an image, both find and free reach the
    // lower slot.
    for (int i = 0; i < sprite9_pool.capacity; i++) {
        if (!pool_slot_used(&sprite9_pool, i)) continue;
        Sprite9* p = pool_at<Sprite9>(&sprite9_pool, i);
        if (p->texture && strcmp(p->texture->name, name) == 0) return p;
    }
    return nullptr;
}

static void sprite9_build(Sprite9* p) {
    panel_builds += 1;
    const float W = p->width, H = p->height, B = p->border;
    // The same fraction serves both axes, so border bands sample
    // B * (height / width) rows of a non-square image.
    const float bu = B / p->texture->width;
    // With W=100 and B=8 the column edges are 0, 8, 92 and 100: the corners keep their size and
    // the middle stretches.
    const float xs[4] = {0, B, W - B, W};
    const float ys[4] = {0, B, H - B, H};
    const float us[4] = {0, bu, 1 - bu, 1};
    memcpy(p->xs, xs, sizeof xs);
    memcpy(p->ys, ys, sizeof ys);
    memcpy(p->us, us, sizeof us);
    memcpy(p->vs, us, sizeof us);
}

void draw_sprite9(Sprite9* panel, float w, float h, Vec2 anchor) {
    if (!panel || !panel->texture) return;
    // Width starts at 0, so the first draw builds. Exact float comparison means any change of size
    // rebuilds.
    if (w != panel->width || h != panel->height) {
        panel->width = w;
        panel->height = h;
        sprite9_build(panel);
    }
    const float ox = -w * anchor.x, oy = -h * anchor.y;
    // Nine quads, row by row, each spanning neighbouring edges. All of them use the same texture,
    // so they stay in one 2D batch.
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            batch_2d_quad(ox + panel->xs[col], oy + panel->ys[row], ox + panel->xs[col + 1],
                          oy + panel->ys[row + 1], panel->us[col], panel->vs[row],
                          panel->us[col + 1], panel->vs[row + 1], panel->texture->id);
}

void sprite9_free(const char* name) {
    Sprite9* p = sprite9_find(name);
    if (!p) return;
    // The image reference is dropped before the slot returns to the pool.
    unshare_texture(p->texture);
    pool_release(&sprite9_pool, p);
}

uint32_t sprite9_build_count() { return panel_builds; }
