// The simulation's trigonometry: accuracy against the C library over the
// angles the game makes and far beyond, special values, the exact remainder,
// and the digest that pins its bits for replays on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "game/sim_math.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = std::numbers::pi;
constexpr double THREE_QUARTER_PI = 0x1.2d97c7f3321d2p+1;  // 3pi/4 rounded to nearest
constexpr double DENORM_MIN = std::numeric_limits<double>::denorm_min();
constexpr double MAX_DOUBLE = std::numeric_limits<double>::max();

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// A NaN with a payload and the sign bit, which every function must turn into
// the one NaN it returns.
const double ODD_NAN = std::bit_cast<double>(uint64_t(0xFFF0000000000123));

// Distance between a and b in representable doubles (+0 and -0 count as
// the same point).
uint64_t ulp_distance(double a, double b) {
    auto line = [](double v) {
        int64_t i = std::bit_cast<int64_t>(v);
        return i < 0 ? -(i & INT64_MAX) : i;
    };
    int64_t d = line(a) - line(b);
    return d < 0 ? -d : d;
}

// |got - exact| in ulps of the double nearest the exact value, with the long
// double result of the C library standing in for the exact value.
double ulp_error(double got, long double exact) {
    int e = std::ilogb(double(exact));
    if (e < -1022) e = -1022;
    return double(std::fabs(got - exact) / std::ldexp(1.0L, e - 52));
}

// Uniform in [lo, hi) from a fixed generator.
double uniform(std::mt19937_64& gen, double lo, double hi) {
    return lo + double(gen() >> 11) * 0x1p-53 * (hi - lo);
}

// A random double of either sign between 2^lo and 2^(hi + 1), where lo may
// reach down into the subnormals.
double random_scale(std::mt19937_64& gen, int lo, int hi) {
    int e = lo + int(gen() % uint64_t(hi - lo + 1));
    return std::ldexp(uniform(gen, 1.0, 2.0), e) * (gen() & 1 ? -1.0 : 1.0);
}

// Worst measured error of one function on one group of inputs.
struct Worst {
    double ulps = 0.0;        // against the long double result
    uint64_t to_libc = 0;     // against the C library's double result
    double y = 0.0, x = 0.0;  // where the larger error was
};

void track(Worst& w, double got, long double exact, double libc, double y, double x = 0.0) {
    double e = ulp_error(got, exact);
    if (e > w.ulps) w = {e, w.to_libc, y, x};
    uint64_t d = ulp_distance(got, libc);
    if (d > w.to_libc) w.to_libc = d;
}

void expect_within_one_ulp(const Worst& w, const char* what, bool libc_too = true) {
    EXPECT_LE(w.ulps, 1.0) << what << " at " << std::hexfloat << w.y << ", " << w.x;
    if (libc_too) {
        EXPECT_LE(w.to_libc, 1u) << what;
    }
}

// Angles as the game makes them from headings in degrees, random angles, the
// doubles nearest to multiples of pi/2 (where the reduction cancels most),
// and arguments beyond the fast reduction, up to the largest doubles. Large
// arguments are held to the true value only: glibc's own double cosine is 8
// ulps off at the double nearest a multiple of pi/2.
TEST(SimMathTest, SinAndCosWithinOneUlpOfTheTrueValue) {
    std::mt19937_64 gen(20240611);
    struct Group {
        const char* name;
        bool libc_too;
        std::vector<double> x;
    } groups[4] = {{"headings", true, {}},
                   {"random within 1e4", true, {}},
                   {"near k pi/2", true, {}},
                   {"large", false, {}}};
    for (int i = 0; i <= 200000; i++) {
        double h = -720.0 + i * (1440.0 / 200000);
        groups[0].x.push_back((h + 180.0) * PI / 180.0);
    }
    for (int i = 0; i < 200000; i++) groups[1].x.push_back(uniform(gen, -1e4, 1e4));
    for (int k = 1; k <= 200000; k++) groups[2].x.push_back(k * (PI / 2));
    for (int k = 1; k <= 2000; k++) groups[2].x.push_back(-(k * 318.0 + 1e6) * (PI / 2));
    for (int i = 0; i < 50000; i++) groups[3].x.push_back(random_scale(gen, 20, 1023));
    groups[3].x.push_back(0x1.6ac5b262ca1ffp+849);  // the double nearest a multiple of pi/2
    groups[3].x.push_back(MAX_DOUBLE);

    for (const Group& g : groups) {
        Worst s, c;
        for (double x : g.x) {
            double sin_x = sim_sin(x), cos_x = sim_cos(x);
            track(s, sin_x, std::sin((long double)x), std::sin(x), x);
            track(c, cos_x, std::cos((long double)x), std::cos(x), x);
            double both_s, both_c;
            sim_sincos(x, &both_s, &both_c);
            ASSERT_EQ(bits(both_s), bits(sin_x)) << std::hexfloat << x;
            ASSERT_EQ(bits(both_c), bits(cos_x)) << std::hexfloat << x;
            // Mirrored headings give mirrored directions, bit for bit.
            ASSERT_EQ(bits(sim_sin(-x)), bits(-sin_x)) << std::hexfloat << x;
            ASSERT_EQ(bits(sim_cos(-x)), bits(cos_x)) << std::hexfloat << x;
        }
        expect_within_one_ulp(s, g.name, g.libc_too);
        expect_within_one_ulp(c, g.name, g.libc_too);
    }
}

// Points as the game's offsets between objects, points on and near the axes
// and the diagonals, and coordinates of any magnitude, subnormals included.
TEST(SimMathTest, Atan2WithinOneUlpOfTheTrueValue) {
    std::mt19937_64 gen(771);
    struct Group {
        const char* name;
        std::vector<double> y, x;
    } groups[3] = {{"random within 1e4", {}, {}},
                   {"near axes and diagonals", {}, {}},
                   {"any magnitude", {}, {}}};
    for (int i = 0; i < 300000; i++) {
        groups[0].y.push_back(uniform(gen, -1e4, 1e4));
        groups[0].x.push_back(uniform(gen, -1e4, 1e4));
    }
    for (int i = 0; i < 100000; i++) {
        double a = uniform(gen, -100.0, 100.0), near = a * (1.0 + uniform(gen, -1e-6, 1e-6));
        double tiny = a * 0x1p-40 * uniform(gen, -1.0, 1.0);
        double pairs[4][2] = {{a, near}, {near, -a}, {tiny, a}, {a, tiny}};
        for (auto& p : pairs) {
            groups[1].y.push_back(p[0]);
            groups[1].x.push_back(p[1]);
        }
    }
    for (int i = 0; i < 200000; i++) {
        // Half the pairs within 2^70 of each other, where the ratio is carried
        // in two parts, half anywhere.
        int e = int(gen() % 2000) - 1000, spread = i % 2 ? 70 : 1000;
        int ey = std::max(e - spread, -1074), ex = std::min(e + spread, 1023);
        groups[2].y.push_back(random_scale(gen, std::max(e - 2, -1074), std::min(e + 2, 1023)));
        groups[2].x.push_back(random_scale(gen, ey, ex));
    }

    for (const Group& g : groups) {
        Worst w;
        for (size_t i = 0; i < g.y.size(); i++) {
            double y = g.y[i], x = g.x[i], a = sim_atan2(y, x);
            track(w, a, std::atan2((long double)y, (long double)x), std::atan2(y, x), y, x);
            ASSERT_EQ(bits(sim_atan2(-y, x)), bits(-a)) << std::hexfloat << y << ", " << x;
        }
        expect_within_one_ulp(w, g.name);
    }
}

TEST(SimMathTest, SinAndCosOfSpecialValues) {
    struct Case {
        double x, sin, cos;
    } cases[] = {
        {0.0, 0.0, 1.0},           {-0.0, -0.0, 1.0},   {DENORM_MIN, DENORM_MIN, 1.0},
        {-0x1p-30, -0x1p-30, 1.0}, {INF, NaN, NaN},     {-INF, NaN, NaN},
        {NaN, NaN, NaN},           {ODD_NAN, NaN, NaN},
    };
    for (const Case& c : cases) {
        double s, co;
        sim_sincos(c.x, &s, &co);
        EXPECT_EQ(bits(sim_sin(c.x)), bits(c.sin)) << c.x;
        EXPECT_EQ(bits(sim_cos(c.x)), bits(c.cos)) << c.x;
        EXPECT_EQ(bits(s), bits(c.sin)) << c.x;
        EXPECT_EQ(bits(co), bits(c.cos)) << c.x;
    }
}

// Signed zeros, infinities and NaN by C's rules, the quadrant boundaries, and
// ratios that overflow or underflow.
TEST(SimMathTest, Atan2OfSpecialValues) {
    struct Case {
        double y, x, angle;
    } cases[] = {
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, PI},
        {-0.0, -0.0, -PI},
        {0.0, 1.0, 0.0},
        {-0.0, 1.0, -0.0},
        {0.0, -1.0, PI},
        {-0.0, -1.0, -PI},
        {1.0, 0.0, PI / 2},
        {1.0, -0.0, PI / 2},
        {-1.0, 0.0, -PI / 2},
        {-1.0, -0.0, -PI / 2},
        {1.0, INF, 0.0},
        {-1.0, INF, -0.0},
        {1.0, -INF, PI},
        {-1.0, -INF, -PI},
        {INF, 1.0, PI / 2},
        {-INF, -1.0, -PI / 2},
        {INF, INF, PI / 4},
        {-INF, INF, -PI / 4},
        {INF, -INF, THREE_QUARTER_PI},
        {-INF, -INF, -THREE_QUARTER_PI},
        {1.0, 1.0, PI / 4},
        {-1.0, 1.0, -PI / 4},
        {1.0, -1.0, THREE_QUARTER_PI},
        {-1.0, -1.0, -THREE_QUARTER_PI},
        {MAX_DOUBLE, MAX_DOUBLE, PI / 4},
        {DENORM_MIN, DENORM_MIN, PI / 4},
        {MAX_DOUBLE, DENORM_MIN, PI / 2},
        {MAX_DOUBLE, -DENORM_MIN, PI / 2},
        {DENORM_MIN, MAX_DOUBLE, 0.0},
        {DENORM_MIN, -MAX_DOUBLE, PI},
        {-DENORM_MIN, 1.0, -DENORM_MIN},
        {NaN, 1.0, NaN},
        {1.0, ODD_NAN, NaN},
        {ODD_NAN, INF, NaN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(sim_atan2(c.y, c.x)), bits(c.angle)) << c.y << ", " << c.x;
}

// The remainder is exact, so it must match the C library's bit for bit: on
// the small values the game uses, and with any gap between the magnitudes.
TEST(SimMathTest, FmodIsExact) {
    std::mt19937_64 gen(99);
    for (int i = 0; i < 200000; i++) {
        double x = uniform(gen, -1e4, 1e4);
        double y = std::ldexp(uniform(gen, -1.0, 1.0), int(gen() % 24) - 12);
        if (i % 4 == 0) x = std::ldexp(x, -int(gen() % 64));
        if (i % 4 == 1) {
            x = random_scale(gen, -1074, 1023);
            y = random_scale(gen, -1074, 1023);
        }
        ASSERT_EQ(bits(sim_fmod(x, y)), bits(std::fmod(x, y))) << std::hexfloat << x << ", " << y;
    }

    struct Case {
        double x, y, r;
    } cases[] = {
        {1.0, 0.0, NaN},
        {0.0, -0.0, NaN},
        {INF, 1.0, NaN},
        {-INF, INF, NaN},
        {NaN, 1.0, NaN},
        {1.0, ODD_NAN, NaN},
        {5.5, INF, 5.5},
        {-0.0, INF, -0.0},
        {-5.5, -INF, -5.5},
        {0.0, 3.0, 0.0},
        {-0.0, 3.0, -0.0},
        {-6.0, 3.0, -0.0},
        {6.0, -3.0, 0.0},
        {-7.0, 3.0, -1.0},
        {7.0, -3.0, 1.0},
        {MAX_DOUBLE, DENORM_MIN, 0.0},
        {DENORM_MIN, MAX_DOUBLE, DENORM_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(sim_fmod(c.x, c.y)), bits(c.r)) << c.x << ", " << c.y;
}

// The bits of the simulation's trigonometry over a fixed sweep, folded into a
// 64-bit FNV-1a. The digest must be the same on every platform and compiler
// we ship, at any optimisation level: a change that alters it changes
// replays, and a build that gets another digest cannot play them back.
uint64_t trigonometry_digest() {
    uint64_t digest = 0xCBF29CE484222325;
    auto fold = [&digest](double v) {
        uint64_t b = bits(v);
        for (int i = 0; i < 8; i++) {
            digest ^= (b >> (8 * i)) & 0xFF;
            digest *= 0x100000001B3;
        }
    };
    // Headings every tenth of a degree, as the game turns them into radians.
    for (int i = 0; i <= 14400; i++) {
        double rad = (-720.0 + i * 0.1 + 180.0) * PI / 180.0;
        fold(sim_sin(rad));
        fold(sim_cos(rad));
    }
    // A fixed linear congruential generator: angles within 1e4, angles of
    // any size, and points within 1e4 or of any magnitude.
    uint64_t state = 1;
    auto next = [&state] {
        state = state * 6364136223846793005 + 1442695040888963407;
        return state;
    };
    auto unit = [&next] { return double(next() >> 11) * 0x1p-52 - 1.0; };  // [-1, 1)
    auto any = [&next] { return std::bit_cast<double>(next() & 0xFFEFFFFFFFFFFFFF); };
    // (One draw per declarator: the order of a call's arguments is unspecified.)
    for (int i = 0; i < 20000; i++) {
        double a = unit() * 1e4, b = any();
        double y = unit() * 1e4, x = unit() * 1e4, far_y = any(), far_x = any();
        fold(sim_sin(a));
        fold(sim_cos(a));
        fold(sim_sin(b));
        fold(sim_cos(b));
        fold(sim_atan2(y, x));
        fold(sim_atan2(far_y, far_x));
    }
    // Signed zeros, infinities and NaN.
    const double specials[] = {0.0, -0.0, 1.0, -1.0, INF, -INF, NaN, ODD_NAN};
    for (double y : specials) {
        fold(sim_sin(y));
        fold(sim_cos(y));
        for (double x : specials) fold(sim_atan2(y, x));
    }
    return digest;
}

TEST(SimMathTest, DigestOfTheBitsIsTheSameEverywhere) {
    EXPECT_EQ(trigonometry_digest(), 0x4B64D0FFE506313Fu) << std::hex << trigonometry_digest();
}

}  // namespace
