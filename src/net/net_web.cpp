// net_web.cpp: the browser's requests, through the page's Fetch API. The
// page calls net_web_done when an answer (or a failure) is in; everything
// runs on the page's one thread.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "net/net.h"

namespace {

struct Slot {
    NetState state = NetState::idle;
    NetResponse response;
};
Slot slots[NET_SLOTS];

}  // namespace

// The page's fetch (net_web.js): net_web_done gets the answer's bytes
// (malloc'd by the page, freed here) and its status, or a status of 0 and
// no bytes when there was no answer.
extern "C" void net_web_fetch(int slot, int post, const char* url, const char* header,
                              const uint8_t* body, int size, int timeout_ms, int max_body);

extern "C" EMSCRIPTEN_KEEPALIVE void net_web_done(int slot, int status, uint8_t* bytes, int size) {
    if (slot < 0 || slot >= NET_SLOTS || slots[slot].state != NetState::running) {
        free(bytes);
        return;
    }
    Slot& s = slots[slot];
    s.response = NetResponse{};
    if (status > 0) {
        s.response.status = status;
        if (bytes && size > 0) s.response.body.assign(bytes, bytes + size);
        s.state = NetState::done;
    } else {
        strcpy(s.response.error, "no answer from the board");
        s.state = NetState::failed;
    }
    free(bytes);
}

bool net_init() { return true; }

void net_shutdown() {
    // Answers still on their way find their slots idle and are dropped.
    for (Slot& s : slots) s = Slot{};
}

int32_t net_start(const NetRequest& request) {
    if (request.url[0] == '\0' || strnlen(request.url, NET_URL_SIZE) == NET_URL_SIZE ||
        strnlen(request.header, NET_HEADER_SIZE) == NET_HEADER_SIZE ||
        request.body.size() > NET_MAX_BODY)
        return -1;
    for (int32_t i = 0; i < NET_SLOTS; i++) {
        if (slots[i].state != NetState::idle) continue;
        slots[i].state = NetState::running;
        net_web_fetch(i, request.method == NetMethod::post, request.url, request.header,
                      request.body.data(), int(request.body.size()), NET_TIMEOUT_SECONDS * 1000,
                      int(NET_MAX_BODY));
        return i;
    }
    return -1;
}

NetState net_state(int32_t slot) {
    return slot >= 0 && slot < NET_SLOTS ? slots[slot].state : NetState::idle;
}

bool net_take(int32_t slot, NetResponse* out) {
    if (slot < 0 || slot >= NET_SLOTS) return false;
    Slot& s = slots[slot];
    if (s.state != NetState::done && s.state != NetState::failed) return false;
    *out = s.response;
    s = Slot{};
    return true;
}
