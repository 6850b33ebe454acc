// png.cpp: PNG checking and decoding (stb_image built here for PNG only).
#include "render/png.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/say.h"

namespace {

// Every allocation the decoder makes during one png_decode is held to this
// many bytes, so a small compressed stream cannot inflate into gigabytes:
// the header's size has been checked, and nothing a valid file needs is
// larger than its 16-bit-per-channel pixels plus the compressed data.
size_t decode_budget = SIZE_MAX;
bool decode_over_budget = false;

void* decode_malloc(size_t n) {
    if (n > decode_budget) {
        decode_over_budget = true;
        return nullptr;
    }
    return malloc(n);
}

void* decode_realloc(void* p, size_t n) {
    if (n > decode_budget) {
        decode_over_budget = true;
        return nullptr;
    }
    return realloc(p, n);
}

}  // namespace

// The decoder is compiled into this file alone, PNG only and with internal
// linkage: no other format is ever decoded, and the symbols cannot clash
// with the system's multi-format stb library that the tests link.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MALLOC(size) decode_malloc(size)
#define STBI_REALLOC(p, size) decode_realloc(p, size)
#define STBI_FREE(p) free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool chunk_is(const uint8_t* type, const char* name) { return memcmp(type, name, 4) == 0; }

// A chunk type for a message: its four characters, '?' for unprintable ones.
void chunk_name(const uint8_t* type, char out[5]) {
    for (int i = 0; i < 4; i++) out[i] = (type[i] >= 32 && type[i] < 127) ? char(type[i]) : '?';
    out[4] = '\0';
}

// Everything checked before the decoder sees the bytes; false after one message.
bool png_precheck(const uint8_t* data, size_t size, const char* name, int max_side, uint32_t* width,
                  uint32_t* height) {
    if (!data || size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) {
        say("image: %s is not a PNG file (no PNG signature)\n", name);
        return false;
    }
    if (size > size_t(INT_MAX)) {
        say("image: %s is too large a file (%zu bytes)\n", name, size);
        return false;
    }
    // Signature, then IHDR: length 13, type, width, height, ...; then its CRC.
    if (size < 8 + 8 + 13 + 4 || be32(data + 8) != 13 || !chunk_is(data + 12, "IHDR")) {
        say("image: %s does not start with an IHDR chunk\n", name);
        return false;
    }
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0) {
        say("image: %s has a zero size (%u x %u)\n", name, w, h);
        return false;
    }
    if (w > uint32_t(max_side) || h > uint32_t(max_side)) {
        say("image: %s is %u x %u, over the largest texture side of %d pixels\n", name, w, h,
            max_side);
        return false;
    }
    if (uint64_t(w) * h * 4 > IMAGE_BYTES_MAX) {
        say("image: %s is %u x %u, over the limit of %llu MiB of pixels\n", name, w, h,
            (unsigned long long)(IMAGE_BYTES_MAX >> 20));
        return false;
    }
    // Walk the chunks: every one inside the data, an IEND at the end. The
    // decoder copies a zero-length IDAT that comes before any image data
    // from its still unallocated buffer (a null pointer), so refuse that.
    bool seen_image_data = false;
    size_t pos = 8;
    for (;;) {
        if (size - pos < 12) {
            say("image: %s is cut short (no IEND chunk)\n", name);
            return false;
        }
        const uint32_t length = be32(data + pos);
        const uint8_t* type = data + pos + 4;
        char type_name[5];
        chunk_name(type, type_name);
        if (length > size - pos - 12) {
            say("image: %s is cut short (chunk %s runs past the end)\n", name, type_name);
            return false;
        }
        if (chunk_is(type, "IDAT")) {
            if (length == 0 && !seen_image_data) {
                say("image: %s has an empty IDAT chunk before the image data\n", name);
                return false;
            }
            seen_image_data = seen_image_data || length > 0;
        }
        if (chunk_is(type, "IEND")) break;
        pos += 12 + size_t(length);
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace

bool png_decode(const uint8_t* data, size_t size, const char* name, int max_side,
                DecodedImage* out) {
    *out = DecodedImage{};
    uint32_t w = 0, h = 0;
    if (!png_precheck(data, size, name, max_side, &w, &h)) return false;

    // 16 bits per channel, an interlacing filter byte per row and pass, and
    // the compressed data held twice while it is gathered.
    decode_budget = size_t(w) * h * 8 + size_t(h) * 8 + size * 2 + (size_t(1) << 20);
    decode_over_budget = false;
    int dw = 0, dh = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &dw, &dh, &channels, 4);
    decode_budget = SIZE_MAX;
    if (!pixels) {
        if (decode_over_budget)
            say("image: %s inflates to more data than %u x %u pixels hold\n", name, w, h);
        else
            say("image: cannot decode %s: %s\n", name, stbi_failure_reason());
        return false;
    }
    out->pixels = pixels;
    out->width = dw;
    out->height = dh;
    return true;
}

void png_free(DecodedImage* image) {
    if (!image) return;
    stbi_image_free(image->pixels);
    *image = DecodedImage{};
}
