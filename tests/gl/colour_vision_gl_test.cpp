// Every enemy type and every pickup is told apart from the others by its
// shape or its marks, not by colour alone: each is drawn alone in the same
// pose and light, the pictures pass through simulated protanopia and
// deuteranopia, and each pair must still differ over the pixels either
// covers. The pictures land in screenshots/colour_vision.png: normal sight,
// protanopia and deuteranopia, a row each.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "gl/gl_test_util.h"
#include "harness/colour_vision.h"
#include "render/gl.h"
#include "render/mesh.h"
#include "render/passes.h"
#include "render/texture.h"
#include "said.h"

namespace {

const char* const MODELS[] = {"enemy1.obj", "enemy2.obj", "enemy3.obj", "enemy4.obj",
                              "enemy5.obj", "enemy6.obj", "enemy7.obj", "diamond.obj",
                              "bomb.obj",   "heal.obj",   "magnet.obj"};
constexpr int MODEL_COUNT = int(std::size(MODELS));

// Two pictures count as told apart when, over the pixels either model
// covers, they differ by this much on average (the distance of two RGB
// colours, 0 to 441): a clear difference of outline or marking, far above
// the rounding of the simulation and well above a tint that only moves
// along the red-green axis (the control below).
constexpr float APART = 40.0f;

// A picture of one model: its RGBA rows and which pixels it covers.
struct Picture {
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> covered;
};

constexpr int W = 540, H = 960;

Mesh* drawn_mesh;
Color drawn_tint;
Texture* palette;

void draw_one(ScenePass pass) {
    if (pass == ScenePass::shadow)
        shadow_pass_begin();
    else
        color_pass_begin();
    if (palette) glBindTexture(GL_TEXTURE_2D, palette->id);
    if (pass == ScenePass::color) {
        set_color(drawn_tint);
        scene_set_flags(true, true, true);
    }
    matrix_push();
    translate3({0.0f, 0.5f, 0.0f});
    rotate(-35, 0, 1, 0);
    draw_mesh(drawn_mesh);
    matrix_pop();
    if (pass == ScenePass::shadow)
        shadow_pass_end();
    else
        color_pass_end();
}

Picture render(Mesh* mesh, Color tint) {
    drawn_mesh = mesh;
    drawn_tint = tint;
    PassSetup s{};
    s.camera_focus = s.camera_target = {0.0f, 0.5f, 0.0f};
    s.camera_offset = {0, 18, 12};  // the game's view of the field
    s.camera_half = 1.4f;
    s.camera_near = 1;
    s.camera_far = 60;
    s.light_dir = {8, -18, 5};
    s.light_dir_unit = {0.394f, -0.887f, 0.246f};
    s.light_ambiance = 0.5f;
    s.shadow_half = 4;
    s.shadow_near = 1;
    s.shadow_far = 50;
    renderer_clear_color(90 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1.0f);
    renderer_clear_all();
    scene_passes_run(s, draw_one);
    int w = 0, h = 0;
    Picture p;
    p.rgba = harness_read_frame(&w, &h);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    p.covered.resize(size_t(w) * size_t(h));
    const uint8_t bg[3] = {90, 90, 90};
    for (size_t i = 0; i < p.covered.size(); i++) {
        int d = 0;
        for (int c = 0; c < 3; c++) d = std::max(d, std::abs(int(p.rgba[4 * i + c]) - bg[c]));
        p.covered[i] = d > 6;
    }
    return p;
}

Picture seen_with(const Picture& p, ColourVision vision) {
    Picture q = p;
    colour_vision_simulate_rgba(q.rgba.data(), int(q.covered.size()), vision);
    return q;
}

// The mean distance of the two pictures over the pixels either covers.
float difference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    long n = 0;
    for (size_t i = 0; i < a.covered.size(); i++) {
        if (!a.covered[i] && !b.covered[i]) continue;
        double d2 = 0.0;
        for (int c = 0; c < 3; c++) {
            const double d = double(a.rgba[4 * i + c]) - double(b.rgba[4 * i + c]);
            d2 += d * d;
        }
        sum += std::sqrt(d2);
        n++;
    }
    return n ? float(sum / double(n)) : 0.0f;
}

// Shared pixels over the pixels either covers: 1 for the same outline.
float overlap(const Picture& a, const Picture& b) {
    long both = 0, either = 0;
    for (size_t i = 0; i < a.covered.size(); i++) {
        both += a.covered[i] && b.covered[i];
        either += a.covered[i] || b.covered[i];
    }
    return either ? float(both) / float(either) : 1.0f;
}

class ColourVisionTest : public Gl2dTest {
protected:
    void SetUp() override {
        Gl2dTest::SetUp();
        shadow_map_create();
        palette = image_load("model_texture.png");
        ASSERT_NE(palette, nullptr);
    }
    void TearDown() override {
        texture_free(palette);
        palette = nullptr;
        shadow_map_destroy();
        Gl2dTest::TearDown();
    }
};

const struct {
    const char* name;
    ColourVision vision;
} VISIONS[] = {{"normal", ColourVision::normal},
               {"protanopia", ColourVision::protanopia},
               {"deuteranopia", ColourVision::deuteranopia}};

TEST_F(ColourVisionTest, EveryEnemyAndPickupIsToldApartWithoutRedAndGreen) {
    said_start();
    Mesh* meshes[MODEL_COUNT];
    for (int i = 0; i < MODEL_COUNT; i++) {
        meshes[i] = mesh_load(MODELS[i]);
        ASSERT_NE(meshes[i], nullptr) << MODELS[i];
    }
    EXPECT_EQ(said_text(), "");
    std::vector<Picture> plain;
    for (int i = 0; i < MODEL_COUNT; i++) {
        plain.push_back(render(meshes[i], color_rgba(255, 255, 255)));
        EXPECT_GT(std::count(plain[i].covered.begin(), plain[i].covered.end(), 1), 2000)
            << MODELS[i] << " is not in the picture";
    }
    // One sheet for review: a row per vision, the models' middles side by side.
    int x0 = W, y0 = H, x1 = 0, y1 = 0;
    for (const Picture& p : plain)
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (p.covered[size_t(y) * W + size_t(x)])
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                    y1 = std::max(y1, y);
    const int cw = std::max(1, x1 - x0 + 1), ch = std::max(1, y1 - y0 + 1);
    const int sheet_w = cw * MODEL_COUNT, sheet_h = ch * int(std::size(VISIONS));
    std::vector<uint8_t> sheet(size_t(sheet_w) * size_t(sheet_h) * 4, 255);
    for (size_t v = 0; v < std::size(VISIONS); v++) {
        std::vector<Picture> seen;
        for (int i = 0; i < MODEL_COUNT; i++) {
            seen.push_back(seen_with(plain[i], VISIONS[v].vision));
            for (int y = 0; y < ch && x1 >= x0; y++)
                memcpy(&sheet[((v * size_t(ch) + size_t(y)) * size_t(sheet_w) + size_t(i * cw)) * 4],
                       &seen[i].rgba[(size_t(y0 + y) * W + size_t(x0)) * 4], size_t(cw) * 4);
        }
        for (int i = 0; i < MODEL_COUNT; i++)
            for (int j = i + 1; j < MODEL_COUNT; j++) {
                const float d = difference(seen[i], seen[j]);
                printf("%s: %s / %s differ by %.1f, overlap %.2f\n", VISIONS[v].name, MODELS[i],
                       MODELS[j], d, overlap(seen[i], seen[j]));
                EXPECT_GE(d, APART) << VISIONS[v].name << ": " << MODELS[i] << " and " << MODELS[j]
                                    << " look alike (overlap " << overlap(seen[i], seen[j])
                                    << ")";
            }
    }
    mkdir("../screenshots", 0755);
    EXPECT_TRUE(harness_write_png("../screenshots/colour_vision.png", sheet_w, sheet_h, 4,
                                  sheet.data()));
    for (Mesh* m : meshes) mesh_free(m);
}

// The measure itself: one model tinted red and tinted green of about the
// same lightness differs plainly to normal sight but not enough without red
// or green cones, so a pair told apart by colour alone fails above.
TEST_F(ColourVisionTest, ARedGreenTintAloneIsNotEnough) {
    Mesh* m = mesh_load("diamond.obj");
    ASSERT_NE(m, nullptr);
    const Picture red = render(m, color_rgba(200, 110, 60));
    const Picture green = render(m, color_rgba(130, 140, 60));
    EXPECT_GE(difference(red, green), APART);
    for (ColourVision v : {ColourVision::protanopia, ColourVision::deuteranopia})
        EXPECT_LT(difference(seen_with(red, v), seen_with(green, v)), APART);
    mesh_free(m);
}

}  // namespace
