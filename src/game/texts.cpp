// texts.cpp: the text sink.
#include "game/texts.h"

GameTextSink game_text_sink;

void game_set_text(GameText which, const char* text) {
    if (game_text_sink) game_text_sink(which, text);
}
