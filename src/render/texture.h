// texture.h: GL textures from PNG images (decoded by render/png.h, without
// GL) and the font atlases of labels, held in one 100-slot pool and shared
// by name through a reference count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/png.h"

constexpr int TEXTURE_CAPACITY = 256;      // images and font atlases together; a full pool refuses
constexpr int PLACEHOLDER_SIZE = 8;        // side of the checkerboard shown for a missing image
constexpr int TEXTURE_SIDE_NO_GL = 16384;  // side limit when no GL context can tell its own
constexpr int TEXTURE_SIDE_CEILING = 32768;  // driver limits are capped here (16-bit sizes)

struct Texture {
    char name[128];     // image file name, e.g. "s9_rect.png"; empty for font atlases
    char path[128];     // "images/<name>"
    uint32_t id;        // GL texture object
    uint16_t width;     // pixels
    uint16_t height;    // pixels
    uint16_t refcount;  // sprites and panels sharing it
};

// A zeroed slot, or null (with a message) when all 100 are taken.
Texture* texture_alloc();

// Loads "images/<name>" as a new RGBA texture (always new, even when the name
// is loaded already), nearest filtering, clamped, left bound to unit 0.
// A missing, refused (see png_decode, with texture_max_side as the limit) or
// undecodable file, or an empty name, is reported on stderr once and gives an
// 8 x 8 magenta checkerboard under the same name. Null only when the pool is
// full.
Texture* image_load(const char* name);

// The first image texture in slot order with exactly this name, or null.
// Font atlases (empty names) never match, and an empty name matches nothing.
Texture* texture_find(const char* name);

// How texture_upload stores pixels: RGBA images sampled nearest, or one
// coverage byte a pixel sampled linearly that reads as (1, 1, 1, coverage)
// (font atlases: text takes the colour set with set_color).
enum class TexelFormat : uint8_t { rgba_nearest, coverage_linear };

// Makes t's GL texture of w x h pixels (rows top first), clamped at the
// edges, left bound to unit 0, and sets t's size: the one upload every
// texture goes through.
void texture_upload(Texture* t, const uint8_t* pixels, int w, int h, TexelFormat format);

// The largest texture side the current GL context takes (GL_MAX_TEXTURE_SIZE,
// at most TEXTURE_SIDE_CEILING), or TEXTURE_SIDE_NO_GL when no context exists.
int texture_max_side();

// Deletes the GL texture and releases the slot (null is ignored).
void texture_free(Texture* texture);

// Textures currently alive.
int texture_count();
