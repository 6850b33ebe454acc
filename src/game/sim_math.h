// sim_math.h: the simulation's trigonometry, the same bits on every platform
// we ship.
//
// Replays and the state checks between builds compare the game bit for bit,
// and the game turns headings into directions and directions back into
// headings. The C library's sin, cos and atan2 differ by an ulp here and there
// between the desktop build (glibc) and the browser build (wasm32 with a
// musl-derived libm), and one such ulp is enough to split a replay. The
// functions here call no part of the C library: each result depends only on
// the bits of the arguments, computed with IEEE binary64 addition,
// subtraction, multiplication and division rounded to nearest even,
// comparisons, exact conversions between integers and doubles, and integer
// operations on the bits of doubles.
//
// That holds only where the compiler keeps every one of those operations as
// written, so sim_math.cpp must be built
//   - with -ffp-contract=off: a multiply and an add must not be fused into
//     one rounding;
//   - without -ffast-math or any of its parts (no reassociation, no
//     reciprocal tricks, no subnormals flushed to zero);
//   - for a target that evaluates doubles in double precision (SSE2 on
//     x86-64, wasm32), never in the x87's extended precision;
// and run in the default rounding mode.
//
// Accuracy: sin, cos and atan2 are within 1 ulp of the true value for every
// finite argument. Sine and cosine take arguments below about 1.6e6 in
// magnitude to [-pi/4, pi/4] by subtracting a multiple of pi/2 held in three
// parts; larger arguments, which the game should never produce, are reduced
// exactly against 1,216 stored bits of 2/pi, so they are as accurate, only
// slower. Every NaN result is the same quiet NaN (bits 0x7FF8000000000000),
// whatever NaN came in, because platforms disagree on which NaN arithmetic
// hands back.
#pragma once

// Sine of x radians; sin(+-0) is +-0, sin of an infinity or NaN is NaN.
double sim_sin(double x);

// Cosine of x radians; cos of an infinity or NaN is NaN.
double sim_cos(double x);

// Both at once, with the same bits as sim_sin(x) and sim_cos(x).
void sim_sincos(double x, double* s, double* c);

// The angle of the point (x, y) from the +x axis, in [-pi, pi], with C's
// rules for signed zeros and infinities: atan2(+-0, -0) = +-pi,
// atan2(+-0, +0) = +-0, atan2(+-y, -inf) = +-pi and atan2(+-y, +inf) = +-0
// for finite y > 0, atan2(+-inf, x) = +-pi/2 for finite x, and +-3pi/4 or
// +-pi/4 when both are infinite.
double sim_atan2(double y, double x);

// The remainder x - n * y with n = x / y truncated toward zero, which is
// always exact: it has the sign of x (zero included), NaN when y is zero, x
// is infinite or either is NaN, and x itself when y is infinite.
double sim_fmod(double x, double y);
