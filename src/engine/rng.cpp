// rng.cpp: MT19937 with the 6069 seeding multiplier.
#include "engine/rng.h"

// An index of 624 makes the first draw regenerate the state before tempering.
Rng rng = {{}, 624};

void rng_seed(uint32_t seed) {
    rng.state[0] = seed;
    // The unsigned multiply wraps modulo 2^32.
    for (int i = 1; i < 624; i++) rng.state[i] = rng.state[i - 1] * 6069u;
    rng.index = 624;
}

static void regenerate() {
    for (int k = 0; k < 624; k++) {
        // Word k + 1 and word k + 397 wrap around modulo 624. From k = 227 on, word k + 397 has
        // already been regenerated in this same pass.
        uint32_t y = (rng.state[k] & 0x80000000u) | (rng.state[(k + 1) % 624] & 0x7fffffffu);
        uint32_t v = rng.state[(k + 397) % 624] ^ (y >> 1);
        if (y & 1u) v ^= 0x9908b0dfu;
        rng.state[k] = v;
    }
    rng.index = 0;
}

uint32_t rng_next_u32() {
    if (rng.index >= 624) regenerate();
    uint32_t y = rng.state[rng.index++];
    y ^= y >> 11;
    y ^= (y & 0xff3a58adu) << 7;
    y ^= (y & 0xffffdf8cu) << 15;
    y ^= y >> 18;
    return y;
}

// The division runs in double, so a word of 2^32 - 1 yields exactly 1.0.
float rng_float() { return (float)(rng_next_u32() / 4294967295.0); }
