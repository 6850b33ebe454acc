// colour_vision.h: how a picture looks to a player with red-green colour
// blindness, after Machado, Oliveira and Fernandes (2009) at full severity:
// protanopia (no long-wavelength cones) and deuteranopia (no medium ones).
// The simulation works on linear RGB, so the sRGB bytes are decoded before
// and encoded after. No window needed: frames are plain RGBA rows.
#pragma once
#include <cstdint>

enum class ColourVision : uint8_t { normal, protanopia, deuteranopia };

// The colour `rgb` (sRGB bytes) as seen with `vision`, in place.
void colour_vision_simulate(uint8_t rgb[3], ColourVision vision);

// Every pixel of `count` RGBA pixels as seen with `vision` (alpha kept).
void colour_vision_simulate_rgba(uint8_t* rgba, int count, ColourVision vision);
