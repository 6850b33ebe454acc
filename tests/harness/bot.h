// bot.h: a simple player for long scripted runs (the soak run, the play
// benchmark): it backs away from the nearest enemy once one comes close,
// otherwise drives to the nearest diamond, otherwise drifts back to the
// middle of the map. It reads the simulation's state only, so it links
// with the simulation and the engine alone.
#pragma once

// Which of the four steering directions to hold this frame (up is -z,
// right is +x, as the keys move the tank).
struct BotSteer {
    bool up, down, left, right;
};

// What the bot steers now, from the player's and the world's positions.
BotSteer bot_steer();
