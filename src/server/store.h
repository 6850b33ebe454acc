// store.h: the board's runs and players, kept in a database. One small
// interface, two back ends chosen by the address given to store_open:
// "sqlite:PATH" (one file, made on first use; the default) or
// "postgresql://..." / "postgres://..." (libpq's connection URI). Both hold
// the same schema, brought up to date by the same numbered migrations when
// the store opens, and speak to the database through prepared statements
// only.
//
// A Store is one connection and is used by one thread at a time; a server
// opens one per worker thread (SQLite in WAL mode lets readers and a writer
// share the file; PostgreSQL takes any number). Every write is its own
// transaction, committed before the call returns: once store_add_run says
// true, the run survives a kill of the process at any moment.
//
// Errors are not thrown: a call that fails returns false (or StoreResult)
// and leaves one line in `error` of the Store, naming the back end and what
// is wrong, without the password of a connection address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class StoreBackend : uint8_t { sqlite, postgresql };

struct StoreImpl;  // the back end's handles (store.cpp)

struct Store {
    StoreBackend backend;
    StoreImpl* impl;
    char error[256];
};

// Opens (creating the SQLite file, or the schema in an empty PostgreSQL
// database) and migrates. Null on failure, with one line in `error`.
Store* store_open(const char* address, char* error, size_t error_size);
// Opens a store only to read its boards and replays (a PostgreSQL streaming
// replica, say): it creates nothing and migrates nothing, and is refused
// unless it holds this build's schema already. Null on failure, with one
// line in `error`.
Store* store_open_reader(const char* address, char* error, size_t error_size);
void store_close(Store* store);

// The schema version this build migrates to, and the one a store holds.
int32_t store_schema_version_latest();
int32_t store_schema_version(Store* store);

// A player is a name and the hash of their secret key (the key itself is
// never stored). The first run posted under a name claims it.
enum class StoreClaim : uint8_t {
    claimed,  // the name was free and is now this key's
    matched,  // the name is this key's
    taken,    // the name belongs to another key
    failed,   // the database failed (see error)
};
StoreClaim store_claim_name(Store* store, const std::string& name, const std::string& key_hash,
                            int64_t* player_id);
// Whose a name is, claiming nothing: `found` false for a free name, else
// the owner's key hash in `key_hash`. False when the database failed.
bool store_name_owner(Store* store, const std::string& name, bool* found, std::string* key_hash);

// A verified run, as the server's own re-simulation tallied it.
struct StoreRun {
    int64_t player_id;
    uint64_t score;
    uint32_t level;
    uint32_t kills;
    double game_time;         // seconds
    uint8_t mode;             // 0 free, 1 daily (ReplayMode)
    uint32_t daily_day;       // days since 1970-01-01 for a daily run, else 0
    std::string replay_hash;  // hex SHA-256 of the replay's bytes
    std::vector<uint8_t> replay;
    int64_t created;  // seconds since the epoch
};

enum class StoreAdd : uint8_t { added, duplicate, failed };
// Stores the run in one transaction; `id` is its new id. A replay whose
// hash is already stored is a duplicate and changes nothing.
StoreAdd store_add_run(Store* store, const StoreRun& run, int64_t* id);
// Stores many runs in one transaction (an import, the benchmark's fill):
// all of them, or none when any cannot be (a replay hash already stored
// among them).
bool store_add_runs(Store* store, const StoreRun* runs, size_t count);
// Whether a run with this replay hash is stored, so that a server can turn
// away a replay posted again before playing it. False when the database
// failed.
bool store_replay_exists(Store* store, const std::string& replay_hash, bool* exists);

// The boards: every run (daily_day 0), or one day's daily runs. Ordered by
// score, highest first; equal scores by id, the earlier run first. Rank 1
// is the best.
struct StoreRow {
    int64_t rank;
    int64_t id;
    std::string name;
    uint64_t score;
    uint32_t level;
    uint32_t kills;
};
// The first `limit` rows.
bool store_board_top(Store* store, uint32_t daily_day, uint32_t limit, std::vector<StoreRow>* rows);
// `limit` rows around the named player's best run on that board (it in
// the middle where the board allows); empty when the player has none.
bool store_board_around(Store* store, uint32_t daily_day, const std::string& name, uint32_t limit,
                        std::vector<StoreRow>* rows);
// The rank of run `id` on that board (0 when it is not on it).
bool store_rank(Store* store, uint32_t daily_day, int64_t id, int64_t* rank);

// The stored replay of run `id`; false with an empty error when there is
// no such run.
bool store_replay(Store* store, int64_t id, std::vector<uint8_t>* replay);
