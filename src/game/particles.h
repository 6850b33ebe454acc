// particles.h: the particle record, the colour ramp over its life, and the
// ring of them that hit sparks and pickup sparkles each keep: a fixed array
// handed out by a walk from where the last emission stopped, in which a live
// particle is never overwritten.
#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/types.h"

struct Particle {
    Vec3 position;
    Vec3 velocity;
    Vec3 start_velocity;  // sparkles: slowing from this ...
    Vec3 end_velocity;    // ... to this (always zero: they stop)
    float t;              // seconds lived
    float duration;
    float size;
    float start_size;
    float end_size;
    Rgb color;
    Rgb start_color;
    Rgb end_color;
    float alpha;  // 0..255
    uint8_t active;
    float rotation;        // degrees
    float rotation_speed;  // degrees per second
};

// The colour at life fraction k: it reaches the end colour halfway through
// the life (f = min(2k, 1)^2), each channel truncated to a byte.
inline Rgb particle_color_at(Rgb start, Rgb end, float k) {
    const float half = std::min(2.0f * k, 1.0f);
    const float f = half * half;
    auto blend = [f](uint8_t from, uint8_t to) {
        return uint8_t(float(from) + (float(to) - float(from)) * f);
    };
    return {blend(start.r, end.r), blend(start.g, end.g), blend(start.b, end.b)};
}

template <int N>
struct ParticleRing {
    Particle slots[N];
    uint16_t next;   // where the next emission starts looking
    uint8_t active;  // a slot may be live: the step has work to do
    uint16_t live;   // live slots, so a full ring is skipped without a walk
};

// Hands out up to n free slots to `fill` (which makes each one live),
// walking from ring.next and never looking at more than max_checks slots:
// live particles are never overwritten, so a crowded ring emits fewer. A
// full ring moves on as the walk would, without looking.
template <int N, typename Fill>
void particle_ring_emit(ParticleRing<N>& ring, int n, int max_checks, Fill fill) {
    if (n > 0 && ring.live >= N) {
        ring.next = uint16_t((ring.next + max_checks) % N);
        return;
    }
    int emitted = 0;
    for (int checks = 0; emitted < n && checks < max_checks; checks++) {
        const uint16_t i = ring.next;
        ring.next = uint16_t((i + 1) % N);
        Particle& p = ring.slots[i];
        if (p.active) continue;
        fill(p);
        if (p.active && ring.live < N) ring.live++;
        emitted++;
    }
}

// Ends a live particle of the ring.
template <int N>
void particle_ring_end(ParticleRing<N>& ring, Particle& p) {
    p.active = 0;
    if (ring.live > 0) ring.live--;
}
