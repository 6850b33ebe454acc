// assets.h: every handle the game loads at start-up and frees at shutdown.
#pragma once
#include <cstdint>

#include "game/state.h"
#include "render/mesh.h"

constexpr uint8_t SETTINGS_PAGE_MAX = 4;  // the settings script's pages, at most

struct Texture;
struct Sprite;
struct Sprite9;
struct Label;
struct Mesh;
struct Layout;

constexpr int ENEMY_BULLET_MESH_COUNT = ENEMY_TYPE_COUNT;  // only types 3, 4, 5 have one

struct GameAssets {
    Texture* confetti_texture;
    Texture* hit_particle_texture;
    Texture* sparkle_texture;
    Texture* model_texture;
    Texture* bomb_area_texture;
    Texture* upgrade_icons_texture;
    Texture* enemy_icons_texture;
    Texture* ground_details_texture;
    Texture* skin_model_icons_texture;
    Texture* player_ring_texture;  // the marker under the player's tank

    Mesh* hull_meshes[SKIN_MODEL_COUNT];
    Mesh* turret_meshes[SKIN_MODEL_COUNT];
    Mesh* enemy_meshes[ENEMY_TYPE_COUNT];
    Mesh* enemy_bullet_meshes[ENEMY_BULLET_MESH_COUNT];  // null for types without bullets
    Mesh* bullet_mesh;
    Mesh* bullet2_mesh;
    Mesh* block_mesh;
    Mesh* diamond_mesh;
    Mesh* bomb_mesh;
    Mesh* heal_mesh;
    Mesh* magnet_mesh;

    Sprite* joystick_area;
    Sprite* joystick_grab;
    Sprite* upgrade_icons[UPGRADE_KIND_COUNT];
    Sprite* enemy_icons[ENEMY_TYPE_COUNT];
    Sprite* upgrade_level_bg;
    Sprite* pause_button;
    Sprite* skin_model_icons[SKIN_MODEL_COUNT];
    Sprite* lock_icon;  // on a locked model's button

    Sprite9* hud_rect;    // "s9_rect.png"
    Sprite9* hud_stroke;  // "s9_stroke.png"

    Label* score_label;
    Label* level_label;
    Label* count_label;
    Label* perk_label;
    Label* unlock_label;  // a locked model's score to reach, on its button

    Layout* game_over_layout;
    Layout* level_up_layout;
    Layout* pause_layout;
    Layout* lobby_layout;
    Layout* skins_layout;
    Layout* skins_button_layout;
    Layout* skins_locked_layout;
    Layout* settings_pages[SETTINGS_PAGE_MAX];  // the settings' pages (the unused empty)
    Layout* settings_layout;         // the one shown
    Layout* lobby_watch_layout;      // the best run's WATCH button
    Layout* game_over_watch_layout;  // the run's WATCH button
    Layout* replay_layout;           // the controls while a replay plays
    Layout* scores_layout;           // the player's ten best runs
    Layout* controls_layout;         // the actions' keys and buttons

    DynamicMesh water;     // the water strip, its waves moved every frame
    bool skin_file_found;  // a "skin" file was read at start-up
};

extern GameAssets assets;

// The init hook: loads everything and leaves the game in the lobby.
void game_init();
// The shutdown hook: frees everything game_init made.
void game_shutdown();
// Runs every screen's layout script again, keeping the game's texts on
// them (after the interface scale changed).
void game_reload_layouts();

// Places the 13 ground decals on distinct inner cells (exposed for tests).
void place_ground_details();
// Builds the water strip's vertices along the -x and +z edges (exposed for tests).
void build_water_vertices();
