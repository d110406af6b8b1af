#pragma once

namespace server {

/// One step of the records' schema. Steps are applied in order, each once, in a transaction of its own, and
/// remembered in the table schema_migrations; the SQL is written so that SQLite and PostgreSQL both take it.
struct SchemaMigration {
    int version;
    const char* sql;
};

inline constexpr SchemaMigration SCHEMA_MIGRATIONS[] = {
    {1, "CREATE TABLE IF NOT EXISTS recordings ("
        " name TEXT PRIMARY KEY NOT NULL,"
        " title TEXT NOT NULL,"
        " size_bytes BIGINT NOT NULL,"
        " created_at_ms BIGINT NOT NULL)"},
};

inline constexpr const char* SCHEMA_MIGRATIONS_TABLE = "CREATE TABLE IF NOT EXISTS schema_migrations ("
                                                       " version INTEGER PRIMARY KEY NOT NULL,"
                                                       " applied_at_ms BIGINT NOT NULL)";

/// The newest schema version this program knows.
inline constexpr int SCHEMA_VERSION =
    SCHEMA_MIGRATIONS[sizeof SCHEMA_MIGRATIONS / sizeof SCHEMA_MIGRATIONS[0] - 1].version;

} // namespace server
