// camera.cpp: the game camera's extent and the world-to-screen mapping.
#include "presentation/camera.h"

#include "engine/engine.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"

Mat4 view_projection;

// In the skins popup the extent is the first iso_ortho value minus the eased zoom, so the view
// closes in as the popup eases open; otherwise view_half_extent gives it.
float camera_half_extent() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const float e =
        g.skins_open ? t.iso_ortho[0] - skins_eased() * t.skins_camera_zoom : view_half_extent();
    return view_short_half(e, screen_w, screen_h);
}

// Uses only the x and y rows of view_projection and skips the w divide, so the mapping is affine;
// clip x of -1..1 becomes 0..screen_w (0 lands at screen_w/2), and y is flipped so clip +1 is the
// top pixel row.
Vec2 world_to_screen(Vec3 p) {
    const float* m = view_projection.m;
    float sx = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] + 1.0f) * 0.5f * screen_w;
    float sy = (1.0f - (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] + 1.0f) * 0.5f) * screen_h;
    return {sx, sy};
}
