// texture.cpp: image loading through stb_image, the texture pool.
#include "render/texture.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/pool.h"
#include "render/batch.h"
#include "render/gl.h"

static Pool texture_pool;

Texture* texture_alloc() {
    if (texture_pool.capacity == 0 &&
        !pool_create(&texture_pool, sizeof(Texture), TEXTURE_CAPACITY))
        return nullptr;
    Texture* t = pool_new<Texture>(&texture_pool);
    if (!t) fprintf(stderr, "texture: all %d texture slots in use\n", TEXTURE_CAPACITY);
    return t;
}

// 8 x 8 magenta and black checkerboard in 2 x 2 cells: impossible to miss.
static void fill_placeholder(uint8_t* rgba) {
    for (int y = 0; y < PLACEHOLDER_SIZE; y++) {
        for (int x = 0; x < PLACEHOLDER_SIZE; x++) {
            bool on = ((x / 2) + (y / 2)) % 2 == 0;
            uint8_t* p = rgba + (y * PLACEHOLDER_SIZE + x) * 4;
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    }
}

Texture* image_load(const char* name) {
    Texture* t = texture_alloc();
    if (!t) return nullptr;
    format_into(t->name, sizeof t->name, "%s", name);
    format_into(t->path, sizeof t->path, "images/%s", name);
    asset_path(t->path);

    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    if (!bytes) {
        fprintf(stderr, "image: cannot read %s\n", t->path);
    } else {
        pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes), int(size), &w, &h,
                                       &channels, 4);
        if (!pixels) {
            fprintf(stderr, "image: cannot decode %s: %s\n", t->path, stbi_failure_reason());
        } else if (w > 0xFFFF || h > 0xFFFF) {
            fprintf(stderr, "image: %s is too large (%d x %d)\n", t->path, w, h);
            stbi_image_free(pixels);
            pixels = nullptr;
        }
        free(bytes);
    }

    uint8_t placeholder[PLACEHOLDER_SIZE * PLACEHOLDER_SIZE * 4];
    const uint8_t* data = pixels;
    if (!pixels) {
        fill_placeholder(placeholder);
        data = placeholder;
        w = h = PLACEHOLDER_SIZE;
    }
    t->width = uint16_t(w);
    t->height = uint16_t(h);

    glGenTextures(1, &t->id);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    if (pixels) stbi_image_free(pixels);
    return t;
}

Texture* texture_find(const char* name) {
    for (int i = 0; i < texture_pool.capacity; i++) {
        if (!pool_slot_used(&texture_pool, i)) continue;
        Texture* t = pool_at<Texture>(&texture_pool, i);
        if (strcmp(t->name, name) == 0) return t;
    }
    return nullptr;
}

void texture_free(Texture* texture) {
    if (!texture) return;
    render_flush();  // pending draws may still sample it
    glDeleteTextures(1, &texture->id);
    pool_release(&texture_pool, texture);
}

int texture_count() { return texture_pool.count; }
