// draw2d.cpp: rectangles, outlines, sprites and nine-slice panels.
#include "render/draw2d.h"

#include <cstring>

#include "engine/pool.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/transform.h"

static Pool sprite_pool;
static Pool sprite9_pool;
static uint32_t panel_builds;

namespace {

void draw_strip4() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

void set_2d_attributes() {
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (void*)8);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

// Looks the image up and counts the new reference; loads it when absent.
Texture* share_texture(const char* name) {
    Texture* t = texture_find(name);
    if (!t) t = image_load(name);
    if (t) t->refcount += 1;
    return t;
}

void unshare_texture(Texture* t) {
    if (!t) return;
    if (t->refcount > 0) t->refcount -= 1;
    if (t->refcount == 0) texture_free(t);
}

}  // namespace

void draw_rect(float w, float h, Vec2 anchor) {
    glBindVertexArray(unit_quad);
    matrix_push();
    translate({-w * anchor.x, -h * anchor.y});
    scale({w, h});
    upload_model_matrix();
    draw_strip4();
    matrix_pop();
}

void draw_rect_outline(float w, float h, float t, Vec2 anchor) {
    glBindVertexArray(unit_quad);
    matrix_push();
    translate({-w * anchor.x, -h * anchor.y});
    matrix_push();  // the box's top-left corner
    scale({w, t});
    upload_model_matrix();
    draw_strip4();
    matrix_reload();
    translate({0, h - t});
    scale({w, t});
    upload_model_matrix();
    draw_strip4();
    matrix_reload();
    translate({0, t});
    scale({t, h - 2 * t});
    upload_model_matrix();
    draw_strip4();
    matrix_reload();
    translate({w - t, t});
    scale({t, h - 2 * t});
    upload_model_matrix();
    draw_strip4();
    matrix_pop();
    matrix_pop();
}

Sprite* sprite_create(const char* name) {
    if (sprite_pool.capacity == 0 && !pool_create(&sprite_pool, sizeof(Sprite), SPRITE_CAPACITY))
        return nullptr;
    Sprite* s = pool_new<Sprite>(&sprite_pool);
    if (!s) return nullptr;
    s->texture = share_texture(name);
    if (s->texture) {
        s->width = s->texture->width;
        s->height = s->texture->height;
    }
    return s;
}

void sprite_set_rect(Sprite* sprite, Vec2 offset, Vec2 size) {
    if (!sprite || !sprite->texture) return;
    if (sprite->vao == 0) glGenVertexArrays(1, &sprite->vao);
    if (sprite->vbo == 0) glGenBuffers(1, &sprite->vbo);
    glBindVertexArray(sprite->vao);
    glBindBuffer(GL_ARRAY_BUFFER, sprite->vbo);
    float tw = sprite->texture->width, th = sprite->texture->height;
    float u0 = offset.x / tw, v0 = offset.y / th;
    float u1 = u0 + size.x / tw, v1 = v0 + size.y / th;
    const float vertices[16] = {0, 0, u0, v0, 1, 0, u1, v0, 0, 1, u0, v1, 1, 1, u1, v1};
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    set_2d_attributes();
    glBindVertexArray(0);
    sprite->width = size.x;
    sprite->height = size.y;
}

void draw_sprite(const Sprite* sprite, Vec2 anchor) {
    if (!sprite || !sprite->texture) return;
    glBindVertexArray(sprite->vao ? sprite->vao : unit_quad);
    glBindTexture(GL_TEXTURE_2D, sprite->texture->id);
    glUniform1i(current_program->u_texture_enabled, 1);
    matrix_push();
    translate({-sprite->width * anchor.x, -sprite->height * anchor.y});
    scale({sprite->width, sprite->height});
    upload_model_matrix();
    draw_strip4();
    matrix_pop();
    glUniform1i(current_program->u_texture_enabled, 0);
}

void sprite_free(Sprite* sprite) {
    if (!sprite) return;
    unshare_texture(sprite->texture);
    if (sprite->vao) glDeleteVertexArrays(1, &sprite->vao);
    if (sprite->vbo) glDeleteBuffers(1, &sprite->vbo);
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
    for (int i = 0; i < sprite9_pool.capacity; i++) {
        if (!pool_slot_used(&sprite9_pool, i)) continue;
        Sprite9* p = pool_at<Sprite9>(&sprite9_pool, i);
        if (p->texture && strcmp(p->texture->name, name) == 0) return p;
    }
    return nullptr;
}

static void sprite9_build(Sprite9* p) {
    panel_builds += 1;
    if (p->vao[0] == 0) glGenVertexArrays(3, p->vao);
    if (p->vbo[0] == 0) glGenBuffers(3, p->vbo);
    const float W = p->width, H = p->height, B = p->border;
    // The same fraction serves both axes, so border bands sample
    // B * (height / width) rows of a non-square image.
    const float bu = B / p->texture->width;
    const float xs[4] = {0, B, W - B, W};
    const float us[4] = {0, bu, 1 - bu, 1};
    const float band_y[3][2] = {{0, B}, {B, H - B}, {H - B, H}};
    const float band_v[3][2] = {{0, bu}, {bu, 1 - bu}, {1 - bu, 1}};
    for (int b = 0; b < 3; b++) {
        float v[8 * 4];
        for (int c = 0; c < 4; c++) {
            float* upper = &v[c * 8];
            float* lower = upper + 4;
            upper[0] = xs[c], upper[1] = band_y[b][0], upper[2] = us[c], upper[3] = band_v[b][0];
            lower[0] = xs[c], lower[1] = band_y[b][1], lower[2] = us[c], lower[3] = band_v[b][1];
        }
        glBindVertexArray(p->vao[b]);
        glBindBuffer(GL_ARRAY_BUFFER, p->vbo[b]);
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_DYNAMIC_DRAW);
        set_2d_attributes();
    }
    glBindVertexArray(0);
}

void draw_sprite9(Sprite9* panel, float w, float h, Vec2 anchor) {
    if (!panel || !panel->texture) return;
    if (w != panel->width || h != panel->height) {
        panel->width = w;
        panel->height = h;
        sprite9_build(panel);
    }
    glBindTexture(GL_TEXTURE_2D, panel->texture->id);
    glUniform1i(current_program->u_texture_enabled, 1);
    matrix_push();
    translate({-w * anchor.x, -h * anchor.y});
    upload_model_matrix();
    for (int b = 0; b < 3; b++) {
        glBindVertexArray(panel->vao[b]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 8);
    }
    matrix_pop();
    glUniform1i(current_program->u_texture_enabled, 0);
}

void sprite9_free(const char* name) {
    Sprite9* p = sprite9_find(name);
    if (!p) return;
    unshare_texture(p->texture);
    if (p->vbo[0]) glDeleteBuffers(3, p->vbo);
    if (p->vao[0]) glDeleteVertexArrays(3, p->vao);
    pool_release(&sprite9_pool, p);
}

uint32_t sprite9_build_count() { return panel_builds; }
