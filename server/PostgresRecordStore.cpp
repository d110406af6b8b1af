#include "server/PostgresRecordStore.h"

#include "server/StoreSchema.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace server {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// How long a request waits for a free pooled connection before it is answered "try later".
constexpr auto POOL_WAIT = std::chrono::seconds(5);
// Serialises the migrations of instances that start at the same time.
constexpr long long MIGRATION_LOCK_KEY = 0x7461636b7368LL;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

/// Turns a failed result (or a broken connection) into the error the caller can act on.
[[noreturn]] void fail(pg_conn* conn, const PGresult* res, const std::string& what) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlstate = state ? state : "";
    const std::string text = what + ": " + oneLine(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    // Class 53 is "insufficient resources" (53100: disk full); 08 lost connections, 57P the server
    // shutting down or starting; a connection that is no longer OK is the same as unreachable.
    if (sqlstate.rfind("53", 0) == 0)
        throw StoreFullError(text);
    if (sqlstate.rfind("08", 0) == 0 || sqlstate.rfind("57P", 0) == 0 || PQstatus(conn) != CONNECTION_OK)
        throw StoreUnavailableError(text);
    throw StoreError(text);
}

Result exec(pg_conn* conn, const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return Result(
        PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        &PQclear);
}

Result run(pg_conn* conn, const char* sql, const std::vector<std::string>& params, ExecStatusType expected,
           const std::string& what) {
    Result res = exec(conn, sql, params);
    if (!res || PQresultStatus(res.get()) != expected)
        fail(conn, res.get(), what);
    return res;
}

bool isUniqueViolation(const PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state && std::string(state) == "23505";
}

Recording rowOf(const PGresult* res, int row) {
    Recording rec;
    rec.name = PQgetvalue(res, row, 0);
    rec.title = PQgetvalue(res, row, 1);
    rec.sizeBytes = std::stoll(PQgetvalue(res, row, 2));
    rec.createdAtMs = std::stoll(PQgetvalue(res, row, 3));
    return rec;
}

} // namespace

/// A pooled connection for the length of one call; a connection that broke is not put back.
class PostgresRecordStore::Lease {
public:
    explicit Lease(PostgresRecordStore& store) : _store(store), _conn(store.acquire()) {}
    ~Lease() { _store.release(_conn); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* get() const { return _conn; }

private:
    PostgresRecordStore& _store;
    pg_conn* _conn;
};

std::optional<std::string> PostgresRecordStore::conninfoProblem(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string why = error ? oneLine(error) : "out of memory";
        PQfreemem(error);
        return "the PostgreSQL connection string is not valid: " + why;
    }
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        return std::string(
            "the PostgreSQL connection string carries a password, which would show in the list of "
            "processes; give it in PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass) instead");
    return std::nullopt;
}

PostgresRecordStore::PostgresRecordStore(std::string conninfo, std::size_t poolSize)
    : _conninfo(std::move(conninfo)), _poolSize(std::max<std::size_t>(1, poolSize)) {
    if (auto problem = conninfoProblem(_conninfo))
        throw StoreError(*problem);
    Lease lease(*this);
    pg_conn* conn = lease.get();
    _where =
        std::string("PostgreSQL database ") + PQdb(conn) + " on " + PQhost(conn) + " port " + PQport(conn);
    run(conn, "BEGIN", {}, PGRES_COMMAND_OK, "cannot migrate " + _where);
    try {
        run(conn, "SELECT pg_advisory_xact_lock($1)", {std::to_string(MIGRATION_LOCK_KEY)}, PGRES_TUPLES_OK,
            "cannot lock the schema of " + _where);
        run(conn, SCHEMA_MIGRATIONS_TABLE, {}, PGRES_COMMAND_OK, "cannot migrate " + _where);
        Result current = run(conn, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {},
                             PGRES_TUPLES_OK, "cannot read the schema version of " + _where);
        const int version = std::stoi(PQgetvalue(current.get(), 0, 0));
        if (version > SCHEMA_VERSION)
            throw StoreError("the " + _where + " has schema version " + std::to_string(version) +
                             ", newer than this tackshare knows (" + std::to_string(SCHEMA_VERSION) +
                             "); run a newer tackshare");
        for (const SchemaMigration& m : SCHEMA_MIGRATIONS) {
            if (m.version <= version)
                continue;
            run(conn, m.sql, {}, PGRES_COMMAND_OK, "cannot migrate " + _where);
            run(conn, "INSERT INTO schema_migrations (version, applied_at_ms) VALUES ($1, $2)",
                {std::to_string(m.version), std::to_string(nowMs())}, PGRES_COMMAND_OK,
                "cannot migrate " + _where);
        }
        run(conn, "COMMIT", {}, PGRES_COMMAND_OK, "cannot migrate " + _where);
    } catch (...) {
        Result rollback(PQexec(conn, "ROLLBACK"), &PQclear);
        throw;
    }
}

PostgresRecordStore::~PostgresRecordStore() {
    for (pg_conn* conn : _idle)
        PQfinish(conn);
}

pg_conn* PostgresRecordStore::connect() {
    // The caller's string comes last, so its own settings win; connect_timeout bounds a start or a request
    // while the database host does not answer at all.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"3", "tackshare", _conninfo.c_str(), nullptr};
    pg_conn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn)
        throw StoreUnavailableError("cannot connect to PostgreSQL: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string why = oneLine(PQerrorMessage(conn));
        PQfinish(conn);
        throw StoreUnavailableError("cannot connect to PostgreSQL: " + why);
    }
    // Notices ("relation already exists, skipping") would go to standard error, between the log's lines.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

pg_conn* PostgresRecordStore::acquire() {
    std::unique_lock lock(_mutex);
    if (!_returned.wait_for(lock, POOL_WAIT, [&] { return !_idle.empty() || _open < _poolSize; }))
        throw StoreUnavailableError("all " + std::to_string(_poolSize) + " database connections are busy");
    if (!_idle.empty()) {
        pg_conn* conn = _idle.back();
        _idle.pop_back();
        return conn;
    }
    ++_open;
    lock.unlock();
    try {
        return connect();
    } catch (...) {
        lock.lock();
        --_open;
        _returned.notify_one();
        throw;
    }
}

void PostgresRecordStore::release(pg_conn* conn) {
    std::lock_guard lock(_mutex);
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) {
        _idle.push_back(conn);
    } else {
        PQfinish(conn);
        --_open;
        // A connection that broke means the database went away (a restart, a failover): the idle ones are
        // from before and broken too, only no one has found out yet. Dropped now, they cost no request a 503.
        for (pg_conn* idle : _idle)
            PQfinish(idle);
        _open -= _idle.size();
        _idle.clear();
    }
    _returned.notify_all();
}

void PostgresRecordStore::insert(const Recording& recording) {
    const char* sql =
        "INSERT INTO recordings (name, title, size_bytes, created_at_ms) VALUES ($1, $2, $3, $4)";
    const std::vector<std::string> params = {recording.name, recording.title,
                                             std::to_string(recording.sizeBytes),
                                             std::to_string(recording.createdAtMs)};
    const std::string what = "cannot record the recording in " + _where;
    try {
        Lease lease(*this);
        run(lease.get(), sql, params, PGRES_COMMAND_OK, what);
        return;
    } catch (const StoreUnavailableError&) {
        // A pooled connection goes stale when the database restarts, and only its first use finds out; one
        // fresh connection tells whether the database is really away.
    }
    Lease lease(*this);
    Result res = exec(lease.get(), sql, params);
    if (res && PQresultStatus(res.get()) == PGRES_COMMAND_OK)
        return;
    // The lost connection may have written the row after all: then this insert meets it (a name is never
    // drawn twice), and the recording is stored.
    if (isUniqueViolation(res.get())) {
        Result row = run(lease.get(), "SELECT title, size_bytes FROM recordings WHERE name = $1",
                         {recording.name}, PGRES_TUPLES_OK, what);
        if (PQntuples(row.get()) == 1 && recording.title == PQgetvalue(row.get(), 0, 0) &&
            params[2] == PQgetvalue(row.get(), 0, 1))
            return;
    }
    fail(lease.get(), res.get(), what);
}

std::optional<Recording> PostgresRecordStore::find(std::string_view name) {
    const std::string key(name);
    auto once = [&]() -> std::optional<Recording> {
        Lease lease(*this);
        Result res =
            run(lease.get(), "SELECT name, title, size_bytes, created_at_ms FROM recordings WHERE name = $1",
                {key}, PGRES_TUPLES_OK, "cannot read the records of " + _where);
        if (PQntuples(res.get()) == 0)
            return std::nullopt;
        return rowOf(res.get(), 0);
    };
    try {
        return once();
    } catch (const StoreUnavailableError&) {
        return once(); // a stale pooled connection, as in insert()
    }
}

std::vector<Recording> PostgresRecordStore::all() {
    Lease lease(*this);
    Result res = run(lease.get(), "SELECT name, title, size_bytes, created_at_ms FROM recordings", {},
                     PGRES_TUPLES_OK, "cannot read the records of " + _where);
    std::vector<Recording> out;
    const int rows = PQntuples(res.get());
    out.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        out.push_back(rowOf(res.get(), i));
    return out;
}

StoreHealth PostgresRecordStore::check() {
    auto once = [&] {
        Lease lease(*this);
        run(lease.get(), "SELECT 1 FROM schema_migrations LIMIT 1", {}, PGRES_TUPLES_OK,
            "cannot read " + _where);
    };
    try {
        try {
            once();
        } catch (const StoreUnavailableError&) {
            once(); // a stale pooled connection, as in insert()
        }
        return {};
    } catch (const StoreError& e) {
        return {false, e.what()};
    }
}

std::string PostgresRecordStore::describe() const {
    return _where;
}

} // namespace server
