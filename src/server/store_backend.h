// store_backend.h: what store.cpp asks of a back end (store_sqlite.cpp,
// store_postgres.cpp). The board's logic, the schema and every statement's
// text live in store.cpp; a back end opens its connection, runs the
// migrations' scripts, prepares the statements once and runs them with
// bound values, handing rows back column by column. Private to the store.
#pragma once
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "server/store.h"

// Every statement the store runs after it is open, prepared once per
// connection. Their text is store.cpp's (store_statement_text).
enum class StoreStatement : uint8_t {
    schema_version,
    claim_insert,
    claim_find,
    run_insert,
    run_insert_bulk,
    run_exists,
    band_add,
    replay,
    top_all,
    top_daily,
    run_score_all,
    run_score_daily,
    rank_all,
    rank_daily,
    best_all,
    best_daily,
    before_tie_all,
    before_tie_daily,
    before_all,
    before_daily,
    after_tie_all,
    after_tie_daily,
    after_all,
    after_daily,
    count,
};
constexpr int STORE_STATEMENT_COUNT = int(StoreStatement::count);

struct StoreStatementText {
    const char* name;
    const char* sql;     // parameters as $1, $2... (SQLite reads them as ?1, ?2...)
    const char* params;  // one letter a parameter: i int64, s int16, f double, t text, b bytes
};
const StoreStatementText& store_statement_text(StoreStatement statement);

// A value bound to a parameter; text and bytes are borrowed for the call.
// A query binds as many values as its statement has parameters (a board's
// day comes last, so the every-run variant leaves it unused).
struct StoreParam {
    int64_t i = 0;
    double f = 0.0;
    const void* data = nullptr;
    size_t size = 0;
};
inline StoreParam store_int(int64_t v) { return {.i = v}; }
inline StoreParam store_real(double v) { return {.f = v}; }
inline StoreParam store_bytes(const void* data, size_t size) {
    return {.data = data, .size = size};
}
inline StoreParam store_text(const std::string& s) { return store_bytes(s.data(), s.size()); }

// The rows of one statement, walked with store_rows_next. SQLite steps the
// statement row by row; PostgreSQL holds the whole result.
struct StoreRows {
    Store* store = nullptr;
    sqlite3_stmt* statement = nullptr;
    PGresult* result = nullptr;
    int row = -1, row_count = 0;
    bool done = false;    // walked to the end (SQLite would run it again if stepped)
    bool failed = false;  // the error is in store->error
};

struct StoreImpl {
    std::string label;   // the address as errors name it, without its password
    std::string secret;  // the password the address holds, kept out of any error
    // SQLite
    sqlite3* db = nullptr;
    sqlite3_stmt* statements[STORE_STATEMENT_COUNT] = {};
    // PostgreSQL
    PGconn* conn = nullptr;
    bool prepared = false;     // on this connection (a reset connection prepares again)
    bool transaction = false;  // BEGIN said and not yet COMMIT or ROLLBACK
};

// Says what is wrong in store->error, as one line naming the store, with
// the password scrubbed; always false.
bool store_fail(Store* store, const char* what, std::string_view detail = {});

// --- the back ends (both files define all of these) ------------------------
bool sqlite_open(Store* store, const char* path);
bool sqlite_exec(Store* store, const char* script);
bool sqlite_scalar(Store* store, const char* sql, int64_t* value);
bool sqlite_prepare_all(Store* store);
void sqlite_close(Store* store);
bool sqlite_query(Store* store, StoreStatement statement, const StoreParam* params, int count,
                  StoreRows* rows);
bool sqlite_rows_next(StoreRows* rows);
int64_t sqlite_rows_int(const StoreRows* rows, int column);
std::string_view sqlite_rows_bytes(const StoreRows* rows, int column);
void sqlite_rows_end(StoreRows* rows);

bool postgres_open(Store* store, const char* conninfo);
bool postgres_exec(Store* store, const char* script);
bool postgres_scalar(Store* store, const char* sql, int64_t* value);
bool postgres_prepare_all(Store* store);
void postgres_close(Store* store);
bool postgres_query(Store* store, StoreStatement statement, const StoreParam* params, int count,
                    StoreRows* rows);
bool postgres_rows_next(StoreRows* rows);
int64_t postgres_rows_int(const StoreRows* rows, int column);
std::string_view postgres_rows_bytes(const StoreRows* rows, int column);
void postgres_rows_end(StoreRows* rows);
// The runs' rows through COPY, inside the caller's transaction.
bool postgres_copy_runs(Store* store, const StoreRun* runs, size_t count);
