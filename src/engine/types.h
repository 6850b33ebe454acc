// types.h: small value types shared by every subsystem (no GL, no GLFW).
#pragma once
#include <cstdint>

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// 32-bit colour, one byte per channel, red in the lowest byte: in memory the
// bytes read red, green, blue, alpha. The configuration's rgba values are
// stored straight into it.
using Color = uint32_t;

constexpr Color color_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A configuration rgb value: three bytes, no alpha.
struct Rgb {
    uint8_t r, g, b;
};

constexpr Color color_of(Rgb c, uint8_t a = 255) { return color_rgba(c.r, c.g, c.b, a); }
