// game_hooks.cpp: the game's AppHooks table.
#include "presentation/game_hooks.h"

#include "engine/config.h"
#include "engine/engine.h"
#include "game/flow.h"
#include "game/tunables.h"
#include "game/world.h"
#include "presentation/assets.h"
#include "presentation/controls.h"
#include "presentation/menus.h"
#include "presentation/online.h"
#include "presentation/replays.h"
#include "presentation/save.h"
#include "presentation/scene.h"
#include "presentation/screens.h"
#include "presentation/settings.h"
#include "presentation/sounds.h"

namespace {

void init_hook() {
    // The simulation keeps its own clock (a run replays from its inputs
    // alone), reads the screen's size and shows its texts on labels.
    game_screen = {screen_w, screen_h};
    game_request_interlude = game_on_request_interlude;
    screens_install_text_sink();
    game_init();
    menus_init();
    sounds_init();
    replays_init();
    online_init();
}

// The game's section of config.txt, and the saved settings read over the
// engine's once the file is in.
void register_config_hook() {
    register_game_config();
    config_add_hook(settings_load);
}

void shutdown_hook() {
    online_shutdown();
    replays_shutdown();
    sounds_shutdown();
    menus_shutdown();
    game_shutdown();
}

// A best score the update raised is saved, and its events are drained into
// sounds, in the same frame.
void update_hook(float dt) {
    game_screen = {screen_w, screen_h};
    if (replays_watching()) {
        replays_watch_update(dt);
    } else {
        replays_before_update(dt);
        game_update(dt);
        replays_after_update();
    }
    // Q asks first while a run is on (in play, paused or choosing an upgrade).
    engine.quit_needs_confirm = !game.in_lobby && !game.game_over;
    menus_update(dt);
    online_update(engine_time());
    save_best_score_if_raised();
    sounds_update(dt);
}

void render_hook() {
    // Every frame, also while the world is frozen (P), which stops updates.
    settings_follow_fullscreen_key();
    game_render();
    sounds_render();
}

}  // namespace

const AppHooks game_hooks = {
    .init = init_hook,
    .shutdown = shutdown_hook,
    .update = update_hook,
    .render = render_hook,
    .register_config = register_config_hook,
    .resize = nullptr,
    .pause = screens_pause,
    .host_away = sounds_host_away,
    .user_gesture = sounds_open,
    .request_interlude = game_on_request_interlude,
    .gamepad_stick = controls_gamepad_stick,
    .key_down = screens_key_down,
    .key_repeat = nullptr,
    .key_up = controls_key_up,
    .mouse_down = screens_mouse_down,
    .mouse_up = controls_mouse_up,
    .mouse_move = controls_mouse_move,
};
