// sim_math.cpp: sine, cosine, arctangent and remainder for the simulation in
// IEEE double arithmetic alone (sim_math.h says how it must be built).
//
// Sine and cosine follow the classic scheme: reduce the argument to
// r = x - n * pi/2 with |r| <= pi/4, carried as two doubles, then evaluate a
// minimax polynomial for sin or cos of r chosen by n mod 4. The arctangent
// brings its ratio into [0, 1], splits that interval at 7/16 and 11/16 around
// atan(1/2) and atan(1), and carries every step as a pair of doubles so the
// final sum is rounded once.
#include "game/sim_math.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t SIGN_BIT = 0x8000000000000000;
constexpr uint64_t EXPONENT_BITS = 0x7FF0000000000000;  // an infinity; anything above is NaN
constexpr uint64_t FRACTION_BITS = 0x000FFFFFFFFFFFFF;
constexpr uint64_t QUIET_NAN_BITS = 0x7FF8000000000000;

// The bits of a double and back (memcpy: the browser build's library has no
// std::bit_cast).
uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}
double from_bits(uint64_t b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// The bits of |x|.
uint64_t magnitude_bits(double x) { return bits_of(x) & ~SIGN_BIT; }

// The one NaN every function returns.
double nan_result() { return from_bits(QUIET_NAN_BITS); }

// The biased exponent field of x: 0 for zeros and subnormals.
int exponent_field(double x) { return int(magnitude_bits(x) >> 52); }

// 2^k, exactly, for k in the normal range [-1022, 1023].
double pow2(int k) { return from_bits(uint64_t(k + 1023) << 52); }

// floor(log2(x)) for a finite x > 0, subnormals included.
int exponent_of(double x) {
    uint64_t b = bits_of(x);
    if (b >> 52) return int(b >> 52) - 1023;
    return -1011 - std::countl_zero(b);  // b * 2^-1074 with its top bit at 63 - clz
}

// ---- Pairs of doubles: a value carried as the unevaluated sum hi + lo.

// s + e == a + b exactly, s being a + b rounded.
void two_sum(double a, double b, double& s, double& e) {
    s = a + b;
    double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// p + e == a * b exactly, p being a * b rounded (Dekker's product: each
// factor split into two halves of 26 bits whose products are exact). Needs
// |a|, |b| and |a * b| far from overflow and e above the subnormals, which
// the callers ensure.
void two_prod(double a, double b, double& p, double& e) {
    constexpr double SPLIT = 134217729.0;  // 2^27 + 1
    double ca = SPLIT * a, cb = SPLIT * b;
    double a_hi = ca - (ca - a), a_lo = a - a_hi;
    double b_hi = cb - (cb - b), b_lo = b - b_hi;
    p = a * b;
    e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

// (a + a_lo) / (b + b_lo) as q + q_lo, to about 100 bits, for b > 0 and
// quotients in the range the arctangent uses.
void divide(double a, double a_lo, double b, double b_lo, double& q, double& q_lo) {
    q = a / b;
    double p, p_err;
    two_prod(q, b, p, p_err);
    double rest = (a - p) - p_err;  // a - q * b exactly: p lies within a factor 2 of a
    q_lo = (rest + a_lo - q * b_lo) / b;
}

// ---- Reduction of an angle to [-pi/4, pi/4].

// x = quadrant * pi/2 + (hi + lo), with |hi + lo| <= pi/4 or very nearly.
struct Reduced {
    int quadrant;
    double hi, lo;
};

constexpr uint64_t QUARTER_PI_BITS = 0x3FE921FB54442D18;    // pi/4 rounded down
constexpr uint64_t MEDIUM_LIMIT_BITS = 0x413921FB00000000;  // just under 2^20 * pi/2

constexpr double INV_HALF_PI = 0x1.45f306dc9c883p-1;  // 2/pi
// pi/2 as three 33-bit parts, each with the rest of pi/2 after it rounded to
// a double: n * part is exact for |n| < 2^20.
constexpr double HALF_PI_1 = 0x1.921fb544p+0;
constexpr double HALF_PI_1_TAIL = 0x1.0b4611a626331p-34;
constexpr double HALF_PI_2 = 0x1.0b4611a6p-34;
constexpr double HALF_PI_2_TAIL = 0x1.3198a2e037073p-69;
constexpr double HALF_PI_3 = 0x1.3198a2ep-69;
constexpr double HALF_PI_3_TAIL = 0x1.b839a252049c1p-104;
// pi/2 and pi as a double and the rest.
constexpr double HALF_PI_HI = 0x1.921fb54442d18p+0;
constexpr double HALF_PI_LO = 0x1.1a62633145c07p-54;
constexpr double PI_HI = 0x1.921fb54442d18p+1;
constexpr double PI_LO = 0x1.1a62633145c07p-53;

// Cody and Waite's reduction for pi/4 < |x| < 2^20 * pi/2: subtract the
// nearest multiple of pi/2 one part at a time, going on to the next part only
// when the difference has cancelled so far that the current tail could spoil
// it (at most about 60 bits cancel for doubles in this range).
Reduced reduce_medium(double x) {
    constexpr double TO_INTEGER = 0x1.8p52;  // adding it rounds to an integer
    double fn = (x * INV_HALF_PI + TO_INTEGER) - TO_INTEGER;
    int n = int(fn);
    double r = x - fn * HALF_PI_1;  // exact
    double w = fn * HALF_PI_1_TAIL;
    double hi = r - w;
    int ex = exponent_field(x);
    if (ex - exponent_field(hi) > 16) {
        double t = r;
        w = fn * HALF_PI_2;
        r = t - w;
        w = fn * HALF_PI_2_TAIL - ((t - r) - w);
        hi = r - w;
        if (ex - exponent_field(hi) > 49) {
            t = r;
            w = fn * HALF_PI_3;
            r = t - w;
            w = fn * HALF_PI_3_TAIL - ((t - r) - w);
            hi = r - w;
        }
    }
    return {n, hi, (r - hi) - w};
}

// The bits of 2/pi after the binary point, 32 to a word, behind 64 zero bits
// that stand for the bits a window may need before the point.
constexpr uint32_t TWO_OVER_PI[40] = {
    0x00000000, 0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041,
    0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E,
    0xE88235F5, 0x2EBB4484, 0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B,
    0x1FF897FF, 0xDE05980F, 0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D,
    0x7527BAC7, 0xEBE5F17B, 0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB,
};

// Payne and Hanek's reduction for finite x >= 2^20 * pi/2, in integers.
// With x = m * 2^e (m an integer of 53 bits), the bits of 2/pi worth 2^-k for
// k <= e - 2 add multiples of 4 to x * 2/pi and can be skipped; the 192 bits
// after them, as an integer w, give x * 2/pi = m * w / 2^190 modulo 4 with a
// fraction good to 2^-135: ample, as no double comes closer than about 2^-61
// to a multiple of pi/2.
Reduced reduce_large(double x) {
    uint64_t b = bits_of(x);
    int e = int(b >> 52) - 1075;
    uint64_t m = (b & FRACTION_BITS) | (uint64_t(1) << 52);

    // The window of 2/pi: bit 62 + e of the table onward, 32-bit words, least
    // significant first.
    int first = 62 + e;
    int word = first / 32, shift = first % 32;
    uint32_t w[6];
    for (int i = 0; i < 6; i++) {
        uint32_t high = TWO_OVER_PI[word + 5 - i], low = TWO_OVER_PI[word + 6 - i];
        w[i] = shift ? (high << shift) | (low >> (32 - shift)) : high;
    }

    // p = m * w, 256 bits, least significant word first.
    uint32_t p[8] = {};
    const uint32_t mw[2] = {uint32_t(m), uint32_t(m >> 32)};
    for (int i = 0; i < 2; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < 6; j++) {
            uint64_t t = uint64_t(p[i + j]) + uint64_t(mw[i]) * w[j] + carry;
            p[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        p[i + 6] = uint32_t(carry);
    }

    // Bits 190 and 191 are the quadrant, the 190 below them the fraction f.
    // From f >= 1/2 on, take the next quadrant and f - 1, keeping 1 - f.
    int quadrant = int(p[5] >> 30);
    bool negative = (p[5] >> 29) & 1;
    uint64_t f[3] = {p[0] | uint64_t(p[1]) << 32, p[2] | uint64_t(p[3]) << 32,
                     p[4] | uint64_t(p[5] & 0x3FFFFFFF) << 32};
    if (negative) {
        quadrant++;
        f[0] = ~f[0] + 1;
        f[1] = ~f[1] + (f[0] == 0);
        f[2] = (~f[2] + (f[0] == 0 && f[1] == 0)) & 0x3FFFFFFFFFFFFFFF;
    }

    // Shift the leading one of f to bit 191 and read 106 bits below it as
    // two integers of 53 bits: f = f_hi + f_lo to over 100 bits.
    int lead = f[2]   ? std::countl_zero(f[2])
               : f[1] ? 64 + std::countl_zero(f[1])
               : f[0] ? 128 + std::countl_zero(f[0])
                      : 192;
    if (lead == 192) return {quadrant, 0.0, 0.0};  // never: no double is a multiple of pi/2
    uint64_t g[3];
    int words = lead / 64, bits = lead % 64;
    for (int i = 2; i >= 0; i--) {
        int from = i - words;
        uint64_t v = from >= 0 ? f[from] << bits : 0;
        if (bits && from >= 1) v |= f[from - 1] >> (64 - bits);
        g[i] = v;
    }
    uint64_t top = g[2] >> 11;
    uint64_t next = ((g[2] & 0x7FF) << 42) | (g[1] >> 22);
    double f_hi = double(top) * pow2(-51 - lead);
    double f_lo = double(next) * pow2(-104 - lead);

    // r = f * pi/2.
    double ph, pl;
    two_prod(f_hi, HALF_PI_HI, ph, pl);
    pl += f_hi * HALF_PI_LO + f_lo * HALF_PI_HI;
    double hi = ph + pl, lo = pl - (hi - ph);
    if (negative) return {quadrant, -hi, -lo};
    return {quadrant, hi, lo};
}

// Reduces a finite x; arguments within pi/4 stay as they are.
Reduced reduce(double x) {
    uint64_t mag = magnitude_bits(x);
    if (mag <= QUARTER_PI_BITS) return {0, x, 0.0};
    if (mag < MEDIUM_LIMIT_BITS) return reduce_medium(x);
    Reduced r = reduce_large(from_bits(mag));
    if (x < 0.0) return {-r.quadrant, -r.hi, -r.lo};
    return r;
}

// ---- Sine and cosine on [-pi/4, pi/4].

// sin(x) = x (1 + S1 x^2 + ... + S6 x^12) to a relative 2^-57.9 on [-pi/4, pi/4].
constexpr double S1 = -0x1.5555555555549p-3;
constexpr double S2 = 0x1.111111110f8a6p-7;
constexpr double S3 = -0x1.a01a019c161d5p-13;
constexpr double S4 = 0x1.71de357b1fe7dp-19;
constexpr double S5 = -0x1.ae5e68a2b9cebp-26;
constexpr double S6 = 0x1.5d93a5acfd57cp-33;

// cos(x) = 1 - x^2/2 + C1 x^4 + ... + C6 x^14 within 2^-59.8 on [-pi/4, pi/4].
constexpr double C1 = 0x1.555555555554cp-5;
constexpr double C2 = -0x1.6c16c16c15177p-10;
constexpr double C3 = 0x1.a01a019cb1590p-16;
constexpr double C4 = -0x1.27e4f809c52adp-22;
constexpr double C5 = 0x1.1ee9ebdb4b1c4p-29;
constexpr double C6 = -0x1.8fae9be8838d4p-37;

constexpr uint64_t SIN_TINY_BITS = 0x3E50000000000000;  // 2^-26: below it sin x rounds to x

// sin(x + y) for |x + y| <= pi/4, y being the tail of a reduced argument (0
// for one that was not reduced).
double sin_kernel(double x, double y) {
    double z = x * x, w = z * z;
    double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    double v = z * x;
    if (y == 0.0) {
        if (magnitude_bits(x) < SIN_TINY_BITS) return x;  // keeps the sign of zero
        return x + v * (S1 + z * r);
    }
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x + y| <= pi/4: 1 - x^2/2 is summed so that its rounding
// error is kept and added back with the rest.
double cos_kernel(double x, double y) {
    double z = x * x, w = z * z;
    double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    double hz = 0.5 * z;
    double one_minus = 1.0 - hz;
    return one_minus + (((1.0 - one_minus) - hz) + (z * r - x * y));
}

double sin_of(const Reduced& r) {
    switch (r.quadrant & 3) {
    case 0:
        return sin_kernel(r.hi, r.lo);
    case 1:
        return cos_kernel(r.hi, r.lo);
    case 2:
        return -sin_kernel(r.hi, r.lo);
    default:
        return -cos_kernel(r.hi, r.lo);
    }
}

double cos_of(const Reduced& r) {
    switch (r.quadrant & 3) {
    case 0:
        return cos_kernel(r.hi, r.lo);
    case 1:
        return -sin_kernel(r.hi, r.lo);
    case 2:
        return -cos_kernel(r.hi, r.lo);
    default:
        return sin_kernel(r.hi, r.lo);
    }
}

// ---- Arctangent.

// atan(x) = x - x^3 (AT0 + AT1 x^2 + ... + AT10 x^20) to a relative 2^-57.7
// for |x| <= 7/16.
constexpr double AT[11] = {
    0x1.555555555550dp-2, -0x1.999999998ebc4p-3, 0x1.24924920083ffp-3, -0x1.c71c6fe231671p-4,
    0x1.745cdc54c206ep-4, -0x1.3b0f2af749a6dp-4, 0x1.10d66a0d03d51p-4, -0x1.dde2d52defd9ap-5,
    0x1.97b4b24760debp-5, -0x1.2b4442c6a6c2fp-5, 0x1.0ad3ae322da11p-6,
};
// atan(1/2) and atan(1) as a double and the rest.
constexpr double ATAN_HALF_HI = 0x1.dac670561bb4fp-2;
constexpr double ATAN_HALF_LO = 0x1.a2b7f222f65e2p-56;
constexpr double ATAN_ONE_HI = 0x1.921fb54442d18p-1;
constexpr double ATAN_ONE_LO = 0x1.1a62633145c07p-55;

// atan(t + t_lo) for t in [0, 1] as hi + lo, good to a relative 2^-56 or
// better, so that rounding hi + lo once stays well within 1 ulp.
void atan_unit(double t, double t_lo, double& hi, double& lo) {
    double x = t, x_lo = t_lo, base_hi = 0.0, base_lo = 0.0;
    if (t >= 0x1.6p-1) {
        // From 11/16 on: atan t = atan 1 + atan((t - 1) / (t + 1)), |x| < 0.19;
        // t - 1 is exact.
        double den, den_lo;
        two_sum(t, 1.0, den, den_lo);
        divide(t - 1.0, t_lo, den, den_lo + t_lo, x, x_lo);
        base_hi = ATAN_ONE_HI;
        base_lo = ATAN_ONE_LO;
    } else if (t >= 0x1.cp-2) {
        // From 7/16 on: atan t = atan 1/2 + atan((2t - 1) / (2 + t)), |x| < 0.14;
        // 2t - 1 is exact.
        double den, den_lo;
        two_sum(2.0, t, den, den_lo);
        divide(2.0 * t - 1.0, 2.0 * t_lo, den, den_lo + t_lo, x, x_lo);
        base_hi = ATAN_HALF_HI;
        base_lo = ATAN_HALF_LO;
    }
    double z = x * x, w = z * z;
    double odd = z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
    double even = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
    // atan(x + x_lo) = atan x + x_lo / (1 + x^2) to far below an ulp.
    double tail = x_lo / (1.0 + z) - x * (odd + even);
    double e;
    two_sum(base_hi, x, hi, e);
    lo = e + (base_lo + tail);
}

// small / big for 0 < small <= big finite, as q + q_lo.
void ratio(double small, double big, double& q, double& q_lo) {
    int eb = exponent_field(big), es = exponent_field(small);
    if (eb - es > 60) {
        // Below 2^-60 atan t and t agree to 120 bits: the rounded quotient is enough.
        q = small / big;
        q_lo = 0.0;
        return;
    }
    // Scale both by a power of 2 to bring big into [1, 2), so no product in
    // the division can overflow or underflow.
    if (eb == 0) {
        small *= 0x1p64;
        big *= 0x1p64;
        eb = exponent_field(big);
    }
    int k = 1023 - eb;
    small = small * pow2(k / 2) * pow2(k - k / 2);
    big = big * pow2(k / 2) * pow2(k - k / 2);
    divide(small, 0.0, big, 0.0, q, q_lo);
}

}  // namespace

double sim_sin(double x) {
    if (magnitude_bits(x) >= EXPONENT_BITS) return nan_result();
    return sin_of(reduce(x));
}

double sim_cos(double x) {
    if (magnitude_bits(x) >= EXPONENT_BITS) return nan_result();
    return cos_of(reduce(x));
}

void sim_sincos(double x, double* s, double* c) {
    if (magnitude_bits(x) >= EXPONENT_BITS) {
        *s = *c = nan_result();
        return;
    }
    Reduced r = reduce(x);
    *s = sin_of(r);
    *c = cos_of(r);
}

double sim_atan2(double y, double x) {
    uint64_t ax_bits = magnitude_bits(x), ay_bits = magnitude_bits(y);
    if (ax_bits > EXPONENT_BITS || ay_bits > EXPONENT_BITS) return nan_result();
    double ax = from_bits(ax_bits), ay = from_bits(ay_bits);
    bool x_negative = bits_of(x) >> 63;

    // The angle of (|x|, |y|) from the +x axis, then of (x, |y|), in [0, pi];
    // y's sign is applied last.
    double angle;
    if (ay_bits == 0) {
        angle = x_negative ? PI_HI : 0.0;
    } else if (ax_bits == 0) {
        angle = HALF_PI_HI;
    } else if (ax_bits == EXPONENT_BITS) {
        if (ay_bits == EXPONENT_BITS)
            angle = x_negative ? 0x1.2d97c7f3321d2p+1 : ATAN_ONE_HI;  // 3pi/4 or pi/4
        else
            angle = x_negative ? PI_HI : 0.0;
    } else if (ay_bits == EXPONENT_BITS) {
        angle = HALF_PI_HI;
    } else {
        // Above the diagonal, atan(y/x) = pi/2 - atan(x/y).
        bool steep = ay > ax;
        double t, t_lo, hi, lo, e;
        ratio(steep ? ax : ay, steep ? ay : ax, t, t_lo);
        atan_unit(t, t_lo, hi, lo);
        if (steep) {
            two_sum(HALF_PI_HI, -hi, hi, e);
            lo = e + (HALF_PI_LO - lo);
        }
        if (x_negative) {
            two_sum(PI_HI, -hi, hi, e);
            lo = e + (PI_LO - lo);
        }
        angle = hi + lo;
    }
    return bits_of(y) >> 63 ? -angle : angle;
}

double sim_fmod(double x, double y) {
    uint64_t ax_bits = magnitude_bits(x), ay_bits = magnitude_bits(y);
    if (ax_bits >= EXPONENT_BITS || ay_bits > EXPONENT_BITS || ay_bits == 0) return nan_result();
    double r = from_bits(ax_bits), ay = from_bits(ay_bits);
    if (r < ay) return x;  // an infinite y lands here too
    // Subtract the largest |y| * 2^k not above r, exactly: r lies in [t, 2t),
    // so r - t is exact and below t, and r loses at least one binade a step.
    while (r >= ay) {
        int k = exponent_of(r) - exponent_of(ay);
        double t = ay;
        for (; k > 1000; k -= 1000) t *= pow2(1000);
        t *= pow2(k);
        if (t > r) t *= 0.5;
        r -= t;
    }
    return from_bits(bits_of(r) | (bits_of(x) & SIGN_BIT));
}
