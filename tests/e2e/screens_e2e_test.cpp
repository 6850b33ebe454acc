// Screens through the pointer: every screen's buttons (either mouse button),
// the pause button against the joystick, the skins popup and its saving,
// and a clean shutdown that releases everything the game made.
#include "e2e_util.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/pool.h"
#include "game/skins.h"
#include "game/tunables.h"
#include "presentation/controls.h"
#include "presentation/hud.h"
#include "presentation/camera.h"
#include "render/label.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "render/transform.h"

namespace {

using ScreensE2e = GameE2e;

TEST_F(ScreensE2e, ButtonsOfEveryScreenTakeEitherMouseButton) {
    frames(5);
    click_placeholder(assets.lobby_layout, "play_button", 1);  // the right button
    EXPECT_FALSE(game.in_lobby);
    frames(5);

    // The pause button pauses; a press anywhere else starts the joystick.
    harness_click(screen_w - PAUSE_BUTTON_INSET, PAUSE_BUTTON_INSET);
    EXPECT_TRUE(game.paused);
    EXPECT_FALSE(game.joystick_active);
    frames(2);
    shot("screens_pause");
    click_placeholder(assets.pause_layout, "resume_button");
    EXPECT_FALSE(game.paused);
    frames(2);

    harness_mouse_move(200, 600);
    harness_mouse_button(0, GLFW_PRESS);
    EXPECT_TRUE(game.joystick_active);
    harness_mouse_move(260, 600);
    frames(15);
    EXPECT_GT(game.player_pos.x, 0.5f);  // dragging right drives right
    shot("screens_joystick");
    harness_mouse_button(0, GLFW_RELEASE);
    EXPECT_FALSE(game.joystick_active);

    // Escape pauses from play; Enter resumes.
    harness_press_key(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(game.paused);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_FALSE(game.paused);

    // Level-up cards: a press during the appearance steers instead; once
    // ready the right card takes the second offer.
    open_level_up();
    ASSERT_TRUE(game.level_up_open);
    click_placeholder(assets.level_up_layout, "right_button");
    EXPECT_TRUE(game.level_up_open);
    ASSERT_TRUE(run_until([] { return game.level_up_ready != 0; }, 60));
    const uint8_t option = game.level_up_option_b;
    click_placeholder(assets.level_up_layout, "right_button", 1);
    frames(2);
    EXPECT_FALSE(game.level_up_open);
    EXPECT_EQ(game.upgrade_levels[option], 1);

    // Game over: continue returns to the lobby once the screen is ready.
    game.player_hp = 0.5f;
    Enemy* e = pool_new<Enemy>(&game.enemy_pool);
    e->position = game.player_pos;
    e->hp = e->max_hp = 5;
    e->move_speed = 0;
    frames(1);
    ASSERT_TRUE(game.game_over);
    ASSERT_TRUE(run_until([] { return game.game_over_ready != 0; }, 30 * 30));
    click_placeholder(assets.game_over_layout, "continue_button", 1);
    ASSERT_TRUE(run_until([] { return game.in_lobby != 0; }, 3));
}

// With the red skin among red scouts the player's tank still stands out: a
// ring in the skin's colour lies under it, and under no enemy.
TEST_F(ScreensE2e, ThePlayersTankWearsARingInItsSkinColour) {
    game.skin_color = 0;  // red, as the scouts are
    frames(2);
    harness_press_key(GLFW_KEY_ENTER);
    for (int i = 0; i < 3; i++) {
        Enemy* e = pool_new<Enemy>(&game.enemy_pool);
        e->position = {-2.5f + 2.5f * float(i), 0.5f, 3.0f};
        e->hp = e->max_hp = 1000;
        e->type = 0;
        e->heading = e->target_heading = -90.0f;
    }
    frames(2);
    shot("screens_red_skin_among_scouts");
    // The ring's band, left of the tank and right of a scout: red only
    // under the player.
    auto reddish = [](Vec2 p) {
        const Color c = pixel(int(p.x), int(p.y));
        return int(c & 0xFF) > int((c >> 8) & 0xFF) + 80;
    };
    const float band = 0.565f;  // tiles from the centre to the middle of the band
    const Vec2 tank = world_to_screen(game.player_pos);
    const Vec2 edge = world_to_screen({game.player_pos.x - band, 0.02f, game.player_pos.z});
    EXPECT_TRUE(reddish({edge.x, tank.y - (tank.y - edge.y)})) << "no ring left of the tank";
    const Vec2 scout = world_to_screen({-2.5f - band, 0.02f, 3.0f});
    EXPECT_FALSE(reddish(scout)) << "a ring under a scout";
}

TEST_F(ScreensE2e, SkinsPopupPreviewsLockedModelsAndSavesTheChoice) {
    frames(5);
    click_placeholder(assets.lobby_layout, "skins_button");
    ASSERT_TRUE(game.skins_open);
    ASSERT_TRUE(run_until([] { return game.skins_ready != 0; }, 60));
    const float shift = tunables.skins_bg_offset_x;

    // A locked model: previewed with its unlock score.
    Vec2 m1 = skins_popup.model_button_centres[1];
    harness_click(m1.x, m1.y);
    EXPECT_EQ(game.skin_model, 1);
    frames(2);
    EXPECT_STREQ(layout_find_label(assets.skins_locked_layout, "#1")->text, "Get 20000 to unlock");
    shot("skins_locked");

    // A press outside the panel closes it, giving the locked model up; the
    // skin is written.
    harness_click(5, 5);
    EXPECT_TRUE(game.skins_closing);
    EXPECT_EQ(game.skin_model, 0);
    EXPECT_EQ(game.skin_color, 5);
    EXPECT_EQ(saved_file("skin"), std::string("\x00\x05", 2));
    ASSERT_TRUE(run_until([] { return game.skins_open == 0; }, 60));

    // Pick a colour of the unlocked model and confirm with done.
    click_placeholder(assets.lobby_layout, "skins_button");
    ASSERT_TRUE(run_until([] { return game.skins_ready != 0; }, 60));
    Vec2 c3 = skins_popup.color_button_centres[3];
    harness_click(c3.x, c3.y);
    EXPECT_EQ(game.skin_color, 3);
    frames(2);
    shot("skins_colour");
    click_placeholder(assets.skins_button_layout, "done_button", 0, shift);
    EXPECT_TRUE(game.skins_closing);
    EXPECT_EQ(saved_file("skin"), std::string("\x00\x03", 2));
    ASSERT_TRUE(run_until([] { return game.skins_open == 0; }, 60));

    // The next start reads it back.
    harness_stop();
    ASSERT_TRUE(harness_start(&game_hooks));
    EXPECT_EQ(game.skin_model, 0);
    EXPECT_EQ(game.skin_color, 3);
}

// Opens the skins panel from the lobby and waits until it is in.
void open_skins_panel() {
    const Vec2 p = layout_placeholder_pos(assets.lobby_layout, "skins_button");
    harness_click(p.x, p.y);
    ASSERT_TRUE(game.skins_open);
    for (int i = 0; i < 60 && !game.skins_ready; i++) harness_frames(1, E2E_DT);
    ASSERT_TRUE(game.skins_ready);
}

void click_at(Vec2 p) { harness_click(p.x, p.y); }

// DONE shows: the green of its button left of its word.
bool done_showing() {
    Vec2 c = layout_placeholder_pos(assets.skins_button_layout, "done_button");
    c.x += tunables.skins_bg_offset_x;
    uint8_t p[4];
    harness_read_pixel(int(c.x - 75.0f), int(c.y), p);
    return p[1] > p[0] + 60 && p[1] > p[2] + 60;
}

// However the panel is left (DONE, Escape, a press outside it), the colour
// picked stays, and so does the model while it is unlocked; a locked model
// only previewed gives way to the last unlocked one picked. DONE shows, and
// takes, while a locked model is previewed.
TEST_F(ScreensE2e, SkinsPanelKeepsThePickHoweverItIsLeft) {
    struct Way {
        const char* name;
        void (*leave)();
    };
    const Way ways[] = {
        {"DONE",
         [] {
             click_placeholder(assets.skins_button_layout, "done_button", 0,
                               tunables.skins_bg_offset_x);
         }},
        {"Escape", [] { harness_press_key(GLFW_KEY_ESCAPE); }},
        {"a press outside", [] { harness_click(5, 5); }},
    };
    frames(5);
    game.best_score = 20000;  // model 1 unlocked, 2 and 3 locked
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        game.skin_model = 0;
        game.skin_color = 5;
        open_skins_panel();
        click_at(skins_popup.model_button_centres[1]);
        click_at(skins_popup.color_button_centres[3]);
        click_at(skins_popup.model_button_centres[2]);
        ASSERT_EQ(game.skin_model, 2);
        frames(2);
        EXPECT_STREQ(layout_find_label(assets.skins_locked_layout, "#1")->text,
                     "Get 50000 to unlock");
        EXPECT_TRUE(done_showing());
        way.leave();
        EXPECT_TRUE(game.skins_closing);
        EXPECT_EQ(game.skin_model, 1);
        EXPECT_EQ(game.skin_color, 3);
        EXPECT_EQ(saved_file("skin"), std::string("\x01\x03", 2));
        ASSERT_TRUE(run_until([] { return game.skins_open == 0; }, 60));
    }
}

// The panel has the ring of every menu: the arrows (or W A S D) move it
// over the model cells, the colour swatches and DONE, wrapping at the ends;
// Enter takes what it rings.
TEST_F(ScreensE2e, SkinsPanelRingMovesWithTheArrowsAndEnterPicks) {
    frames(5);
    game.best_score = 20000;
    open_skins_panel();
    // The ring starts on the model in force, model 0.
    harness_press_key(GLFW_KEY_RIGHT);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_EQ(game.skin_model, 1);
    EXPECT_TRUE(game.skins_open && !game.skins_closing);
    harness_press_key(GLFW_KEY_LEFT);
    harness_press_key(GLFW_KEY_LEFT);  // wraps to the last model
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_EQ(game.skin_model, 3);
    // Down onto the swatches: the first row's last, then the next row's.
    harness_press_key(GLFW_KEY_DOWN);
    harness_press_key(GLFW_KEY_ENTER);
    constexpr int columns = 4;  // swatches to a row
    EXPECT_EQ(game.skin_color, columns - 1);
    harness_press_key(GLFW_KEY_S);
    harness_press_key(GLFW_KEY_A);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_EQ(game.skin_color, 2 * columns - 2);
    frames(2);
    shot("skins_ring");
    // Up from the models wraps to DONE; Enter there leaves with the pick.
    for (int i = 0; i < 3; i++) harness_press_key(GLFW_KEY_UP);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_TRUE(game.skins_closing);
    EXPECT_TRUE(game.in_lobby);
    EXPECT_EQ(game.skin_model, 1);  // 3 is locked: the last unlocked one picked
    EXPECT_EQ(game.skin_color, 2 * columns - 2);
}

// Screen boxes in logical pixels.
struct Box {
    float x0, y0, x1, y1;
};

bool overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The previewed tank's screen box: every vertex of its hull and turret
// models, turned and placed as the scene draws them, through the last
// frame's camera.
Box tank_box(int model) {
    Box b = {1e9f, 1e9f, -1e9f, -1e9f};
    const std::pair<const char*, float> parts[] = {{"bottom", game.hull_angle},
                                                   {"top", game.turret_angle}};
    for (const auto& [part, angle] : parts) {
        const std::string name = "models/hero" + std::to_string(model + 1) + "-" + part + ".obj";
        const std::string text = read_file(name.c_str());
        ObjData data = obj_parse_bytes(text.data(), text.size(), name.c_str());
        EXPECT_GT(data.vertex_count, 0u) << name;
        matrix_push();
        model_matrix = mat4_identity();
        translate3(game.player_pos);
        rotate(angle, 0, 1, 0);
        const Mat4 place = model_matrix;
        matrix_pop();
        for (uint32_t v = 0; v < data.vertex_count; v++) {
            const float* p = &data.vertices[v * MESH_FLOATS_PER_VERTEX];
            const Vec2 q = world_to_screen(mat4_transform_point(place, {p[0], p[1], p[2]}));
            b = {std::min(b.x0, q.x), std::min(b.y0, q.y), std::max(b.x1, q.x),
                 std::max(b.y1, q.y)};
        }
        obj_free(&data);
    }
    return b;
}

// The whole of the panel and its buttons, moved right with the popup.
Box panel_box() {
    Vec2 c, size;
    EXPECT_TRUE(layout_placeholder_rect(assets.skins_layout, "popup_area", &c, &size));
    c.x += tunables.skins_bg_offset_x;
    return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, c.x + size.x * 0.5f, c.y + size.y * 0.5f};
}

// Perk line i at its measured width; a line is as tall as the font's size.
Box perk_box(int i) {
    constexpr float PERK_FONT_SIZE = 22.0f;
    label_set_text(assets.perk_label, SKIN_PERKS[i]);
    const float half_w = float(assets.perk_label->width) * 0.5f;
    const Vec2 c = skins_perk_line_centre();
    const float y = c.y + float(i) * SKINS_PERK_LINE_STEP;
    return {c.x - half_w, y - PERK_FONT_SIZE * 0.5f, c.x + half_w, y + PERK_FONT_SIZE * 0.5f};
}

std::string describe(const Box& b) {
    char text[96];
    snprintf(text, sizeof text, "(%.0f, %.0f)..(%.0f, %.0f)", b.x0, b.y0, b.x1, b.y1);
    return text;
}

// Every model, with all its perk lines, in the portrait window and in a
// landscape one: the tank, the lines and the panel do not touch, and all of
// them stay on the screen.
TEST_F(ScreensE2e, SkinsScreenKeepsTankPerksAndPanelApart) {
    constexpr float GAP = 4.0f;  // logical pixels kept clear between them
    for (const auto& [w, h] : {std::pair{540, 960}, std::pair{960, 540}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        glfwSetWindowSize(platform_window, w, h);
        frames(3);
        ASSERT_EQ(screen_w, float(w));
        ASSERT_EQ(screen_h, float(h));
        click_placeholder(assets.lobby_layout, "skins_button");
        ASSERT_TRUE(run_until([] { return game.skins_ready != 0; }, 60));
        const Box screen = {0.0f, 0.0f, float(w), float(h)};
        const Box panel = panel_box();
        EXPECT_GE(panel.x0, 0.0f);
        EXPECT_LE(panel.x1, screen.x1);
        for (int m = 0; m < SKIN_MODEL_COUNT; m++) {
            SCOPED_TRACE("model " + std::to_string(m));
            const Vec2 button = skins_popup.model_button_centres[m];
            harness_click(button.x, button.y);
            ASSERT_EQ(game.skin_model, m);
            frames(2);
            const Box tank = tank_box(m);
            EXPECT_GE(tank.x0, screen.x0) << describe(tank);
            EXPECT_LE(tank.x1 + GAP, panel.x0)
                << "tank " << describe(tank) << ", panel " << describe(panel);
            for (int i = 0; i < m; i++) {
                const Box perk = perk_box(i);
                EXPECT_GE(perk.x0, screen.x0 + GAP) << SKIN_PERKS[i] << " " << describe(perk);
                EXPECT_LE(perk.x1 + GAP, panel.x0)
                    << SKIN_PERKS[i] << " " << describe(perk) << ", panel " << describe(panel);
                EXPECT_LE(perk.y1, screen.y1) << SKIN_PERKS[i] << " " << describe(perk);
                EXPECT_FALSE(overlap({tank.x0, tank.y0, tank.x1, tank.y1 + GAP}, perk))
                    << SKIN_PERKS[i] << " " << describe(perk) << ", tank " << describe(tank);
            }
        }
        std::string name =
            "../screenshots/skins_perks_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        EXPECT_TRUE(harness_save_png(name.c_str()));
        harness_click(2, 2);  // outside the panel: back to the lobby
        ASSERT_TRUE(run_until([] { return game.skins_open == 0; }, 60));
    }
    glfwSetWindowSize(platform_window, WINDOW_WIDTH, WINDOW_HEIGHT);
    frames(2);
}

TEST_F(ScreensE2e, ARunAfterALockedModelWasPreviewedWearsTheSkinInForce) {
    frames(5);
    click_placeholder(assets.lobby_layout, "skins_button");
    ASSERT_TRUE(run_until([] { return game.skins_ready != 0; }, 60));
    Vec2 m3 = skins_popup.model_button_centres[3];
    harness_click(m3.x, m3.y);
    ASSERT_EQ(game.skin_model, 3);  // locked: there is no best score yet

    // Enter while the popup slides out plays, as in the lobby.
    harness_press_key(GLFW_KEY_ESCAPE);
    harness_press_key(GLFW_KEY_ENTER);
    EXPECT_FALSE(game.in_lobby);
    EXPECT_FALSE(game.skins_open);
    EXPECT_EQ(game.skin_model, 0);
    EXPECT_EQ(game.skin_color, 5);
    EXPECT_EQ(saved_file("skin"), std::string("\x00\x05", 2));
    frames(5);

    // Presses reach the game: the joystick steers, the pause button pauses.
    harness_mouse_move(200, 600);
    harness_mouse_button(0, GLFW_PRESS);
    EXPECT_TRUE(game.joystick_active);
    harness_mouse_move(260, 600);
    frames(15);
    EXPECT_GT(game.player_pos.x, 0.5f);
    harness_mouse_button(0, GLFW_RELEASE);
    harness_click(screen_w - PAUSE_BUTTON_INSET, PAUSE_BUTTON_INSET);
    EXPECT_TRUE(game.paused);
}

// The shutdown hook, followed by a census of what is still alive.
struct Census {
    int textures, labels, meshes, layouts, pools;
};
Census census;
AppHooks counting_hooks() {
    AppHooks h = game_hooks;
    h.shutdown = [] {
        game_hooks.shutdown();
        census = {texture_count(), label_count(), mesh_count(), layout_count(), 0};
        // Only the engine's own record pools may remain; none holds anything.
        for (int i = 0; i < pool_registry.count; i++) census.pools += pool_registry.pools[i]->count;
    };
    return h;
}

TEST(ShutdownE2e, ReleasesEverythingTheGameMade) {
    harness_clear_saves();
    const AppHooks hooks = counting_hooks();
    ASSERT_TRUE(harness_start(&hooks));
    harness_press_key(GLFW_KEY_ENTER);
    harness_frames(60, E2E_DT);
    census = {-1, -1, -1, -1, -1};
    harness_stop();
    harness_clear_saves();
    EXPECT_EQ(census.textures, 0);
    EXPECT_EQ(census.labels, 0);
    EXPECT_EQ(census.meshes, 0);
    EXPECT_EQ(census.layouts, 0);
    EXPECT_EQ(census.pools, 0);
}

}  // namespace
