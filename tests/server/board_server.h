// board_server.h: the built torvane-board started as a child process for
// the tests (from build/bin, beside the data it verifies with), on a free
// port, its stderr kept in a file the test can read; and short replays of
// real runs recorded to post to it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/replay_script.h"

// A temporary folder, removed with everything in it when this goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct BoardServer {
    pid_t pid = -1;
    int port = 0;
    std::string log_path;  // its stderr
};

// Starts ./torvane-board with `args` (after --listen 127.0.0.1:0) and waits
// for its startup line. False when it exited or never said it listens.
bool board_server_start(BoardServer* server, const std::vector<std::string>& args,
                        const std::string& log_path);
// SIGTERM (or SIGKILL when `hard`) and wait; the exit status as waitpid
// gives it.
int board_server_stop(BoardServer* server, bool hard = false);
std::string board_server_log(const BoardServer& server);

// Scripted runs recorded once per test program (replay_script_prepare run
// from build/bin), keyed by their options.
ScriptedRun board_record(uint32_t seed, int updates, uint16_t daily_day = 0);

// A random key of 40 characters of [A-Za-z0-9_-].
std::string board_new_key();
