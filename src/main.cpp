// main.cpp: the program entry: run the engine with the game's hooks.
#include "engine/engine.h"
#include "presentation/hooks.h"

int main() { return engine_run(&game_hooks); }
