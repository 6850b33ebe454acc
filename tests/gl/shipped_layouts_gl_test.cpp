// The shipped layout scripts: every name the game looks up is present, no
// script reports an error, and each screen is saved as a picture to review.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "gl/gl_test_util.h"
#include "layout/layout.h"
#include "render/draw2d.h"
#include "render/label.h"
#include "said.h"

namespace {

// One shipped script: placeholder names that layout_placeholder_rect must find and label texts
// that layout_find_label must find; placeholders whose names begin with '#' are left out of the
// on-screen check further down.
struct Expected {
    const char* file;
    std::vector<const char*> placeholders;
    std::vector<const char*> labels;
};

const Expected SHIPPED[] = {
    {"game_over.lua", {"continue_button", "#e1", "#e2", "#e2b", "#e3"}, {"#s1", "#e4"}},
    {"level_up.lua",
     {"left_button", "right_button", "#14", "#24"},
     {"#11", "#12", "#13", "#21", "#22", "#23"}},
    {"pause.lua", {"resume_button"}, {}},
    {"lobby.lua", {"play_button", "skins_button"}, {"Best Score", "Tap to change tank"}},
    {"skins.lua", {"popup_area"}, {}},
    {"skins_button.lua", {"done_button"}, {}},
    {"skins_locked_text.lua", {}, {"#1"}},
};

// The three nine-slice panels are created before each test and freed after it, from the same list
// of names, so the layouts that draw them find them present.
class ShippedLayouts : public Gl2dTest {
protected:
    void SetUp() override {
        Gl2dTest::SetUp();
        for (const char* panel : {"s9_rect.png", "s9_stroke.png", "s9_button.png"})
            sprite9_create(panel, 16);
    }
    void TearDown() override {
        for (const char* panel : {"s9_rect.png", "s9_stroke.png", "s9_button.png"})
            sprite9_free(panel);
        Gl2dTest::TearDown();
    }
};

// Every button and row of the shipped screens is a fingertip wide and tall
// on a phone: at least 44 CSS pixels on a 390-pixel-wide page, where the
// 540 logical points across are drawn at 390 / 540 of a pixel each.
TEST_F(ShippedLayouts, EveryControlIsAFingertipOnAPhone) {
    // 390 / 540 is about 0.72 pixels per point, so a control's shorter side must be at least 44 /
    // 0.72, about 61 points.
    constexpr float PHONE_PX_PER_POINT = 390.0f / 540.0f, FINGERTIP_PX = 44.0f;
    const char* files[] = {"controls.lua",        "game_over.lua", "game_over_watch.lua",
                           "level_up.lua",        "lobby.lua",     "lobby_watch.lua",
                           "pause.lua",           "replay.lua",    "scores.lua",
                           "settings.lua",        "skins_button.lua"};
    for (const char* file : files) {
        Layout* l = layout_load(file);
        ASSERT_NE(l, nullptr) << file;
        int controls = 0;
        const Pool& p = l->elements;
        // The element pool is walked slot by slot: only slots flagged in used hold an element, and
        // slot i starts i * item_size bytes into items.
        for (int i = 0; i < p.capacity; i++) {
            if (!p.used[i]) continue;
            const auto* e = reinterpret_cast<const LayoutElement*>(p.items + i * p.item_size);
            // Sized placeholders are what a press hits; bare ones only mark places.
            if (e->type != ElementType::placeholder || e->w <= 0.0f || e->h <= 0.0f) continue;
            controls++;
            EXPECT_GE(std::min(e->w, e->h) * PHONE_PX_PER_POINT, FINGERTIP_PX)
                << file << ": " << e->text << " is " << e->w << " x " << e->h;
        }
        // Each listed file must hold at least one sized placeholder, so a file that loads empty
        // cannot pass the size check with nothing to check.
        EXPECT_GT(controls, 0) << file;
        layout_free(l);
    }
}

// The skins panel's model cells and colour swatches, which the game places
// from its tunables: each a fingertip on a phone too, all on the panel, clear
// of each other and of DONE and the locked model's words, in portrait and in
// landscape.
TEST_F(ShippedLayouts, SkinsCellsAreFingertipsOnThePanel) {
    constexpr float PHONE_PX_PER_POINT = 390.0f / 540.0f, FINGERTIP_PX = 44.0f;
    struct Box {
        float x0, y0, x1, y1;
        std::string what;
    };
    // Turns a centre and a size into corner coordinates, keeping a name for the failure message.
    auto box = [](Vec2 c, Vec2 size, std::string what) {
        return Box{c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2, what};
    };
    auto describe = [](const Box& b) {
        return b.what + " (" + std::to_string(int(b.x0)) + ", " + std::to_string(int(b.y0)) +
               ")..(" + std::to_string(int(b.x1)) + ", " + std::to_string(int(b.y1)) + ")";
    };
    Layout* panel = layout_load("skins.lua");
    Layout* footer = layout_load("skins_button.lua");
    Layout* locked = layout_load("skins_locked_text.lua");
    const Tunables& t = tunables;
    // The panel, DONE and the locked words are moved right by skins_bg_offset_x before comparison,
    // while the cells are taken as skins_popup already holds them.
    const float shift = t.skins_bg_offset_x;
    // The game state is copied because the test opens the skins panel; it is restored after both
    // orientations and skins_step(0) runs again so the popup matches the restored state.
    const GameState saved = game;
    for (auto [w, h] : {std::pair{540.0f, 960.0f}, {960.0f, 540.0f}}) {
        SCOPED_TRACE(std::to_string(int(w)) + "x" + std::to_string(int(h)));
        const float sw = screen_w, sh = screen_h;
        // Both screen_w and game_screen are set so that skins_step, called with the panel open,
        // ready and not closing, places the cells for this screen size.
        screen_w = game_screen.x = w;
        screen_h = game_screen.y = h;
        game.skins_open = game.skins_ready = 1;
        game.skins_closing = 0;
        skins_step(0.0f);

        std::vector<Box> cells;
        const Vec2 model = {t.skin_model_button_size, t.skin_model_button_size};
        const Vec2 swatch = {t.skin_color_button_size, t.skin_color_button_size};
        for (int m = 0; m < SKIN_MODEL_COUNT; m++)
            cells.push_back(
                box(skins_popup.model_button_centres[m], model, "model " + std::to_string(m)));
        for (int c = 0; c < SKIN_COLOR_COUNT; c++)
            cells.push_back(
                box(skins_popup.color_button_centres[c], swatch, "colour " + std::to_string(c)));
        Vec2 c, size;
        ASSERT_TRUE(layout_placeholder_rect(panel, "popup_area", &c, &size));
        const Box area = box({c.x + shift, c.y}, size, "the panel");
        EXPECT_GE(area.y0, 0.0f) << describe(area);
        EXPECT_LE(area.y1, h) << describe(area);
        std::vector<Box> others;
        ASSERT_TRUE(layout_placeholder_rect(footer, "done_button", &c, &size));
        others.push_back(box({c.x + shift, c.y}, size, "DONE"));
        for (int i = 0; i < locked->elements.capacity; i++) {
            if (!locked->elements.used[i]) continue;
            const auto* e = reinterpret_cast<const LayoutElement*>(locked->elements.items +
                                                                   i * locked->elements.item_size);
            if (e->type != ElementType::label || !e->label || !e->label->font) continue;
            // A label's centre is its origin as a fraction of the screen plus its offset; its box
            // is the label's width by the font size.
            const Vec2 at = {w * e->origin.x + e->x + shift, h * e->origin.y + e->y};
            others.push_back(box(at, {float(e->label->width), float(e->label->font->size)},
                                 std::string("\"") + e->text + "\""));
        }
        // Each cell must be a fingertip, lie wholly on the panel, and meet no later cell and none
        // of DONE or the locked words; comparing only with j > i checks every pair once.
        for (size_t i = 0; i < cells.size(); i++) {
            const Box& a = cells[i];
            EXPECT_GE(std::min(a.x1 - a.x0, a.y1 - a.y0) * PHONE_PX_PER_POINT, FINGERTIP_PX)
                << describe(a);
            EXPECT_TRUE(a.x0 >= area.x0 && a.x1 <= area.x1 && a.y0 >= area.y0 && a.y1 <= area.y1)
                << describe(a) << " is not on " << describe(area);
            auto overlap = [&](const Box& b) {
                // The comparisons are strict, so two boxes that only share an edge do not count as
                // overlapping.
                return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            };
            for (size_t j = i + 1; j < cells.size(); j++)
                EXPECT_FALSE(overlap(cells[j])) << describe(a) << " and " << describe(cells[j]);
            for (const Box& b : others)
                EXPECT_FALSE(overlap(b)) << describe(a) << " and " << describe(b);
        }
        // Only screen_w and screen_h are put back here; the game state is restored after the loop.
        screen_w = sw, screen_h = sh;
    }
    game = saved;
    skins_step(0.0f);
    layout_free(panel);
    layout_free(footer);
    layout_free(locked);
}

TEST_F(ShippedLayouts, LoadCleanlyWithEveryNameTheGameLooksUp) {
    mkdir("../screenshots", 0755);
    for (const Expected& e : SHIPPED) {
        // Anything said while loading counts as a script error, so the captured text must be
        // empty.
        said_start();
        Layout* l = layout_load(e.file);
        std::string err = said_text();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(err, "") << e.file;
        for (const char* name : e.placeholders) {
            Vec2 c, s;
            EXPECT_TRUE(layout_placeholder_rect(l, name, &c, &s)) << e.file << ": " << name;
        }
        for (const char* text : e.labels)
            EXPECT_NE(layout_find_label(l, text), nullptr) << e.file << ": " << text;

        // Buttons lie on screen in portrait and in landscape.
        for (auto [w, h] : {std::pair{540.0f, 960.0f}, {960.0f, 540.0f}}) {
            float sw = screen_w, sh = screen_h;
            // The placeholder rects are read again after the screen size changes, so each button
            // is checked against the portrait and the landscape screen in turn.
            screen_w = w, screen_h = h;
            for (const char* name : e.placeholders) {
                // Names beginning with '#' are left out of this check.
                if (name[0] == '#') continue;
                Vec2 c, s;
                layout_placeholder_rect(l, name, &c, &s);
                EXPECT_GE(c.x - s.x / 2, 0) << e.file << " " << name << " at " << w << "x" << h;
                EXPECT_LE(c.x + s.x / 2, w) << e.file << " " << name << " at " << w << "x" << h;
                EXPECT_GE(c.y - s.y / 2, 0) << e.file << " " << name << " at " << w << "x" << h;
                EXPECT_LE(c.y + s.y / 2, h) << e.file << " " << name << " at " << w << "x" << h;
            }
            screen_w = sw, screen_h = sh;
        }

        // Each screen is drawn in 2D and saved under its file name for a person to look at.
        begin_2d();
        layout_draw(l);
        std::string shot = std::string("../screenshots/layout_") + e.file + ".png";
        EXPECT_TRUE(harness_save_png(shot.c_str()));
        layout_free(l);
    }
}

// Every screen at every interface scale, on the default window and a small
// one: each element lies inside the window and no two buttons overlap. The
// screens at 150 % are saved for review.
TEST_F(ShippedLayouts, EveryScreenFitsTheWindowAtEveryInterfaceScale) {
    // The layouts the game draws together, with the page each is loaded for.
    using Page = std::pair<const char*, int32_t>;
    // One inner list per screen: the layouts drawn together, each with the page it is loaded for;
    // the settings script is loaded once for each of pages 1 to 4.
    const std::vector<std::vector<Page>> screens = {
        {{"lobby.lua", 0}, {"lobby_watch.lua", 0}},
        {{"game_over.lua", 0}, {"game_over_watch.lua", 0}},
        {{"level_up.lua", 0}},
        {{"pause.lua", 0}},
        {{"settings.lua", 1}, {"settings.lua", 2}, {"settings.lua", 3}, {"settings.lua", 4}},
        {{"scores.lua", 0}},
        {{"replay.lua", 0}},
    };
    mkdir("../screenshots", 0755);
    const float sw = screen_w, sh = screen_h;
    for (const auto& files : screens) {
        std::vector<Layout*> layouts;
        for (const auto& [f, page] : files) layouts.push_back(layout_load(f, page));
        // Each later layout is grouped with the first; every layout in the group must then report
        // the first one's drawn scale.
        for (size_t i = 1; i < layouts.size(); i++) layout_group(layouts[0], layouts[i]);
        // Two window sizes times three interface scales give six checks for each screen.
        for (auto [w, h] : {std::pair{405.0f, 720.0f}, {540.0f, 960.0f}}) {
            for (float ui : {1.0f, 1.25f, 1.5f}) {
                screen_w = w, screen_h = h;
                layout_set_ui_scale(ui);
                // Each layout is reloaded after the size and scale change, so its rects follow the
                // new values.
                for (Layout* l : layouts) layout_reload(l);  // as the settings do
                const float k = layout_scale(layouts[0]);
                const std::string where = std::string(files[0].first) + " at " + std::to_string(int(w)) +
                                          "x" + std::to_string(int(h)) + ", scale " +
                                          std::to_string(ui) + " (drawn at " +
                                          std::to_string(k) + ")";
                // The drawn scale may fall below the one asked for so a screen fits a small
                // window, but never above it; at the 540-wide size it must match exactly.
                EXPECT_LE(k, ui) << where;
                printf("%s\n", where.c_str());
                // In the game's own logical size every screen grows as far as
                // asked: a larger scale reflows it rather than stopping short.
                if (w == 540.0f) {
                    EXPECT_EQ(k, ui) << where;
                }
                std::vector<std::pair<Vec2, Vec2>> buttons;
                std::vector<std::string> names;
                std::vector<const Layout*> owners;
                for (const Layout* l : layouts) {
                    EXPECT_EQ(layout_scale(l), k) << where;
                    const Pool& p = l->elements;
                    for (int i = 0; i < p.capacity; i++) {
                        if (!p.used[i]) continue;
                        const auto& e =
                            *reinterpret_cast<const LayoutElement*>(p.items + i * p.item_size);
                        Vec2 c, size;
                        layout_element_rect(l, e, &c, &size);
                        // Only elements with no extent on either axis are skipped; one with a
                        // single positive side is still checked.
                        if (size.x <= 0.0f && size.y <= 0.0f) continue;
                        // A label parked below the screen only lends its font.
                        if (c.y > 2.0f * h) continue;
                        // The 0.01 slack keeps floating-point rounding at the window edge from
                        // failing the check.
                        const float slack = 0.01f;
                        EXPECT_TRUE(c.x - size.x / 2 >= -slack && c.x + size.x / 2 <= w + slack &&
                                    c.y - size.y / 2 >= -slack && c.y + size.y / 2 <= h + slack)
                            << where << ": " << e.text << " at " << c.x << "," << c.y << " size "
                            << size.x << "x" << size.y;
                        // Buttons are sized placeholders, the same rule as in the fingertip test.
                        if (e.type == ElementType::placeholder && e.w > 0.0f && e.h > 0.0f) {
                            buttons.push_back({c, size});
                            names.push_back(e.text);
                            owners.push_back(l);
                        }
                    }
                }
                for (size_t a = 0; a < buttons.size(); a++)
                    for (size_t b = a + 1; b < buttons.size(); b++) {
                        // Two pages of one screen never show together.
                        if (owners[a] != owners[b] && strcmp(owners[a]->name, owners[b]->name) == 0)
                            continue;
                        const auto& [ca, sa] = buttons[a];
                        const auto& [cb, sb] = buttons[b];
                        // Two buttons are apart when their centres differ by at least half their
                        // summed sizes on either axis: widths 100 and 60 with centres 80 apart
                        // give (100 + 60) / 2 = 80, so buttons that just touch pass.
                        const bool apart = std::abs(ca.x - cb.x) >= (sa.x + sb.x) / 2 ||
                                           std::abs(ca.y - cb.y) >= (sa.y + sb.y) / 2;
                        // A row's own steps ("volume_up" on "volume_row") lie on it
                        // and are hit first.
                        const std::string& na = names[a];
                        const std::string& nb = names[b];
                        // Names are compared up to the first underscore, "volume_up" and
                        // "volume_row" both giving "volume"; a name with no underscore is compared
                        // whole, because find then returns npos.
                        if (na.substr(0, na.find('_')) == nb.substr(0, nb.find('_'))) continue;
                        EXPECT_TRUE(apart) << where << ": " << names[a] << " overlaps " << names[b];
                    }
                // The exact float comparison holds because ui is taken from the same literal list.
                if (ui == 1.5f) {
                    begin_2d();
                    renderer_clear_color(0.3f, 0.45f, 0.3f, 1.0f);
                    renderer_clear_all();
                    // One page of a paged screen: the first.
                    for (const Layout* l : layouts)
                        if (l == layouts[0] || strcmp(l->name, layouts[0]->name) != 0)
                            layout_draw(l);
                    const std::string shot = std::string("../screenshots/layout_150_") +
                                             std::to_string(int(w)) + "_" + files[0].first + ".png";
                    EXPECT_TRUE(harness_save_png(shot.c_str()));
                }
            }
        }
        for (Layout* l : layouts) layout_free(l);
    }
    // The screen size and the interface scale are put back after all screens, so later tests start
    // from the defaults.
    screen_w = sw, screen_h = sh;
    layout_set_ui_scale(1.0f);
}

TEST_F(ShippedLayouts, DoneButtonLiesInsideThePopupArea) {
    Layout* popup = layout_load("skins.lua");
    Layout* footer = layout_load("skins_button.lua");
    Vec2 pc, ps, dc, ds;
    ASSERT_TRUE(layout_placeholder_rect(popup, "popup_area", &pc, &ps));
    ASSERT_TRUE(layout_placeholder_rect(footer, "done_button", &dc, &ds));
    // Both rects come back as the layouts place them at the current screen size, without the skins
    // offset; the offset would move both boxes by the same amount, so containment does not change.
    EXPECT_GE(dc.x - ds.x / 2, pc.x - ps.x / 2);
    EXPECT_LE(dc.x + ds.x / 2, pc.x + ps.x / 2);
    EXPECT_GE(dc.y - ds.y / 2, pc.y - ps.y / 2);
    EXPECT_LE(dc.y + ds.y / 2, pc.y + ps.y / 2);
    layout_free(popup);
    layout_free(footer);
}

}  // namespace
