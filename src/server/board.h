// board.h: the score board's checks of what a client sends, kept apart from
// HTTP so they can be tested and fuzzed on their own. Every check takes the
// client's bytes as they came (any length, any byte), never throws, and on
// refusal fills a BoardRefusal: the HTTP status and one line saying what is
// wrong, fit to hand back to the client as it is.
//
// Also here: the per-address token buckets that bound how often one address
// may post or read, a fixed table that never grows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/replay.h"

// A run's replay as the board takes it. A 30-minute run at 60 updates a
// second is about 600 KB (docs/REPLAY.md), at 144 about 1.4 MB; 4 MiB holds
// the longest run the board verifies with room to spare, and bounds what one
// post may make the server hold in memory.
constexpr size_t BOARD_BODY_MAX = 4u << 20;

// The longest run the board re-simulates: 2^20 updates (two hours at 144
// updates a second, nearly five at 60) and four hours of game time. The
// simulation plays about 350 000 updates a second on one core
// (bench/replay_bench), so the longest run takes a few seconds.
constexpr uint32_t BOARD_UPDATES_MAX = 1u << 20;
constexpr double BOARD_GAME_TIME_MAX = 4 * 3600.0;

// A player's name: 1 to 16 characters of printable ASCII, no space first
// or last. A player's key: 32 to 128 characters of [A-Za-z0-9_-].
constexpr size_t BOARD_NAME_MAX = 16;
constexpr size_t BOARD_KEY_MIN = 32, BOARD_KEY_MAX = 128;

// Rows of a board answered at once.
constexpr uint32_t BOARD_LIMIT_DEFAULT = 10, BOARD_LIMIT_MAX = 100;

// A SHA-256 digest as 64 lowercase hex digits and its NUL.
constexpr size_t BOARD_HASH_TEXT_SIZE = 65;

struct BoardRefusal {
    int status;       // 400, 401, 403, 404, 409, 413, 422, 429, 503, ...
    char error[256];  // one line, no newline, safe to show a player
};

// Fills a refusal; returns false so a check can `return board_refuse(...)`.
bool board_refuse(BoardRefusal* refusal, int status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- what a request names ------------------------------------------------

bool board_check_name(const char* name, size_t size, BoardRefusal* refusal);
bool board_check_key(const char* key, size_t size, BoardRefusal* refusal);

// "limit": absent (null) gives the default; otherwise decimal digits only,
// 1 to BOARD_LIMIT_MAX.
bool board_parse_limit(const char* text, size_t size, uint32_t* limit, BoardRefusal* refusal);

// What follows "/v1/boards/": "all-time" (day 0) or "daily/YYYY-MM-DD" (that
// day). Refused with 404 when it names no board.
bool board_parse_board(const char* text, size_t size, uint32_t* daily_day, BoardRefusal* refusal);

// The board's name as answered: "all-time" or "daily/YYYY-MM-DD".
std::string board_name(uint32_t daily_day);

// A run's id in a path: decimal digits, 1 and up, within int64. Refused
// with 404 (no such run can exist).
bool board_parse_run_id(const char* text, size_t size, int64_t* id, BoardRefusal* refusal);

// ---- the replay, before it is played ----------------------------------------

// What the replay is checked against: this board's game version and the
// hash of the tunables it verifies with (run_tunables_hash at start-up).
struct BoardBuild {
    const char* version;
    uint64_t tunables_hash;
};

// Everything a replay is refused for without playing it: empty, too large,
// not a readable replay (the reader's own line), another version or other
// tunables, a daily run of a day still to come (more than a day ahead of
// `now`, the server's UTC clock in seconds), longer than the board plays.
// On success `header` holds the file's header (its tally is the client's
// claim, not yet believed).
bool board_check_replay(const uint8_t* data, size_t size, const BoardBuild& build, int64_t now,
                        ReplayHeader* header, BoardRefusal* refusal);

// ---- small helpers -------------------------------------------------------------

// Lowercase hex SHA-256 of bytes (a replay's identity, a key's stored form).
void board_sha256_hex(const void* data, size_t size, char out[BOARD_HASH_TEXT_SIZE]);

// A database address fit to print: the password of a "postgresql://" or
// "postgres://" URI (and a "password=" parameter) replaced by "***".
std::string board_address_shown(const char* address);

// Text from a client made safe for the log: printable ASCII kept, every
// other byte as \xNN, cut at `max` bytes of input with "...".
std::string board_log_text(const char* text, size_t size, size_t max = 200);

// ---- rate limits ---------------------------------------------------------------

// One token bucket per client address and kind of request, in a table of
// BOARD_RATE_SLOTS slots; when the table is full the slot idle longest is
// taken over (its address starts again with a full bucket). `per_minute` 0
// lets every request through. Thread-safe.
constexpr uint32_t BOARD_RATE_SLOTS = 4096;
enum class BoardRateKind : uint8_t { post, read };

void board_rate_configure(uint32_t posts_per_minute, uint32_t reads_per_minute);
// True when the request may go ahead (and spends a token); false with the
// seconds until a token is back in *retry_after.
bool board_rate_take(const char* address, BoardRateKind kind, double now_seconds,
                     uint32_t* retry_after);
void board_rate_reset();
