// heading.h: headings in degrees on the ground plane, as tanks, turrets and
// bullets turn: 0 along -x, angles within [-180, 180].
#pragma once

// An angle brought into [-180, 180] by at most one turn either way.
float normalise_once(float a);

// atan2(dz, dx) in degrees minus 180, normalised once into [-180, 180].
float heading_of(float dx, float dz);

// Turns `current` toward `target` by at most `step` degrees along the short
// way, stopping on the target; the result is normalised once.
float turn_toward(float current, float target, float step);
