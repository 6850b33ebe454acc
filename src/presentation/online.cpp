// online.cpp: sending runs to the score board and reading the day's board.
#include "presentation/online.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "engine/say.h"
#include "game/daily.h"
#include "net/net.h"
#include "presentation/replays.h"
#include "presentation/save.h"
#include "presentation/scores.h"
#include "presentation/settings.h"

namespace {

using Json = nlohmann::json;

constexpr const char* KEY_FILE = "board_key";
constexpr const char* OUTBOX = "outbox";
constexpr uint32_t KEY_BYTES = 32;
// 32 bytes are 256 bits: 42 characters of 6 bits use 252 of them, and the 4 bits left over fill a
// 43rd character. online_key_valid checks for exactly this length.
constexpr uint32_t KEY_TEXT = 43;  // base64url of 32 bytes, unpadded
// Outbox ids stay below 2^30. add_waiting ignores files whose id is at or above this, and
// online_run_ended wraps next_id back to 1 when it gets here. Id 0 is never given out, which is
// why last_id 0 can mean "none".
constexpr uint32_t MAX_OUTBOX_ID = 1u << 30;

// All of this module's state, held in the single `on`. A slot is -1 while no request is in flight,
// and otherwise is the index net_start returned. Only outbox[0] is ever sent, so runs go out one
// at a time in outbox order.
struct Online {
    uint32_t outbox[ONLINE_OUTBOX_MAX];  // ids waiting, oldest first
    uint32_t waiting;
    uint32_t next_id;
    int32_t send_slot = -1;
    uint32_t sending_id;
    // Both are seconds on the clock that online_update is given. backoff 0 means the last answer
    // was not a transient failure.
    double retry_at;
    double backoff;
    bool held;  // the name is taken or the key refused: waits for a new name
    char held_name[PLAYER_NAME_MAX + 1];  // the name the runs were held for
    uint32_t last_id;                     // the outbox id of the last run queued, 0 for none
    char last_status[128];
    char outbox_status[128];
    char key[KEY_TEXT + 1];
    int32_t top_slot = -1, around_slot = -1, replay_slot = -1;
    char replay_who[48];
    OnlineBoard today;
    double now;
};
Online on;

// Id 12 gives "outbox/12.tvr". The same path is used to write, read and remove the run, and
// add_waiting parses the "<id>.tvr" part back into an id.
void outbox_name(uint32_t id, char* out, uint16_t size) {
    format_into(out, size, "%s/%u.tvr", OUTBOX, id);
}

// Text from the board, fit for a label: printable ASCII, one line, bounded.
void printable_copy(const std::string& from, char* out, size_t size) {
    size_t o = 0;
    for (char c : from) {
        if (o + 1 >= size) break;
        out[o++] = c >= 0x20 && c <= 0x7e ? c : '?';
    }
    out[o] = '\0';
}

// A key already in memory is reused. Reading KEY_TEXT + 1 bytes lets a longer file show up as 44
// bytes, which online_key_valid then rejects.
bool load_key() {
    if (on.key[0]) return true;
    if (!save_dir_file(KEY_FILE)) return false;
    uint8_t b[KEY_TEXT + 1];
    const int32_t n = file_read_prefix(b, sizeof b);
    if (online_key_valid(b, n)) {
        memcpy(on.key, b, KEY_TEXT);
        on.key[KEY_TEXT] = '\0';
        return true;
    }
    // The message is given only when the read returned a count rather than a negative value; false
    // then leads ensure_key to make a new key.
    if (n >= 0) say("save: %s is not a key this game made; making a new one\n", path_buffer);
    return false;
}

// The player's secret: read, or made (from the system's randomness) and
// kept at the first submission.
bool ensure_key() {
    // A key that was loaded or already made wins, so the randomness is drawn only when no usable
    // key exists.
    if (load_key()) return true;
    uint8_t raw[KEY_BYTES];
    if (getentropy(raw, sizeof raw) != 0) {
        say("online: no randomness to make a key with; runs wait\n");
        return false;
    }
    static const char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // acc collects the bits and each full 6 are turned into one character. acc loses its high bits
    // as it shifts, but at most 13 unread low bits are ever needed, so nothing still needed is
    // lost.
    uint32_t o = 0, bits = 0, acc = 0;
    for (uint8_t byte : raw) {
        acc = (acc << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            on.key[o++] = ALPHABET[(acc >> bits) & 63];
        }
    }
    if (bits > 0) on.key[o++] = ALPHABET[(acc << (6 - bits)) & 63];
    on.key[o] = '\0';
    // If the key cannot be saved, the key is cleared so that no run is sent under a key that would
    // be lost at exit. The next ensure_key then makes a fresh one.
    if (!save_write_file(KEY_FILE, on.key, KEY_TEXT)) {
        on.key[0] = '\0';
        return false;
    }
    return true;
}

// The board's address without a trailing slash; false when none is set.
bool base_url(char* out, uint16_t size) {
    // Trailing slashes are stripped so that "/v1/..." paths join with a single slash. An address
    // made only of slashes counts as none.
    format_into(out, size, "%s", engine.board_url);
    size_t n = strlen(out);
    while (n > 0 && out[n - 1] == '/') out[--n] = '\0';
    return n > 0;
}

// A held outbox is reported before a disabled one, so the player is told first about the name
// problem. With nothing waiting the line is empty.
void set_outbox_status() {
    if (on.waiting == 0)
        on.outbox_status[0] = '\0';
    else if (on.held)
        format_into(on.outbox_status, sizeof on.outbox_status,
                    "%u run%s waiting: choose another name in Settings", on.waiting,
                    on.waiting == 1 ? "" : "s");
    else if (!online_enabled())
        format_into(on.outbox_status, sizeof on.outbox_status,
                    "%u run%s waiting: online scores are off", on.waiting,
                    on.waiting == 1 ? "" : "s");
    else
        format_into(on.outbox_status, sizeof on.outbox_status, "%u run%s waiting to be sent",
                    on.waiting, on.waiting == 1 ? "" : "s");
}

// Needs waiting > 0. The file of outbox[0] is removed and the rest shift down one place, keeping
// their order.
void drop_first() {
    char name[64];
    outbox_name(on.outbox[0], name, sizeof name);
    save_remove_file(name);
    on.waiting--;
    memmove(on.outbox, on.outbox + 1, on.waiting * sizeof on.outbox[0]);
}

// Only the run of the last game shows a status line. Answers about older queued runs change only
// the outbox line.
void status_of(uint32_t id, const char* text) {
    if (id == on.last_id) format_into(on.last_status, sizeof on.last_status, "%s", text);
}

// Where a verified run stands, in words: "Rank 12 on today's board".
void describe_rank(const Json& j, char* out, uint16_t size) {
    // A missing or non-integer rank stays 0 and gives "Sent to …". For example, {"rank": 12,
    // "board": "daily/<today's date>"} gives "Rank 12 on today's board"; a daily board for another
    // date gives "its day's board"; any other board gives "the board".
    int64_t rank = 0;
    std::string board;
    if (auto it = j.find("rank"); it != j.end() && it->is_number_integer())
        rank = it->get<int64_t>();
    if (auto it = j.find("board"); it != j.end() && it->is_string()) board = it->get<std::string>();
    char where[64] = "the board";
    uint32_t day = 0;
    if (board == "all-time")
        format_into(where, sizeof where, "the all-time board");
    else if (board.rfind("daily/", 0) == 0 && daily_date_parse(board.c_str() + 6, &day))
        format_into(where, sizeof where, "%s",
                    day == scores_today() ? "today's board" : "its day's board");
    if (rank > 0)
        format_into(out, size, "Rank %" PRId64 " on %s", rank, where);
    else
        format_into(out, size, "Sent to %s", where);
}

// The parse is done without exceptions, so a body that is not JSON is marked discarded. If there
// is no string "error" field, the text falls back to e.g. "status 404".
std::string error_of(const NetResponse& r) {
    const Json j = Json::parse(r.body.begin(), r.body.end(), nullptr, false);
    if (!j.is_discarded() && j.is_object())
        if (auto it = j.find("error"); it != j.end() && it->is_string())
            return it->get<std::string>();
    char text[64];
    format_into(text, sizeof text, "status %d", int(r.status));
    return text;
}

// There are three outcomes. No answer, 429 or 5xx keeps the run and doubles the wait
// (ONLINE_RETRY_FIRST, then twice that, and so on, capped at ONLINE_RETRY_MAX). 201, or any other
// refusal, drops the run. 401 or 403 keep the run but hold the whole outbox until the name
// changes.
void send_answered(const NetResponse& r, bool failed) {
    const uint32_t id = on.sending_id;
    char text[160];
    if (failed || r.status == 429 || r.status >= 500) {
        // Not this run's fault: it waits and goes again later.
        on.backoff =
            on.backoff <= 0 ? ONLINE_RETRY_FIRST : std::min(on.backoff * 2, ONLINE_RETRY_MAX);
        on.retry_at = on.now + on.backoff;
        format_into(text, sizeof text, "Waiting to send: %s",
                    failed            ? "no answer from the board"
                    : r.status == 429 ? "the board is busy"
                                      : "the board is busy");
        status_of(id, text);
        set_outbox_status();
        return;
    }
    // Any real answer resets the doubling, so the next failure starts again from
    // ONLINE_RETRY_FIRST.
    on.backoff = 0;
    if (r.status == 201) {
        const Json j = Json::parse(r.body.begin(), r.body.end(), nullptr, false);
        describe_rank(j.is_discarded() ? Json::object() : j, text, sizeof text);
        status_of(id, text);
        drop_first();
    } else if (r.status == 401 || r.status == 403) {
        char why[100];
        printable_copy(error_of(r), why, sizeof why);
        format_into(text, sizeof text, "Not sent: %s", why);
        say("online: the board refused the name \"%s\": %s\n", settings.player_name, why);
        status_of(id, text);
        on.held = true;
    } else {
        // Refused for good (not a run the board can take): dropped.
        char why[100];
        printable_copy(error_of(r), why, sizeof why);
        format_into(text, sizeof text, r.status == 409 ? "Already on the board" : "Refused: %s",
                    why);
        // 409 means the run is already on the board, so it is dropped without a log line.
        if (r.status != 409) say("online: the board refused a run: %s\n", why);
        status_of(id, text);
        drop_first();
    }
    set_outbox_status();
}

void start_send() {
    // Runs are sent one at a time. Nothing is sent while the outbox is held, and nothing before
    // retry_at after a transient failure.
    if (on.waiting == 0 || on.held || on.send_slot >= 0 || on.now < on.retry_at) return;
    char base[128], url[NET_URL_SIZE], name[64];
    // A missing address, an invalid name or no key returns without changing anything, so the same
    // run is tried again on a later update.
    if (!base_url(base, sizeof base) || !player_name_valid(settings.player_name) || !ensure_key())
        return;
    // Each byte of the name may become a three-character %XX escape, plus one byte for the
    // terminator.
    char escaped[3 * PLAYER_NAME_MAX + 1];
    net_query_escape(settings.player_name, escaped, sizeof escaped);
    format_into(url, sizeof url, "%s/v1/runs?name=%s", base, escaped);
    outbox_name(on.outbox[0], name, sizeof name);
    if (!save_dir_file(name)) return;
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    // A run file that cannot be read, or is over REPLAY_MAX_BYTES, is dropped. Otherwise it would
    // sit at the front and block every later run.
    if (!bytes || size > REPLAY_MAX_BYTES) {
        say("online: cannot read %s: %s; it is dropped\n", path_buffer,
            bytes ? "too large" : file_read_problem());
        free(bytes);
        drop_first();
        set_outbox_status();
        return;
    }
    NetRequest req;
    req.method = NetMethod::post;
    format_into(req.url, sizeof req.url, "%s", url);
    format_into(req.header, sizeof req.header, "X-Torvane-Key: %s", on.key);
    req.body.assign(bytes, bytes + size);
    free(bytes);
    // If no slot could be started, sending_id and the status line are left as they were, and the
    // run is tried again on the next update.
    on.send_slot = net_start(req);
    if (on.send_slot >= 0) {
        on.sending_id = on.outbox[0];
        status_of(on.sending_id, "Sending to the board...");
    }
}

// Called for each file in the outbox folder. "12.tvr" is taken; "0.tvr", "x.tvr" (strtoul gives 0)
// and "12.tmp" are ignored. next_id still moves past ids that did not fit in a full outbox, so a
// new run never reuses their file names.
void add_waiting(const char* file, void*) {
    // "<id>.tvr"
    char* end = nullptr;
    const unsigned long id = strtoul(file, &end, 10);
    if (id == 0 || id >= MAX_OUTBOX_ID || !end || strcmp(end, ".tvr") != 0) return;
    if (on.waiting < ONLINE_OUTBOX_MAX) on.outbox[on.waiting++] = uint32_t(id);
    on.next_id = std::max(on.next_id, uint32_t(id) + 1);
}

// A GET with no extra header. The slot is left at net_start's result, so it is negative when the
// request did not start.
bool fetch(int32_t* slot, const char* url) {
    NetRequest req;
    req.method = NetMethod::get;
    format_into(req.url, sizeof req.url, "%s", url);
    req.header[0] = '\0';
    *slot = net_start(req);
    return *slot >= 0;
}

// Reads {"runs": [...]} into rows; false for anything else.
bool read_rows(const NetResponse& r, OnlineRow* rows, uint32_t* count, uint32_t max) {
    const Json j = Json::parse(r.body.begin(), r.body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto runs = j.find("runs");
    if (runs == j.end() || !runs->is_array()) return false;
    *count = 0;
    for (const Json& row : *runs) {
        if (*count >= max) break;
        if (!row.is_object()) return false;
        OnlineRow& o = rows[(*count)++];
        o = OnlineRow{};
        auto num = [&](const char* k) -> int64_t {
            auto it = row.find(k);
            return it != row.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
        };
        o.rank = num("rank");
        o.id = num("id");
        // A negative score becomes 0. Level and kills are clamped, so a level of 200000 reads as
        // 100000.
        o.score = uint64_t(std::max<int64_t>(0, num("score")));
        o.level = uint32_t(std::clamp<int64_t>(num("level"), 0, 100000));
        o.kills = uint32_t(std::clamp<int64_t>(num("kills"), 0, 100000000));
        if (auto it = row.find("name"); it != row.end() && it->is_string())
            printable_copy(it->get<std::string>(), o.name, sizeof o.name);
    }
    return true;
}

// Polls the top, around and replay downloads; a slot whose answer has not come yet is left alone.
// Status 0 means no HTTP answer, so the transport's error text is shown instead.
void take_fetches() {
    NetResponse r;
    OnlineBoard& t = on.today;
    const OnlineBoard before = t;
    if (on.top_slot >= 0 && net_take(on.top_slot, &r)) {
        on.top_slot = -1;
        if (r.status == 200 && read_rows(r, t.rows, &t.count, ONLINE_BOARD_ROWS)) {
            t.loaded = true;
            t.message[0] = '\0';
        } else {
            char why[96];
            printable_copy(r.status ? error_of(r) : std::string(r.error), why, sizeof why);
            format_into(t.message, sizeof t.message, "The board cannot be read: %s", why);
        }
    }
    if (on.around_slot >= 0 && net_take(on.around_slot, &r)) {
        on.around_slot = -1;
        OnlineRow rows[ONLINE_BOARD_ROWS];
        uint32_t n = 0;
        if (r.status == 200 && read_rows(r, rows, &n, ONLINE_BOARD_ROWS)) {
            // The player's own row is found by an exact name match among the rows around them. If
            // no row matches, my_rank and my_score keep their old values.
            for (uint32_t i = 0; i < n; i++)
                if (strcmp(rows[i].name, settings.player_name) == 0) {
                    t.my_rank = rows[i].rank;
                    t.my_score = rows[i].score;
                    break;
                }
        }
    }
    t.loading = on.top_slot >= 0 || on.around_slot >= 0;
    if (on.replay_slot >= 0 && net_take(on.replay_slot, &r)) {
        on.replay_slot = -1;
        if (r.status == 200 && !r.body.empty() && r.body.size() <= REPLAY_MAX_BYTES) {
            replays_watch_bytes(r.body.data(), uint32_t(r.body.size()), on.replay_who);
        } else {
            char why[96];
            printable_copy(r.status ? error_of(r) : std::string(r.error), why, sizeof why);
            format_into(t.message, sizeof t.message, "That run cannot be watched: %s", why);
        }
    }
    // revision moves only when something shown has changed, so the screens can redraw only then.
    // The copy taken before the polling is what each field is compared against.
    if (t.loaded != before.loaded || t.loading != before.loading || t.count != before.count ||
        t.my_rank != before.my_rank || strcmp(t.message, before.message) != 0)
        t.revision = before.revision + 1;
}

}  // namespace

// Exactly 43 bytes, each a letter, a digit, '-' or '_', which is the character set ensure_key
// writes.
bool online_key_valid(const uint8_t* bytes, int32_t size) {
    if (size != int32_t(KEY_TEXT)) return false;
    for (uint32_t i = 0; i < KEY_TEXT; i++)
        if (!isalnum(bytes[i]) && bytes[i] != '-' && bytes[i] != '_') return false;
    return true;
}

// Everything except last_id is reset, so the game-over line survives a new init. The listing then
// refills the outbox, and the sort puts the lowest id first for sending.
void online_init() {
    const uint32_t keep_last = on.last_id;
    on = Online{};
    on.last_id = keep_last;
    on.next_id = 1;
    save_list_folder(OUTBOX, 4 * ONLINE_OUTBOX_MAX, add_waiting, nullptr);
    std::sort(on.outbox, on.outbox + on.waiting);
    set_outbox_status();
}

void online_shutdown() { net_shutdown(); }

bool online_board_set() {
    char base[128];
    return base_url(base, sizeof base);
}

bool online_enabled() { return settings.online != OnlineScores::off && online_board_set(); }

// The answer is taken before start_send, so the slot that was just freed can be used again in the
// same update.
void online_update(double now) {
    on.now = now;
    NetResponse r;
    if (on.send_slot >= 0 && net_take(on.send_slot, &r)) {
        const bool failed = r.status == 0;
        on.send_slot = -1;
        send_answered(r, failed);
    }
    take_fetches();
    // A new name lets runs held for the old one go again.
    if (on.held && strcmp(on.held_name, settings.player_name) != 0) on.held = false;
    // held_name follows the name only while nothing is held. It therefore stays fixed at the name
    // the board refused, until the player picks another.
    if (!on.held) format_into(on.held_name, sizeof on.held_name, "%s", settings.player_name);
    if (online_enabled()) start_send();
}

void online_run_ended(const ReplayHeader& h, const std::vector<uint8_t>& replay) {
    // The previous run's status is cleared first, so a skipped or unsaved run never shows an older
    // run's line.
    on.last_id = 0;
    on.last_status[0] = '\0';
    if (!online_enabled() || replay.empty()) return;
    // With online scores set to daily only, runs in other modes are neither saved to the outbox
    // nor sent.
    if (settings.online == OnlineScores::daily && h.mode != ReplayMode::daily) return;
    if (!player_name_valid(settings.player_name)) {
        online_default_name(settings.player_name, sizeof settings.player_name);
        save_write_settings(settings);
    }
    if (on.waiting == ONLINE_OUTBOX_MAX) {
        // The oldest waiting run makes room.
        say("online: %u runs are waiting already; the oldest is dropped\n", ONLINE_OUTBOX_MAX);
        drop_first();
    }
    if (on.next_id >= MAX_OUTBOX_ID) on.next_id = 1;
    const uint32_t id = on.next_id++;
    char name[64];
    outbox_name(id, name, sizeof name);
    // If the file cannot be written, its id is used up but never queued. last_id stays 0, so no
    // later answer can change this run's "Not sent" line.
    if (!save_write_file(name, replay.data(), uint32_t(replay.size()))) {
        format_into(on.last_status, sizeof on.last_status, "Not sent: it cannot be saved");
        return;
    }
    on.outbox[on.waiting++] = id;
    on.last_id = id;
    // A new run goes out at once, whatever the wait after an earlier failure.
    on.retry_at = 0;
    format_into(on.last_status, sizeof on.last_status, "Waiting to send");
    set_outbox_status();
}

const char* online_last_run_status() { return on.last_status; }
const char* online_outbox_status() { return on.outbox_status; }
uint32_t online_waiting() { return on.waiting; }

// The board is emptied, but its revision carries on one higher so the screens see the change. A
// today of 0 also gives the "no board" line.
void online_fetch_today() {
    OnlineBoard& t = on.today;
    const uint32_t revision = t.revision;
    t = OnlineBoard{};
    t.revision = revision + 1;
    char base[128], url[NET_URL_SIZE], date[DAILY_DATE_SIZE];
    const uint32_t today = scores_today();
    if (!base_url(base, sizeof base) || today == 0) {
        format_into(t.message, sizeof t.message, "No board is set in config.txt (board_url)");
        return;
    }
    daily_date_text(today, date);
    format_into(url, sizeof url, "%s/v1/boards/daily/%s?limit=%u", base, date, ONLINE_BOARD_ROWS);
    if (!fetch(&on.top_slot, url)) {
        format_into(t.message, sizeof t.message, "The board cannot be reached now");
        return;
    }
    // The around query runs only for a valid name. If it fails to start, only my_rank and my_score
    // stay empty.
    if (player_name_valid(settings.player_name)) {
        char escaped[3 * PLAYER_NAME_MAX + 1];
        net_query_escape(settings.player_name, escaped, sizeof escaped);
        format_into(url, sizeof url, "%s/v1/boards/daily/%s?limit=3&around=%s", base, date,
                    escaped);
        fetch(&on.around_slot, url);
    }
    t.loading = true;
    format_into(t.message, sizeof t.message, "Reading today's board...");
}

const OnlineBoard& online_today() { return on.today; }

bool online_watch_run(int64_t id, const char* who) {
    char base[128];
    // Only one replay can download at a time, and ids must be positive.
    if (id <= 0 || on.replay_slot >= 0 || !base_url(base, sizeof base)) return false;
    char url[NET_URL_SIZE];
    format_into(url, sizeof url, "%s/v1/runs/%" PRId64 "/replay", base, id);
    format_into(on.replay_who, sizeof on.replay_who, "run of %s", who);
    if (!fetch(&on.replay_slot, url)) return false;
    format_into(on.today.message, sizeof on.today.message, "Fetching the run...");
    on.today.revision++;
    return true;
}

bool online_watch_pending() { return on.replay_slot >= 0; }

void online_default_name(char* out, uint32_t size) {
    uint16_t n = 0;
    // n = 12345 gives "Tank2345". If there is no randomness, the clock value from scores_now is
    // used instead.
    if (getentropy(&n, sizeof n) != 0) n = uint16_t(scores_now());
    format_into(out, uint16_t(size), "Tank%04u", unsigned(n % 10000));
}

// Unlike online_init, this also clears last_id and does not read the outbox folder.
void online_reset_for_tests() { on = Online{}; }
