/*
 * Checks a SQLite store and its side files, opens it for reading, and runs statements that hand
 * back rows and SQLite's result codes. open() is the only way to an instance: the file checks come
 * first, then the connection is made from uri(), and the object returned owns the handle until its
 * destructor closes it. hasTable() and query() each prepare, step and finalize their own
 * statement, so none outlives its call. A Row merely borrows the statement being stepped, so it
 * must not be kept after the callback.
 */
#include "kit/usage/counters/ai_usage_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kit/usage/counters/ai_usage_files.h"
#include "platform/foundation/sqlite_files.h"

namespace pellucor::kit {

namespace {

// The range tests do not depend on the locale, and every byte of a non-ASCII UTF-8 character fails
// them, so such characters are encoded byte by byte.
bool unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string AIUsageDatabase::uri(const std::string& path) {
    std::string absolute = path;
    // A relative path is joined to the working directory; if getcwd() fails, it goes into the URI
    // as given.
    if (absolute.empty() || absolute.front() != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder) != nullptr) absolute = std::string(folder) + "/" + path;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char character : absolute) {
        // Without the cast a byte above 127 could be negative and index outside the hex table. A
        // space, 0x20, becomes hex[2] and hex[0], giving "%20"; a "?" becomes "%3F" and cannot
        // start the query part.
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

std::unique_ptr<AIUsageDatabase> AIUsageDatabase::open(const std::string& path, Refusal* refusal) {
    const auto refuse = [&](Refusal why) {
        if (refusal) *refusal = why;
        return nullptr;
    };
    // Only a regular file is opened, and no side file may be anything else.
    // A FIFO put in place of any of them later fails SQLite's own open.
    if (!platform::guardSQLiteFileOpens()) return refuse(Refusal::cannotOpen);
    const auto notOpened = [&](int error) {
        return refuse(error == EACCES || error == EPERM ? Refusal::notPermitted : Refusal::cannotOpen);
    };
    const int probe = aiUsageOpenRegular(path);
    if (probe < 0) {
        // errno is saved before stat() can overwrite it. The probe gives -1 both for a failed open
        // and for a folder or FIFO, and stat() tells the two apart.
        const int error = errno;
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return refuse(Refusal::notAFile);
        return notOpened(error);
    }
    close(probe);
    struct SideFile {
        const char* suffix;
        Refusal notAFile, notPermitted;
    };
    constexpr SideFile sideFiles[] = {{"-wal", Refusal::walNotAFile, Refusal::walNotPermitted},
                                      {"-shm", Refusal::shmNotAFile, Refusal::shmNotPermitted},
                                      {"-journal", Refusal::journalNotAFile, Refusal::journalNotPermitted}};
    for (const auto& side : sideFiles) {
        const std::string sidePath = path + side.suffix;
        struct stat status {};
        // An absent side file is normal and the loop goes on. Any other stat() failure ends the
        // open with one of the general refusals, not the side file's own.
        if (stat(sidePath.c_str(), &status) != 0) {
            if (errno != ENOENT) return notOpened(errno);
        } else if (!S_ISREG(status.st_mode)) {
            return refuse(side.notAFile);
        } else if (const int sideProbe = aiUsageOpenRegular(sidePath); sideProbe >= 0) {
            close(sideProbe);
        } else if (errno == EACCES || errno == EPERM) {
            // SQLite would only call the store damaged.
            return refuse(side.notPermitted);
        }
    }
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(uri(path).c_str(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, so it must be closed here
        // too; closing a null one does nothing.
        sqlite3_close(handle);
        return refuse(Refusal::cannotOpen);
    }
    sqlite3_busy_timeout(handle, 500);
    // The result is not needed: if this fails, the open flags still keep the connection read-only.
    sqlite3_exec(handle, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    return std::unique_ptr<AIUsageDatabase>(new AIUsageDatabase(handle));
}

AIUsageDatabase::~AIUsageDatabase() { sqlite3_close(handle_); }

std::string_view AIUsageDatabase::Row::text(int column) const {
    // The text is fetched before its length, because sqlite3_column_text() may convert the value
    // and so change its byte count. The view points into SQLite's memory and ends with the next
    // step. NULL gives an empty view, which isNull() tells apart from an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::optional<bool> AIUsageDatabase::hasTable(const std::string& name, int* code) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(handle_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                                            -1, &statement, nullptr);
    if (prepared != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        // SQLite can report success yet give no statement, as for blank SQL. SQLITE_ERROR stands
        // in then, so that a failure never carries the code for success.
        if (code) *code = prepared == SQLITE_OK ? SQLITE_ERROR : prepared;
        return std::nullopt;
    }
    sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int step = sqlite3_step(statement);
    const bool found = step == SQLITE_ROW;
    // Steps on to the end even after a match, so that an error after the first row yields none
    // instead of true.
    while (step == SQLITE_ROW)
        step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) {
        if (code) *code = step;
        return std::nullopt;
    }
    return found;
}

int AIUsageDatabase::query(const char* sql, const std::vector<std::int64_t>& parameters,
                           const std::function<void(const Row&)>& row) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr);
    if (prepared != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return prepared == SQLITE_OK ? SQLITE_ERROR : prepared;
    }
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        // SQLite numbers parameters from 1, so parameters[0] is bound to ?1.
        sqlite3_bind_int64(statement, static_cast<int>(index + 1), parameters[index]);
    }
    int code;
    const Row current(statement);
    // Rows reach the callback before the outcome is known. If a later step fails, those already
    // handed over are not taken back, so a caller adding them up must check the code.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        row(current);
    sqlite3_finalize(statement);
    return code;
}

}  // namespace pellucor::kit
