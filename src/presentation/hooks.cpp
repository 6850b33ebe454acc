// hooks.cpp: the game's AppHooks table.
#include "presentation/hooks.h"

#include "engine/engine.h"
#include "game/flow.h"
#include "game/tunables.h"
#include "game/world.h"
#include "presentation/assets.h"
#include "presentation/controls.h"
#include "presentation/scene.h"
#include "presentation/screens.h"

namespace {

// Sets the simulation's clock, interlude request and text sink before game_init, so they are in
// place while it loads.
void init_hook() {
    // The simulation reads the engine's clock and shows its texts on labels.
    game_clock = engine_time;
    game_request_interlude = game_on_request_interlude;
    screens_install_text_sink();
    game_init();
}

}  // namespace

// Shutdown, update, render and config registration go straight to the game's own functions; key
// and mouse presses go to screens, releases, moves and the stick to controls, and resize and
// key_repeat stay null.
const AppHooks game_hooks = {
    .init = init_hook,
    .shutdown = game_shutdown,
    .update = game_update,
    .render = game_render,
    .register_config = register_game_config,
    .resize = nullptr,
    .pause = screens_pause,
    .spare8 = nullptr,
    .request_interlude = game_on_request_interlude,
    .gamepad_stick = controls_gamepad_stick,
    .key_down = screens_key_down,
    .key_repeat = nullptr,
    .key_up = controls_key_up,
    .mouse_down = screens_mouse_down,
    .mouse_up = controls_mouse_up,
    .mouse_move = controls_mouse_move,
};
