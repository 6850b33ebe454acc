// texture.cpp: the texture pool, image textures and the one upload every
// texture goes through.
#include "render/texture.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "engine/say.h"
#include "render/batch.h"
#include "render/gl.h"
#include "render/renderer.h"

static Pool texture_pool;

Texture* texture_alloc() {
    if (texture_pool.capacity == 0 &&
        !pool_create(&texture_pool, sizeof(Texture), TEXTURE_CAPACITY))
        return nullptr;
    Texture* t = pool_new<Texture>(&texture_pool);
    if (!t) say("texture: all %d texture slots in use\n", TEXTURE_CAPACITY);
    return t;
}

namespace {

// 8 x 8 magenta and black checkerboard in 2 x 2 cells: impossible to miss.
void fill_placeholder(uint8_t* rgba) {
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

}  // namespace

int texture_max_side() {
    if (!renderer_ready() || !glad_glGetIntegerv) return TEXTURE_SIDE_NO_GL;
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    if (side <= 0) return TEXTURE_SIDE_NO_GL;
    return side < TEXTURE_SIDE_CEILING ? side : TEXTURE_SIDE_CEILING;
}

Texture* image_load(const char* name) {
    Texture* t = texture_alloc();
    if (!t) return nullptr;
    if (!name) name = "";
    format_into(t->name, sizeof t->name, "%s", name);
    format_into(t->path, sizeof t->path, "images/%s", name);

    DecodedImage image{};
    if (name[0] == '\0') {
        say("image: empty image name, nothing to load from images/\n");
    } else {
        asset_path(t->path);
        uint32_t size = 0;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(file_read_whole(&size));
        if (!bytes) {
            say("image: cannot read %s: %s\n", t->path, file_read_problem());
        } else {
            png_decode(bytes, size, t->path, texture_max_side(), &image);
            free(bytes);
        }
    }

    uint8_t placeholder[PLACEHOLDER_SIZE * PLACEHOLDER_SIZE * 4];
    const uint8_t* data = image.pixels;
    int w = image.width, h = image.height;
    if (!data) {
        fill_placeholder(placeholder);
        data = placeholder;
        w = h = PLACEHOLDER_SIZE;
    }
    texture_upload(t, data, w, h, TexelFormat::rgba_nearest);
    png_free(&image);
    return t;
}

void texture_upload(Texture* t, const uint8_t* pixels, int w, int h, TexelFormat format) {
    t->width = uint16_t(w);
    t->height = uint16_t(h);
    const bool coverage = format == TexelFormat::coverage_linear;
    const GLint filter = coverage ? GL_LINEAR : GL_NEAREST;
    glGenTextures(1, &t->id);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (coverage) {
        // Samples read (1, 1, 1, coverage): text takes the colour set with
        // set_color. Luminance-alpha texels give that in OpenGL ES 3.0 and
        // WebGL 2 alike (WebGL has no texture swizzle).
        const size_t count = size_t(w) * size_t(h);
        uint8_t* texels = static_cast<uint8_t*>(malloc(count * 2));
        if (!texels) {
            say("image: no memory for a %dx%d text atlas\n", w, h);
            return;
        }
        for (size_t i = 0; i < count; i++) {
            texels[2 * i] = 255;
            texels[2 * i + 1] = pixels[i];
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA,
                     GL_UNSIGNED_BYTE, texels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        free(texels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
}

Texture* texture_find(const char* name) {
    // Font atlases have empty names: an empty image name must not find one,
    // or a sprite would share (and on release delete) a label's atlas.
    if (!name || name[0] == '\0') return nullptr;
    for (int i = 0; i < texture_pool.capacity; i++) {
        if (!pool_slot_used(&texture_pool, i)) continue;
        Texture* t = pool_at<Texture>(&texture_pool, i);
        if (t->name[0] != '\0' && strcmp(t->name, name) == 0) return t;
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
