// store_sqlite.cpp: the store in one SQLite file, through the C API. The
// file is in write-ahead-log mode (readers of other connections go on while
// one writes), synced at every commit, and waits up to BUSY_WAIT_MS for
// another connection's write to finish. Every statement is prepared once
// per connection and reset after each use.
#include <cstring>
#include <string>

#include "server/store_backend.h"

namespace {

constexpr int BUSY_WAIT_MS = 5000;
constexpr int BUSY_RETRY_MS = 10;

bool fail(Store* s, const char* what) { return store_fail(s, what, sqlite3_errmsg(s->impl->db)); }

}  // namespace

bool sqlite_open(Store* s, const char* path) {
    StoreImpl* impl = s->impl;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path, &impl->db, flags, nullptr) != SQLITE_OK)
        return fail(s, "cannot open the file");
    sqlite3_busy_timeout(impl->db, BUSY_WAIT_MS);
    // journal_mode answers with the mode it is in: a file that cannot keep a
    // write-ahead log (on a network share, say) is refused. Switching a new
    // file to it does not wait for another connection doing the same (say,
    // every worker of a server starting at once): it is tried again here.
    bool in_wal = false;
    for (int waited = 0;; waited += BUSY_RETRY_MS) {
        sqlite3_stmt* wal = nullptr;
        int rc = sqlite3_prepare_v2(impl->db, "PRAGMA journal_mode=WAL", -1, &wal, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(wal);
        if (rc == SQLITE_ROW) {
            const char* mode = (const char*)sqlite3_column_text(wal, 0);
            in_wal = mode && strcmp(mode, "wal") == 0;
        }
        sqlite3_finalize(wal);
        if (rc == SQLITE_ROW) break;
        if ((rc & 0xff) != SQLITE_BUSY || waited >= BUSY_WAIT_MS)
            return fail(s, "cannot use the file");
        sqlite3_sleep(BUSY_RETRY_MS);
    }
    if (!in_wal) return store_fail(s, "cannot keep a write-ahead log beside the file");
    return sqlite_exec(s, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
}

bool sqlite_exec(Store* s, const char* script) {
    char* message = nullptr;
    if (sqlite3_exec(s->impl->db, script, nullptr, nullptr, &message) == SQLITE_OK) return true;
    store_fail(s, message ? message : sqlite3_errmsg(s->impl->db));
    sqlite3_free(message);
    return false;
}

bool sqlite_scalar(Store* s, const char* sql, int64_t* value) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(s->impl->db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return fail(s, "cannot read");
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) *value = sqlite3_column_int64(statement, 0);
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok) fail(s, "cannot read");
    sqlite3_finalize(statement);
    return ok;
}

bool sqlite_prepare_all(Store* s) {
    for (int i = 0; i < STORE_STATEMENT_COUNT; i++) {
        const StoreStatementText& text = store_statement_text(StoreStatement(i));
        std::string sql = text.sql;  // $1 is ?1 in SQLite's words
        for (char& c : sql)
            if (c == '$') c = '?';
        if (sqlite3_prepare_v3(s->impl->db, sql.c_str(), int(sql.size()) + 1,
                               SQLITE_PREPARE_PERSISTENT, &s->impl->statements[i],
                               nullptr) != SQLITE_OK)
            return fail(s, (std::string("cannot prepare ") + text.name).c_str());
        if (sqlite3_bind_parameter_count(s->impl->statements[i]) != int(strlen(text.params)))
            return store_fail(s, (std::string("wrong parameters for ") + text.name).c_str());
    }
    return true;
}

void sqlite_close(Store* s) {
    StoreImpl* impl = s->impl;
    if (!impl->db) return;
    for (sqlite3_stmt*& statement : impl->statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    // What SQLite suggests before a long-lived connection closes: refresh
    // the planner's statistics where they went stale, from a sample of
    // each index so that closing a large board stays quick.
    sqlite3_exec(impl->db, "PRAGMA analysis_limit=400; PRAGMA optimize", nullptr, nullptr, nullptr);
    sqlite3_close_v2(impl->db);
    impl->db = nullptr;
}

bool sqlite_query(Store* s, StoreStatement statement, const StoreParam* params, int count,
                  StoreRows* rows) {
    const StoreStatementText& text = store_statement_text(statement);
    sqlite3_stmt* st = s->impl->statements[int(statement)];
    const int wanted = int(strlen(text.params));
    if (!st || count < wanted)
        return store_fail(s, (std::string("too few values for ") + text.name).c_str());
    rows->statement = st;
    for (int i = 0; i < wanted; i++) {
        const StoreParam& p = params[i];
        int rc;
        switch (text.params[i]) {
        case 'f':
            rc = sqlite3_bind_double(st, i + 1, p.f);
            break;
        case 't':
            rc = sqlite3_bind_text64(st, i + 1, p.data ? (const char*)p.data : "", p.size,
                                     SQLITE_STATIC, SQLITE_UTF8);
            break;
        case 'b':
            // An empty vector's data may be null, which SQLite would store
            // as NULL: bind an empty blob instead.
            rc = p.size ? sqlite3_bind_blob64(st, i + 1, p.data, p.size, SQLITE_STATIC)
                        : sqlite3_bind_zeroblob(st, i + 1, 0);
            break;
        default:
            rc = sqlite3_bind_int64(st, i + 1, p.i);
            break;
        }
        if (rc != SQLITE_OK) return fail(s, (std::string("cannot bind for ") + text.name).c_str());
    }
    return true;
}

bool sqlite_rows_next(StoreRows* rows) {
    if (rows->done || rows->failed) return false;
    const int rc = sqlite3_step(rows->statement);
    if (rc == SQLITE_ROW) return true;
    rows->done = true;
    if (rc != SQLITE_DONE) {
        rows->failed = true;
        fail(rows->store, "the database failed");
    }
    return false;
}

int64_t sqlite_rows_int(const StoreRows* rows, int column) {
    return sqlite3_column_int64(rows->statement, column);
}

std::string_view sqlite_rows_bytes(const StoreRows* rows, int column) {
    const void* data = sqlite3_column_blob(rows->statement, column);
    const int size = sqlite3_column_bytes(rows->statement, column);
    if (!data || size <= 0) return {};
    return {(const char*)data, size_t(size)};
}

void sqlite_rows_end(StoreRows* rows) {
    if (!rows->statement) return;
    // Stepped to its end: a write outside a transaction commits as the
    // statement finishes, and a failed commit shows here, not later.
    while (sqlite_rows_next(rows)) {
    }
    sqlite3_reset(rows->statement);
    sqlite3_clear_bindings(rows->statement);
    rows->statement = nullptr;
}
