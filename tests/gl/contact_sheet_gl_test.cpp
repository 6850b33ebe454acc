// A contact sheet of every model (through the real shadow and colour
// passes) and every image, saved as one PNG for review; also checks that
// every asset the game ships loads without a message.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "render/draw2d.h"
#include "render/gl.h"
#include "render/label.h"
#include "render/mesh.h"
#include "render/passes.h"
#include "render/texture.h"
#include "said.h"

namespace {

// The order matters: layout_sheet picks meshes by index, so the eight hero parts must stay at 0 to
// 7 as bottom then top, the seven enemies at 8 to 14 and the ten props at 15 to 24.
const char* const MODELS[] = {
    "hero1-bottom.obj",  "hero1-top.obj",     "hero2-bottom.obj", "hero2-top.obj",
    "hero3-bottom.obj",  "hero3-top.obj",     "hero4-bottom.obj", "hero4-top.obj",
    "enemy1.obj",        "enemy2.obj",        "enemy3.obj",       "enemy4.obj",
    "enemy5.obj",        "enemy6.obj",        "enemy7.obj",       "enemy4-bullet.obj",
    "enemy5-bullet.obj", "enemy6-bullet.obj", "bullet.obj",       "bullet2.obj",
    "block.obj",         "diamond.obj",       "bomb.obj",         "heal.obj",
    "magnet.obj",
};
// Drawn eight to a row along the bottom of the frame, so these sixteen names fill two rows.
const char* const IMAGES[] = {
    "confetti_particle.png", "hit_particle.png",   "player_particle.png",  "s9_rect.png",
    "s9_stroke.png",         "s9_button.png",      "model_texture.png",    "bomb_area.png",
    "joystick_area.png",     "joystick_grab.png",  "upgrade_icons.png",    "enemy_icons.png",
    "skin_model_icons.png",  "ground_details.png", "upgrade_level_bg.png", "pause_button.png",
};

// File-scope so draw_sheet, which is handed to scene_passes_run and gets only a pass, can reach
// the loaded meshes and the palette.
Mesh* meshes[std::size(MODELS)];
Texture* palette;

// Positions on the sheet: the four player tanks (hull and turret together)
// in the first row, the enemies in the next two, props below.
struct Placement {
    int mesh, extra;  // extra: a turret drawn on the same spot, or -1
    float x, z;
};
// Example: the third tank is {4, 5, 1.5, -7.5}; the fifth enemy (i = 4) wraps to column 0 of the
// second enemy row at x -4.5, z -1; the props run five per row at x -5 to 5 and z 3 and 5.
std::vector<Placement> layout_sheet() {
    std::vector<Placement> p;
    for (int i = 0; i < 4; i++) p.push_back({2 * i, 2 * i + 1, -4.5f + 3.0f * i, -7.5f});
    for (int i = 0; i < 7; i++)
        p.push_back({8 + i, -1, -4.5f + 3.0f * (i % 4), -4.0f + 3.0f * (i / 4)});
    for (int i = 15; i < 25; i++)
        p.push_back({i, -1, -5.0f + 2.5f * ((i - 15) % 5), 3.0f + 2.0f * ((i - 15) / 5)});
    return p;
}

// The same geometry is drawn whatever the pass, so the shadow map and the picture match; colours
// and scene flags are set only when the pass is the colour pass.
void draw_sheet(ScenePass pass) {
    if (pass == ScenePass::shadow)
        shadow_pass_begin();
    else
        color_pass_begin();
    // A ground plane, stretched 16 by 22 in its own plane and turned 90 degrees about x to lie
    // beneath the layout.
    matrix_push();
    rotate(90, 1, 0, 0);
    scale3(16, 22, 1);
    if (pass == ScenePass::color) {
        set_color(color_rgba(140, 200, 105));
        scene_set_flags(false, false, true);
    }
    draw_triangles(plane_mesh, 6);
    matrix_pop();
    // Bound once for all the models, after the ground is drawn; the bind is skipped if the palette
    // failed to load.
    if (palette) glBindTexture(GL_TEXTURE_2D, palette->id);
    for (const Placement& p : layout_sheet()) {
        if (pass == ScenePass::color) {
            // Player tanks show a skin tint; everything else its own colours.
            set_color(p.extra >= 0 ? color_rgba(0, 128, 255) : color_rgba(255, 255, 255));
            scene_set_flags(true, true, true);
        }
        matrix_push();
        translate3({p.x, 0.5f, p.z});
        rotate(-35, 0, 1, 0);
        draw_mesh(meshes[p.mesh]);
        // The turret is drawn under the same matrix as its hull, so the two sit on one spot.
        if (p.extra >= 0) draw_mesh(meshes[p.extra]);
        matrix_pop();
    }
    if (pass == ScenePass::shadow)
        shadow_pass_end();
    else
        color_pass_end();
}

using ContactSheet = Gl2dTest;

TEST_F(ContactSheet, EveryAssetLoadsAndIsSavedForReview) {
    said_start();
    for (size_t i = 0; i < std::size(MODELS); i++) {
        meshes[i] = mesh_load(MODELS[i]);
        ASSERT_NE(meshes[i], nullptr);
        // An empty mesh would leave a blank spot on the sheet without any message, so each must
        // have vertices.
        EXPECT_GT(meshes[i]->vertex_count, 0u) << MODELS[i];
    }
    palette = image_load("model_texture.png");
    std::vector<Sprite*> sprites;
    for (const char* name : IMAGES) sprites.push_back(sprite_create(name));
    Label* caption = label_create("PoetsenOne-Regular.ttf", 20, "models and images");
    // Read after every load, so a message from any model, image or the font fails here.
    EXPECT_EQ(said_text(), "");

    // The shadow map must exist before scene_passes_run runs and is destroyed only at the end of
    // the test.
    shadow_map_create();
    PassSetup s{};
    // Focus near the middle of the layout's z range (-7.5 to 5), with a half-size of 7.5 so all
    // rows of models fit in view.
    s.camera_focus = s.camera_target = {0.5f, 0.5f, -1.0f};
    s.camera_offset = {0, 18, 12};
    s.camera_half = 7.5f;
    s.camera_near = 1;
    s.camera_far = 60;
    s.light_dir = {8, -18, 5};
    // light_dir scaled to unit length (its length is about 20.3), so the two must be changed
    // together.
    s.light_dir_unit = {0.394f, -0.887f, 0.246f};
    s.light_ambiance = 0.5f;
    s.shadow_half = 16;
    s.shadow_near = 1;
    s.shadow_far = 50;
    renderer_clear_all();
    scene_passes_run(s, draw_sheet);

    // The images along the bottom, each scaled to fit a 64-pixel cell.
    set_color(color_rgba(30, 40, 70, 220));
    matrix_push();
    // A dark band from y 740 down 220 pixels behind the images and the caption.
    translate({0, 740});
    draw_rect(540, 220, {0, 0});
    matrix_pop();
    set_color(color_rgba(255, 255, 255));
    for (size_t i = 0; i < sprites.size(); i++) {
        const Sprite* sp = sprites[i];
        // The longer side is scaled to 60 pixels: a 128 x 32 image gets fit 0.46875 and shows as
        // 60 x 15.
        float fit = 60.0f / std::max(sp->width, sp->height);
        matrix_push();
        // Eight per row at a 66-pixel pitch from x 38, rows 70 apart from y 790; i = 9 lands at
        // (104, 860).
        translate({38.0f + 66.0f * float(i % 8), 790.0f + 70.0f * float(i / 8)});
        scale({fit, fit});
        // Centred on its cell point, so after fitting it stays inside the cell whatever its shape.
        draw_sprite(sp, {0.5f, 0.5f});
        matrix_pop();
    }
    matrix_push();
    translate({270, 930});
    draw_label(caption, {0.5f, 0.5f});
    matrix_pop();
    // The result of mkdir is ignored, so an existing directory is fine; only the PNG write is
    // checked.
    mkdir("../screenshots", 0755);
    EXPECT_TRUE(harness_save_png("../screenshots/contact_sheet.png"));

    // Everything the test made is released here, the shadow map last.
    label_free(caption);
    for (Sprite* sp : sprites) sprite_free(sp);
    texture_free(palette);
    for (Mesh* m : meshes) mesh_free(m);
    shadow_map_destroy();
}

}  // namespace
