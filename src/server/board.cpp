// board.cpp: the checks of a client's request, hashes, and the rate limits.
#include "server/board.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "game/daily.h"

bool board_refuse(BoardRefusal* refusal, int status, const char* format, ...) {
    refusal->status = status;
    va_list args;
    va_start(args, format);
    vsnprintf(refusal->error, sizeof refusal->error, format, args);
    va_end(args);
    // One line, whatever a formatted part held.
    for (char* c = refusal->error; *c; c++)
        if (*c == '\n' || *c == '\r') *c = ' ';
    return false;
}

namespace {

bool printable(char c) { return c >= 0x20 && c <= 0x7e; }

bool key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Decimal digits only, at most `max_digits`, into *value.
bool parse_digits(const char* text, size_t size, size_t max_digits, uint64_t* value) {
    if (size == 0 || size > max_digits) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < size; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + uint64_t(text[i] - '0');
    }
    *value = v;
    return true;
}

}  // namespace

// ---- what a request names ---------------------------------------------------------

bool board_check_name(const char* name, size_t size, BoardRefusal* refusal) {
    if (!name || size == 0) return board_refuse(refusal, 400, "no player name (?name=...)");
    if (size > BOARD_NAME_MAX)
        return board_refuse(refusal, 400, "a player name of at most %zu characters",
                            BOARD_NAME_MAX);
    for (size_t i = 0; i < size; i++)
        if (!printable(name[i]))
            return board_refuse(refusal, 400, "a player name of printable ASCII characters only");
    if (name[0] == ' ' || name[size - 1] == ' ')
        return board_refuse(refusal, 400, "a player name that starts or ends with a space");
    return true;
}

bool board_check_key(const char* key, size_t size, BoardRefusal* refusal) {
    if (!key || size == 0) return board_refuse(refusal, 401, "no player key (X-Torvane-Key)");
    if (size < BOARD_KEY_MIN || size > BOARD_KEY_MAX)
        return board_refuse(refusal, 401, "a player key of %zu to %zu characters", BOARD_KEY_MIN,
                            BOARD_KEY_MAX);
    for (size_t i = 0; i < size; i++)
        if (!key_char(key[i]))
            return board_refuse(refusal, 401, "a player key of letters, digits, '_' and '-' only");
    return true;
}

bool board_parse_limit(const char* text, size_t size, uint32_t* limit, BoardRefusal* refusal) {
    if (!text) {
        *limit = BOARD_LIMIT_DEFAULT;
        return true;
    }
    uint64_t v = 0;
    if (!parse_digits(text, size, 3, &v) || v < 1 || v > BOARD_LIMIT_MAX)
        return board_refuse(refusal, 400, "a limit of 1 to %u rows", BOARD_LIMIT_MAX);
    *limit = uint32_t(v);
    return true;
}

bool board_parse_board(const char* text, size_t size, uint32_t* daily_day, BoardRefusal* refusal) {
    constexpr char ALL[] = "all-time", DAILY[] = "daily/";
    constexpr size_t DAILY_LEN = sizeof DAILY - 1;
    if (size == sizeof ALL - 1 && memcmp(text, ALL, size) == 0) {
        *daily_day = 0;
        return true;
    }
    if (size == DAILY_LEN + DAILY_DATE_SIZE - 1 && memcmp(text, DAILY, DAILY_LEN) == 0) {
        char date[DAILY_DATE_SIZE];
        memcpy(date, text + DAILY_LEN, DAILY_DATE_SIZE - 1);
        date[DAILY_DATE_SIZE - 1] = '\0';
        uint32_t day = 0;
        if (daily_date_parse(date, &day)) {
            *daily_day = day;
            return true;
        }
        return board_refuse(refusal, 404,
                            "no daily board for that date (YYYY-MM-DD, 1970-01-02 to 2149-06-06)");
    }
    return board_refuse(refusal, 404, "no such board (all-time or daily/YYYY-MM-DD)");
}

std::string board_name(uint32_t daily_day) {
    if (daily_day == 0) return "all-time";
    char date[DAILY_DATE_SIZE];
    daily_date_text(daily_day, date);
    return std::string("daily/") + date;
}

bool board_parse_run_id(const char* text, size_t size, int64_t* id, BoardRefusal* refusal) {
    uint64_t v = 0;
    if (!parse_digits(text, size, 18, &v) || v == 0)
        return board_refuse(refusal, 404, "no such run (a run's id is a number from 1)");
    *id = int64_t(v);
    return true;
}

// ---- the replay, before it is played ------------------------------------------------

bool board_check_replay(const uint8_t* data, size_t size, const BoardBuild& build, int64_t now,
                        ReplayHeader* header, BoardRefusal* refusal) {
    if (size == 0) return board_refuse(refusal, 400, "an empty body; send the replay file's bytes");
    if (size > BOARD_BODY_MAX)
        return board_refuse(refusal, 413,
                            "a replay larger than this board takes (%zu bytes, at most %zu)", size,
                            BOARD_BODY_MAX);
    Replay replay;
    char error[200];
    if (!replay_parse(data, size, &replay, error, sizeof error))
        return board_refuse(refusal, 400, "not a readable replay: %s", error);
    const ReplayHeader& h = replay.header;
    if (strcmp(h.game_version, build.version) != 0)
        return board_refuse(refusal, 422, "made by version %s; this board plays version %s",
                            h.game_version, build.version);
    if (h.tunables_hash != build.tunables_hash)
        return board_refuse(refusal, 422,
                            "made with other game settings than this board's (version %s, "
                            "another config.txt)",
                            build.version);
    if (h.mode == ReplayMode::daily) {
        const uint32_t today = daily_day_of(now);
        if (today == 0 || h.daily_day > today + 1) {
            char date[DAILY_DATE_SIZE];
            daily_date_text(h.daily_day, date);
            return board_refuse(refusal, 422, "a daily run of %s, a day still to come", date);
        }
    }
    if (h.update_count > BOARD_UPDATES_MAX || !(h.game_time <= BOARD_GAME_TIME_MAX))
        return board_refuse(refusal, 413,
                            "a run longer than this board plays (%u updates, %.0f s; at most "
                            "%u updates and %.0f s)",
                            h.update_count, h.game_time, BOARD_UPDATES_MAX, BOARD_GAME_TIME_MAX);
    *header = h;
    return true;
}

// ---- small helpers --------------------------------------------------------------------

void board_sha256_hex(const void* data, size_t size, char out[BOARD_HASH_TEXT_SIZE]) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) || length != 32) {
        // Never a real digest: no stored replay or key can match it.
        memset(out, 'x', BOARD_HASH_TEXT_SIZE - 1);
        out[BOARD_HASH_TEXT_SIZE - 1] = '\0';
        return;
    }
    static const char HEX[] = "0123456789abcdef";
    for (unsigned int i = 0; i < 32; i++) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 15];
    }
    out[64] = '\0';
}

std::string board_address_shown(const char* address) {
    std::string a = address ? address : "";
    const bool uri = a.rfind("postgresql://", 0) == 0 || a.rfind("postgres://", 0) == 0;
    if (uri) {
        // scheme://user:password@host...: the password runs from the first
        // ':' after the scheme to the last '@' of the authority.
        const size_t from = a.find("://") + 3;
        size_t end = a.find_first_of("/?", from);
        if (end == std::string::npos) end = a.size();
        const size_t at = a.rfind('@', end);
        if (at != std::string::npos && at >= from) {
            const size_t colon = a.find(':', from);
            if (colon != std::string::npos && colon < at)
                a.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // A password given as a parameter (?password=... or "password=..." in a
    // key=value string), up to the next '&' or space.
    for (size_t at = a.find("password="); at != std::string::npos;
         at = a.find("password=", at + 1)) {
        const size_t from = at + 9;
        size_t end = a.find_first_of("& ", from);
        if (end == std::string::npos) end = a.size();
        a.replace(from, end - from, "***");
    }
    return board_log_text(a.data(), a.size(), 400);
}

std::string board_log_text(const char* text, size_t size, size_t max) {
    std::string out;
    const size_t n = size < max ? size : max;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (printable(char(c)) && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (size > max) out += "...";
    return out;
}

// ---- rate limits ------------------------------------------------------------------------

namespace {

constexpr size_t RATE_ADDRESS_SIZE = 64;
constexpr uint32_t RATE_PROBES = 32;  // slots looked at for one address

struct RateSlot {
    char address[RATE_ADDRESS_SIZE];  // empty: free
    double tokens[2];
    double updated[2];  // seconds, when the tokens were last counted
    double seen;        // the last request from this address
};

struct RateTable {
    std::mutex lock;
    uint32_t per_minute[2] = {10, 120};
    RateSlot slots[BOARD_RATE_SLOTS];
};
RateTable rates;

uint32_t address_hash(const char* a) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (; *a; a++) h = (h ^ uint8_t(*a)) * 16777619u;
    return h;
}

}  // namespace

void board_rate_configure(uint32_t posts_per_minute, uint32_t reads_per_minute) {
    std::lock_guard<std::mutex> hold(rates.lock);
    rates.per_minute[0] = posts_per_minute;
    rates.per_minute[1] = reads_per_minute;
}

void board_rate_reset() {
    std::lock_guard<std::mutex> hold(rates.lock);
    for (RateSlot& s : rates.slots) s = RateSlot{};
}

bool board_rate_take(const char* address, BoardRateKind kind, double now, uint32_t* retry_after) {
    const int k = kind == BoardRateKind::post ? 0 : 1;
    std::lock_guard<std::mutex> hold(rates.lock);
    const double per_minute = rates.per_minute[k];
    if (per_minute == 0) return true;
    char key[RATE_ADDRESS_SIZE];
    snprintf(key, sizeof key, "%s", address ? address : "");

    // The address's slot, else a free one, else the one idle longest, among
    // the few slots the address hashes to.
    const uint32_t start = address_hash(key) % BOARD_RATE_SLOTS;
    RateSlot* slot = nullptr;
    RateSlot* spare = nullptr;
    for (uint32_t i = 0; i < RATE_PROBES; i++) {
        RateSlot& s = rates.slots[(start + i) % BOARD_RATE_SLOTS];
        if (s.address[0] && strcmp(s.address, key) == 0) {
            slot = &s;
            break;
        }
        if (!spare || (spare->address[0] && (!s.address[0] || s.seen < spare->seen))) spare = &s;
    }
    if (!slot) {
        slot = spare;
        *slot = RateSlot{};
        memcpy(slot->address, key, sizeof key);
        for (int i = 0; i < 2; i++) {
            slot->tokens[i] = rates.per_minute[i];
            slot->updated[i] = now;
        }
    }
    slot->seen = now;
    const double rate = per_minute / 60.0;  // tokens a second
    const double elapsed = now - slot->updated[k];
    if (elapsed > 0) slot->tokens[k] = std::fmin(per_minute, slot->tokens[k] + elapsed * rate);
    slot->updated[k] = now;
    if (slot->tokens[k] >= 1.0) {
        slot->tokens[k] -= 1.0;
        return true;
    }
    *retry_after = uint32_t(std::ceil((1.0 - slot->tokens[k]) / rate));
    if (*retry_after == 0) *retry_after = 1;
    return false;
}
