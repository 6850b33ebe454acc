// store.cpp: the store's addresses, its schema and migrations, every
// statement's text and the board's logic, over either back end
// (store_backend.h).
#include "server/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "server/store_backend.h"

namespace {

// --- the schema ------------------------------------------------------------
// Numbered migrations, applied in order in one transaction when a store
// opens and recorded in schema_version. A migration is never edited once
// shipped: a change to the schema is a new one at the end. `sql` serves
// both back ends; where their dialects differ each has its own text.
struct StoreMigration {
    int32_t version;
    const char* sql;
    const char* sqlite_sql;
    const char* postgres_sql;
};

const StoreMigration MIGRATIONS[] = {
    {1, nullptr,
     // SQLite: ids never reused (AUTOINCREMENT), columns of one type (STRICT).
     "CREATE TABLE players ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " name TEXT NOT NULL UNIQUE,"
     " key_hash TEXT NOT NULL,"
     " created INTEGER NOT NULL) STRICT;"
     "CREATE TABLE runs ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " player_id INTEGER NOT NULL REFERENCES players (id),"
     " score INTEGER NOT NULL CHECK (score >= 0),"
     " level INTEGER NOT NULL,"
     " kills INTEGER NOT NULL,"
     " game_time REAL NOT NULL,"
     " mode INTEGER NOT NULL,"
     " daily_day INTEGER NOT NULL,"
     " replay_hash TEXT NOT NULL UNIQUE,"
     " replay BLOB NOT NULL,"
     " created INTEGER NOT NULL) STRICT;",
     "CREATE TABLE players ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " name TEXT NOT NULL UNIQUE,"
     " key_hash TEXT NOT NULL,"
     " created BIGINT NOT NULL);"
     "CREATE TABLE runs ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " player_id BIGINT NOT NULL REFERENCES players (id),"
     " score BIGINT NOT NULL CHECK (score >= 0),"
     " level BIGINT NOT NULL,"
     " kills BIGINT NOT NULL,"
     " game_time DOUBLE PRECISION NOT NULL,"
     " mode SMALLINT NOT NULL,"
     " daily_day BIGINT NOT NULL,"
     " replay_hash TEXT NOT NULL UNIQUE,"
     " replay BYTEA NOT NULL,"
     " created BIGINT NOT NULL);"},
    // The boards' order, each day's daily runs, and a player's best run on
    // either: every board query walks one of these from its start or from
    // one run. score_bands counts each board's runs by band of scores
    // (score_band), so that a rank adds up the bands above a run and
    // counts only within its own.
    {2,
     "CREATE INDEX runs_board ON runs (score DESC, id);"
     "CREATE INDEX runs_daily_board ON runs (daily_day, score DESC, id) WHERE mode = 1;"
     "CREATE INDEX runs_player ON runs (player_id, score DESC, id);"
     "CREATE INDEX runs_player_daily ON runs (player_id, daily_day, score DESC, id)"
     " WHERE mode = 1;"
     "CREATE TABLE score_bands ("
     " daily_day BIGINT NOT NULL,"
     " band BIGINT NOT NULL,"
     " runs BIGINT NOT NULL,"
     " PRIMARY KEY (daily_day, band));",
     nullptr, nullptr},
};
constexpr int MIGRATION_COUNT = int(sizeof MIGRATIONS / sizeof MIGRATIONS[0]);

// Serialises migrations of one PostgreSQL database by several servers
// starting at once (a transaction-scoped advisory lock; any constant will
// do, as long as it stays this one).
constexpr const char* POSTGRES_MIGRATION_BEGIN = "BEGIN; SELECT pg_advisory_xact_lock(7256001)";

// --- the statements --------------------------------------------------------
// The boards in one place: every run (daily_day 0) ordered by score, highest
// first, then by id; or one day's daily runs in the same order. "Before" a
// run is a better place, "after" a worse one; the tie and the rest are two
// queries so that each walks its index in one range.
#define ROW_COLUMNS "r.id, p.name, r.score, r.level, r.kills"
#define ROW_FROM " FROM runs r JOIN players p ON p.id = r.player_id"
#define DAILY " AND r.mode = 1 AND r.daily_day = "

const StoreStatementText STATEMENTS[STORE_STATEMENT_COUNT] = {
    {"schema_version", "SELECT COALESCE(max(version), 0) FROM schema_version", ""},
    {"claim_insert",
     "INSERT INTO players (name, key_hash, created) VALUES ($1, $2, $3)"
     " ON CONFLICT (name) DO NOTHING RETURNING id",
     "tti"},
    {"claim_find", "SELECT id, key_hash FROM players WHERE name = $1", "t"},
    {"run_insert",
     "INSERT INTO runs (player_id, score, level, kills, game_time, mode, daily_day, replay_hash,"
     " replay, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
     " ON CONFLICT (replay_hash) DO NOTHING RETURNING id",
     "iiiifsitbi"},
    {"run_insert_bulk",
     "INSERT INTO runs (player_id, score, level, kills, game_time, mode, daily_day, replay_hash,"
     " replay, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
     "iiiifsitbi"},
    {"run_exists", "SELECT 1 FROM runs WHERE replay_hash = $1", "t"},
    {"band_add",
     "INSERT INTO score_bands (daily_day, band, runs) VALUES ($1, $2, $3)"
     " ON CONFLICT (daily_day, band) DO UPDATE SET runs = score_bands.runs + excluded.runs",
     "iii"},
    {"replay", "SELECT replay FROM runs WHERE id = $1", "i"},
    {"top_all", "SELECT " ROW_COLUMNS ROW_FROM " ORDER BY r.score DESC, r.id LIMIT $1", "i"},
    {"top_daily",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE TRUE" DAILY "$2 ORDER BY r.score DESC, r.id LIMIT $1",
     "ii"},
    {"run_score_all", "SELECT score FROM runs WHERE id = $1", "i"},
    {"run_score_daily", "SELECT r.score FROM runs r WHERE r.id = $1" DAILY "$2", "ii"},
    // The runs before (score $1, id $5) on board $4: the bands above its
    // band $3, then its own band's higher scores (up to $2) and its ties.
    {"rank_all",
     "SELECT (SELECT CAST(COALESCE(sum(b.runs), 0) AS BIGINT) FROM score_bands b"
     " WHERE b.daily_day = $4 AND b.band > $3)"
     " + (SELECT count(*) FROM runs r WHERE r.score > $1 AND r.score <= $2)"
     " + (SELECT count(*) FROM runs r WHERE r.score = $1 AND r.id < $5)",
     "iiiii"},
    {"rank_daily",
     "SELECT (SELECT CAST(COALESCE(sum(b.runs), 0) AS BIGINT) FROM score_bands b"
     " WHERE b.daily_day = $4 AND b.band > $3)"
     " + (SELECT count(*) FROM runs r WHERE r.score > $1 AND r.score <= $2" DAILY "$4)"
     " + (SELECT count(*) FROM runs r WHERE r.score = $1 AND r.id < $5" DAILY "$4)",
     "iiiii"},
    // The player found first, so that their runs are walked in the order
    // of their own index and the first one is the best.
    {"best_all",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.player_id = (SELECT id FROM players WHERE name = $1)"
     " ORDER BY r.score DESC, r.id LIMIT 1",
     "t"},
    {"best_daily",
     "SELECT " ROW_COLUMNS ROW_FROM
     " WHERE r.player_id = (SELECT id FROM players WHERE name = $1)" DAILY
     "$2 ORDER BY r.score DESC, r.id LIMIT 1",
     "ti"},
    {"before_tie_all",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score = $1 AND r.id < $2 ORDER BY r.id DESC LIMIT $3",
     "iii"},
    {"before_tie_daily",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score = $1 AND r.id < $2" DAILY
     "$4 ORDER BY r.id DESC LIMIT $3",
     "iiii"},
    {"before_all",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score > $1 ORDER BY r.score, r.id DESC LIMIT $2",
     "ii"},
    {"before_daily",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score > $1" DAILY
     "$3 ORDER BY r.score, r.id DESC LIMIT $2",
     "iii"},
    {"after_tie_all",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score = $1 AND r.id > $2 ORDER BY r.id LIMIT $3",
     "iii"},
    {"after_tie_daily",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score = $1 AND r.id > $2" DAILY
     "$4 ORDER BY r.id LIMIT $3",
     "iiii"},
    {"after_all",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score < $1 ORDER BY r.score DESC, r.id LIMIT $2",
     "ii"},
    {"after_daily",
     "SELECT " ROW_COLUMNS ROW_FROM " WHERE r.score < $1" DAILY
     "$3 ORDER BY r.score DESC, r.id LIMIT $2",
     "iii"},
};

#undef ROW_COLUMNS
#undef ROW_FROM
#undef DAILY

// --- addresses -------------------------------------------------------------
constexpr const char* ADDRESS_FORMS = "sqlite:PATH or postgresql://USER@HOST/DATABASE";

bool starts_with(const char* s, const char* prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
            hex_value(s[i + 2]) >= 0) {
            out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A PostgreSQL URI as errors name it: "user:password@" becomes "user@" and
// a "password=" parameter is left out. The password, as written and
// decoded, goes to `secrets` (separated by NUL) to be scrubbed from what the
// server says.
std::string postgres_label(const std::string& uri, std::string* secrets) {
    const size_t scheme_end = uri.find("://") + 3;
    size_t authority_end = uri.find_first_of("/?", scheme_end);
    if (authority_end == std::string::npos) authority_end = uri.size();
    std::string label = uri.substr(0, scheme_end);
    const std::string authority = uri.substr(scheme_end, authority_end - scheme_end);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userinfo = authority.substr(0, at);
        const size_t colon = userinfo.find(':');
        if (colon != std::string::npos) {
            const std::string password = userinfo.substr(colon + 1);
            *secrets += password + '\0' + percent_decoded(password) + '\0';
        }
        label += userinfo.substr(0, colon) + authority.substr(at);
    } else {
        label += authority;
    }
    const size_t query = uri.find('?', authority_end);
    label += uri.substr(authority_end,
                        query == std::string::npos ? std::string::npos : query - authority_end);
    if (query == std::string::npos) return label;
    char separator = '?';
    size_t at_param = query + 1;
    while (at_param <= uri.size()) {
        size_t end = uri.find('&', at_param);
        if (end == std::string::npos) end = uri.size();
        const std::string param = uri.substr(at_param, end - at_param);
        if (starts_with(param.c_str(), "password=")) {
            const std::string password = param.substr(9);
            *secrets += password + '\0' + percent_decoded(password) + '\0';
        } else if (!param.empty()) {
            label += separator + param;
            separator = '&';
        }
        at_param = end + 1;
    }
    return label;
}

// One line: line breaks and tabs as spaces, runs of spaces as one, no
// trailing space.
std::string one_line(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void scrub(std::string* text, const std::string& secrets) {
    size_t from = 0;
    while (from < secrets.size()) {
        const size_t end = secrets.find('\0', from);
        const std::string secret = secrets.substr(from, end - from);
        from = end + 1;
        if (secret.empty()) continue;
        for (size_t at = text->find(secret); at != std::string::npos;
             at = text->find(secret, at + 3))
            text->replace(at, secret.size(), "***");
    }
}

void copy_error(char* out, size_t size, const char* text) {
    if (out && size) snprintf(out, size, "%s", text);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- back-end dispatch -----------------------------------------------------
bool exec_script(Store* s, const char* script) {
    return s->backend == StoreBackend::sqlite ? sqlite_exec(s, script) : postgres_exec(s, script);
}

bool scalar(Store* s, const char* sql, int64_t* value) {
    return s->backend == StoreBackend::sqlite ? sqlite_scalar(s, sql, value)
                                              : postgres_scalar(s, sql, value);
}

bool query(Store* s, StoreStatement statement, std::initializer_list<StoreParam> params,
           StoreRows* rows) {
    *rows = StoreRows{};
    rows->store = s;
    const bool ok = s->backend == StoreBackend::sqlite
                        ? sqlite_query(s, statement, params.begin(), int(params.size()), rows)
                        : postgres_query(s, statement, params.begin(), int(params.size()), rows);
    rows->failed = !ok;
    return ok;
}

bool rows_next(StoreRows* rows) {
    if (rows->failed) return false;
    return rows->store->backend == StoreBackend::sqlite ? sqlite_rows_next(rows)
                                                        : postgres_rows_next(rows);
}

int64_t rows_int(const StoreRows* rows, int column) {
    return rows->store->backend == StoreBackend::sqlite ? sqlite_rows_int(rows, column)
                                                        : postgres_rows_int(rows, column);
}

std::string_view rows_bytes(const StoreRows* rows, int column) {
    return rows->store->backend == StoreBackend::sqlite ? sqlite_rows_bytes(rows, column)
                                                        : postgres_rows_bytes(rows, column);
}

// Ends the walk; false when it (or any step of it) failed.
bool rows_end(StoreRows* rows) {
    if (rows->store->backend == StoreBackend::sqlite)
        sqlite_rows_end(rows);
    else
        postgres_rows_end(rows);
    return !rows->failed;
}

// A read of several statements seeing one state of the database, so that
// ranks and rows agree while runs arrive.
bool read_begin(Store* s) {
    return exec_script(s, s->backend == StoreBackend::sqlite
                              ? "BEGIN"
                              : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

bool read_end(Store* s, bool ok) {
    if (exec_script(s, ok ? "COMMIT" : "ROLLBACK")) return ok;
    return false;
}

bool migrate(Store* s) {
    const bool lite = s->backend == StoreBackend::sqlite;
    if (!exec_script(s, lite ? "BEGIN IMMEDIATE" : POSTGRES_MIGRATION_BEGIN)) return false;
    int64_t version = 0;
    bool ok = exec_script(s,
                          "CREATE TABLE IF NOT EXISTS schema_version ("
                          " version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)") &&
              scalar(s, "SELECT COALESCE(max(version), 0) FROM schema_version", &version);
    if (ok && version > store_schema_version_latest()) {
        char what[160];
        snprintf(what, sizeof what, "holds schema version %lld, newer than this build's %d",
                 (long long)version, store_schema_version_latest());
        ok = store_fail(s, what);
    }
    for (const StoreMigration& m : MIGRATIONS) {
        if (!ok || m.version <= version) continue;
        const char* sql = m.sql ? m.sql : lite ? m.sqlite_sql : m.postgres_sql;
        char record[128];
        snprintf(record, sizeof record,
                 "INSERT INTO schema_version (version, applied) VALUES (%d, %lld)", int(m.version),
                 (long long)time(nullptr));
        ok = exec_script(s, sql) && exec_script(s, record);
    }
    if (!ok) {
        const std::string error = s->error;  // the rollback must not say otherwise
        exec_script(s, "ROLLBACK");
        snprintf(s->error, sizeof s->error, "%s", error.c_str());
        return false;
    }
    return exec_script(s, "COMMIT");
}

// A reader's store changes nothing (a streaming replica refuses any
// write): its schema must already be this build's, as a server on the
// primary left it.
bool schema_current(Store* s) {
    int64_t version = 0;
    if (!scalar(s, "SELECT COALESCE(max(version), 0) FROM schema_version", &version)) return false;
    if (version == store_schema_version_latest()) return true;
    char what[200];
    snprintf(what, sizeof what,
             "holds schema version %lld where this build reads %d (a server writing to the"
             " primary brings it up to date)",
             (long long)version, store_schema_version_latest());
    return store_fail(s, what);
}

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void read_row(const StoreRows* rows, StoreRow* row) {
    row->id = rows_int(rows, 0);
    row->name = rows_bytes(rows, 1);
    row->score = uint64_t(rows_int(rows, 2));
    row->level = uint32_t(rows_int(rows, 3));
    row->kills = uint32_t(rows_int(rows, 4));
}

// Appends the statement's rows.
bool read_rows(Store* s, StoreStatement statement, std::initializer_list<StoreParam> params,
               std::vector<StoreRow>* out) {
    StoreRows rows;
    query(s, statement, params, &rows);
    while (rows_next(&rows)) read_row(&rows, &out->emplace_back());
    return rows_end(&rows);
}

// Up to `limit` rows next to the run (score, id) on one side of it, the
// nearest first: its ties, then the scores beyond.
bool rows_beside(Store* s, uint32_t day, bool before, const StoreRow& at, uint32_t limit,
                 std::vector<StoreRow>* out) {
    const bool daily = day != 0;
    const int64_t score = int64_t(at.score);
    using S = StoreStatement;
    const S tie = before ? (daily ? S::before_tie_daily : S::before_tie_all)
                         : (daily ? S::after_tie_daily : S::after_tie_all);
    const S beyond = before ? (daily ? S::before_daily : S::before_all)
                            : (daily ? S::after_daily : S::after_all);
    if (!read_rows(s, tie, {store_int(score), store_int(at.id), store_int(limit), store_int(day)},
                   out))
        return false;
    if (out->size() >= limit) return true;
    return read_rows(s, beyond,
                     {store_int(score), store_int(int64_t(limit - out->size())), store_int(day)},
                     out);
}

// The bands of scores a board is counted in: every score below 512 a band
// of its own, then 256 bands to each doubling (a band spans under 0.4 % of
// its scores). Higher scores, higher bands; `top` is the band's highest
// score.
int64_t score_band(uint64_t score, uint64_t* top) {
    const int bits = int(std::bit_width(score));
    if (bits <= 9) {
        *top = score;
        return int64_t(score);
    }
    const int shift = bits - 9;
    const uint64_t head = score >> shift;  // 256..511
    *top = (head << shift) | ((uint64_t(1) << shift) - 1);
    return int64_t(bits - 8) * 256 + int64_t(head - 256);
}

// The boards a run is counted on: every run on the all-time board (0), a
// daily run on its day's too.
int board_days(const StoreRun& run, uint32_t days[2]) {
    days[0] = 0;
    if (run.mode != 1 || run.daily_day == 0) return 1;
    days[1] = run.daily_day;
    return 2;
}

bool rank_of(Store* s, uint32_t day, int64_t id, int64_t* rank) {
    *rank = 0;
    StoreRows rows;
    if (day == 0)
        query(s, StoreStatement::run_score_all, {store_int(id)}, &rows);
    else
        query(s, StoreStatement::run_score_daily, {store_int(id), store_int(day)}, &rows);
    const bool on_board = rows_next(&rows);
    const uint64_t score = on_board ? uint64_t(rows_int(&rows, 0)) : 0;
    if (!rows_end(&rows) || !on_board) return !rows.failed;
    // One statement, so that the bands and the counts are of one moment.
    uint64_t top = 0;
    const int64_t band = score_band(score, &top);
    query(s, day == 0 ? StoreStatement::rank_all : StoreStatement::rank_daily,
          {store_int(int64_t(score)), store_int(int64_t(top)), store_int(band), store_int(day),
           store_int(id)},
          &rows);
    if (rows_next(&rows)) *rank = 1 + rows_int(&rows, 0);
    return rows_end(&rows);
}

// Runs a transaction's end: COMMIT when all went well, else ROLLBACK with
// the first error kept.
bool transaction_end(Store* s, bool ok) {
    if (ok) return exec_script(s, "COMMIT");
    const std::string error = s->error;
    exec_script(s, "ROLLBACK");
    snprintf(s->error, sizeof s->error, "%s", error.c_str());
    return false;
}

bool write_begin(Store* s) {
    return exec_script(s, s->backend == StoreBackend::sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

bool add_to_band(Store* s, uint32_t day, int64_t band, int64_t runs) {
    StoreRows rows;
    query(s, StoreStatement::band_add, {store_int(day), store_int(band), store_int(runs)}, &rows);
    return rows_end(&rows);
}

bool insert_run(Store* s, StoreStatement statement, const StoreRun& run, bool* inserted,
                int64_t* id) {
    StoreRows rows;
    query(s, statement,
          {store_int(run.player_id), store_int(int64_t(run.score)), store_int(run.level),
           store_int(run.kills), store_real(run.game_time), store_int(run.mode),
           store_int(run.daily_day), store_text(run.replay_hash),
           store_bytes(run.replay.data(), run.replay.size()), store_int(run.created)},
          &rows);
    *inserted = rows_next(&rows);
    if (*inserted) *id = rows_int(&rows, 0);
    return rows_end(&rows);
}

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;  // every byte looked at: no early way out to time
    for (size_t i = 0; i < a.size(); i++) differ |= uint8_t(a[i] ^ b[i]);
    return differ == 0;
}

}  // namespace

const StoreStatementText& store_statement_text(StoreStatement statement) {
    return STATEMENTS[int(statement)];
}

bool store_fail(Store* store, const char* what, std::string_view detail) {
    std::string text = "store: " + store->impl->label + ": " + what;
    if (!detail.empty()) text += ": " + std::string(detail);
    text = one_line(text);
    scrub(&text, store->impl->secret);
    snprintf(store->error, sizeof store->error, "%s", text.c_str());
    return false;
}

int32_t store_schema_version_latest() { return MIGRATIONS[MIGRATION_COUNT - 1].version; }

namespace {

Store* open_store(const char* address, bool reader, char* error, size_t error_size) {
    copy_error(error, error_size, "");
    if (!address) address = "";
    const bool lite = starts_with(address, "sqlite:");
    if (!lite && !starts_with(address, "postgresql://") && !starts_with(address, "postgres://")) {
        // Only the scheme is named: the rest might hold a password.
        const char* colon = strchr(address, ':');
        const int shown = colon ? int(std::min<ptrdiff_t>(colon - address, 20)) : 0;
        char text[200];
        if (shown > 0)
            snprintf(text, sizeof text, "store: unknown kind of address \"%.*s:...\"; use %s",
                     shown, address, ADDRESS_FORMS);
        else
            snprintf(text, sizeof text, "store: not a store address; use %s", ADDRESS_FORMS);
        copy_error(error, error_size, text);
        return nullptr;
    }

    Store* s = new Store{};
    s->backend = lite ? StoreBackend::sqlite : StoreBackend::postgresql;
    s->impl = new StoreImpl{};
    bool ok;
    if (lite) {
        const std::string path = address + strlen("sqlite:");
        s->impl->label = address;
        if (path.empty()) {
            s->impl->label = "sqlite";
            ok = store_fail(s, "no file named (sqlite:PATH)");
        } else {
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : path.substr(0, slash);
            ok = is_folder(folder) ||
                 store_fail(s, ("no folder " + folder + " to hold the file").c_str());
            ok = ok && (!reader || is_file(path) || store_fail(s, "no such file to read"));
            ok = ok && sqlite_open(s, path.c_str());
        }
    } else {
        s->impl->label = postgres_label(address, &s->impl->secret);
        ok = postgres_open(s, address);
    }
    ok = ok && (reader ? schema_current(s) : migrate(s)) &&
         (lite ? sqlite_prepare_all(s) : postgres_prepare_all(s));
    if (!ok) {
        copy_error(error, error_size, s->error);
        store_close(s);
        return nullptr;
    }
    return s;
}

}  // namespace

Store* store_open(const char* address, char* error, size_t error_size) {
    return open_store(address, false, error, error_size);
}

Store* store_open_reader(const char* address, char* error, size_t error_size) {
    return open_store(address, true, error, error_size);
}

void store_close(Store* store) {
    if (!store) return;
    if (store->backend == StoreBackend::sqlite)
        sqlite_close(store);
    else
        postgres_close(store);
    delete store->impl;
    delete store;
}

int32_t store_schema_version(Store* store) {
    StoreRows rows;
    query(store, StoreStatement::schema_version, {}, &rows);
    int64_t version = 0;
    if (rows_next(&rows)) version = rows_int(&rows, 0);
    return rows_end(&rows) ? int32_t(version) : 0;
}

StoreClaim store_claim_name(Store* store, const std::string& name, const std::string& key_hash,
                            int64_t* player_id) {
    *player_id = 0;
    // The name's unique index decides between claims racing from several
    // connections: one insert goes in, the others find the winner's key.
    StoreRows rows;
    query(store, StoreStatement::claim_insert,
          {store_text(name), store_text(key_hash), store_int(int64_t(time(nullptr)))}, &rows);
    const bool inserted = rows_next(&rows);
    if (inserted) *player_id = rows_int(&rows, 0);
    if (!rows_end(&rows)) return StoreClaim::failed;
    if (inserted) return StoreClaim::claimed;

    query(store, StoreStatement::claim_find, {store_text(name)}, &rows);
    const bool found = rows_next(&rows);
    bool same = false;
    if (found) {
        same = same_text(rows_bytes(&rows, 1), key_hash);
        if (same) *player_id = rows_int(&rows, 0);
    }
    if (!rows_end(&rows)) return StoreClaim::failed;
    if (!found) {
        store_fail(store, "the name was neither added nor found");
        return StoreClaim::failed;
    }
    return same ? StoreClaim::matched : StoreClaim::taken;
}

bool store_name_owner(Store* store, const std::string& name, bool* found, std::string* key_hash) {
    *found = false;
    key_hash->clear();
    StoreRows rows;
    query(store, StoreStatement::claim_find, {store_text(name)}, &rows);
    if (rows_next(&rows)) {
        *found = true;
        *key_hash = rows_bytes(&rows, 1);
    }
    if (rows_end(&rows)) return true;
    *found = false;
    key_hash->clear();
    return false;
}

bool store_replay_exists(Store* store, const std::string& replay_hash, bool* exists) {
    StoreRows rows;
    query(store, StoreStatement::run_exists, {store_text(replay_hash)}, &rows);
    *exists = rows_next(&rows);
    if (rows_end(&rows)) return true;
    *exists = false;
    return false;
}

StoreAdd store_add_run(Store* store, const StoreRun& run, int64_t* id) {
    *id = 0;
    if (run.score > uint64_t(INT64_MAX)) {
        store_fail(store, "a score above 9223372036854775807 cannot be stored");
        return StoreAdd::failed;
    }
    // The run and its boards' counts in one transaction, committed before
    // this returns; a stored replay hash makes it change nothing.
    if (!write_begin(store)) return StoreAdd::failed;
    bool inserted = false;
    bool ok = insert_run(store, StoreStatement::run_insert, run, &inserted, id);
    uint64_t top;
    const int64_t band = score_band(run.score, &top);
    uint32_t days[2];
    const int boards = board_days(run, days);
    for (int i = 0; ok && inserted && i < boards; i++) ok = add_to_band(store, days[i], band, 1);
    if (!transaction_end(store, ok)) {
        *id = 0;
        return StoreAdd::failed;
    }
    return inserted ? StoreAdd::added : StoreAdd::duplicate;
}

bool store_add_runs(Store* store, const StoreRun* runs, size_t count) {
    // Each board's bands counted here, then added once each.
    std::map<std::pair<uint32_t, int64_t>, int64_t> bands;
    for (size_t i = 0; i < count; i++) {
        if (runs[i].score > uint64_t(INT64_MAX))
            return store_fail(store, "a score above 9223372036854775807 cannot be stored");
        uint64_t top;
        const int64_t band = score_band(runs[i].score, &top);
        uint32_t days[2];
        const int boards = board_days(runs[i], days);
        for (int b = 0; b < boards; b++) bands[{days[b], band}]++;
    }
    if (!write_begin(store)) return false;
    bool ok = true;
    if (store->backend == StoreBackend::postgresql) {
        ok = postgres_copy_runs(store, runs, count);
    } else {
        for (size_t i = 0; ok && i < count; i++) {
            bool inserted;
            int64_t id;
            ok = insert_run(store, StoreStatement::run_insert_bulk, runs[i], &inserted, &id);
        }
    }
    for (auto at = bands.begin(); ok && at != bands.end(); ++at)
        ok = add_to_band(store, at->first.first, at->first.second, at->second);
    return transaction_end(store, ok);
}

bool store_board_top(Store* store, uint32_t daily_day, uint32_t limit,
                     std::vector<StoreRow>* rows) {
    rows->clear();
    const bool ok = daily_day == 0
                        ? read_rows(store, StoreStatement::top_all, {store_int(limit)}, rows)
                        : read_rows(store, StoreStatement::top_daily,
                                    {store_int(limit), store_int(daily_day)}, rows);
    for (size_t i = 0; i < rows->size(); i++) (*rows)[i].rank = int64_t(i) + 1;
    if (!ok) rows->clear();
    return ok;
}

bool store_board_around(Store* store, uint32_t daily_day, const std::string& name, uint32_t limit,
                        std::vector<StoreRow>* rows) {
    rows->clear();
    if (limit == 0) return true;
    if (!read_begin(store)) return false;
    std::vector<StoreRow> best, above, below;
    bool ok = daily_day == 0 ? read_rows(store, StoreStatement::best_all, {store_text(name)}, &best)
                             : read_rows(store, StoreStatement::best_daily,
                                         {store_text(name), store_int(daily_day)}, &best);
    if (!ok || best.empty()) return read_end(store, ok);
    StoreRow& own = best[0];
    // Up to limit - 1 rows on each side, then as many above as below where
    // both sides have them; a side that runs short leaves its share to the
    // other.
    ok = rank_of(store, daily_day, own.id, &own.rank) &&
         rows_beside(store, daily_day, true, own, limit - 1, &above) &&
         rows_beside(store, daily_day, false, own, limit - 1, &below);
    if (!read_end(store, ok)) return false;
    const size_t want_above = (limit - 1) / 2, want_below = limit - 1 - want_above;
    const size_t short_below = want_below - std::min(want_below, below.size());
    const size_t n_above = std::min(above.size(), want_above + short_below);
    const size_t n_below = std::min(below.size(), size_t(limit - 1) - n_above);
    for (size_t k = n_above; k-- > 0;) {
        rows->push_back(above[k]);
        rows->back().rank = own.rank - int64_t(k) - 1;
    }
    rows->push_back(own);
    for (size_t k = 0; k < n_below; k++) {
        rows->push_back(below[k]);
        rows->back().rank = own.rank + int64_t(k) + 1;
    }
    return true;
}

bool store_rank(Store* store, uint32_t daily_day, int64_t id, int64_t* rank) {
    return rank_of(store, daily_day, id, rank);
}

bool store_replay(Store* store, int64_t id, std::vector<uint8_t>* replay) {
    replay->clear();
    store->error[0] = 0;
    StoreRows rows;
    query(store, StoreStatement::replay, {store_int(id)}, &rows);
    bool found = rows_next(&rows);
    if (found) {
        const std::string_view bytes = rows_bytes(&rows, 0);
        replay->assign(bytes.begin(), bytes.end());
    }
    return rows_end(&rows) && found;
}
