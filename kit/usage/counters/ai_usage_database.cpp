#include "kit/usage/counters/ai_usage_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kit/usage/counters/ai_usage_files.h"
#include "platform/foundation/sqlite_files.h"

namespace pellucor::kit {

namespace {

bool unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string AIUsageDatabase::uri(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder) != nullptr) absolute = std::string(folder) + "/" + path;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char character : absolute) {
        const auto byte = static_cast<unsigned char>(character);
        if (unreserved(byte) || byte == '/') {
            out += character;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out + "?mode=ro";
}

std::unique_ptr<AIUsageDatabase> AIUsageDatabase::open(const std::string& path) {
    // Only a regular file is opened, and no side file may be anything else.
    // A FIFO put in place of any of them later fails SQLite's own open.
    if (!platform::guardSQLiteFileOpens()) return nullptr;
    const int probe = aiUsageOpenRegular(path);
    if (probe < 0) return nullptr;
    close(probe);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct stat status {};
        if (stat((path + suffix).c_str(), &status) == 0 ? !S_ISREG(status.st_mode) : errno != ENOENT) return nullptr;
    }
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(uri(path).c_str(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, 500);
    sqlite3_exec(handle, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    return std::unique_ptr<AIUsageDatabase>(new AIUsageDatabase(handle));
}

AIUsageDatabase::~AIUsageDatabase() { sqlite3_close(handle_); }

std::string_view AIUsageDatabase::Row::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool AIUsageDatabase::hasTable(const std::string& name) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &statement,
                           nullptr) != SQLITE_OK ||
        statement == nullptr) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    return found;
}

std::optional<int> AIUsageDatabase::query(const char* sql, const std::vector<std::int64_t>& parameters,
                                          const std::function<void(const Row&)>& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        sqlite3_bind_int64(statement, static_cast<int>(index + 1), parameters[index]);
    }
    int code;
    const Row current(statement);
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        row(current);
    sqlite3_finalize(statement);
    return code;
}

}  // namespace pellucor::kit
