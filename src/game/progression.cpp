// progression.cpp: level tables, the level-up choice, upgrade texts,
// applying an upgrade, closing the choice, and the confetti.
#include "game/sim_math.h"
#include "game/progression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/files.h"
#include "engine/rng.h"
#include "engine/tween.h"
#include "game/enemies.h"
#include "game/events.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/texts.h"

namespace {

// Two fair draws agree about one time in ten, so 32 agreeing draws in a row
// (odds about 1e-31) only come from a generator that has stopped varying.
constexpr int OFFER_DRAW_TRIES = 32;

// A choice was taken on the level-up screen that is still open (its closing
// may wait for an interlude); further choices are ignored until it closes.
bool choice_taken;

constexpr std::array<uint16_t, XP_STEP_COUNT> build_steps() {
    std::array<uint16_t, XP_STEP_COUNT> s{};
    for (int k = 1; k < XP_STEP_COUNT; k++) s[k] = uint16_t(60 + 20 * k);
    return s;
}
constexpr std::array<uint16_t, XP_STEP_COUNT> STEPS = build_steps();

// Rounds to the nearest integer, halves away from zero.
int round_half_away(float v) { return int(std::lround(v)); }

const char* const UPGRADE_WORDS[UPGRADE_KIND_COUNT][2] = {
    {"Bullet", "Damage"},   {"Bullet", "Speed"},   {"Shooting", "Rate"}, {"Shooting", "Range"},
    {"Movement", "Speed"},  {"Maximum", "Health"}, {"Bomb", "Damage"},   {"Bomb", "Range"},
    {"Magnet", "Duration"}, {"Magnet", "Range"},
};

// One confetti colour channel from the hue wheel, as a byte.
uint8_t channel(float c) { return uint8_t((c + 0.2f) * 255.0f); }

void spawn_confetti() {
    GameState& g = game;
    memset(g.confetti, 0, sizeof g.confetti);
    g.confetti_active = 1;
    for (ConfettiPiece& p : g.confetti) {
        p.x = rng_float() * game_screen.x;
        p.y = rng_float() * game_screen.y - game_screen.y;  // start above the top edge
        p.duration = 2.0f + 2.0f * rng_float();
        p.vx = 100.0f * rng_float() - 50.0f;
        p.vy = 100.0f + 300.0f * rng_float();
        p.size = p.start_size = 20.0f + 25.0f * rng_float();
        float h = 360.0f * rng_float();
        float x = 0.8f * (1.0f - std::fabs(float(sim_fmod(double(h / 60.0f), 2.0)) - 1.0f));
        float r, gr, b;
        if (h < 60)
            r = 0.8f, gr = x, b = 0;
        else if (h < 120)
            r = x, gr = 0.8f, b = 0;
        else if (h < 180)
            r = 0, gr = 0.8f, b = x;
        else if (h < 240)
            r = 0, gr = x, b = 0.8f;
        else if (h < 300)
            r = x, gr = 0, b = 0.8f;
        else
            r = 0.8f, gr = 0, b = x;
        p.color = {channel(r), channel(gr), channel(b)};
        p.rotation = 360.0f * rng_float();
        p.rotation_speed = 300.0f + 300.0f * rng_float();
        if (!(rng_float() > 0.5f)) p.rotation_speed = -p.rotation_speed;
        p.active = 1;
    }
}

// Two different upgrade kinds drawn at random, each rounded from 9r. The
// draw is repeated while both agree; a generator that keeps agreeing (a
// broken or constant stream) ends the draw after OFFER_DRAW_TRIES, and the
// second offer becomes the first kind in table order that differs from the
// first offer.
void draw_offers(uint8_t* option_a, uint8_t* option_b) {
    int a = 0, b = 0;
    for (int tries = 0; tries < OFFER_DRAW_TRIES; tries++) {
        a = round_half_away(rng_float() * 9.0f);
        b = round_half_away(rng_float() * 9.0f);
        if (a != b) break;
    }
    a = std::clamp(a, 0, UPGRADE_KIND_COUNT - 1);
    b = std::clamp(b, 0, UPGRADE_KIND_COUNT - 1);
    if (a == b) b = a == 0 ? 1 : 0;
    *option_a = uint8_t(a);
    *option_b = uint8_t(b);
}

}  // namespace

const uint16_t XP_STEPS[XP_STEP_COUNT] = {
#define S(k) STEPS[k]
    S(0),  S(1),  S(2),  S(3),  S(4),  S(5),  S(6),  S(7),  S(8),  S(9),  S(10), S(11),
    S(12), S(13), S(14), S(15), S(16), S(17), S(18), S(19), S(20), S(21), S(22), S(23),
    S(24), S(25), S(26), S(27), S(28), S(29), S(30), S(31), S(32), S(33), S(34), S(35),
    S(36), S(37), S(38), S(39), S(40), S(41), S(42), S(43), S(44), S(45), S(46), S(47),
#undef S
};

void build_xp_tables() {
    GameState& g = game;
    uint32_t start = 0;
    for (int k = 0; k < LEVEL_TABLE_SIZE; k++) {
        g.xp_needed_table[k] = XP_STEPS[std::min(k, XP_STEP_COUNT - 1)];
        g.xp_level_start_table[k] = start;
        g.xp_threshold_table[k] = start + g.xp_needed_table[k];
        start += g.xp_needed_table[k];
    }
}

void load_level_entries(uint16_t level) {
    GameState& g = game;
    if (level < LEVEL_TABLE_SIZE) {
        g.xp_level_start = g.xp_level_start_table[level];
        g.xp_needed = g.xp_needed_table[level];
        g.xp_next_threshold = g.xp_threshold_table[level];
        return;
    }
    // Past the table every level needs the last step again, continuing from
    // where the previous level ended.
    const int last = LEVEL_TABLE_SIZE - 1;
    uint32_t extra = uint32_t(level - last);
    g.xp_needed = g.xp_needed_table[last];
    g.xp_level_start = g.xp_level_start_table[last] + extra * g.xp_needed;
    g.xp_next_threshold = g.xp_level_start + g.xp_needed;
}

UpgradeTexts upgrade_texts(uint8_t kind) {
    UpgradeTexts t{};
    if (kind >= UPGRADE_KIND_COUNT) return t;
    uint8_t n = game.upgrade_levels[kind];
    // A count that would wrap past 255 stays at the current count (+0%).
    uint8_t next_n = n == 255 ? n : uint8_t(n + 1);
    float current = upgrade_value_at(kind, n);
    float next = upgrade_value_at(kind, next_n);
    float gain = kind == UPGRADE_FIRE_RATE
                     ? (1.0f / next - 1.0f / current) / (1.0f / current) * 100.0f
                     : (next - current) / current * 100.0f;
    format_into(t.gain, sizeof t.gain, "+%.0f%%", double(gain));
    format_into(t.word1, sizeof t.word1, "%s", UPGRADE_WORDS[kind][0]);
    format_into(t.word2, sizeof t.word2, "%s", UPGRADE_WORDS[kind][1]);
    return t;
}

void level_up() {
    GameState& g = game;
    g.level_up_appear_timer = tunables.level_up_appear_duration;
    g.level_up_open = 1;
    game_event_push(GameEvent::level_up);
    g.slow_motion_timer = 0.0f;
    spawn_confetti();

    if (g.level < 0xFFFF) g.level += 1;
    load_level_entries(g.level);
    char text[128];
    format_into(text, sizeof text, "Level %d", g.level);
    game_set_text(GameText::level, text);
    update_spawn_weights();

    draw_offers(&g.level_up_option_a, &g.level_up_option_b);
    choice_taken = false;

    UpgradeTexts ta = upgrade_texts(g.level_up_option_a);
    UpgradeTexts tb = upgrade_texts(g.level_up_option_b);
    game_set_text(GameText::offer_a_gain, ta.gain);
    game_set_text(GameText::offer_a_word1, ta.word1);
    game_set_text(GameText::offer_a_word2, ta.word2);
    game_set_text(GameText::offer_b_gain, tb.gain);
    game_set_text(GameText::offer_b_word1, tb.word1);
    game_set_text(GameText::offer_b_word2, tb.word2);
}

void apply_upgrade(uint8_t kind) {
    GameState& g = game;
    if (kind >= UPGRADE_KIND_COUNT) return;
    // The count stops at 255 rather than wrapping back to 0.
    if (g.upgrade_levels[kind] < 255) g.upgrade_levels[kind] += 1;
    if (kind == UPGRADE_MAX_HEALTH) g.player_hp = max_health_at(g.upgrade_levels[kind]);
    interlude_gate(close_level_up);
}

bool level_up_choose(uint8_t kind) {
    if (!game.level_up_open || choice_taken) return false;
    choice_taken = true;
    game_event_push(GameEvent::upgrade_chosen);
    apply_upgrade(kind);
    return true;
}

void level_up_take_pick() {
    GameState& g = game;
    const uint8_t pick = g.level_up_pick;
    g.level_up_pick = 0;
    if (pick == 1) level_up_choose(g.level_up_option_a);
    if (pick == 2) level_up_choose(g.level_up_option_b);
}

bool level_up_choice_taken() { return choice_taken; }

void level_up_forget_choice() { choice_taken = false; }

void close_level_up() {
    GameState& g = game;
    tween_cancel(&g.xp_bar_value);
    choice_taken = false;
    g.level_up_open = 0;
    g.level_up_ready = 0;
    g.xp_bar_target = g.xp_bar_value = float(g.xp - g.xp_level_start) / float(g.xp_needed);
    g.slow_motion_timer = tunables.slow_motion_duration;
}

void confetti_step(float dt) {
    GameState& g = game;
    if (!g.confetti_active) return;
    bool any = false;
    for (ConfettiPiece& p : g.confetti) {
        if (!p.active) continue;
        p.t += dt;
        if (p.t > p.duration) {
            p.active = 0;
            continue;
        }
        any = true;
        double quarter = double(p.t / p.duration) * (M_PI / 2.0);
        p.size =
            p.start_size + float(1.0 - sim_cos(quarter)) * (0.2f * p.start_size - p.start_size);
        p.x += p.vx * dt;
        p.vy += CONFETTI_GRAVITY * dt;
        p.y += p.vy * dt;
        p.rotation += p.rotation_speed * dt;
    }
    if (!any) g.confetti_active = 0;
}
