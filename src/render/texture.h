// texture.h: GL textures from PNG images (and the font atlases of labels),
// held in one 100-slot pool and shared by name through a reference count.
//
// Image files are untrusted bytes: png_decode looks at the PNG signature and
// chunk list and at the size the header announces before anything is
// decoded, and decodes with a PNG-only decoder. It needs no GL context, so
// tests and fuzzers drive the same path image_load uses.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int TEXTURE_CAPACITY = 100;  // images and font atlases together; a full pool refuses
constexpr int PLACEHOLDER_SIZE = 8;    // side of the checkerboard shown for a missing image
constexpr int TEXTURE_SIDE_NO_GL = 16384;  // side limit when no GL context can tell its own
constexpr int TEXTURE_SIDE_CEILING = 32768;  // driver limits are capped here (16-bit sizes)
constexpr uint64_t IMAGE_BYTES_MAX = 64ull << 20;  // decoded RGBA bytes (width x height x 4)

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

// The largest texture side the current GL context takes (GL_MAX_TEXTURE_SIZE,
// at most TEXTURE_SIDE_CEILING), or TEXTURE_SIDE_NO_GL when no context exists.
int texture_max_side();

// A decoded image: 8-bit RGBA, rows top first.
struct DecodedImage {
    uint8_t* pixels;  // width * height * 4 bytes, owned (png_free); null when refused
    int width;        // pixels
    int height;       // pixels
};

// Decodes the `size` bytes of a PNG file (no NUL needed). Refused, with one
// message on stderr naming `name` and what is wrong, before any decoding:
// no PNG signature (other formats are never decoded), a first chunk that is
// not a 13-byte IHDR, a zero width or height, a side over `max_side`, more
// than IMAGE_BYTES_MAX decoded bytes, a chunk running past the end of the
// data, no IEND chunk, an empty IDAT chunk before the image data. Then the
// decoder may still refuse it (damaged compressed data, a stream that
// inflates past what the header announces). On success *out owns the pixels.
bool png_decode(const uint8_t* data, size_t size, const char* name, int max_side,
                DecodedImage* out);
// Frees the pixels and zeroes the record (null pixels are fine).
void png_free(DecodedImage* image);

// Deletes the GL texture and releases the slot (null is ignored).
void texture_free(Texture* texture);

// Textures currently alive.
int texture_count();
