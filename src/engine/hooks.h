// hooks.h: AppHooks, the fixed table through which the engine calls the game.
#pragma once
#include "engine/keys.h"
#include "engine/types.h"

// Seventeen slots in fixed order; a null slot is skipped.
struct AppHooks {
    void (*init)();                              // once, after the configuration is loaded
    void (*shutdown)();                          // once, after the main loop ends
    void (*update)(float dt);                    // every frame unless the engine is paused
    void (*render)();                            // every frame, after the buffers are cleared
    void (*register_config)();                   // once, before "config.txt" is read
    void (*resize)();                            // logical size changed (after init)
    void (*pause)();                             // a host platform asks the game to pause
    void (*host_away)(bool away);                // minimised or hidden (true), or shown again
    void (*user_gesture)();                      // first key, click or touch (sound may start)
    void (*request_interlude)();                 // the game asks the platform for an interlude
    void (*gamepad_stick)(Vec2 stick);           // pad in use: left stick each frame, y down
    void (*key_down)(KeyCode code, int mods);    // press not consumed by the engine
    void (*key_repeat)(KeyCode code, int mods);  // auto-repeat
    void (*key_up)(KeyCode code, int mods);      // release
    void (*mouse_down)(Vec2 pos, bool is_left);  // logical units, origin top-left
    void (*mouse_up)(Vec2 pos, bool is_left);
    void (*mouse_move)(Vec2 pos);
};
