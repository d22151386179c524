/*
 * Owns a SQLite connection and its prepared statements through unique pointers, so neither needs
 * closing by hand. The order of use is open, prepare, bind, then step, and the column readers have
 * a row to read only after a step that gave one. A failure comes back as an empty optional or
 * Step::failed.
 */
#include "kit/system/screentime/read_only_database.h"

#include <sqlite3.h>

#include "platform/foundation/sqlite_files.h"

namespace pellucor::kit {

// The v2 close lets a Statement outlive its database: SQLite keeps the connection until the last
// statement is finalised.
void ReadOnlyDatabase::Close::operator()(sqlite3* database) const { sqlite3_close_v2(database); }

void ReadOnlyDatabase::Statement::Finalise::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

std::optional<ReadOnlyDatabase> ReadOnlyDatabase::open(const std::string& uri, int busyMilliseconds) {
    // No file of the database may hold the reader, whatever is put there.
    if (!platform::guardSQLiteFileOpens()) return std::nullopt;
    sqlite3* handle = nullptr;
    const int status =
        sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when the open fails, and that handle must still be
    // closed.
    if (status != SQLITE_OK || !handle) {
        if (handle) sqlite3_close_v2(handle);
        return std::nullopt;
    }
    ReadOnlyDatabase database(handle);
    sqlite3_busy_timeout(handle, busyMilliseconds);
    // The read-only open already refuses writes; this refuses them in SQL too.
    sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return database;
}

std::optional<ReadOnlyDatabase::Statement> ReadOnlyDatabase::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const int status =
        sqlite3_prepare_v2(database_.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    // Empty SQL or a lone comment prepares with SQLITE_OK but no statement, so the status alone is
    // not enough.
    if (status != SQLITE_OK || !statement) {
        if (statement) sqlite3_finalize(statement);
        return std::nullopt;
    }
    return Statement(statement);
}

// The low byte is the primary code: an extended 517 (SQLITE_BUSY_SNAPSHOT) becomes 5
// (SQLITE_BUSY).
int ReadOnlyDatabase::lastError() const { return sqlite3_errcode(database_.get()) & 0xff; }

ReadOnlyDatabase::Statement::Step ReadOnlyDatabase::Statement::step() {
    switch (sqlite3_step(statement_.get())) {
        case SQLITE_ROW:
            return Step::row;
        case SQLITE_DONE:
            return Step::done;
        default:
            return Step::failed;
    }
}

void ReadOnlyDatabase::Statement::bind(int index, double value) { sqlite3_bind_double(statement_.get(), index, value); }

void ReadOnlyDatabase::Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_.get(), index, value);
}

// Ask for the type before text(), whose conversion of a number leaves the reported type undefined.
bool ReadOnlyDatabase::Statement::isText(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_TEXT;
}

bool ReadOnlyDatabase::Statement::isNumber(int column) const {
    const int type = sqlite3_column_type(statement_.get(), column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::optional<std::string_view> ReadOnlyDatabase::Statement::text(int column) const {
    // Fetched before the byte count, since fetching may convert the value and change its length.
    // The view points into SQLite's memory and ends with the next step or the statement.
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    if (!bytes) return std::nullopt;
    const int length = sqlite3_column_bytes(statement_.get(), column);
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

double ReadOnlyDatabase::Statement::real(int column) const { return sqlite3_column_double(statement_.get(), column); }

std::int64_t ReadOnlyDatabase::Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

}  // namespace pellucor::kit
