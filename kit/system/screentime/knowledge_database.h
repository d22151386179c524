#pragma once

// The system's usage store ("Knowledge"): whether it can be read at all,
// the application-usage rows that overlap a span of time, and a census of
// its streams. The only code that touches that database; it keeps no
// connection, statement or descriptor between calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace pellucor::kit {

enum class MacScreenTimeAccess {
    granted,              // the file opens and is an SQLite database
    needsFullDiskAccess,  // the system refused to open it
    unavailable,          // missing, short or not a database
};

struct MacScreenTimeRecord {
    std::string bundleID;  // 1 to 255 bytes, no spaces or control characters
    double start = 0;      // seconds since the reference date, above 0
    double end = 0;        // after the start

    friend bool operator==(const MacScreenTimeRecord&, const MacScreenTimeRecord&) = default;
};

// Why the database gave no records, as a look at it after the read tells.
struct MacScreenTimeReadProblem {
    enum class Kind {
        none,              // it reads now
        busy,              // its writer holds it locked
        sideFileNotAFile,  // a FIFO, folder or device in place of a side file
        noUsageTable,      // a database without the table of usage rows
        damaged,           // damaged or not a database
    };
    Kind kind = Kind::none;
    // The side file's suffix ("-wal", "-shm", "-journal").
    std::string sideFile;

    friend bool operator==(const MacScreenTimeReadProblem&, const MacScreenTimeReadProblem&) = default;
};

struct MacKnowledgeStream {
    std::string name;
    std::int64_t rows = 0;

    friend bool operator==(const MacKnowledgeStream&, const MacKnowledgeStream&) = default;
};

namespace MacScreenTime {

inline constexpr const char* storeRelativePath = "Library/Application Support/Knowledge/knowledgeC.db";
inline constexpr int busyMilliseconds = 300;
inline constexpr std::int64_t recordLimit = 200000;
// Rows ending further ahead than this are impossible, not future use.
inline constexpr double futureAllowance = 86400;

// The database in the user's home folder, worked out once.
const std::string& storeURL();
// The home folder given: for tests and for tools that name another user's.
std::string storeLocation(const std::string& homeFolder);

// The texts SQLite is asked to open, in order. The path is percent-escaped
// (everything outside the unreserved characters and "/"), so a folder's
// name cannot add URI parameters of its own.
std::vector<std::string> connectionTexts(const std::string& location);

// Opens the file as the access test does: returns a descriptor, or -1 with
// errno set.
using FileOpener = std::function<int(const std::string& path)>;
int openForAccessTest(const std::string& path);

// One open and a 16-byte read: is it there, may we read it, is it SQLite?
MacScreenTimeAccess checkAccess(const std::string& location, const FileOpener& open = openForAccessTest);

// The usage rows overlapping [start, end) in stored order, impossible rows
// left out; none when no connection form and no query gave a whole answer.
// `now` bounds how far ahead a stored end may lie.
std::optional<std::vector<MacScreenTimeRecord>> readRecords(const std::string& location, platform::Date start,
                                                            platform::Date end,
                                                            platform::Date now = platform::Date::now());
// The number of rows of every stream, most first; none when unreadable.
std::optional<std::vector<MacKnowledgeStream>> readStreamCounts(const std::string& location);
// Why a read gave none, looked at as a read looks, never blocking.
MacScreenTimeReadProblem readProblem(const std::string& location);

// Whether a stored identifier is usable: 1 to 255 bytes of text without
// spaces, control or format characters.
bool isUsableBundleID(const std::string& text);

}  // namespace MacScreenTime

}  // namespace pellucor::kit
