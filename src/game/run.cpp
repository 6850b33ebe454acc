// run.cpp: a run's start, its inputs, the digest of its state and its tally.
#include "game/run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/config.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/events.h"
#include "game/flow.h"
#include "game/progression.h"
#include "game/world.h"

namespace {

// FNV-1a, 64 bits, fed field by field (never a record's padding).
struct Digest {
    // The FNV-1a offset basis. Each byte is XORed in and then multiplied by the FNV prime, so the
    // order of the fields decides the digest: feeding the same values in another order gives
    // another hash.
    uint64_t h = 0xcbf29ce484222325ull;

    // Bytes go in as they lie in memory, so a multi-byte value goes in in the host's byte order.
    void bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; i++) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v) { bytes(&v, 2); }
    void u32(uint32_t v) { bytes(&v, 4); }
    void u64(uint64_t v) { bytes(&v, 8); }
    void f32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        // Only NaN is folded to one pattern; 0.0 and -0.0 still feed different bits and so give
        // different digests.
        if (std::isnan(v)) bits = 0x7fc00000u;  // NaN payloads differ between platforms
        u32(bits);
    }
    void f64(double v) {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        if (std::isnan(v)) bits = 0x7ff8000000000000ull;
        u64(bits);
    }
    // The comma operator runs left to right, so x always goes in before y (and r, g, b in that
    // order).
    void v2(Vec2 v) { f32(v.x), f32(v.y); }
    void v3(Vec3 v) { f32(v.x), f32(v.y), f32(v.z); }
    void rgb(Rgb c) { u8(c.r), u8(c.g), u8(c.b); }
    // The length comes first so that adjacent strings cannot run together: "ab" then "c" and "a"
    // then "bc" feed different bytes.
    void str(std::string_view s) {
        u32(uint32_t(s.size()));
        bytes(s.data(), s.size());
    }
};

// Every used slot of a pool (its index, then the record by `add`), the
// count and the search cursor: together they decide where the next record
// lands.
template <typename T, typename Add>
void digest_pool(Digest& d, Pool& pool, Add add) {
    d.u16(pool.count);
    d.u16(pool.cursor);
    // The loop walks the whole capacity, not just count. For example, used slots 0 and 3 feed
    // count 2, the cursor, then 0 and its record, then 3 and its record. The same records in other
    // slots give another digest.
    for (int i = 0; i < pool.capacity; i++) {
        if (!pool_slot_used(&pool, i)) continue;
        d.u16(uint16_t(i));
        add(d, *pool_at<T>(&pool, i));
    }
}

void digest_particle(Digest& d, const Particle& p) {
    d.v3(p.position), d.v3(p.velocity), d.v3(p.start_velocity), d.v3(p.end_velocity);
    d.f32(p.t), d.f32(p.duration), d.f32(p.size), d.f32(p.start_size), d.f32(p.end_size);
    d.rgb(p.color), d.rgb(p.start_color), d.rgb(p.end_color);
    d.f32(p.alpha), d.f32(p.rotation), d.f32(p.rotation_speed);
}

template <int N>
void digest_ring(Digest& d, const ParticleRing<N>& ring) {
    d.u16(ring.next), d.u8(ring.active), d.u16(ring.live);
    for (int i = 0; i < N; i++) {
        // Inactive slots add nothing, so whatever a freed particle left behind in its slot cannot
        // change the digest.
        if (!ring.slots[i].active) continue;
        d.u16(uint16_t(i));
        digest_particle(d, ring.slots[i]);
    }
}

// Keys only the drawing reads: the camera and light, the colours, the bars'
// and labels' placement, the skins screen, the water, and how pickups and
// shakes look. Changing one of them cannot change a run.
constexpr std::string_view DRAWING_ONLY_KEYS[] = {
    "desc_color",
    "camera_offset",
    "light_dir",
    "light_ambiance",
    "bg_color",
    "ground_color",
    "shadow_ortho",
    "shadow_ortho_lobby",
    "joystick_area_color",
    "joystick_grab_color",
    "hp_bar_size",
    "hp_bar_bg_padding",
    "hp_bar_offset_y",
    "hp_bar_bg_color",
    "hp_bar_fill_color",
    "xp_bar_size",
    "xp_bar_y_portrait",
    "xp_bar_y_landscape",
    "xp_bar_bg_color",
    "xp_bar_fill_color1",
    "xp_bar_fill_color2",
    "xp_bar_label_color",
    "score_label_y_portrait",
    "score_label_y_landscape",
    "score_label_color",
    "diamond_remove_scale",
    "diamond_rotation_speed",
    "bomb_area_color",
    "heal_remove_scale",
    "magnet_above_player_offset",
    "camera_shake_amp",
    "skins_appear_duration",
    "skins_disappear_duration",
    "skins_camera_offset_x",
    "skins_camera_zoom",
    "skins_bg_offset_x",
    "skin_model_button_size",
    "skin_model_button_spacing",
    "skin_color_button_size",
    "skin_color_button_spacing",
    "water_amplitude",
    "water_roughness",
    "water_speed",
};

// A linear, case-sensitive comparison against the 43 keys above. It is called once per tunable by
// run_tunables_hash.
bool drawing_only(std::string_view key) {
    for (std::string_view k : DRAWING_ONLY_KEYS)
        if (k == key) return true;
    return false;
}

// Bytes a tunable's value takes in Tunables.
uint32_t tunable_size(const TunableInfo& info) {
    // The first flag that matches decides the size. A float array of list_count 5 takes 20 bytes,
    // which run_tunables_hash feeds as five floats. A size of 0 makes that tunable skipped.
    if (info.type_flags & CONFIG_INT16) return 2;
    if (info.type_flags & CONFIG_FLOAT) return 4;
    if (info.type_flags & CONFIG_VEC3) return 12;
    if (info.type_flags2 & CONFIG2_FLOAT_ARRAY) return 4u * info.list_count;
    return 0;  // colours: drawing only
}

}  // namespace

// The key must be a NUL-terminated string, since it is turned into a string_view by its length.
bool run_tunable_is_drawing_only(const char* key) { return drawing_only(key); }

Vec2 run_pointer(Vec2 pos) {
    // NaN is mapped to 0 first, because std::clamp would pass a NaN through. Worked value: 3.07 *
    // 8 = 24.56 rounds to 25, giving 3.125. A tie such as 0.0625 * 8 = 0.5 goes to the even 0
    // under the default rounding. A value of 150000 is held at 100000.
    auto step = [](float v) {
        if (std::isnan(v)) return 0.0f;
        v = std::clamp(v, -RUN_POINTER_LIMIT, RUN_POINTER_LIMIT);
        return std::nearbyint(v * POINTER_STEPS) / POINTER_STEPS;
    };
    return {step(pos.x), step(pos.y)};
}

RunStart run_start_now(uint32_t seed) {
    const GameState& g = game;
    RunStart s{};
    s.seed = seed;
    s.skin_model = g.skin_model;
    s.skin_color = g.skin_color;
    s.screen = game_screen;
    s.hull_angle = g.hull_angle;
    s.hull_target_angle = g.hull_target_angle;
    s.turret_angle = g.turret_angle;
    s.turret_target_angle = g.turret_target_angle;
    // run_begin rebuilds this difference from a clock of 0. A clock of 500 with a last interlude
    // at 380 gives an age of 120; on playback the clock is 0 and the last interlude is -120, so
    // the gate sees the same 120 seconds.
    s.interlude_age = game_clock() - g.last_interlude_time;
    return s;
}

void run_clear() {
    GameState& g = game;
    // The world every run starts from, and what a last run may have left
    // behind it: effects still fading, timers of the phase it ended in,
    // held input and a pending choice.
    reset_run();
    g.hit_particles = {};
    g.pickup_particles = {};
    for (ConfettiPiece& c : g.confetti) c = ConfettiPiece{};
    g.confetti_active = 0;
    g.paused = g.level_up_open = g.level_up_ready = g.level_up_pick = 0;
    g.interlude_done = 0;
    // run_state_hash counts a pending continuation and a taken level-up choice among its flags. A
    // leftover from the last run would therefore change the first digest.
    g.pending_continuation = nullptr;
    g.level_up_appear_timer = g.death_timer = g.game_over_appear_timer = 0.0f;
    g.slow_motion_timer = g.camera_shake_timer = g.world_dt = 0.0f;
    g.fire_timer = g.enemy_spawn_timer = 0.0f;
    g.level_up_option_a = g.level_up_option_b = 0;
    g.steer_dir = {0.0f, 0.0f, 0.0f};
    g.move_up = g.move_left = g.move_down = g.move_right = g.joystick_active = 0;
    g.joystick_origin = g.joystick_grab = g.pad_stick = {0.0f, 0.0f};
    level_up_forget_choice();
    game_events_clear();
}

void run_begin(const RunStart& s) {
    GameState& g = game;
    // Clearing first means nothing run_clear resets can override the start's fields set below.
    // Seeding after it means the generator begins the run from the seed's own state whatever
    // run_clear does.
    run_clear();

    // The setting the run was started in.
    g.skin_model = s.skin_model;
    g.skin_color = s.skin_color;
    game_screen = s.screen;
    g.hull_angle = s.hull_angle;
    g.hull_target_angle = s.hull_target_angle;
    g.turret_angle = s.turret_angle;
    g.turret_target_angle = s.turret_target_angle;
    // The gate's clock counts from the run's start, so its sums are the
    // same wherever the run is played again.
    game_clock_set(0.0);
    g.last_interlude_time = -s.interlude_age;
    rng_seed(s.seed);
    g.in_lobby = 0;
}

RunInput run_input_capture() {
    const GameState& g = game;
    RunInput in{};
    // Each held direction is one bit: up and right together give 1 | 8 = 9.
    in.keys = uint8_t((g.move_up ? RUN_KEY_UP : 0) | (g.move_left ? RUN_KEY_LEFT : 0) |
                      (g.move_down ? RUN_KEY_DOWN : 0) | (g.move_right ? RUN_KEY_RIGHT : 0));
    in.joystick_active = g.joystick_active ? 1 : 0;
    in.paused = g.paused ? 1 : 0;
    in.level_up_pick = g.level_up_pick;
    in.joystick_origin = g.joystick_origin;
    in.joystick_grab = g.joystick_grab;
    in.pad_stick = g.pad_stick;
    in.screen = game_screen;
    return in;
}

bool run_input_same(const RunInput& a, const RunInput& b) {
    // Floats are compared by their bits, so 0.0 and -0.0 differ and a NaN equals a NaN with the
    // same bits. Fields are compared one by one rather than as whole records, so padding never
    // counts.
    auto same = [](Vec2 u, Vec2 v) {
        return memcmp(&u.x, &v.x, 4) == 0 && memcmp(&u.y, &v.y, 4) == 0;
    };
    return a.keys == b.keys && a.joystick_active == b.joystick_active && a.paused == b.paused &&
           a.level_up_pick == b.level_up_pick && same(a.joystick_origin, b.joystick_origin) &&
           same(a.joystick_grab, b.joystick_grab) && same(a.pad_stick, b.pad_stick) &&
           same(a.screen, b.screen);
}

void run_input_apply(const RunInput& in) {
    GameState& g = game;
    // Bits of keys outside the four RUN_KEY_* values are ignored, while joystick_active and paused
    // are copied as they are, not reduced to 0 or 1.
    g.move_up = (in.keys & RUN_KEY_UP) != 0;
    g.move_left = (in.keys & RUN_KEY_LEFT) != 0;
    g.move_down = (in.keys & RUN_KEY_DOWN) != 0;
    g.move_right = (in.keys & RUN_KEY_RIGHT) != 0;
    g.joystick_active = in.joystick_active;
    g.paused = in.paused;
    g.level_up_pick = in.level_up_pick;
    g.joystick_origin = in.joystick_origin;
    g.joystick_grab = in.joystick_grab;
    g.pad_stick = in.pad_stick;
    game_screen = in.screen;
}

uint64_t run_state_hash() {
    GameState& g = game;
    Digest d;
    // Phases and their timers.
    for (uint8_t f :
         {g.in_lobby, g.paused, g.level_up_open, g.level_up_ready, g.game_over, g.death_done,
          g.game_over_ready, g.pause_button_active, g.interlude_done, g.level_up_pick,
          uint8_t(level_up_choice_taken()), uint8_t(g.pending_continuation != nullptr)})
        d.u8(f);
    for (float t : {g.level_up_appear_timer, g.death_timer, g.game_over_appear_timer,
                    g.slow_motion_timer, g.camera_shake_timer, g.world_dt})
        d.f32(t);
    d.f64(game_clock()), d.f64(g.last_interlude_time);

    // The tank and the input it steers by.
    d.v3(g.player_pos), d.v3(g.camera_focus), d.v3(g.steer_dir);
    for (float a : {g.hull_angle, g.hull_target_angle, g.turret_angle, g.turret_target_angle,
                    g.player_hp, g.player_blink_timer, g.fire_timer})
        d.f32(a);
    for (uint8_t k : {g.move_up, g.move_left, g.move_down, g.move_right, g.joystick_active})
        d.u8(k);
    d.v2(g.joystick_origin), d.v2(g.joystick_grab), d.v2(g.pad_stick);

    // Progress.
    d.u16(g.level);
    for (uint32_t x : {g.xp, g.xp_level_start, g.xp_needed, g.xp_next_threshold}) d.u32(x);
    d.f32(g.xp_bar_target);
    d.u64(g.score);
    for (uint16_t k : g.kills_by_type) d.u16(k);
    // The upgrade levels are fed as their raw bytes, all sizeof of the array.
    d.bytes(g.upgrade_levels, sizeof g.upgrade_levels);
    d.u8(g.level_up_option_a), d.u8(g.level_up_option_b);
    d.u8(g.skin_model), d.u8(g.skin_color);

    // Spawning, pickups and the ground the view covers.
    d.f32(g.enemy_spawn_timer), d.f32(g.spawn_radius), d.f32(g.spawn_weight_total);
    for (float w : g.spawn_weights) d.f32(w);
    for (float t : {g.bomb_spawn_timer, g.heal_spawn_timer, g.magnet_spawn_timer, g.magnet_timer})
        d.f32(t);
    d.u8(g.bomb_area.visible), d.v3(g.bomb_area.position);
    d.f32(g.bomb_area.appear_timer), d.f32(g.bomb_area.disappear_timer);
    for (float b : {g.move_min_x, g.move_max_x, g.move_min_z, g.move_max_z, g.view_min_x,
                    g.view_max_x, g.view_min_z, g.view_max_z})
        d.f32(b);
    d.v2(game_screen);

    // The pools, the rings and the confetti.
    digest_pool<Enemy>(d, g.enemy_pool, [](Digest& d, const Enemy& e) {
        d.v3(e.position), d.v3(e.direction);
        for (float f : {e.move_speed, e.target_heading, e.heading, e.max_hp, e.hp, e.blink_timer,
                        e.fire_timer})
            d.f32(f);
        d.u8(e.type);
    });
    digest_pool<Bullet>(d, g.bullet_pool, [](Digest& d, const Bullet& b) {
        d.v3(b.position), d.v3(b.direction), d.f32(b.speed), d.f32(b.heading), d.u8(b.owner);
    });
    digest_pool<Diamond>(d, g.diamond_pool, [](Digest& d, const Diamond& x) {
        d.v3(x.position), d.f32(x.remove_timer);
    });
    digest_pool<Bomb>(d, g.bomb_pool,
                      [](Digest& d, const Bomb& x) { d.v3(x.position), d.f32(x.appear_timer); });
    digest_pool<Heal>(d, g.heal_pool, [](Digest& d, const Heal& x) {
        d.v3(x.position), d.f32(x.appear_timer), d.f32(x.remove_timer);
    });
    digest_pool<Magnet>(d, g.magnet_pool, [](Digest& d, const Magnet& x) {
        d.v3(x.position), d.f32(x.appear_timer);
    });
    digest_ring(d, g.hit_particles);
    digest_ring(d, g.pickup_particles);
    d.u8(g.confetti_active);
    // An inactive piece adds only its active byte, so stale values in it do not count, but its
    // position in the array does.
    for (const ConfettiPiece& c : g.confetti) {
        d.u8(c.active);
        if (!c.active) continue;
        for (float f : {c.x, c.y, c.vx, c.vy, c.t, c.duration, c.size, c.start_size, c.rotation,
                        c.rotation_speed})
            d.f32(f);
        d.rgb(c.color);
    }

    // The generator.
    d.u32(rng.index);
    d.bytes(rng.state, sizeof rng.state);
    return d.h;
}

RunTally run_tally() {
    const GameState& g = game;
    RunTally t{};
    t.score = g.score;
    t.level = g.level;
    for (int i = 0; i < ENEMY_TYPE_COUNT; i++) {
        t.kills_by_type[i] = g.kills_by_type[i];
        // The total is summed in 32 bits from the 16-bit counts: counts of 10, 5 and 2 give 17.
        t.kills += g.kills_by_type[i];
    }
    return t;
}

uint64_t run_tunables_hash() {
    Digest d;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&tunables);
    // The table is walked in registration order, and each key's name is fed before its value.
    // Renaming a key or moving it in the table therefore changes the hash, while changing a
    // drawing-only key does not.
    for (const TunableInfo& info : TUNABLE_TABLE) {
        const uint32_t size = tunable_size(info);
        if (size == 0 || drawing_only(info.key)) continue;
        d.str(info.key);
        // Values by their bits, each float canonical (one NaN).
        if (info.type_flags & CONFIG_INT16) {
            int16_t v;
            // The value is copied out with memcpy from its byte offset rather than read through a
            // cast pointer.
            memcpy(&v, base + info.offset, 2);
            d.u16(uint16_t(v));
            continue;
        }
        // A VEC3 goes in as three floats and a float array as list_count floats, 4 bytes each.
        for (uint32_t at = 0; at < size; at += 4) {
            float v;
            memcpy(&v, base + info.offset + at, 4);
            d.f32(v);
        }
    }
    return d.h;
}
