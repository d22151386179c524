#pragma once

// A read-only connection to another tool's SQLite store, made for one count:
// opened only when the file is a regular file (and its side files are
// regular or absent; one swapped for a FIFO after that fails to open rather
// than blocks), through a "file:" URI whose path is
// percent-encoded so that no character of it can add URI parameters, never
// creating or changing anything, waiting at most 500 ms per step on the
// writer's lock. Statements run with bound parameters only.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::kit {

class AIUsageDatabase {
  public:
    // A row of the statement being stepped.
    class Row {
      public:
        explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
        bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
        std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
        std::string_view text(int column) const;

      private:
        sqlite3_stmt* statement_;
    };

    static std::unique_ptr<AIUsageDatabase> open(const std::string& path);
    // "file:/a%20b/c.db?mode=ro".
    static std::string uri(const std::string& path);
    ~AIUsageDatabase();
    AIUsageDatabase(const AIUsageDatabase&) = delete;
    AIUsageDatabase& operator=(const AIUsageDatabase&) = delete;

    bool hasTable(const std::string& name);
    // Prepares `sql`, binds `parameters` as 64-bit integers ?1, ?2…, and hands
    // each row to `row`. The last step's code (SQLITE_DONE when it ran to its
    // end), or none when preparing failed.
    std::optional<int> query(const char* sql, const std::vector<std::int64_t>& parameters,
                             const std::function<void(const Row&)>& row);

  private:
    explicit AIUsageDatabase(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_;
};

}  // namespace pellucor::kit
