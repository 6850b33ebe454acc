// net.h: HTTP requests in the background, for the score board. The game
// hands a request to a slot and looks at the slot every frame; nothing
// here blocks a frame. On the desktop the requests go through libcurl
// (HTTPS checked against the system's certificates) on one thread of
// their own; in the browser through the page's Fetch API.
//
// Bounded: NET_SLOTS requests at once, bodies up to NET_MAX_BODY each way
// (a longer answer is cut off and counts as a failure), every request given
// up after NET_TIMEOUT_SECONDS.
#pragma once
#include <cstdint>
#include <vector>

constexpr int NET_SLOTS = 4;
constexpr uint32_t NET_MAX_BODY = 4u << 20;
constexpr int NET_TIMEOUT_SECONDS = 20;
constexpr int NET_URL_SIZE = 512;
constexpr int NET_HEADER_SIZE = 256;

enum class NetMethod : uint8_t { get, post };

struct NetRequest {
    NetMethod method;
    char url[NET_URL_SIZE];
    char header[NET_HEADER_SIZE];  // one extra "Name: value" header, or empty
    std::vector<uint8_t> body;     // posted as application/octet-stream
};

enum class NetState : uint8_t {
    idle,     // free for a request
    running,  // under way
    done,     // answered (any HTTP status)
    failed,   // no answer: no connection, a timeout, a refused certificate, too long
};

struct NetResponse {
    int32_t status;  // the HTTP status when done
    std::vector<uint8_t> body;
    char error[128];  // when failed: one line, why
};

// Starts the background side (once; false when it cannot, said once, and
// every request then fails at once).
bool net_init();
// Gives up every request under way and stops the background side.
void net_shutdown();

// Starts a request in a free slot; its slot (0..NET_SLOTS-1), or -1 when
// every slot is busy or the request is malformed.
int32_t net_start(const NetRequest& request);
NetState net_state(int32_t slot);
// Takes the answer of a done or failed slot and frees it; false while it
// is still running or idle.
bool net_take(int32_t slot, NetResponse* out);

// Percent-encodes `text` for a query value into out (NUL-terminated);
// false when it does not fit.
bool net_query_escape(const char* text, char* out, uint32_t size);
