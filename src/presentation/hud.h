// hud.h: the 2D phase: health bars, pause button, level-up veil, experience
// bar, score, joystick, the screens (game over, level up, confetti, pause,
// lobby, skins popup) and the white flash.
#pragma once
#include "engine/types.h"

void draw_hud();

// The experience bar as drawn in play: its centre and outer size (logical
// pixels, the rim included) and the scale of its level and of the score
// below it. A larger interface scale draws all three larger; the bar grows
// no wider than leaves the pause button in the corner clear.
struct HudBar {
    Vec2 centre;
    Vec2 size;
    float scale;
};
HudBar hud_xp_bar();

// One floating health bar over the world point p.
void draw_health_bar(Vec3 p, float fraction);

// The skins popup (drawn by draw_hud while it is open).
void draw_skins_popup();

// Where the open popup writes the previewed model's perks, one line per perk
// below the tank: the centre of the first line in logical screen pixels
// (through the last frame's camera), and the step down to the next.
constexpr float SKINS_PERK_LINE_STEP = 22.0f;
Vec2 skins_perk_line_centre();
