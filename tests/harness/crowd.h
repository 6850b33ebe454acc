// crowd.h: the crowded frame of the render benchmark and the reference-frame
// tests: full enemy and bullet pools around the player, full particle rings
// and the level-up screen with its confetti over the world.
#pragma once

// Which parts of the crowd to build (all by default; the benchmark's command
// line can leave some out to see what a frame's time is made of).
struct Crowd {
    bool enemies = true, bullets = true, particles = true, level_up = true, bars = true;
};

// Fills the running game's state with the crowd. Call after start-up, with
// the game out of the lobby or in it (it leaves the lobby).
void crowd_the_world(const Crowd& crowd);

// The crowd left out of an empty field: no enemies, bullets, particles or
// level-up screen.
constexpr Crowd EMPTY_FIELD = {false, false, false, false, false};
