// particle_color.h: the colour ramp shared by hit particles and sparkles.
#pragma once
#include <algorithm>

#include "engine/types.h"

// The colour at life fraction k: it reaches the end colour halfway through
// the life (f = min(2k, 1)^2), each channel truncated to a byte.
inline Rgb particle_color_at(Rgb start, Rgb end, float k) {
    const float half = std::min(2.0f * k, 1.0f);
    const float f = half * half;
    auto channel = [f](uint8_t from, uint8_t to) {
        return uint8_t(float(from) + (float(to) - float(from)) * f);
    };
    return {channel(start.r, end.r), channel(start.g, end.g), channel(start.b, end.b)};
}
