// board_server.cpp: the child server and the recorded runs of the board's
// tests.
#include "board_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

TempDir::TempDir() {
    char made[] = "/tmp/torvane_board_XXXXXX";
    if (mkdtemp(made)) path = made;
}

TempDir::~TempDir() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string board_server_log(const BoardServer& server) {
    std::ifstream f(server.log_path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool board_server_start(BoardServer* server, const std::vector<std::string>& args,
                        const std::string& log_path) {
    server->log_path = log_path;
    server->port = 0;
    std::vector<std::string> all = {"./torvane-board", "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const size_t before = board_server_log(*server).size();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) _exit(127);
        dup2(fd, 2);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    server->pid = pid;
    // Up to half a minute for the startup line (a slow, busy machine). A
    // server started again appends to the same log: its own line comes
    // after what was there before.
    const std::string mark = "listening on http://127.0.0.1:";
    for (int i = 0; i < 3000; i++) {
        const std::string log = board_server_log(*server);
        const size_t at = log.find(mark, before);
        if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
            server->port = atoi(log.c_str() + at + mark.size());
            if (server->port > 0) return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            server->pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    board_server_stop(server, true);
    return false;
}

int board_server_stop(BoardServer* server, bool hard) {
    if (server->pid <= 0) return -1;
    kill(server->pid, hard ? SIGKILL : SIGTERM);
    int status = 0;
    waitpid(server->pid, &status, 0);
    server->pid = -1;
    return status;
}

ScriptedRun board_record(uint32_t seed, int updates, uint16_t daily_day) {
    static std::mutex lock;
    static bool prepared = false;
    std::lock_guard<std::mutex> hold(lock);
    if (!prepared) {
        replay_script_prepare();
        prepared = true;
    }
    ScriptOptions o{};
    o.seed = seed;
    o.max_updates = updates;
    o.daily_day = daily_day;
    return record_scripted_run(o);
}

std::string board_new_key() {
    static const char CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    static std::mutex lock;
    static std::mt19937_64 rng(std::random_device{}());
    std::lock_guard<std::mutex> hold(lock);
    std::string key;
    for (int i = 0; i < 40; i++) key += CHARS[rng() % 64];
    return key;
}
