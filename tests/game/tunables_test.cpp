// The game's configuration variables and the shipped "config.txt".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/heading.h"
#include "game/combat.h"
#include "game/player.h"
#include "game/progression.h"
#include "game/skins.h"
#include "game/state.h"
#include "game/tunables.h"
#include "game/world.h"
#include "presentation/assets.h"
#include "presentation/camera.h"
#include "render/passes.h"
#include "render/mesh.h"
#include "said.h"

namespace {

class TunablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_clear();
        memset(&tunables, 0, sizeof tunables);
        register_game_config();
    }
    void TearDown() override { config_clear(); }
};

TEST_F(TunablesTest, RegistersAllInOrderInTorvaneSection) {
    ASSERT_EQ(config_registry.count, GAME_CONFIG_VAR_COUNT);
    EXPECT_STREQ(config_registry.entries[0].name, "desc_color");
    EXPECT_STREQ(config_registry.entries[9].name, "iso_ortho");
    EXPECT_STREQ(config_registry.entries[40].name, "map_w");
    EXPECT_STREQ(config_registry.entries[89].name, "water_speed");
    std::set<std::string> names;
    for (int i = 0; i < config_registry.count; i++) {
        const ConfigVar& v = config_registry.entries[i];
        EXPECT_STREQ(v.section, "torvane");
        EXPECT_TRUE(v.type_flags || v.type_flags2) << v.name;
        names.insert(v.name);
    }
    EXPECT_EQ(names.size(), size_t(GAME_CONFIG_VAR_COUNT));
    EXPECT_EQ(config_registry.hook_count, 1);
}

TEST_F(TunablesTest, ParsesEveryTypeAndDerives) {
    config_parse(
        "[torvane]\n"
        "light_dir=0,-2,0\n"
        "map_w=30\n"
        "bg_color=1,2,3\n"
        "score_label_color=10,20,30,40\n"
        "enemy_move_speeds=1,2,3,4,5,6,7\n"
        "hp_bar_size=40,6\n"
        "xp_bar_size=320,32\n");
    config_run_hooks();
    EXPECT_EQ(tunables.map_w, 30);
    EXPECT_EQ(tunables.bg_color.b, 3);
    EXPECT_EQ(tunables.score_label_color, 0x281E140Au);
    EXPECT_FLOAT_EQ(tunables.enemy_move_speeds[6], 7.0f);
    EXPECT_FLOAT_EQ(tunables.light_dir_unit.y, -1.0f);
    EXPECT_FLOAT_EQ(tunables.hp_bar_w, 40.0f);
    EXPECT_FLOAT_EQ(tunables.hp_bar_h, 6.0f);
    EXPECT_FLOAT_EQ(tunables.xp_bar_w, 320.0f);
    EXPECT_FLOAT_EQ(tunables.xp_bar_h, 32.0f);

    config_parse("[torvane]\nlight_dir=1,-2,1\n");
    derive_config();
    const float r6 = std::sqrt(6.0f);
    EXPECT_NEAR(tunables.light_dir_unit.x, 1 / r6, 1e-6);
    EXPECT_NEAR(tunables.light_dir_unit.y, -2 / r6, 1e-6);
    EXPECT_FLOAT_EQ(tunables.light_dir.y, -2.0f);  // the configured vector itself is kept
}

// The shipped file must set every registered key, with every list complete:
// a key left out would silently read as 0.
TEST_F(TunablesTest, ShippedConfigSetsEveryKey) {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    ASSERT_NE(text, nullptr) << "config.txt must sit beside the test program";

    // Fill every variable with a sentinel byte pattern; any byte the file does
    // not overwrite keeps it.
    memset(&tunables, 0xA5, offsetof(Tunables, light_dir_unit));
    config_parse(text);
    free(text);

    for (const TunableInfo& t : TUNABLE_TABLE) {
        size_t size;
        if (t.list_count)
            size = t.list_count * sizeof(float);
        else if (t.type_flags == CONFIG_INT16)
            size = 2;
        else if (t.type_flags == CONFIG_VEC3)
            size = 12;
        else if (t.type_flags2 == CONFIG2_RGB)
            size = 3;
        else
            size = 4;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&tunables) + t.offset;
        // Each element must differ from the all-0xA5 sentinel.
        size_t elem = t.type_flags2 == CONFIG2_RGB || t.type_flags2 == CONFIG2_RGBA ? size
                      : t.type_flags == CONFIG_INT16                                ? 2
                                                                                    : 4;
        for (size_t off = 0; off < size; off += elem) {
            bool all_sentinel = true;
            for (size_t b = 0; b < elem; b++) all_sentinel &= p[off + b] == 0xA5;
            EXPECT_FALSE(all_sentinel)
                << t.key << " element " << off / elem << " is not set by config.txt";
        }
    }
}

TEST_F(TunablesTest, ShippedConfigKeepsEnemySpeedsBelowPlayer) {
    asset_path("config.txt");
    char* text = file_read_whole(nullptr);
    ASSERT_NE(text, nullptr);
    config_parse(text);
    free(text);
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        if (i == 6) continue;  // type 6 follows its own speed rule
        EXPECT_LT(tunables.enemy_move_speeds[i], tunables.player_move_speed) << i;
    }
    // Only the types with bullet models fire.
    for (int i : {0, 1, 2, 6}) EXPECT_EQ(tunables.enemy_bullet_intervals[i], 0.0f) << i;
}

// --- hit boxes against the models -------------------------------------------

// The ground rectangle a model covers seen from above, x0..x1 by z0..z1.
struct Footprint {
    float x0, x1, z0, z1;
};

// The footprint line the asset generator writes into each model file.
bool stated_footprint(const char* text, Footprint* f) {
    const char* line = strstr(text, "# footprint x ");
    return line && sscanf(line, "# footprint x %f %f z %f %f", &f->x0, &f->x1, &f->z0, &f->z1) == 4;
}

// The rectangle the model's vertices actually span.
Footprint vertex_footprint(const ObjData& data) {
    Footprint f = {1e9f, -1e9f, 1e9f, -1e9f};
    for (uint32_t v = 0; v < data.vertex_count; v++) {
        const float* p = &data.vertices[v * MESH_FLOATS_PER_VERTEX];
        f = {std::min(f.x0, p[0]), std::max(f.x1, p[0]), std::min(f.z0, p[2]),
             std::max(f.z1, p[2])};
    }
    return f;
}

// Each enemy's built-in hit box (the shipped one) against its model's stated
// footprint: a bullet crossing the model is caught over most of its length
// and most of its width, and the box reaches no further than a small margin
// past the model on any side. The box does not turn with the tank, so it is
// measured against the model as built (facing -X) and, the box being square,
// turned a quarter.
TEST(EnemyHitBoxes, CoverMostOfTheirModelsAndLittleMore) {
    constexpr float MOST = 0.5f;     // share of the length, and of the width, covered
    constexpr float MARGIN = 0.12f;  // world units the box may reach past the model
    for (int type = 0; type < ENEMY_TYPE_COUNT; type++) {
        char name[32];
        snprintf(name, sizeof name, "models/enemy%d.obj", type + 1);
        SCOPED_TRACE(name);
        asset_path(name);
        uint32_t size = 0;
        char* text = file_read_whole(&size);
        ASSERT_NE(text, nullptr);
        Footprint f;
        const bool stated = stated_footprint(text, &f);
        ObjData data = obj_parse_bytes(text, size, name);
        free(text);
        ASSERT_TRUE(stated) << "no footprint line";
        ASSERT_GT(data.vertex_count, 0u);
        const Footprint v = vertex_footprint(data);
        obj_free(&data);
        EXPECT_NEAR(f.x0, v.x0, 1e-4f);
        EXPECT_NEAR(f.x1, v.x1, 1e-4f);
        EXPECT_NEAR(f.z0, v.z0, 1e-4f);
        EXPECT_NEAR(f.z1, v.z1, 1e-4f);

        const float h = TUNABLE_DEFAULTS.enemy_hit_half_size[type];
        const float length = std::min(h, f.x1) - std::max(-h, f.x0);
        const float width = std::min(h, f.z1) - std::max(-h, f.z0);
        EXPECT_GE(length / (f.x1 - f.x0), MOST) << "half-size " << h;
        EXPECT_GE(width / (f.z1 - f.z0), MOST) << "half-size " << h;
        EXPECT_LE(h, std::min({-f.x0, f.x1, -f.z0, f.z1}) + MARGIN) << "half-size " << h;
    }
}

// --- built-in values ----------------------------------------------------------

// Bytes a registered entry's target holds.
size_t target_size(const ConfigVar& v) {
    switch (v.type_flags) {
    case CONFIG_INT8:
    case CONFIG_BOOL:
        return 1;
    case CONFIG_INT16:
        return 2;
    case CONFIG_INT32:
    case CONFIG_FLOAT:
        return 4;
    case CONFIG_STRING:
        return CONFIG_TEXT_SIZE;
    case CONFIG_VEC2:
        return 8;
    case CONFIG_VEC3:
        return 12;
    default:
        break;
    }
    switch (v.type_flags2) {
    case CONFIG2_RGB:
        return 3;
    case CONFIG2_RGBA:
        return 4;
    case CONFIG2_BYTE_ARRAY:
        return v.capacity;
    case CONFIG2_FLOAT_ARRAY:
        return v.capacity * sizeof(float);
    default:
        return 0;
    }
}

// Every registered value, byte for byte.
std::vector<std::string> registered_values() {
    std::vector<std::string> out;
    for (int i = 0; i < config_registry.count; i++) {
        const ConfigVar& v = config_registry.entries[i];
        out.emplace_back(static_cast<const char*>(v.target), target_size(v));
    }
    return out;
}

// The engine's and the game's registrations, as at start-up.
class BuiltInValuesTest : public ::testing::Test {
protected:
    char cwd[1024] = "";
    void SetUp() override {
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        config_clear();
        memset(&tunables, 0, sizeof tunables);
        engine_register_config();
        register_game_config();
    }
    void TearDown() override {
        EXPECT_EQ(chdir(cwd), 0);
        config_clear();
    }
};

// The built-in values are the shipped file's: loading it over them changes
// nothing and says nothing, so the two can never drift apart.
TEST_F(BuiltInValuesTest, ShippedConfigChangesNoValue) {
    const std::vector<std::string> before = registered_values();
    said_start();
    config_load();
    const std::string err = said_text();
    EXPECT_EQ(err, "");
    const std::vector<std::string> after = registered_values();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_EQ(after[i], before[i])
            << config_registry.entries[i].section << "." << config_registry.entries[i].name
            << " differs between the built-in value and config.txt";
}

// A config.txt that holds nothing usable leaves every value at its built-in
// one, with one message saying why.
TEST_F(BuiltInValuesTest, UnusableFileKeepsEveryBuiltInValue) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        const char* fragment;
    } cases[] = {
        {"missing", false, "", "cannot read"},
        {"empty", true, "", "empty"},
        {"UTF-16", true, "\xFF\xFE[\0t\0o\0r\0v\0a\0n\0e\0]\0\n\0m\0a\0p\0_\0w\0=\0\x33\0"s,
         "UTF-16"},
        {"NUL byte", true, "[torvane]\nmap_w=3\0\nmap_h=4\n"s, "NUL"},
    };
    const std::vector<std::string> before = registered_values();
    char dir[] = "/tmp/tunables_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove("config.txt");
        if (c.present) {
            FILE* f = fopen("config.txt", "wb");
            ASSERT_NE(f, nullptr);
            fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            fclose(f);
        }
        said_start();
        config_load();
        const std::string err = said_text();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
        EXPECT_EQ(registered_values(), before);
    }
    remove("config.txt");
    EXPECT_EQ(chdir(cwd), 0);
    rmdir(dir);
}

// --- valid ranges and a few seconds of play -----------------------------------

constexpr float DT = 1.0f / 30.0f;
constexpr int LOBBY_FRAMES = 15;
constexpr int PLAY_FRAMES = 120;

bool finite(float x) { return std::isfinite(x); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const Mat4& m) {
    return std::all_of(m.m, m.m + 16, [](float x) { return finite(x); });
}

// A world as game_init and reset_run leave it: the lobby, empty pools, the
// water strip.
void start_world() {
    game_destroy_pools();
    free(game.water_vertices);
    memset(&game, 0, sizeof game);
    memset(&skins_popup, 0, sizeof skins_popup);
    rng_seed(2024);
    game_create_pools();
    build_xp_tables();
    build_water_vertices();
    const int half_w = uint16_t(tunables.map_w) / 2, half_h = uint16_t(tunables.map_h) / 2;
    game.move_min_x = 1.5f - float(half_w), game.move_max_x = float(half_w) - 1.5f;
    game.move_min_z = 1.5f - float(half_h), game.move_max_z = float(half_h) - 1.5f;
    reset_run();
}

void end_world() {
    game_destroy_pools();
    free(game.water_vertices);
    game.water_vertices = nullptr;
    game.water_vertex_count = 0;
}

// An enemy of `type` at `distance` from the player, set up as enemies_spawn does.
void place_enemy(uint8_t type, float degrees, float distance) {
    Enemy* e = pool_new<Enemy>(&game.enemy_pool);
    if (!e) return;
    const float a = degrees * float(M_PI) / 180.0f;
    e->position = {game.player_pos.x + distance * std::cos(a), 0.5f,
                   game.player_pos.z + distance * std::sin(a)};
    e->direction = {-std::cos(a), 0.0f, -std::sin(a)};
    e->heading = e->target_heading = heading_of(e->direction.x, e->direction.z);
    e->type = type;
    e->max_hp = e->hp = tunables.enemy_initial_hps[type];
    e->fire_timer = tunables.enemy_bullet_intervals[type];
    const float player_speed = move_speed_at(0);
    e->move_speed =
        type == 6 ? player_speed : std::min(tunables.enemy_move_speeds[type], player_speed);
}

template <typename T>
T* place_at_player(Pool* pool) {
    T* p = pool_new<T>(pool);
    if (p) p->position = game.player_pos;
    return p;
}

// The matrices of the light and the camera, built as the 3D passes build them.
bool view_matrices_finite() {
    const GameState& g = game;
    const Tunables& t = tunables;
    const float* box = g.in_lobby ? t.shadow_ortho_lobby : t.shadow_ortho;
    ortho(-box[0], box[0], -box[0], box[0], box[1], box[2]);
    const Vec3 focus = g.camera_focus;
    look_at({focus.x - t.light_dir.x, focus.y - t.light_dir.y, focus.z - t.light_dir.z}, focus);
    if (!finite(projection_matrix)) return false;
    camera_box(camera_half_extent(), t.iso_ortho[1], t.iso_ortho[2], game_screen.x, game_screen.y);
    Vec3 target = focus;
    if (g.skins_open) target.x += skins_eased() * t.skins_camera_offset_x;
    if (g.camera_shake_timer > 0.0f)
        target.x += std::sin(g.run_time * 150.0f) * t.camera_shake_amp * g.camera_shake_timer /
                    t.camera_shake_duration;
    look_at(
        {target.x + t.camera_offset.x, target.y + t.camera_offset.y, target.z + t.camera_offset.z},
        target);
    return finite(projection_matrix) && finite(t.light_dir_unit);
}

std::string pool_fault(const Pool& p, const char* name) {
    int used = 0;
    for (int i = 0; i < p.capacity; i++) used += p.used[i] != 0;
    if (used != p.count || p.count > p.capacity) return std::string(name) + " pool count is off";
    return "";
}

// The first thing wrong with the world after a frame, or "". The stores are
// walked only when `full`: a broken value stays broken.
std::string world_fault(float last_run_time, bool full) {
    const GameState& g = game;
    if (!finite(g.world_dt) || g.world_dt < 0.0f || g.world_dt > DT * 1.0001f)
        return "world time step " + std::to_string(g.world_dt);
    if (!finite(g.run_time) || g.run_time < last_run_time) return "run time went backwards";
    if (!finite(g.player_pos) || !finite(g.camera_focus) || !finite(g.hull_angle) ||
        !finite(g.turret_angle) || !finite(g.player_hp) || !finite(g.fire_timer))
        return "player";
    if (!finite(g.view_min_x) || !finite(g.view_max_x) || !finite(g.view_min_z) ||
        !finite(g.view_max_z))
        return "view rectangle";
    for (float timer :
         {g.level_up_appear_timer, g.death_timer, g.game_over_appear_timer, g.slow_motion_timer,
          g.camera_shake_timer, g.magnet_timer, g.diamond_spin, g.xp_bar_value})
        if (!finite(timer)) return "a phase timer";
    if (!finite(skins_progress())) return "skins popup progress";
    if (!view_matrices_finite()) return "light or camera matrix";
    if (!full) return "";
    for (const auto& [pool, name] : {std::pair{&g.bullet_pool, "bullet"},
                                     {&g.enemy_pool, "enemy"},
                                     {&g.diamond_pool, "diamond"},
                                     {&g.bomb_pool, "bomb"},
                                     {&g.heal_pool, "heal"},
                                     {&g.magnet_pool, "magnet"}}) {
        std::string f = pool_fault(*pool, name);
        if (!f.empty()) return f;
    }
    Pool* enemies = const_cast<Pool*>(&g.enemy_pool);
    for (int i = 0; i < enemies->capacity; i++) {
        if (!pool_slot_used(enemies, i)) continue;
        const Enemy* e = pool_at<Enemy>(enemies, i);
        if (!finite(e->position) || !finite(e->direction) || !finite(e->heading) ||
            !finite(e->hp) || !finite(e->fire_timer) || !finite(e->move_speed))
            return "enemy " + std::to_string(i);
    }
    Pool* bullets = const_cast<Pool*>(&g.bullet_pool);
    for (int i = 0; i < bullets->capacity; i++) {
        if (!pool_slot_used(bullets, i)) continue;
        const Bullet* b = pool_at<Bullet>(bullets, i);
        if (!finite(b->position) || !finite(b->direction) || !finite(b->heading))
            return "bullet " + std::to_string(i);
        // A bullet that stands still never leaves the map: its slot is lost for good.
        if (!(b->speed > 0.0f) || !finite(b->speed)) return "a bullet that does not move";
    }
    Pool* diamonds = const_cast<Pool*>(&g.diamond_pool);
    for (int i = 0; i < diamonds->capacity; i++)
        if (pool_slot_used(diamonds, i) && (!finite(pool_at<Diamond>(diamonds, i)->position) ||
                                            !finite(pool_at<Diamond>(diamonds, i)->remove_timer)))
            return "diamond";
    for (const Pool* p : {&g.bomb_pool, &g.heal_pool, &g.magnet_pool}) {
        Pool* q = const_cast<Pool*>(p);
        // Bomb, Heal and Magnet all start with their position and appear timer.
        for (int i = 0; i < q->capacity; i++)
            if (pool_slot_used(q, i) && (!finite(pool_at<Bomb>(q, i)->position) ||
                                         !finite(pool_at<Bomb>(q, i)->appear_timer)))
                return "pickup";
    }
    if (!finite(g.bomb_area.appear_timer) || !finite(g.bomb_area.disappear_timer))
        return "bomb area";
    if (g.hit_particles.live > HIT_PARTICLE_CAPACITY) return "hit particle count";
    for (const Particle& p : g.hit_particles.slots)
        if (p.active && (!finite(p.position) || !finite(p.size) || !finite(p.alpha)))
            return "hit particle";
    for (const Particle& p : g.pickup_particles.slots)
        if (p.active && (!finite(p.position) || !finite(p.size) || !finite(p.alpha)))
            return "sparkle";
    for (uint32_t i = 0; i < g.water_vertex_count * 3; i++)
        if (!finite(g.water_vertices[i])) return "water";
    return "";
}

// A few seconds of scripted play touching every timed path: the skins popup
// in the lobby, steering, every enemy type near the player, a bomb blast
// (the slow-motion dip), a heal, a magnet, a diamond that levels up, the
// upgrade choice and its slow-motion ramp, death and the game-over screen.
// Returns the first fault found, or "".
std::string play_a_few_seconds() {
    start_world();
    GameState& g = game;
    const Tunables& t = tunables;
    g.skins_open = 1;
    skins_popup.appear_timer = t.skins_appear_duration;
    for (int f = 0; f < LOBBY_FRAMES; f++) {
        if (f == LOBBY_FRAMES / 2) {
            g.skins_closing = 1;
            skins_popup.disappear_timer = t.skins_disappear_duration;
        }
        game_update(DT);
        tween_advance(DT);
        std::string fault = world_fault(0.0f, f % 3 == 0);
        if (!fault.empty()) return "lobby frame " + std::to_string(f) + ": " + fault;
    }
    g.skins_open = g.skins_ready = g.skins_closing = 0;
    g.in_lobby = 0;

    uint32_t xp_start = 0;
    for (int f = 0; f < PLAY_FRAMES; f++) {
        switch (f) {
        case 0:
            for (uint8_t type = 0; type < 6; type++) place_enemy(type, 60.0f * type, 4.0f);
            place_enemy(6, 200.0f, 12.0f);
            g.joystick_active = 1;
            g.joystick_origin = {100, 100};
            g.joystick_grab = {140, 130};
            break;
        case 20:
            g.joystick_active = 0;
            g.move_right = 1;
            break;
        case 30:
            g.move_right = 0;
            if (Bomb* b = place_at_player<Bomb>(&g.bomb_pool))
                b->appear_timer = t.bomb_appear_duration;
            break;
        case 35:
            if (Heal* h = place_at_player<Heal>(&g.heal_pool))
                h->appear_timer = t.heal_appear_duration;
            break;
        case 38:
            if (Magnet* m = place_at_player<Magnet>(&g.magnet_pool))
                m->appear_timer = t.magnet_appear_duration;
            break;
        case 40:
            xp_start = g.xp = g.xp_next_threshold - 10;
            place_at_player<Diamond>(&g.diamond_pool);
            break;
        case 90:
            if (!g.game_over) player_die();
            break;
        }
        if (g.level_up_open && g.level_up_ready) apply_upgrade(g.level_up_option_a);
        const float run_time = g.run_time;
        game_update(DT);
        tween_advance(DT);
        std::string fault = world_fault(run_time, f % 3 == 0 || f == PLAY_FRAMES - 1);
        if (!fault.empty()) return "play frame " + std::to_string(f) + ": " + fault;
    }
    // Each diamond pays once: the one placed and one per kill.
    uint32_t kills = 0;
    for (uint16_t k : g.kills_by_type) kills += k;
    if (xp_start > 0 && g.xp - xp_start > 10 * (1 + kills))
        return "diamonds paid " + std::to_string(g.xp - xp_start) + " xp for " +
               std::to_string(1 + kills) + " diamonds";
    return "";
}

// The valid range of one element as the table gives it, with the other
// values at their built-in ones.
struct Edges {
    float lo, hi;
    bool off;  // 0 is valid too
};

Edges edges_of(const TunableInfo& info, int i) {
    const TunableLimit& e =
        info.limit.check == TunableCheck::elements ? info.elements[i] : info.limit;
    const float* d = reinterpret_cast<const float*>(
        reinterpret_cast<const char*>(&TUNABLE_DEFAULTS) + info.offset);
    switch (e.check) {
    case TunableCheck::off_or_range:
        return {e.lo, e.hi, true};
    case TunableCheck::after_previous:
        return {d[i - 1] + e.lo, e.hi, false};
    case TunableCheck::armed_speed:
        return {TUNABLE_DEFAULTS.enemy_bullet_intervals[i] > 0.0f ? e.lo : 0.0f, e.hi, false};
    case TunableCheck::zoom:
        return {e.lo, TUNABLE_DEFAULTS.iso_ortho[0] - e.hi, false};
    default:
        return {e.lo, e.hi, false};
    }
}

bool within(float x, const Edges& e) { return (e.off && x == 0.0f) || (x >= e.lo && x <= e.hi); }

// Values at, just past and far past each edge of a range.
std::vector<float> probes_for(const Edges& e, bool integer) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> out = {e.lo, e.hi, 0.0f, -1.0f};
    if (integer) {
        for (float x : {e.lo - 1, e.hi + 1, -32768.0f, 32767.0f}) out.push_back(x);
    } else {
        auto past = [](float edge) { return std::max(std::fabs(edge) * 0.01f, 1e-4f); };
        for (float x : {e.lo - past(e.lo), e.hi + past(e.hi), -1e30f, 1e30f, inf, -inf,
                        std::numeric_limits<float>::quiet_NaN()})
            out.push_back(x);
    }
    return out;
}

std::string show(float x) {
    char text[32];
    snprintf(text, sizeof text, "%g", double(x));
    return text;
}

// Plays in a temporary directory: a death saves the best score, which must
// not land beside the program, where the end-to-end runs read it.
class TunableRangesTest : public ::testing::Test {
protected:
    Vec2 saved_screen = {};
    char dir[64] = "/tmp/tunable_ranges_XXXXXX";
    char old_cwd[1024] = "";
    void SetUp() override {
        saved_screen = game_screen;
        game_screen = {540.0f, 960.0f};
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
    }
    void TearDown() override {
        end_world();
        pool_destroy_all();
        game_screen = saved_screen;
        tunables = TUNABLE_DEFAULTS;
        EXPECT_EQ(chdir(old_cwd), 0);
        const std::string cmd = std::string("rm -rf ") + dir;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Applies the check (through the post-load hook), then plays. `name` is
    // how the messages name the probed value ("key" or "key[i]"); a change it
    // causes in a value that depends on it is named differently.
    void check_and_play(const std::string& what, const std::string& name, bool expect_change) {
        said_start();
        derive_config();
        const std::string err = said_text();
        const bool named = err.find(" " + name + " = ") != std::string::npos;
        if (expect_change) {
            EXPECT_TRUE(named) << what << ": no message naming " << name << ": " << err;
            EXPECT_NE(err.find("using"), std::string::npos) << what << ": " << err;
        } else {
            EXPECT_FALSE(named) << what << ": a valid value was reported: " << err;
        }
        said_start();
        const int again = tunables_check();
        const std::string err2 = said_text();
        EXPECT_EQ(again, 0) << what << ": the value used is not valid itself: " << err2;
        const std::string fault = play_a_few_seconds();
        EXPECT_EQ(fault, "") << what;
    }
};

TEST_F(TunableRangesTest, BuiltInValuesAreValid) {
    tunables = TUNABLE_DEFAULTS;
    said_start();
    EXPECT_EQ(tunables_check(), 0);
    EXPECT_EQ(said_text(), "");
    derive_config();
    EXPECT_EQ(play_a_few_seconds(), "");
}

// Every row of the table, every element, probed at, just past and far past
// each edge (and 0, -1, NaN, the infinities): the value is held within its
// range, each change is reported, and a few seconds of play keep the world
// finite, time running forward and the stores in bounds.
TEST_F(TunableRangesTest, EveryEdgeOfEveryRangeKeepsPlaySane) {
    char* base = reinterpret_cast<char*>(&tunables);
    int cases = 0;
    for (const TunableInfo& info : TUNABLE_TABLE) {
        if (info.limit.check == TunableCheck::none || info.limit.check == TunableCheck::direction)
            continue;
        const bool integer = info.type_flags == CONFIG_INT16;
        const int n = info.list_count > 0 ? info.list_count : 1;
        for (int i = 0; i < n; i++) {
            const Edges edges = edges_of(info, i);
            for (float probe : probes_for(edges, integer)) {
                tunables = TUNABLE_DEFAULTS;
                const std::string name = info.list_count > 0
                                             ? std::string(info.key) + "[" + std::to_string(i) + "]"
                                             : std::string(info.key);
                const std::string what = name + " = " + show(probe);
                const bool valid = within(probe, edges);
                if (integer) {
                    // Every integer probe fits 16 bits.
                    int16_t* p = reinterpret_cast<int16_t*>(base + info.offset);
                    *p = int16_t(probe);
                    check_and_play(what, name, !valid);
                    EXPECT_TRUE(within(float(*p), edges)) << what << " became " << *p;
                    if (valid) {
                        EXPECT_EQ(float(*p), probe) << what << ": a valid value was changed";
                    }
                } else {
                    float* p = reinterpret_cast<float*>(base + info.offset) + i;
                    *p = probe;
                    check_and_play(what, name, !valid);
                    EXPECT_TRUE(within(*p, edges)) << what << " became " << show(*p);
                    if (valid) {
                        EXPECT_EQ(*p, probe) << what << ": a valid value was changed";
                    }
                }
                cases++;
            }
        }
    }
    EXPECT_GT(cases, 1000);
}

// The floor of slow_motion_duration is the blast's dip in world time, no
// more and no less: at the floor time never runs backwards after a blast,
// however short the frame; just below it, it does.
TEST_F(TunableRangesTest, SlowMotionFloorIsTheBlastDip) {
    const TunableInfo* row = nullptr;
    for (const TunableInfo& info : TUNABLE_TABLE)
        if (strcmp(info.key, "slow_motion_duration") == 0) row = &info;
    ASSERT_NE(row, nullptr);
    const float floor = row->limit.lo;
    for (float duration : {floor, floor - 0.01f}) {
        tunables = TUNABLE_DEFAULTS;
        tunables.slow_motion_duration = duration;
        start_world();
        game.in_lobby = 0;
        if (Bomb* b = place_at_player<Bomb>(&game.bomb_pool)) b->appear_timer = 0.5f;
        game_update(DT);  // the blast
        ASSERT_GT(game.slow_motion_timer, 0.0f);
        game_update(0.001f);
        if (duration >= floor) {
            EXPECT_GE(game.world_dt, 0.0f) << duration;
        } else {
            EXPECT_LT(game.world_dt, 0.0f) << duration;
        }
    }
}

// Directions (the light and the camera offset): any zero, vertical,
// too-short, too-long or non-finite vector becomes a usable one.
TEST_F(TunableRangesTest, DirectionsStayUsable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vec3 probes[] = {
        {0, 0, 0},     {0, -20, 0},   {0, 20, 0},         {0, -1, 0},         {1e-9f, -20, 0},
        {0.3f, 0, 0},  {0, -0.5f, 0}, {1e30f, -1e30f, 0}, {1000, 1000, 1000}, {nan, -18, 5},
        {inf, -18, 5}, {8, -18, 5},   {0, 18, 12},
    };
    char* base = reinterpret_cast<char*>(&tunables);
    for (const TunableInfo& info : TUNABLE_TABLE) {
        if (info.limit.check != TunableCheck::direction) continue;
        for (const Vec3& probe : probes) {
            tunables = TUNABLE_DEFAULTS;
            Vec3* p = reinterpret_cast<Vec3*>(base + info.offset);
            *p = probe;
            std::string what = std::string(info.key) + " = " + show(probe.x) + "," + show(probe.y) +
                               "," + show(probe.z);
            const double len = std::sqrt(double(probe.x) * probe.x + double(probe.y) * probe.y +
                                         double(probe.z) * probe.z);
            const bool valid = std::isfinite(len) && len >= info.limit.lo && len <= info.limit.hi &&
                               (probe.x != 0 || probe.z != 0) &&
                               std::hypot(probe.x, probe.z) >= 5e-4 * len;
            check_and_play(what, info.key, !valid);
            const float l = std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
            EXPECT_TRUE(finite(*p)) << what;
            EXPECT_GE(l, info.limit.lo * 0.999f) << what;
            EXPECT_LE(l, info.limit.hi * 1.001f) << what;
            EXPECT_TRUE(p->x != 0.0f || p->z != 0.0f) << what;
        }
    }
    // A vertical light still lights straight down.
    tunables = TUNABLE_DEFAULTS;
    tunables.light_dir = {0, -20, 0};
    said_start();
    derive_config();
    said_text();
    EXPECT_FLOAT_EQ(tunables.light_dir_unit.y, -1.0f);
}

}  // namespace
