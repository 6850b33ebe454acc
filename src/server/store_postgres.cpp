// store_postgres.cpp: the store in a PostgreSQL database, through libpq.
// Every statement is prepared once per connection (PQprepare) and run with
// its values bound in binary, rows coming back in binary too; no value is
// ever written into a statement's text (many runs at once go in through
// COPY's data). A connection lost between calls is
// made again (and its statements prepared again) by the next call; one lost
// inside a transaction fails that transaction.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/store_backend.h"

namespace {

// The types of store_backend.h's parameter letters (PostgreSQL's own oids,
// pg_type.dat).
constexpr Oid OID_INT8 = 20, OID_INT2 = 21, OID_TEXT = 25, OID_BYTEA = 17, OID_FLOAT8 = 701;
// Bounds the stack arrays of postgres_prepare_all and postgres_query, one slot per parameter
// letter; postgres_query refuses a statement whose letters outnumber it before binding anything.
constexpr int MAX_PARAMS = 16;
// Rows pile up in one string until it holds at least 1 MiB (1 << 20 = 1048576 bytes), then go to
// the server in one PQputCopyData call. The size is checked after a row is appended, so a row with
// a large replay can make a chunk bigger than this.
constexpr size_t COPY_CHUNK = 1 << 20;  // bytes handed to COPY at a time

// Installed as the connection's notice processor so that the server's notices are dropped instead
// of being printed to stderr, which is libpq's default.
void ignore_notice(void*, const char*) {}

// Takes the message from the failed result when there is one. With no result, or an empty message,
// it falls back to the connection's last error, so a lost connection still names its cause.
// Returns false through store_fail, which lets callers write `return fail(...)`.
bool fail(Store* s, const char* what, const PGresult* result = nullptr) {
    const char* detail = result ? PQresultErrorMessage(result) : "";
    if (!detail || !*detail) detail = PQerrorMessage(s->impl->conn);
    return store_fail(s, what, detail);
}

// Makes a lost connection again, outside a transaction only: the work of
// one that was open is gone, and its COMMIT must fail rather than succeed
// on a new connection.
bool connected(Store* s, bool may_reset) {
    StoreImpl* impl = s->impl;
    if (PQstatus(impl->conn) == CONNECTION_OK) return true;
    // Inside a transaction the caller passes false, and the call fails here instead of
    // reconnecting.
    if (!may_reset) return fail(s, "lost the connection");
    // PQreset reconnects with the same parameters. Prepared statements belong to the old session,
    // so the flag is cleared and every statement is prepared again; postgres_prepare_all sets the
    // flag back to true when it succeeds.
    PQreset(impl->conn);
    impl->prepared = false;
    if (PQstatus(impl->conn) != CONNECTION_OK) return fail(s, "cannot connect");
    return postgres_prepare_all(s);
}

// Writes the low `size` bytes of v in big-endian order, as PostgreSQL's binary format expects, and
// drops the higher bytes. For example, v = 0x0102 with size 2 gives out[0] = 0x01 and out[1] =
// 0x02.
void put_be(char* out, uint64_t v, int size) {
    for (int i = size - 1; i >= 0; i--, v >>= 8) out[i] = char(v & 0xff);
}

// A text field of COPY's text format: backslash, tab and line breaks escaped.
void copy_text(std::string* out, std::string_view text) {
    // Every other byte passes through unchanged. An unescaped tab or line break would split the
    // field into extra columns or rows.
    for (char c : text) {
        switch (c) {
        case '\\':
            *out += "\\\\";
            break;
        case '\t':
            *out += "\\t";
            break;
        case '\n':
            *out += "\\n";
            break;
        case '\r':
            *out += "\\r";
            break;
        default:
            *out += c;
            break;
        }
    }
}

}  // namespace

bool postgres_open(Store* s, const char* conninfo) {
    StoreImpl* impl = s->impl;
    // PQconnectdb returns null only when it is out of memory. Otherwise it returns a connection
    // object even when connecting failed; that object stays in impl, and its error message is what
    // fail reports.
    impl->conn = PQconnectdb(conninfo);
    if (!impl->conn) return store_fail(s, "cannot connect: out of memory");
    if (PQstatus(impl->conn) != CONNECTION_OK) return fail(s, "cannot connect");
    // The server's notices ("already exists, skipping") are not errors.
    PQsetNoticeProcessor(impl->conn, ignore_notice, nullptr);
    return true;
}

bool postgres_exec(Store* s, const char* script) {
    StoreImpl* impl = s->impl;
    // Transaction boundaries are recognised only by the script's first characters, matched exactly
    // and in upper case. BEGIN may always reconnect; any other script may reconnect only while no
    // transaction is open.
    const bool begins = strncmp(script, "BEGIN", 5) == 0;
    const bool ends = strncmp(script, "COMMIT", 6) == 0 || strncmp(script, "ROLLBACK", 8) == 0;
    const bool ok = connected(s, begins || !impl->transaction) && [&] {
        PGresult* result = PQexec(impl->conn, script);
        const ExecStatusType status = PQresultStatus(result);
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!done) fail(s, "the database refused", result);
        PQclear(result);
        return done;
    }();
    // The flag is set only when BEGIN succeeded. It is cleared after COMMIT or ROLLBACK whether or
    // not they succeeded, so the next call may reconnect.
    if (begins) impl->transaction = ok;
    if (ends) impl->transaction = false;
    return ok;
}

bool postgres_scalar(Store* s, const char* sql, int64_t* value) {
    // Runs without a connection check or parameters. PQexec returns the value as text, which
    // strtoll parses. With zero rows *value is left untouched and the call still returns true.
    PGresult* result = PQexec(s->impl->conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) fail(s, "cannot read", result);
    if (ok && PQntuples(result) > 0) *value = strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
    PQclear(result);
    return ok;
}

// Maps each statement's parameter letters to type oids: 'i', and any letter not listed, becomes
// int8. Statements are prepared under their store_statement_text names, and `prepared` is set only
// after every one of them has succeeded.
bool postgres_prepare_all(Store* s) {
    for (int i = 0; i < STORE_STATEMENT_COUNT; i++) {
        const StoreStatementText& text = store_statement_text(StoreStatement(i));
        Oid types[MAX_PARAMS];
        const int n = int(strlen(text.params));
        for (int k = 0; k < n; k++) {
            switch (text.params[k]) {
            case 's':
                types[k] = OID_INT2;
                break;
            case 'f':
                types[k] = OID_FLOAT8;
                break;
            case 't':
                types[k] = OID_TEXT;
                break;
            case 'b':
                types[k] = OID_BYTEA;
                break;
            default:
                types[k] = OID_INT8;
                break;
            }
        }
        PGresult* result = PQprepare(s->impl->conn, text.name, text.sql, n, types);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) fail(s, (std::string("cannot prepare ") + text.name).c_str(), result);
        PQclear(result);
        if (!ok) return false;
    }
    s->impl->prepared = true;
    return true;
}

void postgres_close(Store* s) {
    // PQfinish also frees a connection object whose connect failed.
    if (s->impl->conn) PQfinish(s->impl->conn);
    s->impl->conn = nullptr;
}

bool postgres_query(Store* s, StoreStatement statement, const StoreParam* params, int count,
                    StoreRows* rows) {
    const StoreStatementText& text = store_statement_text(statement);
    const int n = int(strlen(text.params));
    // The count check comes before the connection check, so a call with too few values never
    // touches the server.
    if (count < n || n > MAX_PARAMS)
        return store_fail(s, (std::string("too few values for ") + text.name).c_str());
    if (!connected(s, !s->impl->transaction)) return false;
    if (!s->impl->prepared && !postgres_prepare_all(s)) return false;

    // Each number's big-endian encoding is kept in its own row of `numbers`, because libpq reads
    // it through `values` when PQexecPrepared runs.
    char numbers[MAX_PARAMS][8];
    const char* values[MAX_PARAMS];
    int lengths[MAX_PARAMS], formats[MAX_PARAMS];
    for (int i = 0; i < n; i++) {
        const StoreParam& p = params[i];
        // Format 1 means binary for every parameter, text and bytea included.
        formats[i] = 1;
        switch (text.params[i]) {
        case 't':
        case 'b':
            values[i] = p.data ? (const char*)p.data : "";  // null would be SQL's NULL
            lengths[i] = int(p.size);
            break;
        case 's':
            put_be(numbers[i], uint64_t(p.i), 2);
            values[i] = numbers[i], lengths[i] = 2;
            break;
        case 'f': {
            uint64_t bits;
            // The double's bit pattern is sent big-endian, which is float8's binary form.
            memcpy(&bits, &p.f, 8);
            put_be(numbers[i], bits, 8);
            values[i] = numbers[i], lengths[i] = 8;
            break;
        }
        default:
            put_be(numbers[i], uint64_t(p.i), 8);
            values[i] = numbers[i], lengths[i] = 8;
            break;
        }
    }
    // The final 1 asks for the results in binary, which is why postgres_rows_int decodes
    // big-endian bytes.
    PGresult* result = PQexecPrepared(s->impl->conn, text.name, n, values, lengths, formats, 1);
    const ExecStatusType status = PQresultStatus(result);
    // A write without returned rows ends in COMMAND_OK, which counts as success here.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        fail(s, text.name, result);
        PQclear(result);
        return false;
    }
    // The result now belongs to `rows` until postgres_rows_end clears it.
    rows->result = result;
    rows->row_count = PQntuples(result);
    return true;
}

bool postgres_rows_next(StoreRows* rows) {
    if (rows->done || rows->failed) return false;
    // The row index starts at -1. With two rows, successive calls move it to 0 (true), to 1
    // (true), then to 2, which sets `done` and returns false.
    if (++rows->row < rows->row_count) return true;
    rows->done = true;
    return false;
}

// Binary integers arrive big-endian in 2, 4 or 8 bytes (int2, int4, int8); a NULL or any other
// width reads as 0. The sign is extended first: for an int2 of -2, the bytes FF FE shift into an
// all-ones start and give ...FFFE, which is -2.
int64_t postgres_rows_int(const StoreRows* rows, int column) {
    if (PQgetisnull(rows->result, rows->row, column)) return 0;
    const auto* bytes = (const unsigned char*)PQgetvalue(rows->result, rows->row, column);
    const int size = PQgetlength(rows->result, rows->row, column);
    if (size != 2 && size != 4 && size != 8) return 0;
    uint64_t v = bytes[0] & 0x80 ? ~uint64_t(0) : 0;  // the sign, carried up
    for (int i = 0; i < size; i++) v = (v << 8) | bytes[i];
    return int64_t(v);
}

// bytea arrives raw because results are binary. The view points into the PGresult and is valid
// only until postgres_rows_end clears it.
std::string_view postgres_rows_bytes(const StoreRows* rows, int column) {
    return {PQgetvalue(rows->result, rows->row, column),
            size_t(PQgetlength(rows->result, rows->row, column))};
}

void postgres_rows_end(StoreRows* rows) {
    PQclear(rows->result);
    rows->result = nullptr;
}

bool postgres_copy_runs(Store* s, const StoreRun* runs, size_t count) {
    // The connection is not checked or reset here; everything runs inside the caller's open
    // transaction.
    PGconn* conn = s->impl->conn;
    PGresult* result = PQexec(conn,
                              "COPY runs (player_id, score, level, kills, game_time, mode,"
                              " daily_day, replay_hash, replay, created) FROM STDIN");
    bool ok = PQresultStatus(result) == PGRES_COPY_IN;
    if (!ok) fail(s, "cannot copy runs in", result);
    PQclear(result);
    if (!ok) return false;
    static const char HEX[] = "0123456789abcdef";
    std::string chunk;
    char numbers[200];
    for (size_t i = 0; ok && i < count; i++) {
        const StoreRun& r = runs[i];
        // COPY's text format: tab-separated fields, one line per run. %.17g writes enough digits
        // to reproduce the double exactly.
        snprintf(numbers, sizeof numbers, "%lld\t%llu\t%u\t%u\t%.17g\t%u\t%u\t",
                 (long long)r.player_id, (unsigned long long)r.score, r.level, r.kills, r.game_time,
                 unsigned(r.mode), r.daily_day);
        chunk += numbers;
        copy_text(&chunk, r.replay_hash);
        // The field text `\\x` unescapes to `\x`, which begins bytea's hex input. Each byte then
        // becomes two lowercase digits; for example, 0xA7 becomes "a7".
        chunk += "\t\\\\x";
        for (uint8_t b : r.replay) chunk += HEX[b >> 4], chunk += HEX[b & 15];
        snprintf(numbers, sizeof numbers, "\t%lld\n", (long long)r.created);
        chunk += numbers;
        // Sends when the chunk reaches COPY_CHUNK or at the last run. With a count of zero nothing
        // is sent, and the COPY ends with no rows.
        if (chunk.size() >= COPY_CHUNK || i + 1 == count) {
            ok = PQputCopyData(conn, chunk.data(), int(chunk.size())) == 1;
            chunk.clear();
        }
    }
    if (!ok) fail(s, "cannot copy runs in");
    // An error message passed to PQputCopyEnd makes the server abort the COPY instead of keeping
    // what it has received.
    PQputCopyEnd(conn, ok ? nullptr : "stopped");
    // Results are read until null, which returns the connection to idle. A row the server rejects
    // shows up here, and only the first failure is recorded.
    while ((result = PQgetResult(conn))) {
        if (ok && PQresultStatus(result) != PGRES_COMMAND_OK) ok = fail(s, "copy", result);
        PQclear(result);
    }
    return ok;
}
