// fuzz_board.cpp: the board server's request checks (server/board.h) fed
// arbitrary bytes as every part of a request. Linked by the board's fuzz
// target and its tests, not by the game's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/command_line.h"
#include "fuzz_inputs.h"
#include "game/run.h"
#include "server/board.h"

namespace {

void require(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz: broken promise: %s\n", what);
    abort();
}

// A length byte and up to that many bytes from the front of the input.
std::string take(const uint8_t** data, size_t* size) {
    if (*size == 0) return "";
    size_t n = **data;
    (*data)++, (*size)--;
    if (n > *size) n = *size;
    std::string part(reinterpret_cast<const char*>(*data), n);
    *data += n, *size -= n;
    return part;
}

void require_refusal(const BoardRefusal& r) {
    require(r.status >= 400 && r.status <= 499, "a refusal that is not a client's error");
    require(r.error[0] != '\0', "a refusal without a reason");
    require(strchr(r.error, '\n') == nullptr && strchr(r.error, '\r') == nullptr,
            "a refusal of more than one line");
}

bool printable_text(const std::string& s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace

void fuzz_board_request(const uint8_t* data, size_t size) {
    const std::string name = take(&data, &size), key = take(&data, &size),
                      limit = take(&data, &size), board = take(&data, &size),
                      id = take(&data, &size), address = take(&data, &size);
    BoardRefusal r{};

    if (board_check_name(name.data(), name.size(), &r)) {
        require(!name.empty() && name.size() <= BOARD_NAME_MAX, "a name of a wrong length");
        require(printable_text(name) && name.front() != ' ' && name.back() != ' ',
                "a name that is not trimmed printable text");
    } else {
        require_refusal(r);
    }
    if (board_check_key(key.data(), key.size(), &r))
        require(key.size() >= BOARD_KEY_MIN && key.size() <= BOARD_KEY_MAX,
                "a key of a wrong length");
    else
        require_refusal(r);
    uint32_t rows = 0;
    if (board_parse_limit(limit.data(), limit.size(), &rows, &r))
        require(rows >= 1 && rows <= BOARD_LIMIT_MAX, "a limit out of range");
    else
        require_refusal(r);
    uint32_t day = 0;
    if (board_parse_board(board.data(), board.size(), &day, &r))
        require(board_name(day) == board, "a board that names itself otherwise");
    else
        require_refusal(r);
    int64_t run = 0;
    if (board_parse_run_id(id.data(), id.size(), &run, &r))
        require(run >= 1 && std::to_string(run).size() <= id.size(), "a run id out of range");
    else
        require_refusal(r);

    // What reaches the log and the startup line is printable.
    require(printable_text(board_log_text(address.data(), address.size())),
            "a log line with control bytes");
    require(printable_text(board_address_shown(address.c_str())),
            "an address shown with control bytes");
    uint32_t wait = 0;
    if (!board_rate_take(address.c_str(), BoardRateKind::read, double(size), &wait))
        require(wait >= 1, "a refusal without a time to wait");

    // The rest is a replay's bytes: refused in one line, or read whole.
    const BoardBuild build{program_version(), run_tunables_hash()};
    ReplayHeader header{};
    if (board_check_replay(data, size, build, 1797465600, &header, &r))
        require(header.update_count <= BOARD_UPDATES_MAX, "a run longer than the board plays");
    else
        require_refusal(r);
}
