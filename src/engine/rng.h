// rng.h: the MT19937 generator behind every random draw of the program.
#pragma once
#include <cstdint>

struct Rng {
    uint32_t state[624];
    uint32_t index;  // next word to temper; 624 or more = regenerate first
};
extern Rng rng;

// Word 0 = seed, word i = word (i - 1) * 6069 mod 2^32.
void rng_seed(uint32_t seed);

// Next tempered word divided by 2^32 - 1: a float in [0, 1], both ends included.
float rng_float();

// The next raw tempered 32-bit word (the same stream rng_float draws from).
uint32_t rng_next_u32();
