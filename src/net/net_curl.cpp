// net_curl.cpp: the desktop's requests, through libcurl's multi interface
// on one background thread. The game's thread only fills and empties slots
// under a lock; the thread owns every curl handle.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/say.h"
#include "net/net.h"

namespace {

// A slot's round trip: net_start marks it running and queued under the lock, the thread's begin
// makes its transfer, finish marks it done or failed, and net_take copies the answer out and
// resets it to idle.
struct Slot {
    NetState state = NetState::idle;
    bool queued = false;  // filled by the game, not yet taken up by the thread
    NetRequest request;
    NetResponse response;
    // Null whenever no transfer is under way, which is how the pass at the end of run finds the
    // slots still holding one.
    CURL* easy = nullptr;  // the thread's
    curl_slist* headers = nullptr;
    // Set by on_body at the size limit, so finish reports the length instead of curl's write
    // error.
    bool overflowed = false;
};

// The one state shared by the game's thread and the background thread; stopping is atomic so run's
// loop can test it without the lock, while failed keeps net_init from retrying after a failed
// start.
struct Net {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    std::atomic<bool> stopping{false};
    bool running = false;
    bool failed = false;
    CURLM* multi = nullptr;
    Slot slots[NET_SLOTS];
};
Net net;

// Called by libcurl during curl_multi_perform, outside the lock, with each chunk of the answer.
// Returning fewer bytes than given makes libcurl abort the transfer, so finish sees an error: with
// 4 MiB minus 10 bytes stored, a 16-byte chunk stops it.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    Slot* s = static_cast<Slot*>(user);
    const size_t n = size * count;
    if (s->response.body.size() + n > NET_MAX_BODY) {
        s->overflowed = true;
        return 0;  // stops the transfer
    }
    s->response.body.insert(s->response.body.end(), data, data + n);
    return n;
}

// Makes the easy handle of a queued slot (on the thread).
void begin(Slot* s) {
    s->easy = curl_easy_init();
    // Reset here so a reused slot starts with no body, status or error.
    s->response = NetResponse{};
    s->overflowed = false;
    if (!s->easy) {
        snprintf(s->response.error, sizeof s->response.error, "no memory for the request");
        s->state = NetState::failed;
        return;
    }
    CURL* e = s->easy;
    curl_easy_setopt(e, CURLOPT_URL, s->request.url);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which a program with threads needs.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, long(NET_TIMEOUT_SECONDS));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, s);
    // Lets run map a finished easy handle back to its slot.
    curl_easy_setopt(e, CURLOPT_PRIVATE, s);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "torvane");
    s->headers = nullptr;
    if (s->request.header[0]) s->headers = curl_slist_append(s->headers, s->request.header);
    if (s->request.method == NetMethod::post) {
        s->headers = curl_slist_append(s->headers, "Content-Type: application/octet-stream");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl reads the posted bytes from the slot's own request body, which stays put until
        // net_take resets the slot.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s->request.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(s->request.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, s->headers);
    curl_multi_add_handle(net.multi, e);
}

void finish(Slot* s, CURLcode result) {
    // The status is read before curl_easy_cleanup frees the handle; a failed transfer drops any
    // partial body.
    curl_multi_remove_handle(net.multi, s->easy);
    long status = 0;
    curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(s->easy);
    curl_slist_free_all(s->headers);
    s->easy = nullptr;
    s->headers = nullptr;
    if (result == CURLE_OK) {
        s->response.status = int32_t(status);
        s->state = NetState::done;
    } else {
        snprintf(s->response.error, sizeof s->response.error, "%s",
                 s->overflowed ? "the answer is too long" : curl_easy_strerror(result));
        s->response.body.clear();
        s->state = NetState::failed;
    }
}

// Each pass starts queued slots under the lock, drives transfers outside it and finishes completed
// ones under it. It then waits up to 100 ms in curl_multi_poll while transfers run, which
// net_start's curl_multi_wakeup cuts short.
void run() {
    while (!net.stopping) {
        {
            std::unique_lock<std::mutex> hold(net.lock);
            for (Slot& s : net.slots)
                if (s.queued) {
                    s.queued = false;
                    begin(&s);
                }
        }
        int running = 0;
        curl_multi_perform(net.multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(net.multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Slot* s = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &s);
            std::unique_lock<std::mutex> hold(net.lock);
            if (s) finish(s, m->data.result);
        }
        if (running > 0) {
            curl_multi_poll(net.multi, nullptr, 0, 100, nullptr);
        } else {
            std::unique_lock<std::mutex> hold(net.lock);
            bool queued = false;
            for (const Slot& s : net.slots) queued = queued || s.queued;
            // With nothing to do it sleeps on the condition variable; the 200 ms bound caps the
            // delay if a notify comes between the check and the wait.
            if (!queued && !net.stopping) net.wake.wait_for(hold, std::chrono::milliseconds(200));
        }
    }
    // Given up: every transfer under way ends here.
    std::unique_lock<std::mutex> hold(net.lock);
    // After stopping, transfers still under way are dropped and their slots reset to idle.
    for (Slot& s : net.slots) {
        if (!s.easy) continue;
        curl_multi_remove_handle(net.multi, s.easy);
        curl_easy_cleanup(s.easy);
        curl_slist_free_all(s.headers);
        s = Slot{};
    }
}

}  // namespace

bool net_init() {
    if (net.running) return true;
    if (net.failed) return false;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || !(net.multi = curl_multi_init())) {
        say("net: cannot start libcurl; online scores are off\n");
        net.failed = true;
        return false;
    }
    net.stopping = false;
    net.thread = std::thread(run);
    net.running = true;
    return true;
}

// stopping is set and both waits woken before the join; curl_multi_cleanup comes only after, since
// the thread owns the handles.
void net_shutdown() {
    if (!net.running) return;
    net.stopping = true;
    net.wake.notify_all();
    if (net.multi) curl_multi_wakeup(net.multi);
    net.thread.join();
    curl_multi_cleanup(net.multi);
    net.multi = nullptr;
    curl_global_cleanup();
    for (Slot& s : net.slots) s = Slot{};
    net.running = false;
}

int32_t net_start(const NetRequest& request) {
    if (!net_init()) return -1;
    // An empty URL, a URL or header that fills its array without a NUL, or an oversized body is
    // refused before any slot is taken.
    if (request.url[0] == '\0' || strnlen(request.url, NET_URL_SIZE) == NET_URL_SIZE ||
        strnlen(request.header, NET_HEADER_SIZE) == NET_HEADER_SIZE ||
        request.body.size() > NET_MAX_BODY)
        return -1;
    std::unique_lock<std::mutex> hold(net.lock);
    for (int32_t i = 0; i < NET_SLOTS; i++) {
        Slot& s = net.slots[i];
        if (s.state != NetState::idle) continue;
        s.request = request;
        // Marked running at once, so net_state reports it before the thread takes it up.
        s.state = NetState::running;
        s.queued = true;
        net.wake.notify_all();
        curl_multi_wakeup(net.multi);
        return i;
    }
    return -1;
}

NetState net_state(int32_t slot) {
    if (slot < 0 || slot >= NET_SLOTS) return NetState::idle;
    std::unique_lock<std::mutex> hold(net.lock);
    return net.slots[slot].state;
}

bool net_take(int32_t slot, NetResponse* out) {
    if (slot < 0 || slot >= NET_SLOTS) return false;
    std::unique_lock<std::mutex> hold(net.lock);
    Slot& s = net.slots[slot];
    if (s.state != NetState::done && s.state != NetState::failed) return false;
    out->status = s.response.status;
    // The swap hands over the body without copying it.
    out->body.swap(s.response.body);
    memcpy(out->error, s.response.error, sizeof out->error);
    if (s.state == NetState::failed && out->error[0] == '\0')
        snprintf(out->error, sizeof out->error, "no answer");
    s = Slot{};
    return true;
}
