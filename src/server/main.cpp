// main.cpp: torvane-board, the score board server. Reads its options, the
// tunables runs are verified with, starts the verifiers and serves.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/command_line.h"
#include "engine/config.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/paths.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/tunables.h"
#include "server/http.h"
#include "server/store.h"
#include "server/verifier.h"

namespace {

const char HELP[] =
    "usage: torvane-board [OPTION]...\n"
    "The Torvane score board: takes replays of runs over HTTP, plays each one again\n"
    "and keeps the score its own re-simulation gives.\n"
    "\n"
    "  --db ADDRESS        where runs are kept: sqlite:PATH (default sqlite:board.db)\n"
    "                      or postgresql://USER:PASSWORD@HOST/DATABASE\n"
    "  --read-db ADDRESS   where the boards and replays are read from (a streaming\n"
    "                      replica of --db; same forms); posts stay on --db\n"
    "  --listen HOST:PORT  the address to serve on (default 127.0.0.1:8080; port 0\n"
    "                      takes a free one, named in the startup line)\n"
    "  --config PATH       the game's config.txt to verify with (default: the one\n"
    "                      the game itself reads)\n"
    "  --workers N         verifier processes (default: the number of cores)\n"
    "  --queue N           verifications that may wait for a worker (default 4 x workers);\n"
    "                      beyond that a post is answered 503 with Retry-After\n"
    "  --threads N         requests served at once (default workers + queue + 8)\n"
    "  --deadline SECONDS  the longest one verification may play (default 30)\n"
    "  --post-limit N      runs one address may post a minute (default 10; 0 no limit)\n"
    "  --read-limit N      reads one address may make a minute (default 300; 0 no limit)\n"
    "  --help              this text\n"
    "  --version           the version, which is the game version it verifies\n"
    "\n"
    "The interface is described in docs/BOARD.md and torvane-board(8).\n";

struct Options {
    const char* database = "sqlite:board.db";
    const char* read_database = nullptr;
    std::string host = "127.0.0.1";
    int port = 8080;
    const char* config = nullptr;
    int workers = 0, queue = -1, threads = 0;
    double deadline = 30.0;
    uint32_t post_limit = 10, read_limit = 300;
};

void say_bad(const char* what, const char* value) {
    fprintf(stderr, "torvane-board: %s: ", what);
    command_line_print_escaped(stderr, value);
    fputs("\ntry torvane-board --help\n", stderr);
}

bool parse_count(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// HOST:PORT, the host maybe an IPv6 address in brackets.
bool parse_listen(const char* text, std::string* host, int* port) {
    const char* colon = strrchr(text, ':');
    if (!colon || colon == text) return false;
    std::string h(text, size_t(colon - text));
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    long p = 0;
    if (h.empty() || !parse_count(colon + 1, 0, 65535, &p)) return false;
    *host = h;
    *port = int(p);
    return true;
}

// 0: go on; otherwise the exit code (after --help or --version, 0 as -1).
int parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(HELP, stdout);
            return -1;
        }
        if (!strcmp(a, "--version")) {
            printf("torvane-board %s\n", program_version());
            return -1;
        }
        const bool takes_value = !strcmp(a, "--db") || !strcmp(a, "--read-db") ||
                                 !strcmp(a, "--listen") || !strcmp(a, "--config") ||
                                 !strcmp(a, "--workers") || !strcmp(a, "--queue") ||
                                 !strcmp(a, "--threads") || !strcmp(a, "--deadline") ||
                                 !strcmp(a, "--post-limit") || !strcmp(a, "--read-limit");
        if (!takes_value) {
            say_bad("unknown option", a);
            return 2;
        }
        if (i + 1 >= argc) {
            say_bad("missing the value after", a);
            return 2;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        if (!strcmp(a, "--db")) {
            o->database = v;
            ok = *v != '\0';
        } else if (!strcmp(a, "--read-db")) {
            o->read_database = v;
            ok = *v != '\0';
        } else if (!strcmp(a, "--listen")) {
            ok = parse_listen(v, &o->host, &o->port);
        } else if (!strcmp(a, "--config")) {
            o->config = v;
        } else if (!strcmp(a, "--workers")) {
            ok = parse_count(v, 1, VERIFIER_WORKERS_MAX, &n), o->workers = int(n);
        } else if (!strcmp(a, "--queue")) {
            ok = parse_count(v, 0, 10000, &n), o->queue = int(n);
        } else if (!strcmp(a, "--threads")) {
            ok = parse_count(v, 1, 1000, &n), o->threads = int(n);
        } else if (!strcmp(a, "--deadline")) {
            char* end = nullptr;
            o->deadline = strtod(v, &end);
            ok = *v && !*end && o->deadline >= 0.01 && o->deadline <= 3600;
        } else if (!strcmp(a, "--post-limit")) {
            ok = parse_count(v, 0, 1000000, &n), o->post_limit = uint32_t(n);
        } else if (!strcmp(a, "--read-limit")) {
            ok = parse_count(v, 0, 1000000, &n), o->read_limit = uint32_t(n);
        }
        if (!ok) {
            const std::string what = std::string("a bad value for ") + a;
            say_bad(what.c_str(), v);
            return 2;
        }
    }
    return 0;
}

// The tunables as the game reads them: the given config.txt, or the one in
// the data the game would use. The working directory is left as it was, so
// a relative database path means what it meant when the program started.
bool load_tunables(const char* config) {
    char cwd[PATH_BUFFER_SIZE];
    if (!getcwd(cwd, sizeof cwd)) {
        fprintf(stderr, "torvane-board: cannot read the working directory\n");
        return false;
    }
    if (!engine_load_config_without_window(config, "torvane-board", stderr, register_game_config))
        return false;
    replay_simulation_prepare();
    if (chdir(cwd) != 0) {
        fprintf(stderr, "torvane-board: cannot return to the working directory\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int code = parse_options(argc, argv, &o)) return code < 0 ? 0 : code;
    if (o.workers == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        o.workers = cores == 0                     ? 1
                    : cores > VERIFIER_WORKERS_MAX ? VERIFIER_WORKERS_MAX
                                                   : int(cores);
    }
    if (o.queue < 0) o.queue = 4 * o.workers;
    if (o.threads == 0) o.threads = o.workers + o.queue + 8;

    // Only the server's own wait takes SIGINT and SIGTERM; every thread and
    // process made from here on starts with them blocked. A client gone
    // mid-answer is an error on its socket, not a signal.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!load_tunables(o.config)) return 1;

    // The database first, so a wrong address is one line before anything
    // else starts; then the verifiers, forked while this is one thread.
    char error[256] = "";
    Store* store = store_open(o.database, error, sizeof error);
    if (!store) {
        fprintf(stderr, "torvane-board: %s\n", error);
        return 1;
    }
    store_close(store);
    if (o.read_database) {
        store = store_open_reader(o.read_database, error, sizeof error);
        if (!store) {
            fprintf(stderr, "torvane-board: --read-db: %s\n", error);
            return 1;
        }
        store_close(store);
    }
    if (!verifier_start(o.workers, o.queue, o.deadline)) return 1;

    HttpOptions h;
    h.database = o.database;
    if (o.read_database) h.read_database = o.read_database;
    h.host = o.host;
    h.port = o.port;
    h.threads = o.threads;
    h.posts_per_minute = o.post_limit;
    h.reads_per_minute = o.read_limit;
    h.verify_deadline = o.deadline;
    h.workers = o.workers;
    h.queue = o.queue;
    h.build = {program_version(), run_tunables_hash()};
    const int code = http_serve(h);
    verifier_stop();
    return code;
}
