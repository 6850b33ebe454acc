// online.h: the game as a client of a score board (torvane-board, its
// address config.txt's board_url). With online scores on (settings), every
// daily run that ends with the tank destroyed (or every such run, as the
// player chose) is put in the save folder's "outbox/" as its replay and
// sent in the background; the board plays it again and answers with its
// rank. Offline, or while the board is busy, a run waits there and is sent
// later, oldest first; a run the board refuses is dropped and the player
// told why. A name taken by another player keeps its runs waiting until
// the name changes.
//
// The player's secret key (the board keeps only its hash) is made at the
// first submission and kept in "board_key"; it is never shown or said.
#pragma once
#include <cstdint>
#include <vector>

#include "game/replay.h"

constexpr uint32_t ONLINE_OUTBOX_MAX = 32;  // runs waiting at most; the oldest goes first
constexpr uint32_t ONLINE_BOARD_ROWS = 10;
constexpr double ONLINE_RETRY_FIRST = 15.0;  // seconds before sending again after a failure
constexpr double ONLINE_RETRY_MAX = 600.0;

// Start-up (after the settings and the scores): finds the runs waiting.
void online_init();
void online_shutdown();
// Each frame: sends, takes answers, retries when due.
void online_update(double now);

// Whether a board is configured, and whether runs are being sent to it.
bool online_board_set();
bool online_enabled();

// A run ended with the tank destroyed: queued when online scores take it.
void online_run_ended(const ReplayHeader& header, const std::vector<uint8_t>& replay);

// What happened to the last run queued, for the game-over screen (empty
// when it was not queued), and to the runs waiting, for the scores screen.
const char* online_last_run_status();
const char* online_outbox_status();
uint32_t online_waiting();

// The day's board for the scores screen: its top rows and the player's rank.
struct OnlineRow {
    int64_t rank, id;
    char name[17];  // as the board gave it: printable ASCII
    uint64_t score;
    uint32_t level, kills;
};
struct OnlineBoard {
    bool loading, loaded;
    char message[128];  // while loading or after a failure
    uint32_t count;
    OnlineRow rows[ONLINE_BOARD_ROWS];
    int64_t my_rank;  // 0 when the player has no run on it
    uint64_t my_score;
    uint32_t revision;  // counts every change, for whoever shows it
};
// Fetches today's daily board (top ONLINE_BOARD_ROWS and the player's row).
void online_fetch_today();
const OnlineBoard& online_today();

// Fetches run `id`'s replay from the board and plays it once it is in
// (named `who` on its tag); false when it cannot be asked for now.
bool online_watch_run(int64_t id, const char* who);
bool online_watch_pending();

// Whether the bytes of a "board_key" file are a key this game makes: 43
// characters of base64url.
bool online_key_valid(const uint8_t* bytes, int32_t size);

// A name for a player who has not chosen one: "Tank" and four digits.
void online_default_name(char* out, uint32_t size);

// For tests: forgets everything, as at program start.
void online_reset_for_tests();
