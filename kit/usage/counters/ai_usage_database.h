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

    // Why a store was not opened: the store or one of its side files is no
    // regular file, this user may not open it or that side file, or it does
    // not open.
    enum class Refusal {
        notAFile,
        walNotAFile,
        shmNotAFile,
        journalNotAFile,
        notPermitted,
        walNotPermitted,
        shmNotPermitted,
        journalNotPermitted,
        cannotOpen,
    };

    // None when the store is missing, is no regular file, has a side file
    // that is none, or SQLite refuses it; `refusal` then says which.
    static std::unique_ptr<AIUsageDatabase> open(const std::string& path, Refusal* refusal = nullptr);
    // "file:/a%20b/c.db?mode=ro".
    static std::string uri(const std::string& path);
    ~AIUsageDatabase();
    AIUsageDatabase(const AIUsageDatabase&) = delete;
    AIUsageDatabase& operator=(const AIUsageDatabase&) = delete;

    // None when the schema could not be read (a writer's lock, damage);
    // `code` then holds SQLite's reason.
    std::optional<bool> hasTable(const std::string& name, int* code = nullptr);
    // Prepares `sql`, binds `parameters` as 64-bit integers ?1, ?2…, and hands
    // each row to `row`. The code that ended it: SQLITE_DONE when it ran to
    // its end, else the failed preparation's or step's.
    int query(const char* sql, const std::vector<std::int64_t>& parameters, const std::function<void(const Row&)>& row);

  private:
    explicit AIUsageDatabase(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_;
};

}  // namespace pellucor::kit
