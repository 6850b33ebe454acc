// heading.cpp: headings in degrees.
#include "game/sim_math.h"
#include "game/heading.h"

#include <algorithm>
#include <cmath>

// Only one 360 correction is made: inputs within [-540, 540] land in range, anything farther stays
// outside.
float normalise_once(float a) {
    if (a < -180.0f) return a + 360.0f;
    if (a > 180.0f) return a - 360.0f;
    return a;
}

float heading_of(float dx, float dz) {
    // Facing -x, (-1, 0): atan2 gives 180 degrees, minus 180 gives 0.
    float h = float(sim_atan2(double(dz), double(dx)) * 180.0 / M_PI) - 180.0f;
    return normalise_once(h);
}

float turn_toward(float current, float target, float step) {
    float t = target;
    // Shifting the target by a turn takes the short way: current 170, target -170 becomes 190, a
    // 20-degree turn.
    if (t - current < -180.0f) t += 360.0f;
    if (t - current > 180.0f) t -= 360.0f;
    if (t > current)
        current = std::min(current + step, t);
    else
        current = std::max(current - step, t);
    return normalise_once(current);
}
