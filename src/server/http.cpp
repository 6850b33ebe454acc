// http.cpp: the routes, each a plain function of the request.
#include "server/http.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "game/daily.h"
#include "server/store.h"
#include "server/verifier.h"

namespace {

using Json = nlohmann::json;

HttpOptions options;

// ---- answers ----------------------------------------------------------------------

std::string json_text(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void answer(httplib::Response& res, int status, const Json& j) {
    res.status = status;
    res.set_content(json_text(j), "application/json");
}

void refuse(httplib::Response& res, const BoardRefusal& r) {
    answer(res, r.status, Json{{"error", r.error}});
}

void refuse(httplib::Response& res, int status, const char* error) {
    answer(res, status, Json{{"error", error}});
}

void retry_after(httplib::Response& res, uint32_t seconds) {
    res.set_header("Retry-After", std::to_string(seconds));
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The request's parameter, or null when it was not given.
const std::string* param(const httplib::Request& req, const char* name) {
    const auto it = req.params.find(name);
    return it == req.params.end() ? nullptr : &it->second;
}

bool rate_allows(const httplib::Request& req, httplib::Response& res, BoardRateKind kind) {
    uint32_t wait = 1;
    if (board_rate_take(req.remote_addr.c_str(), kind, now_seconds(), &wait)) return true;
    retry_after(res, wait);
    refuse(res, 429,
           kind == BoardRateKind::post ? "too many runs posted from this address; try again later"
                                       : "too many requests from this address; try again later");
    return false;
}

// ---- the stores: one connection per server thread and database ---------------------------

// Posts (claims, adds, the rank after an add) go to --db; the boards and
// replays to --read-db when it is given (a streaming replica), else to
// --db too.
enum class StoreUse : uint8_t { write, read };

struct ThreadStores {
    Store* write = nullptr;
    Store* read = nullptr;
    ~ThreadStores() {
        store_close(write);
        store_close(read);
    }
};
thread_local ThreadStores thread_stores;

// This thread's store for that use, opened on first use; null (said on
// stderr) when the database cannot be reached.
Store* store_here(StoreUse use) {
    const bool reader = use == StoreUse::read && !options.read_database.empty();
    Store*& store = reader ? thread_stores.read : thread_stores.write;
    if (!store) {
        char error[256] = "";
        store = reader ? store_open_reader(options.read_database.c_str(), error, sizeof error)
                       : store_open(options.database.c_str(), error, sizeof error);
        if (!store) fprintf(stderr, "torvane-board: %s\n", error);
    }
    return store;
}

// A store call failed: said once, and the connection dropped so the next
// request opens a fresh one.
void store_failed(httplib::Response& res, Store* failed) {
    for (Store** store : {&thread_stores.write, &thread_stores.read}) {
        if (!failed || *store != failed) continue;
        fprintf(stderr, "torvane-board: %s\n", failed->error);
        store_close(failed);
        *store = nullptr;
    }
    retry_after(res, 5);
    refuse(res, 503, "the board's database is not answering; try again later");
}

// Two key hashes compared without an early way out.
bool same_hash(const std::string& a, const char* b) {
    const size_t size = strlen(b);
    if (a.size() != size) return false;
    unsigned char differ = 0;
    for (size_t i = 0; i < size; i++) differ |= uint8_t(a[i] ^ b[i]);
    return differ == 0;
}

Json rows_json(const std::vector<StoreRow>& rows) {
    Json runs = Json::array();
    for (const StoreRow& r : rows)
        runs.push_back({{"rank", r.rank},
                        {"name", r.name},
                        {"score", r.score},
                        {"level", r.level},
                        {"kills", r.kills},
                        {"id", r.id}});
    return runs;
}

// ---- POST /v1/runs?name=NAME ---------------------------------------------------------------

void post_run(const httplib::Request& req, httplib::Response& res) {
    if (!rate_allows(req, res, BoardRateKind::post)) return;
    BoardRefusal refusal{};
    const std::string key = req.get_header_value("X-Torvane-Key");
    if (!board_check_key(key.data(), key.size(), &refusal)) return refuse(res, refusal);
    const std::string* name = param(req, "name");
    if (!board_check_name(name ? name->data() : nullptr, name ? name->size() : 0, &refusal))
        return refuse(res, refusal);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(req.body.data());
    const int64_t now = int64_t(time(nullptr));
    ReplayHeader header;
    if (!board_check_replay(bytes, req.body.size(), options.build, now, &header, &refusal))
        return refuse(res, refusal);
    char key_hash[BOARD_HASH_TEXT_SIZE], replay_hash[BOARD_HASH_TEXT_SIZE];
    board_sha256_hex(key.data(), key.size(), key_hash);
    board_sha256_hex(bytes, req.body.size(), replay_hash);

    // A replay on the board already and a name that is another key's are
    // turned away before a verification is spent on them, and claim
    // nothing. Posts racing each other past these are decided by the
    // store once the run has verified.
    Store* store = store_here(StoreUse::write);
    if (!store) return store_failed(res, store);
    bool stored = false, owned = false;
    std::string owner;
    if (!store_replay_exists(store, replay_hash, &stored)) return store_failed(res, store);
    if (stored) return refuse(res, 409, "this replay is on the board already");
    if (!store_name_owner(store, *name, &owned, &owner)) return store_failed(res, store);
    if (owned && !same_hash(owner, key_hash))
        return refuse(res, 403, "that name belongs to another player's key");

    VerifierResult check;
    switch (verifier_run(bytes, req.body.size(), &check)) {
    case VerifierOutcome::verified:
        break;
    case VerifierOutcome::busy:
        retry_after(res, 2);
        return refuse(res, 503, "every verifier is busy and the queue is full; try again shortly");
    case VerifierOutcome::overtime: {
        char line[160];
        snprintf(line, sizeof line, "the run took longer than %.0f s to play again",
                 options.verify_deadline);
        return refuse(res, 422, line);
    }
    case VerifierOutcome::failed:
        retry_after(res, 2);
        return refuse(res, 503, "the run's verifier stopped before its verdict; try again");
    }
    if (check.verdict == ReplayVerdict::bad_file)
        return refuse(res, 400, (std::string("not a readable replay: ") + check.message).c_str());
    if (check.verdict != ReplayVerdict::matched)
        return refuse(res, 422,
                      (std::string("the run does not play as recorded: ") + check.message).c_str());

    int64_t player_id = 0;
    const StoreClaim claim = store_claim_name(store, *name, key_hash, &player_id);
    if (claim == StoreClaim::failed) return store_failed(res, store);
    if (claim == StoreClaim::taken)
        return refuse(res, 403, "that name belongs to another player's key");
    StoreRun run;
    run.player_id = player_id;
    run.score = check.tally.score;
    run.level = check.tally.level;
    run.kills = check.tally.kills;
    run.game_time = check.game_time;
    run.mode = uint8_t(header.mode);
    run.daily_day = header.mode == ReplayMode::daily ? header.daily_day : 0;
    run.replay_hash = replay_hash;
    run.replay.assign(bytes, bytes + req.body.size());
    run.created = now;
    int64_t id = 0;
    switch (store_add_run(store, run, &id)) {
    case StoreAdd::added:
        break;
    case StoreAdd::duplicate:
        return refuse(res, 409, "this replay is on the board already");
    case StoreAdd::failed:
        return store_failed(res, store);
    }

    // Stored and committed: from here on the run is kept whatever happens.
    int64_t rank = 0, all_time_rank = 0;
    if (!store_rank(store, run.daily_day, id, &rank) ||
        (run.daily_day && !store_rank(store, 0, id, &all_time_rank))) {
        fprintf(stderr, "torvane-board: %s\n", store->error);
    }
    Json j{{"id", id},
           {"score", run.score},
           {"level", run.level},
           {"kills", run.kills},
           {"board", board_name(run.daily_day)},
           {"rank", rank}};
    if (run.daily_day) j["all_time_rank"] = all_time_rank;
    res.set_header("Location", "/v1/runs/" + std::to_string(id) + "/replay");
    answer(res, 201, j);
}

// ---- GET /v1/boards/... ---------------------------------------------------------------------

void get_board(const httplib::Request& req, httplib::Response& res) {
    if (!rate_allows(req, res, BoardRateKind::read)) return;
    BoardRefusal refusal{};
    const std::string which = req.matches[1];
    uint32_t day = 0, limit = 0;
    if (!board_parse_board(which.data(), which.size(), &day, &refusal)) return refuse(res, refusal);
    const std::string* limit_text = param(req, "limit");
    if (!board_parse_limit(limit_text ? limit_text->data() : nullptr,
                           limit_text ? limit_text->size() : 0, &limit, &refusal))
        return refuse(res, refusal);
    const std::string* around = param(req, "around");
    if (around && !board_check_name(around->data(), around->size(), &refusal))
        return refuse(res, refusal);
    Store* store = store_here(StoreUse::read);
    if (!store) return store_failed(res, store);
    std::vector<StoreRow> rows;
    const bool ok = around ? store_board_around(store, day, *around, limit, &rows)
                           : store_board_top(store, day, limit, &rows);
    if (!ok) return store_failed(res, store);
    answer(res, 200, Json{{"board", board_name(day)}, {"runs", rows_json(rows)}});
}

// ---- GET /v1/runs/ID/replay -------------------------------------------------------------------

void get_replay(const httplib::Request& req, httplib::Response& res) {
    if (!rate_allows(req, res, BoardRateKind::read)) return;
    BoardRefusal refusal{};
    const std::string text = req.matches[1];
    int64_t id = 0;
    if (!board_parse_run_id(text.data(), text.size(), &id, &refusal)) return refuse(res, refusal);
    Store* store = store_here(StoreUse::read);
    if (!store) return store_failed(res, store);
    std::vector<uint8_t> replay;
    if (!store_replay(store, id, &replay)) {
        if (store->error[0]) return store_failed(res, store);
        return refuse(res, 404, "no such run");
    }
    res.status = 200;
    res.set_content(std::string(replay.begin(), replay.end()), "application/octet-stream");
    res.set_header("Content-Disposition",
                   "attachment; filename=\"run-" + std::to_string(id) + ".tvr\"");
}

// ---- every answer -------------------------------------------------------------------------------

void preflight(const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Torvane-Key");
    res.set_header("Access-Control-Max-Age", "86400");
}

// A refusal httplib made itself (no route, a body too large, a request it
// could not read) gets its line too.
httplib::Server::HandlerResponse fill_error(const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    char line[120];
    switch (res.status) {
    case 404:
        snprintf(line, sizeof line, "no such path");
        break;
    case 413:
        snprintf(line, sizeof line, "a body larger than this board takes (at most %zu bytes)",
                 BOARD_BODY_MAX);
        break;
    case 400:
        snprintf(line, sizeof line, "a request this board cannot read");
        break;
    default:
        snprintf(line, sizeof line, "the request failed (HTTP %d)", res.status);
        break;
    }
    res.set_content(json_text(Json{{"error", line}}), "application/json");
    return httplib::Server::HandlerResponse::Handled;
}

thread_local std::chrono::steady_clock::time_point request_start;
thread_local bool request_timed = false;

// Before a body is read: the clock starts, and a form's body is refused
// (httplib would read it as fields rather than hand over its bytes).
httplib::Server::HandlerResponse before_routing(const httplib::Request& req,
                                                httplib::Response& res) {
    request_start = std::chrono::steady_clock::now();
    request_timed = true;
    const std::string type = req.get_header_value("Content-Type");
    if (req.method == "POST" && (type.rfind("application/x-www-form-urlencoded", 0) == 0 ||
                                 type.rfind("multipart/form-data", 0) == 0)) {
        res.set_header("Connection", "close");
        refuse(res, 415, "send the replay's bytes as application/octet-stream, not as a form");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// One line a request: address, method, path and query (never a header, so
// never the key), status, milliseconds.
void log_request(const httplib::Request& req, const httplib::Response& res) {
    double ms = 0;
    if (request_timed)
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                       request_start)
                 .count();
    request_timed = false;
    // A request httplib could not read has no method or path: "-".
    auto field = [](const std::string& text, size_t max) {
        return text.empty() ? std::string("-") : board_log_text(text.data(), text.size(), max);
    };
    fprintf(stderr, "%s %s %s %d %.0f ms\n", field(req.remote_addr, 64).c_str(),
            field(req.method, 16).c_str(), field(req.target, 200).c_str(), res.status, ms);
}

httplib::Server* running = nullptr;

}  // namespace

int http_serve(const HttpOptions& given) {
    options = given;
    board_rate_configure(options.posts_per_minute, options.reads_per_minute);
    httplib::Server server;
    const int threads = options.threads > 0 ? options.threads : 8;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_payload_max_length(BOARD_BODY_MAX);
    // One request a connection: an idle connection kept open would hold one
    // of the server's threads.
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_default_headers(
        {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Expose-Headers", "Retry-After"}});
    server.set_pre_routing_handler(httplib::Server::HandlerWithResponse(before_routing));
    server.set_error_handler(httplib::Server::HandlerWithResponse(fill_error));
    server.set_logger(log_request);
    server.Post("/v1/runs", post_run);
    server.Get(R"(/v1/boards/(.+))", get_board);
    server.Get(R"(/v1/runs/([^/]+)/replay)", get_replay);
    server.Options(R"(.*)", preflight);

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(options.host, port)) {
        port = 0;
    }
    if (port == 0) {
        fprintf(stderr, "torvane-board: cannot listen on %s:%d\n", options.host.c_str(),
                options.port);
        return 1;
    }
    const std::string reads =
        options.read_database.empty()
            ? std::string()
            : ", board reads from " + board_address_shown(options.read_database.c_str());
    fprintf(stderr,
            "torvane-board %s: listening on http://%s:%d, database %s%s, %d verifier%s, queue %d\n",
            options.build.version, options.host.c_str(), port,
            board_address_shown(options.database.c_str()).c_str(), reads.c_str(), options.workers,
            options.workers == 1 ? "" : "s", options.queue);

    // SIGINT and SIGTERM stop the server: the requests under way finish.
    running = &server;
    std::thread([] {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        int sig = 0;
        sigwait(&stop, &sig);
        if (running) running->stop();
    }).detach();
    const bool ok = server.listen_after_bind();
    running = nullptr;
    fprintf(stderr, "torvane-board: stopped\n");
    return ok ? 0 : 1;
}
