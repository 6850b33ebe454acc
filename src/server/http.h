// http.h: the board's HTTP/JSON interface (docs/BOARD.md), served with
// cpp-httplib. Requests are checked by board.h, replays played by the
// verifier's workers, runs kept by the store; a run is answered 201 only
// after the store has committed it. Every refusal is a status and
// {"error": "one line"}; every answer allows any origin (the browser build
// posts from its own).
#pragma once
#include <cstdint>
#include <string>

#include "server/board.h"

struct HttpOptions {
    std::string database;       // store_open's address: every post (and every read without
                                // read_database)
    std::string read_database;  // store_open_reader's, for the boards and replays; may be empty
    std::string host;
    int port;                   // 0: any free port (the startup line names it)
    int threads;                // requests served at once
    uint32_t posts_per_minute;  // per address; 0 no limit
    uint32_t reads_per_minute;  // per address; 0 no limit
    double verify_deadline;     // seconds, as given to verifier_start (for the refusal's words)
    int workers, queue;         // as given to verifier_start (for the startup line)
    BoardBuild build;
};

// Binds, prints the startup line on stderr and serves until SIGINT or
// SIGTERM (blocked by the caller before any thread or process is made, so
// only the server's own wait takes them). Returns the program's exit code.
int http_serve(const HttpOptions& options);
