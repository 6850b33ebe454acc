// screens.h: moving between lobby, skins popup, play, pause, level-up
// choice and game over: the key and pointer handlers, the skins popup's
// opening and closing, the host pause slot, and the lobby labels.
#pragma once
#include "engine/hooks.h"

// key_down hook.
void screens_key_down(KeyCode code, int mods);
// mouse_down hook; both buttons act alike.
void screens_mouse_down(Vec2 pos, bool is_left);
// Ends the skins popup (slide-out) and saves the skin.
void close_skins();
// pause hook: a host platform asks the game to pause.
void screens_pause();
// Sets the lobby's best-score text and hides the hint as start-up requires.
void screens_init_lobby_labels();
// Connects the simulation's texts to the labels that show them.
void screens_install_text_sink();
