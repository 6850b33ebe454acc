// png.h: PNG files checked and decoded to RGBA, without GL.
//
// Image files are untrusted bytes: png_decode looks at the PNG signature and
// chunk list and at the size the header announces before anything is
// decoded, and decodes with a PNG-only decoder. It needs no GL context, so
// tests and fuzzers drive the same path image_load uses.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t IMAGE_BYTES_MAX = 64ull << 20;  // decoded RGBA bytes (width x height x 4)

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
