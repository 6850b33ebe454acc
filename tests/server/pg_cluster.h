// pg_cluster.h: a throwaway PostgreSQL 15 cluster for the board's tests and
// benchmark. It lives in a temporary folder of its own (its data, its log
// and its Unix socket: it listens on no network port), as an unprivileged
// user when the program runs as root (initdb refuses root), and is stopped
// and its folder removed when the program is done with it, or by a
// watchdog process when the program dies first (a crash, a kill).
#pragma once
#include <string>

struct PgClusterOptions {
    bool fsync = false;  // tests need no durability; the benchmark's figures do
};

struct PgCluster {
    std::string folder;   // the cluster's data, socket and log; removed at stop
    std::string address;  // of its database "torvane", for store_open
    std::string error;    // one line, when it could not start
    int watchdog_pipe = -1;
    int watchdog_pid = 0;
    int databases = 0;
};

// Makes and starts a cluster (a second or two); false with `error` said.
// Missing PostgreSQL programs are an error naming the package to install.
bool pg_cluster_start(PgCluster* cluster, const PgClusterOptions& options = {});
// Stops it and removes its folder.
void pg_cluster_stop(PgCluster* cluster);

// A new, empty database on a running cluster: its address in `address`.
bool pg_cluster_new_database(PgCluster* cluster, std::string* address);

// The program's own cluster, started on its first use and stopped when the
// program exits; when it could not start, `error` says why (every later
// call says the same).
PgCluster& pg_cluster_shared();
