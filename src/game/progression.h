// progression.h: experience levels, the level-up choice, upgrade texts and
// the confetti.
#pragma once
#include <cstdint>

#include "game/state.h"

constexpr int XP_STEP_COUNT = 48;
constexpr float CONFETTI_GRAVITY = 400.0f;  // points per second squared

// 0, then 60 + 20k for k = 1..47.
extern const uint16_t XP_STEPS[XP_STEP_COUNT];

void build_xp_tables();

// Loads xp_level_start, xp_needed and xp_next_threshold for `level`; levels
// past the last table entry reuse it.
void load_level_entries(uint16_t level);

void level_up();

struct UpgradeTexts {
    char gain[128];   // e.g. "+20%"
    char word1[128];  // e.g. "Bullet"
    char word2[128];  // e.g. "Damage"
};
UpgradeTexts upgrade_texts(uint8_t kind);

void apply_upgrade(uint8_t kind);

// The player's pick on the level-up screen: apply_upgrade(kind), once per
// opening. Picks while the screen is not open, or after one was taken and the
// screen has not closed yet (its closing may wait for an interlude), are
// ignored; false then.
bool level_up_choose(uint8_t kind);

// The pick the presentation left in game.level_up_pick (1 the left offer, 2
// the right one), taken through level_up_choose and cleared: the first step
// of every update.
void level_up_take_pick();

// Whether a choice was taken on the level-up screen still open; and the
// clean slate of a new run.
bool level_up_choice_taken();
void level_up_forget_choice();

void close_level_up();
void confetti_step(float dt);
