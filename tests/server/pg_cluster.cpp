// pg_cluster.cpp: the throwaway cluster of pg_cluster.h.
#include "server/pg_cluster.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* PG_BIN = "/usr/lib/postgresql/15/bin";
constexpr const char* PG_PACKAGE = "postgresql-15";
constexpr const char* RUN_AS = "nobody";  // when the program runs as root

// The log's last line, where the programs say what went wrong.
std::string last_line(const std::string& path) {
    std::string text, line;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, f)) {
            std::string l = buffer;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (!l.empty()) line = l;
        }
        fclose(f);
    }
    return line;
}

// Runs a program, its output appended to `log`; true when it exits with 0.
bool run(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool fail(PgCluster* c, const std::string& what) {
    c->error = "pg_cluster: " + what;
    if (!c->watchdog_pid) rmdir(c->folder.c_str());  // else the watchdog removes it
    pg_cluster_stop(c);
    return false;
}

// The cluster's database addresses: over the socket in its folder.
std::string database_address(const PgCluster& c, const std::string& database) {
    return "postgresql:///" + database + "?host=" + c.folder + "&user=torvane";
}

}  // namespace

bool pg_cluster_start(PgCluster* c, const PgClusterOptions& options) {
    *c = PgCluster{};
    const std::string bin = PG_BIN;
    if (access((bin + "/initdb").c_str(), X_OK) != 0 ||
        access((bin + "/pg_ctl").c_str(), X_OK) != 0) {
        c->error = "pg_cluster: no PostgreSQL 15 server programs in " + bin +
                   " (install the package " + PG_PACKAGE + ")";
        return false;
    }
    char folder[] = "/tmp/torvane-pg-XXXXXX";
    if (!mkdtemp(folder)) {
        c->error = std::string("pg_cluster: cannot make a folder in /tmp: ") + strerror(errno);
        return false;
    }
    c->folder = folder;
    // initdb refuses root: the cluster is then an unprivileged user's.
    std::vector<std::string> as_user;
    std::string as_user_text;
    if (getuid() == 0) {
        const passwd* pw = getpwnam(RUN_AS);
        if (!pw || chown(folder, pw->pw_uid, pw->pw_gid) != 0)
            return fail(c, std::string("cannot hand the folder to the user ") + RUN_AS);
        as_user = {"runuser", "-u", RUN_AS, "--"};
        as_user_text = std::string("runuser -u ") + RUN_AS + " -- ";
    }

    // The watchdog: a shell reading a pipe only this process writes to.
    // When the pipe closes (pg_cluster_stop, or this process ending in any
    // way) it stops the server and removes the folder. Its own session, so
    // a signal to this process's group leaves it to clean up.
    const std::string script = "cat >/dev/null; " + as_user_text + bin + "/pg_ctl -D " + c->folder +
                               "/data -m immediate -w stop; rm -rf " + c->folder;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(c, "cannot make a pipe");
    const pid_t watchdog = fork();
    if (watchdog == 0) {
        setsid();
        dup2(pipe_fds[0], 0);
        const int null_out = open("/dev/null", O_WRONLY);
        dup2(null_out, 1);
        dup2(null_out, 2);
        execl("/bin/sh", "sh", "-c", script.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(pipe_fds[0]);
    c->watchdog_pipe = pipe_fds[1];
    if (watchdog < 0) return fail(c, "cannot start the watchdog");
    c->watchdog_pid = watchdog;

    const std::string data = c->folder + "/data", log = c->folder + "/commands.log";
    std::vector<std::string> initdb = as_user;
    initdb.insert(initdb.end(), {bin + "/initdb", "-D", data, "-A", "trust", "-U", "torvane", "-E",
                                 "UTF8", "--locale=C", "--no-sync", "--no-instructions"});
    if (!run(initdb, log)) return fail(c, "initdb failed: " + last_line(log));

    // Only the socket in the folder, no network port.
    std::string server_options = "-k " + c->folder + " -c listen_addresses=''";
    if (!options.fsync) server_options += " -c fsync=off -c synchronous_commit=off";
    std::vector<std::string> start = as_user;
    start.insert(start.end(), {bin + "/pg_ctl", "-D", data, "-l", c->folder + "/server.log", "-w",
                               "-s", "-o", server_options, "start"});
    if (!run(start, log))
        return fail(c, "the server did not start: " + last_line(c->folder + "/server.log"));

    PGconn* conn = PQconnectdb(database_address(*c, "postgres").c_str());
    PGresult* made = PQexec(conn, "CREATE DATABASE torvane");
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    std::string why = ok ? "" : PQerrorMessage(conn);
    PQclear(made);
    PQfinish(conn);
    if (!ok) {
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return fail(c, "cannot make the database: " + why);
    }
    c->address = database_address(*c, "torvane");
    return true;
}

void pg_cluster_stop(PgCluster* c) {
    if (c->watchdog_pipe >= 0) close(c->watchdog_pipe);
    c->watchdog_pipe = -1;
    if (c->watchdog_pid > 0) {
        int status;
        waitpid(c->watchdog_pid, &status, 0);
    }
    c->watchdog_pid = 0;
    c->address.clear();
}

bool pg_cluster_new_database(PgCluster* c, std::string* address) {
    address->clear();
    if (c->address.empty()) return false;
    const std::string name = "torvane_" + std::to_string(++c->databases);
    PGconn* conn = PQconnectdb(c->address.c_str());
    // A copy of the files of an empty template: quicker than logging it.
    PGresult* made = PQexec(conn, ("CREATE DATABASE " + name + " STRATEGY = FILE_COPY").c_str());
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    if (!ok) c->error = std::string("pg_cluster: cannot make a database: ") + PQerrorMessage(conn);
    PQclear(made);
    PQfinish(conn);
    if (ok) *address = database_address(*c, name);
    return ok;
}

PgCluster& pg_cluster_shared() {
    static PgCluster* shared = [] {
        auto* c = new PgCluster;  // outlives every static, stopped at exit
        pg_cluster_start(c);
        atexit([] { pg_cluster_stop(&pg_cluster_shared()); });
        return c;
    }();
    return *shared;
}
