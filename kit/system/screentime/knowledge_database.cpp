/*
 * Gets usage rows and stream counts out of an SQLite file through connections opened read-only.
 * Both readers turn the path into connection texts with `connectionTexts`, try them in order and
 * return the first answer that was stepped through to its end. `checkAccess` judges the file from
 * its first bytes without involving SQLite, while `readProblem` opens the database again to find a
 * reason after a read gave nothing. No state passes between these calls, so each sees the file as
 * it is at that moment.
 */
#include "kit/system/screentime/knowledge_database.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "kit/dev/activity/dev_text.h"
#include "kit/system/screentime/read_only_database.h"
#include "platform/desktop/application_bundle.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

// Tried in this order. `readProblem` takes the last entry, so the plainest form has to stay at the
// end.
constexpr const char* formSuffixes[] = {"?mode=ro&readonly_shm=1", "?mode=ro"};

// Both select sessions that overlap the span: with a span of 11:00 to 12:00, one from 10:50 to
// 11:10 is found and one ending at exactly 11:00 is not. The first also drops rows whose source
// carries a device identifier; the LEFT JOIN keeps rows without a source, as their ZDEVICEID comes
// out NULL. The second needs no ZSOURCE table and serves when the first cannot be prepared or does
// not finish. The column order must match the indexes `readRecords` uses.
constexpr const char* usageQueries[] = {
    "SELECT o.ZVALUESTRING, o.ZSTARTDATE, o.ZENDDATE\n"
    "FROM ZOBJECT o LEFT JOIN ZSOURCE s ON s.Z_PK = o.ZSOURCE\n"
    "WHERE o.ZSTREAMNAME = '/app/usage' AND o.ZSTARTDATE < ?2 AND o.ZENDDATE > ?1\n"
    "  AND (s.ZDEVICEID IS NULL OR s.ZDEVICEID = '')\n"
    "LIMIT ?3",
    "SELECT ZVALUESTRING, ZSTARTDATE, ZENDDATE\n"
    "FROM ZOBJECT\n"
    "WHERE ZSTREAMNAME = '/app/usage' AND ZSTARTDATE < ?2 AND ZENDDATE > ?1\n"
    "LIMIT ?3",
};

constexpr const char* censusQuery =
    "SELECT ZSTREAMNAME, COUNT(*) FROM ZOBJECT GROUP BY ZSTREAMNAME ORDER BY COUNT(*) DESC LIMIT 500";

constexpr std::size_t bundleIDLimit = 255;

// An unset or empty HOME falls through to the password entry of the real user, and then to the
// root folder, so the result is never empty.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

bool isControlOrFormat(UChar32 scalar) {
    const auto type = u_charType(scalar);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

}  // namespace

// Adds a slash only where one is missing, so "/Users/me" and "/Users/me/" give the same path. An
// empty folder counts as the root.
std::string MacScreenTime::storeLocation(const std::string& homeFolder) {
    std::string folder = homeFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + storeRelativePath;
}

// The value is a plain path, which `connectionTexts` later makes into a URL. A change of HOME
// after the first call has no effect.
const std::string& MacScreenTime::storeURL() {
    static const std::string location = storeLocation(homeFolder());
    return location;
}

std::vector<std::string> MacScreenTime::connectionTexts(const std::string& location) {
    // Every byte outside the unreserved characters and "/" escaped.
    const std::string url = platform::fileURLFromPath(location);
    std::vector<std::string> texts;
    // Appended after the escaping, so this "?" is the one that starts the parameters.
    for (const char* suffix : formSuffixes)
        texts.push_back(url + suffix);
    return texts;
}

// O_NONBLOCK keeps the open from waiting for a writer when a FIFO lies at the path.
int MacScreenTime::openForAccessTest(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Takes over the descriptor that `open` returns and closes it here. A replacement opener must set
// errno on failure, because only EACCES and EPERM are told apart from a missing file.
MacScreenTimeAccess MacScreenTime::checkAccess(const std::string& location, const FileOpener& open) {
    const int fd = open(location);
    if (fd < 0) {
        const int error = errno;
        return error == EACCES || error == EPERM ? MacScreenTimeAccess::needsFullDiskAccess
                                                 : MacScreenTimeAccess::unavailable;
    }
    char header[16];
    std::size_t filled = 0;
    // A read may deliver fewer bytes than asked, so the loop goes on until 16 are there. An
    // interrupted read is repeated; end of file or another error leaves `filled` short, which
    // counts as unavailable.
    while (filled < sizeof header) {
        const ssize_t got = ::read(fd, header + filled, sizeof header - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // The signature is 15 characters and a zero byte, 16 in all, hence memcmp over the full header
    // and not a string comparison.
    const bool database = filled == sizeof header && std::memcmp(header, "SQLite format 3\0", sizeof header) == 0;
    return database ? MacScreenTimeAccess::granted : MacScreenTimeAccess::unavailable;
}

bool MacScreenTime::isUsableBundleID(const std::string& text) {
    // The limit counts bytes, so 128 two-byte characters (256 bytes) are refused. It also keeps
    // the 32-bit offsets below in range.
    if (text.empty() || text.size() > bundleIDLimit) return false;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            // ASCII's control characters are all Cc; it has no Cf.
            if (byte <= 0x20 || byte == 0x7F) return false;
            ++at;
            continue;
        }
        UChar32 scalar = 0;
        std::int32_t offset = static_cast<std::int32_t>(at);
        // Moves `offset` past one whole sequence and gives a negative scalar for ill-formed bytes,
        // which refuses the text.
        U8_NEXT(text.data(), offset, static_cast<std::int32_t>(text.size()), scalar);
        if (scalar < 0 || isControlOrFormat(scalar)) return false;
        at = static_cast<std::size_t>(offset);
    }
    return true;
}

// Runs both queries on one connection form before going to the next. A finished query without rows
// returns an empty list, which callers can tell from none, the sign of a failed read.
std::optional<std::vector<MacScreenTimeRecord>> MacScreenTime::readRecords(const std::string& location,
                                                                           platform::Date start, platform::Date end,
                                                                           platform::Date now) {
    for (const std::string& form : connectionTexts(location)) {
        auto database = ReadOnlyDatabase::open(form, busyMilliseconds);
        if (!database) continue;
        for (const char* query : usageQueries) {
            auto statement = database->prepare(query);
            if (!statement) continue;
            statement->bind(1, start.timeIntervalSinceReferenceDate());
            statement->bind(2, end.timeIntervalSinceReferenceDate());
            statement->bind(3, recordLimit);
            const double cutOff = now.timeIntervalSinceReferenceDate() + futureAllowance;
            // Made anew for each query, so rows from an attempt that broke off never mix with
            // those of the next.
            std::vector<MacScreenTimeRecord> records;
            ReadOnlyDatabase::Statement::Step step;
            while ((step = statement->step()) == ReadOnlyDatabase::Statement::Step::row) {
                if (!statement->isText(0)) continue;
                const auto text = statement->text(0);
                if (!text || !statement->isNumber(1)) continue;
                const double from = statement->real(1);
                if (!std::isfinite(from) || !statement->isNumber(2)) continue;
                const double to = statement->real(2);
                // Written so that a NaN fails too. With an allowance of 86400 s, an end 80000 s
                // after `now` is kept and one 100000 s after it is dropped.
                if (!(to > from && from > 0) || !std::isfinite(to) || !(to < cutOff)) continue;
                // Ill-formed text is decoded first and checked afterwards, so the length limit
                // applies to the text the record will hold.
                std::string bundleID = platform::isWellFormedUtf8(*text) ? std::string(*text) : decodedUtf8(*text);
                if (!isUsableBundleID(bundleID)) continue;
                records.push_back({std::move(bundleID), from, to});
            }
            // A statement that ended early (busy, locked, damaged) gives
            // nothing rather than part of the rows.
            if (step == ReadOnlyDatabase::Statement::Step::done) return records;
        }
    }
    return std::nullopt;
}

// Works like `readRecords` but with a single query, so a failed prepare or an unfinished run goes
// straight to the next connection form. Rows whose stream name is not text are left out.
std::optional<std::vector<MacKnowledgeStream>> MacScreenTime::readStreamCounts(const std::string& location) {
    for (const std::string& form : connectionTexts(location)) {
        auto database = ReadOnlyDatabase::open(form, busyMilliseconds);
        if (!database) continue;
        auto statement = database->prepare(censusQuery);
        if (!statement) continue;
        std::vector<MacKnowledgeStream> streams;
        ReadOnlyDatabase::Statement::Step step;
        while ((step = statement->step()) == ReadOnlyDatabase::Statement::Step::row) {
            if (!statement->isText(0)) continue;
            const auto name = statement->text(0);
            if (!name) continue;
            streams.push_back({std::string(*name), statement->integer(1)});
        }
        if (step == ReadOnlyDatabase::Statement::Step::done) return streams;
    }
    return std::nullopt;
}

MacScreenTimeReadProblem MacScreenTime::readProblem(const std::string& location) {
    using Kind = MacScreenTimeReadProblem::Kind;
    // Looked at before the database is opened, since SQLite opens these files itself and opening a
    // FIFO can block. A missing side file is normal and passes.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct stat status {};
        if (::stat((location + suffix).c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return {Kind::sideFileNotAFile, suffix};
    }
    // A lock outranks the reason the caller suggests, because it says nothing about the state of
    // the file.
    const auto why = [](int code, Kind otherwise) {
        return MacScreenTimeReadProblem{code == SQLITE_BUSY || code == SQLITE_LOCKED ? Kind::busy : otherwise, {}};
    };
    auto database = ReadOnlyDatabase::open(connectionTexts(location).back(), busyMilliseconds);
    if (!database) return {Kind::damaged, {}};
    // The columns the usage rows are read from.
    auto statement = database->prepare("SELECT ZVALUESTRING, ZSTARTDATE, ZENDDATE, ZSTREAMNAME FROM ZOBJECT LIMIT 1");
    // A schema that reads but lacks them fails as an error of the text.
    if (!statement) {
        const int code = database->lastError();
        return why(code, code == SQLITE_ERROR ? Kind::noUsageTable : Kind::damaged);
    }
    // Only a failed step is a problem: an empty table ends at once and still counts as readable.
    if (statement->step() == ReadOnlyDatabase::Statement::Step::failed)
        return why(database->lastError(), Kind::damaged);
    return {};
}

}  // namespace pellucor::kit
