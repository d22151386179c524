#pragma once

// Another program's SQLite database, opened strictly read-only: by URI with
// the caller's parameters, without SQLite's own mutex (one connection, one
// thread, open to close), with a busy time-out and query-only set; its files
// (the database and every side file) never block their open. Closed
// with the object; statements are finalised with theirs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pellucor::kit {

class ReadOnlyDatabase {
  public:
    // None when SQLite refuses the URI or yields no handle.
    static std::optional<ReadOnlyDatabase> open(const std::string& uri, int busyMilliseconds);

    class Statement {
      public:
        enum class Step { row, done, failed };

        Step step();
        void bind(int index, double value);
        void bind(int index, std::int64_t value);
        // Column types as SQLite stores them.
        bool isText(int column) const;
        bool isNumber(int column) const;
        // Null when the column holds no text.
        std::optional<std::string_view> text(int column) const;
        double real(int column) const;
        std::int64_t integer(int column) const;

      private:
        friend class ReadOnlyDatabase;
        struct Finalise {
            void operator()(sqlite3_stmt* statement) const;
        };
        explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
        std::unique_ptr<sqlite3_stmt, Finalise> statement_;
    };

    // None when the text does not prepare (a table or column missing).
    std::optional<Statement> prepare(std::string_view sql);
    // SQLite's primary code of the last call that failed (SQLITE_BUSY, …).
    int lastError() const;

  private:
    struct Close {
        void operator()(sqlite3* database) const;
    };
    explicit ReadOnlyDatabase(sqlite3* database) : database_(database) {}
    std::unique_ptr<sqlite3, Close> database_;
};

}  // namespace pellucor::kit
