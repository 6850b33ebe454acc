// texture.h: GL textures from PNG images (and the font atlases of labels),
// held in one 100-slot pool and shared by name through a reference count.
#pragma once
#include <cstdint>

constexpr int TEXTURE_CAPACITY = 100;  // images and font atlases together; a full pool refuses
constexpr int PLACEHOLDER_SIZE = 8;    // side of the checkerboard shown for a missing image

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
// A missing or undecodable file is reported on stderr and gives an 8 x 8
// magenta checkerboard under the same name. Null only when the pool is full.
Texture* image_load(const char* name);

// The first texture in slot order with exactly this name, or null.
Texture* texture_find(const char* name);

// Deletes the GL texture and releases the slot (null is ignored).
void texture_free(Texture* texture);

// Textures currently alive.
int texture_count();
