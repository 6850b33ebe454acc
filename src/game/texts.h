// texts.h: the texts the simulation shows, routed to whoever displays them.
//
// The simulation never touches labels: it names the text and the
// presentation's sink puts it on the right label (tests install a recorder).
#pragma once
#include <cstdint>

enum class GameText : uint8_t {
    score,            // "Score: %d" on the heads-up display
    level,            // "Level %d" on the experience bar
    lobby_best,       // the lobby's "Best Score" label
    game_over_score,  // the game-over layout's "#s1"
    offer_a_gain,     // level-up labels "#11", "#12", "#13"
    offer_a_word1,
    offer_a_word2,
    offer_b_gain,  // "#21", "#22", "#23"
    offer_b_word1,
    offer_b_word2,
};

using GameTextSink = void (*)(GameText which, const char* text);

// Null by default: texts then go nowhere.
extern GameTextSink game_text_sink;

void game_set_text(GameText which, const char* text);
