// game_hooks.h: the game's AppHooks table.
#pragma once
#include "engine/hooks.h"

extern const AppHooks game_hooks;
