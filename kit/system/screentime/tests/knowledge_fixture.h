/*
 * Writes small SQLite usage databases for tests to read back, and turns ISO 8601 text into dates
 * and seconds. The constructor opens the file and lays out tables and indexes; add() binds one row
 * through a prepared statement, and exec() runs other SQL on the same connection. The fixture owns
 * that connection and closes it when it goes out of scope.
 */
#pragma once

// Usage databases laid out as the system's: ZOBJECT rows of streams with an
// identifier, a start and an end, and ZSOURCE rows with a device identifier.
// Values go in with the types given, so a test can store the wrong ones.

#include <sqlite3.h>

#include <string>
#include <variant>

#include "platform/foundation/date.h"

namespace pellucor::kit::testing {

// The parse result is dereferenced directly, so pass only text that parses. An offset in the text
// counts: 01:00-05:00 is 06:00 UTC.
inline platform::Date at(const char* iso) { return *platform::Date::fromISO8601(iso); }
inline double t(const char* iso) { return at(iso).timeIntervalSinceReferenceDate(); }

class KnowledgeFixture {
  public:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

    // The path should name a new file, since the tables are created without IF NOT EXISTS. Without
    // sources only the ZSOURCE table is left out; the ZSOURCE column of ZOBJECT stays, so add()
    // works either way.
    explicit KnowledgeFixture(const std::string& path, bool withSources = true) {
        sqlite3_open(path.c_str(), &database_);
        exec(
            "CREATE TABLE ZOBJECT (Z_PK INTEGER PRIMARY KEY, ZSTREAMNAME VARCHAR, ZVALUESTRING VARCHAR, "
            "ZSTARTDATE TIMESTAMP, ZENDDATE TIMESTAMP, ZSOURCE INTEGER)");
        exec("CREATE INDEX Z_OBJECT_STREAM_START ON ZOBJECT (ZSTREAMNAME, ZSTARTDATE)");
        exec("CREATE INDEX Z_OBJECT_STREAM_END ON ZOBJECT (ZSTREAMNAME, ZENDDATE)");
        if (withSources) {
            exec("CREATE TABLE ZSOURCE (Z_PK INTEGER PRIMARY KEY, ZDEVICEID VARCHAR)");
            // Three kinds of device identifier: NULL, empty and a real one. Rows from add() point
            // at the NULL one by default.
            exec("INSERT INTO ZSOURCE VALUES (1, NULL), (2, ''), (3, 'phone')");
        }
    }
    ~KnowledgeFixture() { sqlite3_close(database_); }
    // A copy would close the same connection a second time.
    KnowledgeFixture(const KnowledgeFixture&) = delete;
    KnowledgeFixture& operator=(const KnowledgeFixture&) = delete;

    // A usage row of this Mac (source 1 unless told).
    void add(const Value& bundleID, const Value& start, const Value& end, const std::string& stream = "/app/usage",
             const Value& source = std::int64_t{1}) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database_,
                           "INSERT INTO ZOBJECT (ZSTREAMNAME, ZVALUESTRING, ZSTARTDATE, ZENDDATE, ZSOURCE) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, stream.c_str(), -1, SQLITE_TRANSIENT);
        bind(statement, 2, bundleID);
        bind(statement, 3, start);
        bind(statement, 4, end);
        bind(statement, 5, source);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    void add(const std::string& bundleID, double start, double end) { add(Value(bundleID), Value(start), Value(end)); }

    void exec(const std::string& sql) { sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3* handle() const { return database_; }

  private:
    // The type held picks the bind call, and an empty variant becomes NULL. SQLite's column
    // affinity still applies afterwards: an integer in ZVALUESTRING is stored as text, and the
    // text "12" in ZSTARTDATE as a number, while text that is no number stays text.
    static void bind(sqlite3_stmt* statement, int index, const Value& value) {
        if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            sqlite3_bind_double(statement, index, *real);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }

    sqlite3* database_ = nullptr;
};

}  // namespace pellucor::kit::testing
