// board_bench.cpp: what torvane-board can do on this machine. The store on
// a full board (SQLite in a file, PostgreSQL on a throwaway cluster with
// fsync on, so commits cost what they would), and replays verified on one
// core, the work every submission costs the server. One table, in
// Markdown. Run from build/bin:
//   ./board_bench [--runs N] [--players N] [--days N] [--samples N]
//                 [--replay-bytes N] [--backend sqlite|postgresql|both]
//                 [--posts N]
//
// - fill: --runs runs (default 1,000,000) of --players players over --days
//   days (a third of them daily runs), each with --replay-bytes of replay,
//   added by store_add_runs in batches; the players claimed one by one
//   first. The planner's statistics are then refreshed, as a server's
//   database would have them.
// - each board operation --samples times (default 500) on random days,
//   players and runs: median and 99th percentile.
// - one store_add_run: a single run committed to disk.
// - verify: replay_verify on a 60 s scripted run and on the kept 5-minute
//   replay (tests/replays/play_bench_2026.tvr): replays a second on one
//   core.
// - submissions: --posts distinct 60 s scripted runs posted to the built
//   torvane-board (./torvane-board, one verifier a core, SQLite in
//   /var/tmp) by twice as many clients as verifiers at once: each post's
//   time to its 201, and posts a second through the whole server.
// `--runs 20000` is a quick smoke run.
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "game/replay.h"
#include "harness/replay_script.h"
#include "server/board_server.h"
#include "server/pg_cluster.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int64_t runs = 1000000;
    int players = 10000;
    int days = 100;
    int samples = 500;
    int replay_bytes = 1024;
    int posts = 240;
    bool sqlite = true, postgresql = true;
};

constexpr uint32_t FIRST_DAY = 20500;  // a day in 2026
constexpr int64_t BATCH = 20000;       // runs a transaction while filling

struct Row {
    std::string what, backend, median, p99, rate;
};
std::vector<Row> table;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

uint64_t rng_state = 0x9e3779b97f4a7c15ull;
uint64_t next_random() {  // xorshift64*
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return rng_state * 2685821657736338717ull;
}

std::string number(double v, const char* unit) {
    char text[64];
    if (v >= 100)
        snprintf(text, sizeof text, "%.0f %s", v, unit);
    else if (v >= 1)
        snprintf(text, sizeof text, "%.1f %s", v, unit);
    else
        snprintf(text, sizeof text, "%.3f %s", v, unit);
    return text;
}

// Times `op` `samples` times; a row of its median and 99th percentile.
bool measure(const char* what, const char* backend, int samples, const std::function<bool()>& op) {
    for (int i = 0; i < samples / 10; i++)  // warm: plans made, pages read in
        if (!op()) return false;
    std::vector<double> ms;
    for (int i = 0; i < samples; i++) {
        const auto t0 = Clock::now();
        if (!op()) return false;
        ms.push_back(seconds_since(t0) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    table.push_back(
        {what, backend, number(median, "ms"), number(p99, "ms"), number(1e3 / median, "/s")});
    return true;
}

std::string player_name(int i) { return "player" + std::to_string(i); }

StoreRun random_run(const Options& o, int64_t n) {
    StoreRun r{};
    r.player_id = 1 + int64_t(next_random() % uint64_t(o.players));
    // Most runs end early, a few go far: scores spread over five orders of
    // magnitude, with ties among the low ones.
    const uint64_t magnitude = next_random() % 5;
    uint64_t score = 10;
    for (uint64_t m = 0; m < magnitude; m++) score *= 10;
    r.score = next_random() % score;
    r.level = uint32_t(1 + r.score / 10000);
    r.kills = uint32_t(r.score / 50);
    r.game_time = double(r.score % 600) + 0.25;
    if (next_random() % 3 == 0) {
        r.mode = 1;
        r.daily_day = FIRST_DAY + uint32_t(next_random() % uint64_t(o.days));
    }
    char hash[65];
    snprintf(hash, sizeof hash, "%016llx%048llx", (unsigned long long)n,
             (unsigned long long)next_random());
    r.replay_hash = hash;
    r.replay.resize(size_t(o.replay_bytes));
    for (uint8_t& b : r.replay) b = uint8_t(next_random() >> 56);
    r.created = 1797000000 + n;
    return r;
}

// What a long-running server's database would know of its tables.
void refresh_statistics(const std::string& address) {
    if (address.rfind("sqlite:", 0) == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(address.c_str() + 7, &db) == SQLITE_OK)
            sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return;
    }
    PGconn* conn = PQconnectdb(address.c_str());
    for (const char* sql : {"VACUUM ANALYZE runs", "VACUUM ANALYZE players"})
        PQclear(PQexec(conn, sql));
    PQfinish(conn);
}

bool bench_store(const Options& o, const std::string& address, const char* backend) {
    char error[256];
    Store* store = store_open(address.c_str(), error, sizeof error);
    if (!store) {
        fprintf(stderr, "board_bench: %s\n", error);
        return false;
    }
    fprintf(stderr, "board_bench: %s: claiming %d names, adding %lld runs...\n", backend, o.players,
            (long long)o.runs);
    rng_state = 0x9e3779b97f4a7c15ull;
    bool ok = true;
    auto t0 = Clock::now();
    for (int i = 1; ok && i <= o.players; i++) {
        int64_t id = 0;
        ok = store_claim_name(store, player_name(i), "key" + std::to_string(i), &id) ==
                 StoreClaim::claimed &&
             id == i;
    }
    const double claim_seconds = seconds_since(t0);
    table.push_back({"claim a name (" + std::to_string(o.players) + ", one commit each)", backend,
                     "", "", number(o.players / claim_seconds, "/s")});
    t0 = Clock::now();
    std::vector<StoreRun> batch;
    // Whose runs "around" looks for: players with a run on the board asked
    // for, as a player who just posted one would be.
    std::vector<std::pair<int64_t, uint32_t>> posted;
    for (int64_t n = 0; ok && n < o.runs; n += BATCH) {
        batch.clear();
        for (int64_t k = n; k < std::min(o.runs, n + BATCH); k++) {
            batch.push_back(random_run(o, k));
            if (next_random() % 64 == 0)
                posted.emplace_back(batch.back().player_id, batch.back().daily_day);
        }
        ok = store_add_runs(store, batch.data(), batch.size());
    }
    const double fill_seconds = seconds_since(t0);
    table.push_back({"fill: " + std::to_string(o.runs) + " runs in batches of " +
                         std::to_string(BATCH) + " (" + number(fill_seconds, "s") + ")",
                     backend, "", "", number(double(o.runs) / fill_seconds, "runs/s")});
    if (!ok) {
        fprintf(stderr, "board_bench: %s\n", store->error);
        store_close(store);
        return false;
    }
    refresh_statistics(address);

    std::vector<StoreRow> rows;
    const auto day = [&] { return FIRST_DAY + uint32_t(next_random() % uint64_t(o.days)); };
    const auto poster = [&](bool daily) {
        for (;;) {
            const auto& [player, day] = posted[next_random() % posted.size()];
            if (!daily || day) return std::pair(player_name(int(player)), day);
        }
    };
    ok = measure("all-time top 10", backend, o.samples,
                 [&] { return store_board_top(store, 0, 10, &rows) && rows.size() == 10; }) &&
         measure("daily top 10", backend, o.samples,
                 [&] { return store_board_top(store, day(), 10, &rows); }) &&
         measure("around a player, all-time (11 rows)", backend, o.samples,
                 [&] {
                     return store_board_around(store, 0, poster(false).first, 11, &rows) &&
                            !rows.empty();
                 }) &&
         measure("around a player, daily (11 rows)", backend, o.samples,
                 [&] {
                     const auto [name, day] = poster(true);
                     return store_board_around(store, day, name, 11, &rows) && !rows.empty();
                 }) &&
         measure("rank of a run, all-time", backend, o.samples, [&] {
             int64_t rank = 0;
             return store_rank(store, 0, 1 + int64_t(next_random() % uint64_t(o.runs)), &rank) &&
                    rank > 0;
         });
    int64_t n = o.runs;
    ok = ok && measure("add one run (committed)", backend, std::min(o.samples, 300), [&] {
             int64_t id = 0;
             return store_add_run(store, random_run(o, n++), &id) == StoreAdd::added;
         });
    if (!ok) fprintf(stderr, "board_bench: %s: %s\n", backend, store->error);
    store_close(store);
    return ok;
}

bool bench_verify() {
    replay_script_prepare();
    use_tough_tank();  // the kept replay was recorded under it
    const ScriptedRun minute = record_scripted_run({.seed = 2027, .max_updates = 3600});
    std::vector<uint8_t> kept;
    const std::string path = std::string(TORVANE_REPLAYS_DIR) + "/play_bench_2026.tvr";
    format_into(path_buffer, sizeof path_buffer, "%s", path.c_str());
    uint32_t size = 0;
    char* bytes = file_read_whole(&size);
    if (bytes) kept.assign(bytes, bytes + size);
    free(bytes);
    if (kept.empty()) {
        fprintf(stderr, "board_bench: no kept replay at %s\n", path.c_str());
        replay_script_finish();
        return false;
    }
    struct Case {
        std::string what;
        const std::vector<uint8_t>* bytes;
        int rounds;
    };
    char minute_what[96], kept_what[96];
    snprintf(minute_what, sizeof minute_what, "verify a %.0f s run (%zu bytes), one core",
             minute.game_time, minute.bytes.size());
    snprintf(kept_what, sizeof kept_what, "verify the kept 5-minute run (%zu bytes), one core",
             kept.size());
    const Case cases[] = {{minute_what, &minute.bytes, 30}, {kept_what, &kept, 8}};
    bool ok = true;
    for (const Case& c : cases) {
        ok = ok && measure(c.what.c_str(), "(none)", c.rounds, [&] {
                 return replay_verify(c.bytes->data(), c.bytes->size()).verdict ==
                        ReplayVerdict::matched;
             });
        if (ok) table.back().rate.replace(table.back().rate.find("/s"), 2, "replays/s");
    }
    if (!ok) fprintf(stderr, "board_bench: a replay did not verify\n");
    replay_script_finish();
    return ok;
}

// Runs posted through a running server: the whole path a player's post
// takes (HTTP, the checks, the queue, a verifier, the store's commit).
bool bench_submissions(const Options& o) {
    replay_script_prepare();  // the tunables of config.txt, as the server's
    std::vector<std::string> bodies;
    for (int i = 0; i < o.posts; i++) {
        const ScriptedRun run =
            record_scripted_run({.seed = uint32_t(5000 + i), .max_updates = 3600});
        bodies.emplace_back(run.bytes.begin(), run.bytes.end());
    }
    replay_script_finish();

    char folder[] = "/var/tmp/torvane-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        fprintf(stderr, "board_bench: cannot make a folder in /var/tmp\n");
        return false;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int workers = int(std::min(cores, 64u)), clients = 2 * workers;
    BoardServer server;
    bool ok = board_server_start(&server,
                                 {"--db", std::string("sqlite:") + folder + "/board.db",
                                  "--workers", std::to_string(workers), "--post-limit", "0"},
                                 std::string(folder) + "/server.log");
    if (!ok) fprintf(stderr, "board_bench: ./torvane-board did not start (run from build/bin)\n");
    std::vector<double> ms(bodies.size());
    std::atomic<int> next = 0, refused = 0;
    const std::string key = board_new_key();
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; ok && c < clients; c++)
        threads.emplace_back([&] {
            for (int i = next++; i < int(bodies.size()); i = next++) {
                httplib::Client client("127.0.0.1", server.port);
                client.set_read_timeout(60, 0);
                const auto start = Clock::now();
                const httplib::Result r =
                    client.Post("/v1/runs?name=bench", {{"X-Torvane-Key", key}}, bodies[size_t(i)],
                                "application/octet-stream");
                ms[size_t(i)] = seconds_since(start) * 1e3;
                if (!r || r->status != 201) refused++;
            }
        });
    for (std::thread& t : threads) t.join();
    const double seconds = seconds_since(t0);
    board_server_stop(&server);
    if (ok && refused > 0) {
        fprintf(stderr, "board_bench: %d of %d posts were not accepted (see %s/server.log)\n",
                int(refused), o.posts, folder);
        return false;  // the folder is kept for its log
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!ok) return false;
    std::sort(ms.begin(), ms.end());
    table.push_back({"submissions end to end: " + std::to_string(o.posts) +
                         " posts of 60 s runs, " + std::to_string(workers) + " verifiers, " +
                         std::to_string(clients) + " clients at once",
                     "SQLite", number(ms[ms.size() / 2], "ms"),
                     number(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], "ms"),
                     number(double(o.posts) / seconds, "posts/s")});
    return true;
}

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        i++;
        if (!strcmp(a, "--runs"))
            o->runs = std::clamp<int64_t>(atoll(v), 1000, 100000000);
        else if (!strcmp(a, "--players"))
            o->players = std::clamp(atoi(v), 10, 1000000);
        else if (!strcmp(a, "--days"))
            o->days = std::clamp(atoi(v), 1, 10000);
        else if (!strcmp(a, "--samples"))
            o->samples = std::clamp(atoi(v), 10, 100000);
        else if (!strcmp(a, "--replay-bytes"))
            o->replay_bytes = std::clamp(atoi(v), 0, 1 << 20);
        else if (!strcmp(a, "--posts"))
            o->posts = std::clamp(atoi(v), 10, 100000);
        else if (!strcmp(a, "--backend") &&
                 (!strcmp(v, "sqlite") || !strcmp(v, "both") || !strcmp(v, "postgresql"))) {
            o->sqlite = strcmp(v, "postgresql") != 0;
            o->postgresql = strcmp(v, "sqlite") != 0;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr,
                "usage: board_bench [--runs N] [--players N] [--days N] [--samples N] "
                "[--replay-bytes N] [--backend sqlite|postgresql|both] [--posts N]\n");
        return 2;
    }
    bool ok = bench_verify() && bench_submissions(o);
    if (ok && o.sqlite) {
        // /var/tmp: on a disk, where /tmp may be memory.
        char folder[] = "/var/tmp/torvane-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            fprintf(stderr, "board_bench: cannot make a folder in /var/tmp\n");
            return 1;
        }
        ok = bench_store(o, std::string("sqlite:") + folder + "/board.db", "SQLite");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    if (ok && o.postgresql) {
        PgCluster cluster;
        ok = pg_cluster_start(&cluster, {.fsync = true});
        if (!ok) fprintf(stderr, "board_bench: %s\n", cluster.error.c_str());
        ok = ok && bench_store(o, cluster.address, "PostgreSQL 15");
        pg_cluster_stop(&cluster);
    }

    printf("board_bench: %lld runs, %d players, %d days, %d-byte replays, %d samples\n\n",
           (long long)o.runs, o.players, o.days, o.replay_bytes, o.samples);
    printf("| measure | store | median | p99 | rate |\n| --- | --- | --- | --- | --- |\n");
    for (const Row& r : table)
        printf("| %s | %s | %s | %s | %s |\n", r.what.c_str(), r.backend.c_str(),
               r.median.empty() ? "" : r.median.c_str(), r.p99.c_str(), r.rate.c_str());
    return ok ? 0 : 1;
}
