// scene.cpp: the 3D passes' inputs and the scene's drawing order.
#include "presentation/scene.h"

#include <cmath>

#include "engine/engine.h"
#include "game/player.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/world.h"
#include "presentation/assets.h"
#include "presentation/camera.h"
#include "presentation/hud.h"
#include "presentation/settings.h"
#include "render/mesh.h"
#include "render/renderer.h"
#include "render/scene_target.h"
#include "render/texture.h"

namespace {

constexpr Color WHITE = color_rgba(255, 255, 255, 255);
constexpr float PLAYER_RING_DIAMETER = 1.5f;  // tiles: just wider than any hull
constexpr float PLAYER_RING_HEIGHT = 0.02f;   // above the ground, below everything else
// Every surface that takes a shadow lies between these heights, with room to
// spare: the ground at 0, the water's crests at 0.16, the magnet floating over
// the tank at 2.3.
constexpr float SHADOWED_LOW = -0.5f;
constexpr float SHADOWED_HIGH = 3.0f;

bool visible(float x, float z, float margin) {
    const GameState& g = game;
    return g.view_min_x - margin <= x && x <= g.view_max_x + margin && g.view_min_z - margin <= z &&
           z <= g.view_max_z + margin;
}

// A flash (a hit tank, a pickup taken) shows unless the player asked for
// reduced motion; the object is then drawn as usual.
bool flash(bool on) { return on && !settings.reduced_motion; }

// Objects drawn unlit, untextured and unshadowed in the current colour (a
// hit tank flashes in one solid colour).
void enter_flat() { scene_set_flags(false, false, false); }

// Models are lit and textured, and take the shadow test unless the quality
// tier gave it up (render/scene_target.h).
void model_flags() { scene_set_flags(true, true, scene_models_shadowed()); }

void leave_flat() { model_flags(); }

// The ground in tiles, each drawn with the shadow test only where a
// caster's shadow can reach it (render/shadow_grid.h): elsewhere the test
// would find it fully lit, so its flat colour alone is the same picture for
// a fraction of the work. Tile corners are exact in floating point (whole or
// half units, with rotate's hair-wide cosine of 90 degrees zeroed), so
// neighbours share their edges exactly and no pixel falls between them.
void draw_ground() {
    const Tunables& t = tunables;
    const int mw = uint16_t(t.map_w), mh = uint16_t(t.map_h);
    const float x_min = -float(mw) / 2, z_min = -float(mh) / 2;
    set_color(color_of(t.ground_color, 255));
    for (int row = 0; row < mh; row++) {
        for (int col = 0; col < mw; col++) {
            scene_set_flags(false, false, shadow_grid_reaches(col, row));
            matrix_push();
            translate3({x_min + float(col) + 0.5f, 0.0f, z_min + float(row) + 0.5f});
            rotate(90, 1, 0, 0);
            for (float& m : model_matrix.m)
                if (fabsf(m) < 1e-6f) m = 0.0f;
            draw_triangles(plane_mesh, 6);
            matrix_pop();
        }
    }
}

// The ground, and the water when the view reaches the -x or +z edge: flat
// colours that receive shadows. Neither casts one.
void draw_ground_and_water(ScenePass pass) {
    const GameState& g = game;
    const Tunables& t = tunables;
    if (pass == ScenePass::shadow) return;
    const int mw = uint16_t(t.map_w), mh = uint16_t(t.map_h);
    const float hw = float(mw / 2), hh = float(mh / 2);

    draw_ground();
    scene_set_flags(false, false, true);

    bool west = g.view_min_x <= -hw && -hw <= g.view_max_x && g.view_min_z <= float(mh) &&
                g.view_max_z >= -float(mh);
    bool south = g.view_min_x <= float(mw) && g.view_max_x >= -float(mw) && g.view_min_z <= hh &&
                 hh <= g.view_max_z;
    if ((west || south) && g.water_vertex_count > 0) {
        set_color(color_of(t.bg_color, 255));
        dynamic_mesh_update(&assets.water, g.water_vertices);
        draw_triangles(assets.water.vao, int(assets.water.vertex_count));
    }
    set_color(WHITE);
}

// Ground decals, lit and textured, blended over the ground.
void draw_ground_decals() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const float hw = float(uint16_t(t.map_w) / 2), hh = float(uint16_t(t.map_h) / 2);
    set_color(WHITE);
    scene_set_flags(true, true, true);
    if (assets.ground_details_texture) scene_set_texture(assets.ground_details_texture->id);
    matrix_push();
    translate3({0.5f - hw, 0.0f, 0.5f - hh});
    for (const GroundDetail& d : g.ground_details) {
        matrix_push();
        translate3(d.position);
        rotate(90, 1, 0, 0);
        rotate(d.quarter_turns * 90.0f, 0, 0, 1);
        set_color(color_rgba(255, 255, 255, d.alpha));
        draw_triangles(plane_mesh, 6);
        matrix_pop();
    }
    matrix_pop();
    set_color(WHITE);
}

// Border blocks on the map's outer ring, walked with accumulating steps.
void draw_border_blocks() {
    const Tunables& t = tunables;
    const int mw = uint16_t(t.map_w), mh = uint16_t(t.map_h);
    const float hw = float(mw / 2), hh = float(mh / 2);
    matrix_push();
    translate3({0.5f - hw, 0.5f, 0.5f - hh});
    const Vec3 steps[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (int side = 0; side < 4; side++) {
        const int n = side % 2 == 0 ? mw : mh;
        for (int i = 0; n > 1 && i < n - 1; i++) {
            translate3(steps[side]);
            if (visible(model_matrix.m[12], model_matrix.m[14], 1.0f)) draw_mesh(assets.block_mesh);
        }
    }
    matrix_pop();
}

void draw_player(ScenePass pass) {
    const GameState& g = game;
    const bool color = pass == ScenePass::color;
    const bool blink = color && flash(g.player_blink_timer > 0.0f);
    if (blink) enter_flat();
    if (color) {
        set_color(g.game_over ? color_rgba(50, 50, 50, 255)
                              : color_of(SKIN_COLORS[g.skin_color % SKIN_COLOR_COUNT], 255));
    }
    const int m = g.skin_model % SKIN_MODEL_COUNT;
    matrix_push();
    translate3(g.player_pos);
    matrix_push();
    rotate(g.hull_angle, 0, 1, 0);
    draw_mesh(assets.hull_meshes[m]);
    matrix_reload();
    rotate(g.turret_angle, 0, 1, 0);
    draw_mesh(assets.turret_meshes[m]);
    matrix_pop();
    if (g.magnet_timer > 0.0f) {
        matrix_push();
        translate3({0.0f, tunables.magnet_above_player_offset, 0.0f});
        rotate(g.diamond_spin * 0.5f, 0, 1, 0);
        if (color) set_color(WHITE);
        draw_mesh(assets.magnet_mesh);
        matrix_pop();
    }
    matrix_pop();
    if (color) {
        set_color(WHITE);
        if (blink) leave_flat();
    }
}

// One culled entity: optional flat state, turn, optional extra scale.
void draw_entity(ScenePass pass, const Mesh* mesh, Vec3 pos, float turn, float extra_scale,
                 bool flat) {
    if (!visible(pos.x, pos.z, 1.0f)) return;
    const bool f = flash(flat) && pass == ScenePass::color;
    if (f) enter_flat();
    matrix_push();
    translate3(pos);
    rotate(turn, 0, 1, 0);
    if (extra_scale >= 0.0f) scale3(extra_scale, extra_scale, extra_scale);
    draw_mesh(mesh);
    matrix_pop();
    if (f) leave_flat();
}

float appear_scale(float t, float duration) {
    if (t <= 0.0f) return -1.0f;  // no extra scale
    float k = t / duration;
    return 1.0f - k * k;
}

void draw_entities(ScenePass pass) {
    GameState& g = game;
    const Tunables& t = tunables;
    for (int i = 0; i < g.enemy_pool.capacity; i++) {
        if (!pool_slot_used(&g.enemy_pool, i)) continue;
        const Enemy* e = pool_at<Enemy>(&g.enemy_pool, i);
        draw_entity(pass, assets.enemy_meshes[e->type % ENEMY_TYPE_COUNT], e->position, e->heading,
                    -1.0f, e->blink_timer > 0.0f);
    }
    for (int i = 0; i < g.bullet_pool.capacity; i++) {
        if (!pool_slot_used(&g.bullet_pool, i)) continue;
        const Bullet* b = pool_at<Bullet>(&g.bullet_pool, i);
        const Mesh* mesh = b->owner == 0
                               ? (g.skin_model == 0 ? assets.bullet_mesh : assets.bullet2_mesh)
                               : assets.enemy_bullet_meshes[b->owner % ENEMY_TYPE_COUNT];
        draw_entity(pass, mesh, b->position, b->heading, -1.0f, false);
    }
    for (int i = 0; i < g.diamond_pool.capacity; i++) {
        if (!pool_slot_used(&g.diamond_pool, i)) continue;
        const Diamond* d = pool_at<Diamond>(&g.diamond_pool, i);
        float s = d->remove_timer > 0.0f
                      ? d->remove_timer / t.diamond_remove_duration * t.diamond_remove_scale
                      : -1.0f;
        draw_entity(pass, assets.diamond_mesh, d->position, g.diamond_spin, s,
                    d->remove_timer > 0.0f);
    }
    for (int i = 0; i < g.bomb_pool.capacity; i++) {
        if (!pool_slot_used(&g.bomb_pool, i)) continue;
        const Bomb* b = pool_at<Bomb>(&g.bomb_pool, i);
        draw_entity(pass, assets.bomb_mesh, b->position, g.diamond_spin * 0.5f,
                    appear_scale(b->appear_timer, t.bomb_appear_duration), false);
    }
    for (int i = 0; i < g.heal_pool.capacity; i++) {
        if (!pool_slot_used(&g.heal_pool, i)) continue;
        const Heal* h = pool_at<Heal>(&g.heal_pool, i);
        if (!visible(h->position.x, h->position.z, 1.0f)) continue;
        const bool flat = flash(h->remove_timer > 0.0f) && pass == ScenePass::color;
        if (flat) enter_flat();
        matrix_push();
        translate3(h->position);
        rotate(g.diamond_spin * 0.5f, 0, 1, 0);
        float s = appear_scale(h->appear_timer, t.heal_appear_duration);
        if (s >= 0.0f) scale3(s, s, s);
        if (h->remove_timer > 0.0f) {
            float r = h->remove_timer / t.heal_remove_duration * t.heal_remove_scale;
            scale3(r, r, r);
        }
        draw_mesh(assets.heal_mesh);
        matrix_pop();
        if (flat) leave_flat();
    }
    for (int i = 0; i < g.magnet_pool.capacity; i++) {
        if (!pool_slot_used(&g.magnet_pool, i)) continue;
        const Magnet* m = pool_at<Magnet>(&g.magnet_pool, i);
        draw_entity(pass, assets.magnet_mesh, m->position, g.diamond_spin * 0.5f,
                    appear_scale(m->appear_timer, t.magnet_appear_duration), false);
    }
}

// The marker under the player's tank, in the skin's colour, so the tank is
// never taken for an enemy of the same colour. Not once the tank is a wreck.
void draw_player_ring() {
    const GameState& g = game;
    if (g.game_over || !assets.player_ring_texture) return;
    scene_set_texture(assets.player_ring_texture->id);
    matrix_push();
    translate3({g.player_pos.x, PLAYER_RING_HEIGHT, g.player_pos.z});
    scale3(PLAYER_RING_DIAMETER, 1.0f, PLAYER_RING_DIAMETER);
    rotate(90, 1, 0, 0);
    set_color(color_of(SKIN_COLORS[g.skin_color % SKIN_COLOR_COUNT], 235));
    draw_triangles(plane_mesh, 6);
    matrix_pop();
    set_color(WHITE);
}

void draw_bomb_area() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const BombArea& a = g.bomb_area;
    if (!a.visible) return;
    const float r = bomb_radius_at(g.upgrade_levels[UPGRADE_BOMB_RANGE]);
    if (!visible(a.position.x, a.position.z, r)) return;
    if (assets.bomb_area_texture) scene_set_texture(assets.bomb_area_texture->id);
    float d = 2.0f * r;
    Color c = t.bomb_area_color;
    if (a.appear_timer > 0.0f) {
        float k = a.appear_timer / t.bomb_appear_duration;
        float s = 1.0f - k * k;
        c = (c & 0x00FFFFFFu) | (uint32_t(int(float(c >> 24) * s)) & 0xFF) << 24;
        d *= s;
    } else if (a.disappear_timer > 0.0f) {
        float k = a.disappear_timer / t.bomb_area_disappear_duration;
        c = color_rgba(255, 255, 255, uint8_t(int(k * k * 255.0f)));
    }
    matrix_push();
    translate3(a.position);
    scale3(d, 1.0f, d);
    rotate(90, 1, 0, 0);
    set_color(c);
    draw_triangles(plane_mesh, 6);
    matrix_pop();
    set_color(WHITE);
}

template <int N>
void draw_particles(const ParticleRing<N>& ring, const Texture* texture) {
    if (!ring.active) return;
    render_flush();  // blended over everything drawn before, in ring order
    if (texture) scene_set_texture(texture->id);
    for (const Particle& p : ring.slots) {
        if (!p.active) continue;
        set_color(color_rgba(p.color.r, p.color.g, p.color.b, uint8_t(int(p.alpha))));
        matrix_push();
        translate3(p.position);
        rotate(45, 1, 0, 0);
        rotate(p.rotation, 0, 0, 1);
        scale({p.size, p.size});
        draw_triangles(plane_mesh, 6);
        matrix_pop();
    }
}

}  // namespace

void draw_scene(ScenePass pass) {
    const GameState& g = game;
    const Tunables& t = tunables;
    if (pass == ScenePass::shadow)
        shadow_pass_begin();
    else
        color_pass_begin();
    renderer_clear_color(t.bg_color.r / 255.0f, t.bg_color.g / 255.0f, t.bg_color.b / 255.0f, 1.0f);
    renderer_clear_color_buffer();

    // The models first, then the ground and water under them: the depth test
    // then skips the ground wherever a model hides it.
    scene_set_opaque(true);
    model_flags();
    set_color(WHITE);
    if (assets.model_texture) scene_set_texture(assets.model_texture->id);
    draw_border_blocks();
    draw_player(pass);
    draw_entities(pass);
    draw_ground_and_water(pass);
    scene_set_opaque(false);
    if (pass == ScenePass::shadow) {
        shadow_pass_end();
        return;
    }
    draw_ground_decals();
    render_flush();  // the blended markers and particles go over the models
    draw_player_ring();
    draw_bomb_area();
    scene_set_flags(false, true, false);
    draw_particles(g.hit_particles, assets.hit_particle_texture);
    draw_particles(g.pickup_particles, assets.sparkle_texture);
    color_pass_end();
}

PassSetup scene_pass_setup() {
    const GameState& g = game;
    const Tunables& t = tunables;
    PassSetup s{};
    s.camera_focus = g.camera_focus;
    const float* box = g.in_lobby ? t.shadow_ortho_lobby : t.shadow_ortho;
    s.shadow_half = box[0], s.shadow_near = box[1], s.shadow_far = box[2];
    s.light_dir = t.light_dir;
    s.light_dir_unit = t.light_dir_unit;
    s.light_ambiance = t.light_ambiance;
    s.camera_half = camera_half_extent();
    s.camera_near = t.iso_ortho[1];
    s.camera_far = t.iso_ortho[2];
    s.camera_offset = t.camera_offset;
    Vec3 target = g.camera_focus;
    if (g.skins_open) target.x += skins_eased() * t.skins_camera_offset_x;
    if (g.camera_shake_timer > 0.0f && !settings.reduced_motion) {
        float a = t.camera_shake_amp * g.camera_shake_timer / t.camera_shake_duration;
        target.x += sinf(g.run_time * 150.0f) * a;
        target.z += cosf(g.run_time * 210.0f) * a;
    }
    s.camera_target = target;
    s.shadowed_low = SHADOWED_LOW;
    s.shadowed_high = SHADOWED_HIGH;
    s.ground_x = -float(uint16_t(t.map_w)) / 2;
    s.ground_z = -float(uint16_t(t.map_h)) / 2;
    s.ground_cols = uint16_t(t.map_w);
    s.ground_rows = uint16_t(t.map_h);
    return s;
}

void game_render() {
    scene_passes_run(scene_pass_setup(), draw_scene);
    view_projection = camera_matrix;
    draw_hud();
}
