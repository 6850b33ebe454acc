// hooks.cpp: the game's AppHooks table. Slots the game does not implement yet
// stay null and the engine skips them.
#include "presentation/hooks.h"

#include "game/tunables.h"

const AppHooks game_hooks = {
    .init = nullptr,
    .shutdown = nullptr,
    .update = nullptr,
    .render = nullptr,
    .register_config = register_game_config,
    .resize = nullptr,
    .pause = nullptr,
    .spare8 = nullptr,
    .request_interlude = nullptr,
    .spare10 = nullptr,
    .key_down = nullptr,
    .key_repeat = nullptr,
    .key_up = nullptr,
    .mouse_down = nullptr,
    .mouse_up = nullptr,
    .mouse_move = nullptr,
};
