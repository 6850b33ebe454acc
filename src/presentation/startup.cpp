// startup.cpp: the game's start-up and shutdown: assets, pools, tables,
// water, ground decals, saved progress, and the lobby.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "engine/config.h"
#include "engine/files.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/enemies.h"
#include "game/events.h"
#include "game/player.h"
#include "game/progression.h"
#include "game/skins.h"
#include "game/texts.h"
#include "game/world.h"
#include "layout/layout.h"
#include "presentation/assets.h"
#include "presentation/menus.h"
#include "presentation/save.h"
#include "presentation/scores.h"
#include "presentation/screens.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "render/mesh.h"
#include "render/passes.h"
#include "render/texture.h"

GameAssets assets;

namespace {

constexpr const char* TEXT_FONT = "PoetsenOne-Regular.ttf";
constexpr const char* PANEL_NAMES[3] = {"s9_rect.png", "s9_stroke.png", "s9_button.png"};
constexpr float PANEL_BORDER = 16.0f;

// A sheet of equal icons in one row, each cut into its own sprite.
void cut_icons(Sprite** out, int count, const char* image, float cell) {
    for (int k = 0; k < count; k++) {
        out[k] = sprite_create(image);
        sprite_set_rect(out[k], {cell * k, 0.0f}, {cell, cell});
    }
}

Mesh* load_mesh_f(const char* format, int n) {
    char name[128];
    format_into(name, sizeof name, format, n);
    return mesh_load(name);
}

// Rounds halves away from zero, as the decal placement expects.
int round_away(float v) { return int(std::lround(v)); }

}  // namespace

void place_ground_details() {
    GameState& g = game;
    const int w = uint16_t(tunables.map_w), h = uint16_t(tunables.map_h);
    memset(g.ground_details, 0, sizeof g.ground_details);
    // The map needs 13 distinct inner cells within the 10000-cell grid;
    // otherwise no decals are placed rather than searching forever.
    if (w * h > 10000 || (w - 2) * (h - 2) < 13) return;
    static uint8_t taken[10000];
    memset(taken, 0, sizeof taken);
    int slot = 0;
    while (slot < GROUND_DETAIL_COUNT) {
        int c = round_away(rng_float() * float(w - 3)) + 1;
        int r = round_away(rng_float() * float(h - 3)) + 1;
        uint8_t& cell = taken[w * r + c];
        if (cell) continue;
        GroundDetail& d = g.ground_details[slot];
        d.position = {float(c), 0.01f, float(r)};
        d.quarter_turns = uint8_t(round_away(4.0f * rng_float()));
        d.alpha = uint8_t(round_away(96.0f * rng_float()) + 32);
        cell = 1;
        slot += 2;
    }
}

void build_water_vertices() {
    GameState& g = game;
    const int mw = uint16_t(tunables.map_w), mh = uint16_t(tunables.map_h);
    const float W = float(mw / 2), H = float(mh / 2);
    free(g.water_vertices);
    g.water_vertex_count = uint32_t((mh + mw + 2) * 2 * 3);
    g.water_vertices = static_cast<float*>(calloc(g.water_vertex_count, 3 * sizeof(float)));
    if (!g.water_vertices) {
        g.water_vertex_count = 0;
        return;
    }
    float* v = g.water_vertices;
    auto put = [&v](float x, float z) {
        *v++ = x;
        *v++ = 0.0f;
        *v++ = z;
    };
    // West strip: one tile column beyond x = -W, from z = -H - 1 on.
    for (int j = 0; j <= mh + 1; j++) {
        float z0 = -H - 1 + float(j);
        put(-W, z0), put(-W - 1, z0), put(-W, z0 + 1);
        put(-W, z0 + 1), put(-W - 1, z0), put(-W - 1, z0 + 1);
    }
    // South strip: one tile row beyond z = H.
    for (int i = 0; i < mw; i++) {
        float x0 = -W + float(i);
        put(x0, H), put(x0, H + 1), put(x0 + 1, H + 1);
        put(x0 + 1, H + 1), put(x0 + 1, H), put(x0, H);
    }
}

namespace {

// Every image, panel, model, layout, label and icon the game draws, in the
// order they have always been made.
void load_assets() {
    // Particle textures, the HUD's nine-slice panels, the shadow map.
    assets.confetti_texture = image_load("confetti_particle.png");
    assets.hit_particle_texture = image_load("hit_particle.png");
    assets.sparkle_texture = image_load("player_particle.png");
    for (const char* panel : PANEL_NAMES) sprite9_create(panel, PANEL_BORDER);
    shadow_map_create();

    // The tanks' models (four skins, seven enemies, three enemy bullets),
    // the bullets and pickups, and the textures they wear.
    assets.model_texture = image_load("model_texture.png");
    for (int i = 1; i <= SKIN_MODEL_COUNT; i++) {
        assets.hull_meshes[i - 1] = load_mesh_f("hero%d-bottom.obj", i);
        assets.turret_meshes[i - 1] = load_mesh_f("hero%d-top.obj", i);
    }
    for (int i = 1; i <= ENEMY_TYPE_COUNT; i++) {
        assets.enemy_meshes[i - 1] = load_mesh_f("enemy%d.obj", i);
        if (i >= 4 && i <= 6)
            assets.enemy_bullet_meshes[i - 1] = load_mesh_f("enemy%d-bullet.obj", i);
    }
    assets.bullet_mesh = mesh_load("bullet.obj");
    assets.bullet2_mesh = mesh_load("bullet2.obj");
    assets.block_mesh = mesh_load("block.obj");
    assets.diamond_mesh = mesh_load("diamond.obj");
    assets.bomb_mesh = mesh_load("bomb.obj");
    assets.heal_mesh = mesh_load("heal.obj");
    assets.magnet_mesh = mesh_load("magnet.obj");
    assets.bomb_area_texture = image_load("bomb_area.png");
    assets.player_ring_texture = image_load("player_ring.png");

    // The joystick and the screens' layouts.
    assets.joystick_area = sprite_create("joystick_area.png");
    assets.joystick_grab = sprite_create("joystick_grab.png");
    assets.game_over_layout = layout_load("game_over.lua");
    assets.level_up_layout = layout_load("level_up.lua");
    assets.pause_layout = layout_load("pause.lua");
    assets.lobby_layout = layout_load("lobby.lua");
    assets.skins_layout = layout_load("skins.lua");
    assets.skins_button_layout = layout_load("skins_button.lua");
    assets.skins_locked_layout = layout_load("skins_locked_text.lua");
    for (int32_t page = 0; page < SETTINGS_PAGE_MAX; page++)
        assets.settings_pages[page] = layout_load("settings.lua", page + 1);
    assets.settings_layout = assets.settings_pages[0];
    assets.lobby_watch_layout = layout_load("lobby_watch.lua");
    assets.game_over_watch_layout = layout_load("game_over_watch.lua");
    assets.replay_layout = layout_load("replay.lua");
    assets.scores_layout = layout_load("scores.lua");
    assets.controls_layout = layout_load("controls.lua");
    // A screen and its extra button grow together; the skins popup stays as
    // scripted, since its model and colour buttons are placed by the game.
    layout_group(assets.lobby_layout, assets.lobby_watch_layout);
    layout_group(assets.game_over_layout, assets.game_over_watch_layout);
    for (int page = 1; page < SETTINGS_PAGE_MAX; page++)  // the same size on every page
        layout_group(assets.settings_pages[0], assets.settings_pages[page]);
    for (Layout* l : {assets.skins_layout, assets.skins_button_layout, assets.skins_locked_layout})
        if (l) l->fixed_scale = true;

    // The HUD: score and level labels, its panels, the upgrade and enemy
    // icons, the level-up card's pieces, the pause button.
    assets.score_label = label_create(TEXT_FONT, 20, "Score: 0");
    assets.hud_rect = sprite9_find("s9_rect.png");
    assets.hud_stroke = sprite9_find("s9_stroke.png");
    assets.level_label = label_create(TEXT_FONT, 28, "Level 1");
    assets.upgrade_icons_texture = image_load("upgrade_icons.png");
    cut_icons(assets.upgrade_icons, UPGRADE_KIND_COUNT, "upgrade_icons.png", 32.0f);
    assets.enemy_icons_texture = image_load("enemy_icons.png");
    cut_icons(assets.enemy_icons, ENEMY_TYPE_COUNT, "enemy_icons.png", 80.0f);
    assets.ground_details_texture = image_load("ground_details.png");
    assets.upgrade_level_bg = sprite_create("upgrade_level_bg.png");
    assets.count_label = label_create(TEXT_FONT, 28);
    assets.pause_button = sprite_create("pause_button.png");
    if (assets.pause_button) {
        assets.pause_button->origin = {1.0f, 0.0f};
        assets.pause_button->offset = {-30.0f, 30.0f};
    }

    // The skins popup's model icons and perk lines.
    assets.skin_model_icons_texture = image_load("skin_model_icons.png");
    cut_icons(assets.skin_model_icons, SKIN_MODEL_COUNT, "skin_model_icons.png", 64.0f);
    assets.perk_label = label_create(TEXT_FONT, 22);
    assets.lock_icon = sprite_create("lock.png");
    assets.unlock_label = label_create(TEXT_FONT, 16);
}

// Every screen's layout, in the order they were loaded.
std::array<Layout*, 16> all_layouts() {
    return {assets.game_over_layout,    assets.level_up_layout,        assets.pause_layout,
            assets.lobby_layout,        assets.skins_layout,           assets.skins_button_layout,
            assets.skins_locked_layout, assets.settings_pages[0],      assets.settings_pages[1],
            assets.settings_pages[2],   assets.settings_pages[3],      assets.lobby_watch_layout,
            assets.game_over_watch_layout, assets.replay_layout,       assets.scores_layout,
            assets.controls_layout};
}

}  // namespace

void game_init() {
    // Every start begins from the zeroed state of a new process, even when the
    // game was started and stopped before in this one (the test harness does).
    static_assert(std::is_trivially_copyable_v<GameState> &&
                  std::is_trivially_copyable_v<SkinsPopup> &&
                  std::is_trivially_copyable_v<GameEvents>);
    memset(&game, 0, sizeof game);
    memset(&skins_popup, 0, sizeof skins_popup);
    memset(&game_events, 0, sizeof game_events);
    GameState& g = game;

    // The saved files' version is settled before anything else is read.
    save_migrate();
    load_assets();

    // The world: its pools, the level tables, where the tank may drive, the
    // state a run starts from, and the ground's decals.
    game_create_pools();
    build_xp_tables();
    world_set_move_bounds();
    start_run_state();
    place_ground_details();

    // The saved skin and best score (the built-in skin until one is read),
    // then the lobby's texts that show them.
    g.skin_model = 0;
    g.skin_color = 5;
    assets.skin_file_found = save_load_skin();
    save_load_best_score();
    save_drop_locked_model();
    scores_load();
    screens_init_lobby_labels();

    // The water strip around two edges of the map, then the lobby.
    build_water_vertices();
    dynamic_mesh_create(&assets.water, g.water_vertices, g.water_vertex_count);
    g.in_lobby = 1;
}

void game_reload_layouts() {
    for (Layout* l : all_layouts()) layout_reload(l);
    settings_screen_pages_changed();
}

void game_shutdown() {
    GameState& g = game;
    game_destroy_pools();           // 1
    tween_cancel(&g.xp_bar_value);  // 2
    for (Texture* t :
         {assets.model_texture, assets.confetti_texture, assets.hit_particle_texture,
          assets.sparkle_texture, assets.bomb_area_texture, assets.upgrade_icons_texture,
          assets.enemy_icons_texture, assets.ground_details_texture,
          assets.skin_model_icons_texture, assets.player_ring_texture})
        texture_free(t);                // 3
    sprite_free(assets.joystick_area);  // 4
    sprite_free(assets.joystick_grab);
    for (Sprite* s : assets.upgrade_icons) sprite_free(s);
    for (Sprite* s : assets.enemy_icons) sprite_free(s);
    for (Sprite* s : assets.skin_model_icons) sprite_free(s);
    sprite_free(assets.upgrade_level_bg);
    sprite_free(assets.pause_button);
    sprite_free(assets.lock_icon);
    for (const char* panel : PANEL_NAMES) sprite9_free(panel);  // 5
    for (Label* l : {assets.level_label, assets.count_label, assets.perk_label, assets.score_label,
                     assets.unlock_label})
        label_free(l);                            // 6
    for (int i = 0; i < SKIN_MODEL_COUNT; i++) {  // 7
        mesh_free(assets.hull_meshes[i]);
        mesh_free(assets.turret_meshes[i]);
    }
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        mesh_free(assets.enemy_meshes[i]);
        mesh_free(assets.enemy_bullet_meshes[i]);
    }
    for (Mesh* m : {assets.bullet_mesh, assets.bullet2_mesh, assets.block_mesh, assets.diamond_mesh,
                    assets.bomb_mesh, assets.heal_mesh, assets.magnet_mesh})
        mesh_free(m);
    for (Layout* l : all_layouts()) layout_free(l);  // 8
    free(g.water_vertices);                          // 9
    g.water_vertices = nullptr;
    g.water_vertex_count = 0;
    dynamic_mesh_free(&assets.water);
    shadow_map_destroy();               // 10
    config_remove_hook(derive_config);  // 11
    game_text_sink = nullptr;
    assets = GameAssets{};
}
