/*
 * Checks that opening a FIFO or socket where a regular file belongs fails promptly instead of
 * hanging. One test calls openWithoutBlocking directly; the other turns on guardSQLiteFileOpens
 * and lets SQLite read a database of which one file has been replaced by a FIFO. Attempts on a
 * FIFO run inside finishesBeforeDeadline, so a blocked open fails the test rather than stalling
 * it.
 */
#include "platform/foundation/sqlite_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fifo_deadline.h"
#include "temporary_folder.h"

namespace pellucor::platform {
namespace {

using testing::finishesBeforeDeadline;
using testing::TemporaryFolder;

// Leaves a closed database with three rows in t. Closing its only connection lets SQLite move a
// write-ahead log into the database and remove the side files, so a FIFO can then take their
// names. The function returns void because ASSERT_EQ needs that.
void makeDatabase(const std::string& path, const char* journalMode) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    const std::string script = std::string("PRAGMA journal_mode = ") + journalMode +
                               "; CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);";
    EXPECT_EQ(sqlite3_exec(database, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

// The rows of t, or the code that ended the read.
int countRows(const std::string& path, int& rows) {
    sqlite3* database = nullptr;
    const std::string uri = "file:" + path + "?mode=ro&readonly_shm=1";
    // SQLITE_OPEN_URI makes SQLite read the part after "?" as options; without it they would be
    // part of the file name.
    int code = sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(database, "SELECT count(*) FROM t", -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            // A successful read therefore ends in SQLITE_ROW, not SQLITE_OK, and rows is written
            // only then.
            if (code == SQLITE_ROW) rows = sqlite3_column_int(statement, 0);
        }
        // Finalizing a null statement does nothing, so a failed prepare may come through here too.
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    // The low byte is the primary result code: the extended code 776, a read-only database needing
    // rollback, becomes 8, SQLITE_READONLY.
    return code & 0xff;
}

TEST(SQLiteFilesTest, OpenRefusesFIFOsAndSocketsAndKeepsTheAskedFlags) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(address.sun_path, (folder / "socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(::open((folder / "file").c_str(), O_CREAT | O_WRONLY, 0600));

    int fifo = 0;
    int fifoError = 0;
    // Opening a FIFO for reading normally waits for a writer, and there is none here.
    ASSERT_TRUE(finishesBeforeDeadline(
        [&] {
            fifo = openWithoutBlocking((folder / "fifo").c_str(), O_RDONLY, 0);
            // Saved at once, before a later call can overwrite errno.
            fifoError = errno;
        },
        {folder / "fifo"}));
    EXPECT_EQ(fifo, -1);
    EXPECT_EQ(fifoError, EINVAL);
    EXPECT_EQ(openWithoutBlocking((folder / "socket").c_str(), O_RDONLY, 0), -1);

    // The descriptor must carry O_NONBLOCK exactly when the caller asked for it, so later reads
    // behave as the caller expects.
    for (const int asked : {O_RDONLY, O_RDONLY | O_NONBLOCK}) {
        const int file = openWithoutBlocking((folder / "file").c_str(), asked, 0);
        ASSERT_GE(file, 0);
        EXPECT_EQ(::fcntl(file, F_GETFL) & O_NONBLOCK, asked & O_NONBLOCK);
        ::close(file);
    }
    const int made = openWithoutBlocking((folder / "made").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(made, 0);
    ::close(made);
    const int self = openWithoutBlocking(folder.path().c_str(), O_RDONLY, 0);
    EXPECT_GE(self, 0) << "SQLite opens the folder it syncs";
    ::close(self);
    ::close(listener);
}

TEST(SQLiteFilesTest, AReaderFailsRatherThanWaitsOnAFIFOInPlaceOfAnyOfItsFiles) {
    ASSERT_TRUE(guardSQLiteFileOpens());
    // One journal mode, the file to replace and the primary code the read must end in. An empty
    // suffix means the database itself.
    struct Case {
        const char* journalMode;
        const char* fifo;  // the suffix of the file made a FIFO
        int code;
    };
    // A journal that cannot be opened may be hot, and a read-only reader
    // cannot roll it back; a write-ahead log beside a database in rollback
    // mode is opened too.
    const Case cases[] = {
        {"delete", "", SQLITE_CANTOPEN},  {"delete", "-journal", SQLITE_READONLY}, {"wal", "-shm", SQLITE_CANTOPEN},
        {"wal", "-wal", SQLITE_CANTOPEN}, {"delete", "-wal", SQLITE_CANTOPEN},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.journalMode) + " " + row.fifo);
        TemporaryFolder folder;
        const std::string path = folder / "u.db";
        makeDatabase(path, row.journalMode);
        const std::string fifo = path + row.fifo;
        ::unlink(fifo.c_str());
        // mkfifo fails on a name that exists, hence the unlink before it; that may find nothing,
        // as with a journal already removed.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Starts at SQLITE_OK, which no row expects, so a read that never reports a code cannot
        // match.
        int code = 0;
        int rows = 0;
        EXPECT_TRUE(finishesBeforeDeadline([&] { code = countRows(path, rows); }, {fifo}));
        EXPECT_EQ(code, row.code);
    }
}

}  // namespace
}  // namespace pellucor::platform
