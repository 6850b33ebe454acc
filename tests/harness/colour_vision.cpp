// colour_vision.cpp: the simulation matrices and the sRGB transfer.
#include "harness/colour_vision.h"

#include <algorithm>
#include <cmath>

namespace {

// Machado et al. 2009, severity 1.0, acting on linear RGB.
constexpr float PROTANOPIA[3][3] = {{0.152286f, 1.052583f, -0.204868f},
                                    {0.114503f, 0.786281f, 0.099216f},
                                    {-0.003882f, -0.048116f, 1.051998f}};
constexpr float DEUTERANOPIA[3][3] = {{0.367322f, 0.860646f, -0.227968f},
                                      {0.280085f, 0.672501f, 0.047413f},
                                      {-0.011820f, 0.042940f, 0.968881f}};

// Uses the piecewise sRGB decoding: a straight line below 0.04045 and the 2.4 power above.
float to_linear(uint8_t c) {
    const float v = float(c) / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Clamps first because the matrices have negative entries and can push a channel outside 0 to 1.
// The result is rounded to the nearest byte.
uint8_t to_srgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return uint8_t(std::lround(s * 255.0f));
}

}  // namespace

void colour_vision_simulate(uint8_t rgb[3], ColourVision vision) {
    if (vision == ColourVision::normal) return;
    // Any vision other than normal or protanopia takes the deuteranopia matrix.
    const auto& m = vision == ColourVision::protanopia ? PROTANOPIA : DEUTERANOPIA;
    // All three channels are decoded before any is written, because the results overwrite rgb in
    // place.
    const float in[3] = {to_linear(rgb[0]), to_linear(rgb[1]), to_linear(rgb[2])};
    for (int r = 0; r < 3; r++)
        rgb[r] = to_srgb(m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2]);
}

void colour_vision_simulate_rgba(uint8_t* rgba, int count, ColourVision vision) {
    // A stride of 4 steps over each pixel's alpha, which stays untouched.
    for (int i = 0; i < count; i++) colour_vision_simulate(rgba + 4 * i, vision);
}
