#pragma once

#include "server/RecordStore.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

struct pg_conn;

namespace server {

/// The records in a PostgreSQL database, for several instances over one set of records. Connections come
/// from a pool of at most `poolSize`, opened when needed; a connection that broke is dropped and the next
/// request opens a fresh one, so the store serves again by itself once the database is back. While the
/// database cannot be reached, calls throw StoreUnavailableError. Every value travels as a parameter.
class PostgresRecordStore : public RecordStore {
public:
    /// Connects with the libpq connection string `conninfo` (host, port, dbname, user; the password comes
    /// from PGPASSWORD or a password file, never from the string) and applies the schema's migrations, one
    /// instance at a time. Throws StoreError, or StoreUnavailableError when the database cannot be reached.
    PostgresRecordStore(std::string conninfo, std::size_t poolSize);
    ~PostgresRecordStore() override;
    PostgresRecordStore(const PostgresRecordStore&) = delete;
    PostgresRecordStore& operator=(const PostgresRecordStore&) = delete;

    void insert(const Recording& recording) override;
    std::optional<Recording> find(std::string_view name) override;
    std::vector<Recording> all() override;
    StoreHealth check() override;
    std::string describe() const override;

    /// Why a connection string is refused (it carries a password), or nothing.
    static std::optional<std::string> conninfoProblem(const std::string& conninfo);

private:
    class Lease;
    pg_conn* connect();
    pg_conn* acquire();
    void release(pg_conn* conn);

    std::string _conninfo;
    std::string _where;
    std::size_t _poolSize;
    std::mutex _mutex;
    std::condition_variable _returned;
    std::vector<pg_conn*> _idle;
    std::size_t _open = 0;
};

} // namespace server
