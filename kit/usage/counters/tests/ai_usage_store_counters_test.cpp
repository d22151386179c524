/*
 * Checks the read-only SQLite access and the OpenCode and Copilot counters built on it, against
 * databases that a second connection writes during the test. The first tests cover which paths may
 * be opened and what a query returns. The next follow the counters through growing data, locks and
 * repeated counts, where a counter's state from one count decides what the next one reads. The
 * rest check the reason a counter gives when a store cannot be read. Paths in a count name the
 * changed files; std::nullopt asks for a full count.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/usage/counters/ai_usage_database.h"
#include "kit/usage/counters/ai_usage_store_counters.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/model/tests/usage_test_calendar.h"
#include "platform/foundation/tests/fifo_deadline.h"

namespace pellucor::kit {
namespace {

using platform::Date;

const Date now = Date::fromUnixTime(1767261600);  // Thursday 2026-01-01 10:00 UTC

// A writer of the other tool's store, in WAL mode as the tools keep them.
class Store {
  public:
    // The connection stays open as long as the object lives. Tests that need a store at rest put
    // it in a block of its own, because closing the last connection in WAL mode also removes the
    // -wal and -shm files.
    explicit Store(const std::string& path, const char* journal = "WAL") {
        sqlite3_open(path.c_str(), &handle_);
        run(std::string("PRAGMA journal_mode=") + journal);
    }
    ~Store() { sqlite3_close(handle_); }
    void run(const std::string& sql) {
        char* error = nullptr;
        sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(error, nullptr) << error;
        // On success the message is still null, which sqlite3_free accepts.
        sqlite3_free(error);
    }

  private:
    sqlite3* handle_ = nullptr;
};

TEST(AIUsageDatabaseTest, OpensOnlyWhatExistsAndEncodesThePath) {
    testing::UsageFixtureHome home;
    EXPECT_FALSE(AIUsageDatabase::open(home / "missing.db"));
    // A read-only open must not leave a new, empty database behind, so the path is checked on disk
    // as well.
    struct stat status {};
    EXPECT_NE(stat((home / "missing.db").c_str(), &status), 0);
    // Characters that would end the path or add parameters stay in the path.
    const std::string odd = home / "a b?mode=rwc&vfs=unix-none#x%41.db";
    EXPECT_EQ(AIUsageDatabase::uri("/a b?c#d%e.db"), "file:/a%20b%3Fc%23d%25e.db?mode=ro");
    {
        Store store(odd);
        store.run("CREATE TABLE t (x INTEGER)");
    }
    auto database = AIUsageDatabase::open(odd);
    ASSERT_TRUE(database);
    EXPECT_EQ(database->hasTable("t"), true);
    EXPECT_EQ(database->hasTable("u"), false);
    // The query hands back SQLite's own result code: a write fails on the read-only connection,
    // and a statement that cannot be prepared gives a plain error.
    EXPECT_EQ(database->query("INSERT INTO t VALUES (1)", {}, [](auto&) {}), SQLITE_READONLY);
    EXPECT_EQ(database->query("SELECT nothing FROM nowhere", {}, [](auto&) {}), SQLITE_ERROR);
}

TEST(AIUsageDatabaseTest, WhatIsNoRegularFileReadsAsAbsent) {
    testing::UsageFixtureHome home;
    {
        Store store(home / "real.db");
        store.run("CREATE TABLE t (x INTEGER)");
    }
    ASSERT_TRUE(AIUsageDatabase::open(home / "real.db"));
    // Each would block SQLite's open, or is no store at all.
    ASSERT_EQ(mkfifo((home / "fifo.db").c_str(), 0600), 0);
    platform::createFolders(home / "folder.db");
    // The link leads to the FIFO, so a check that looked only at the link's own name would not be
    // enough.
    ASSERT_EQ(symlink((home / "fifo.db").c_str(), (home / "link.db").c_str()), 0);
    for (const char* name : {"fifo.db", "folder.db", "link.db"})
        EXPECT_FALSE(AIUsageDatabase::open(home / name)) << name;
    // Each FIFO is removed before the next is made, so every refusal is owed to one side file
    // alone. The writer was closed above, which leaves the -wal and -shm names free.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::string path = home / "real.db" + side;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(AIUsageDatabase::open(home / "real.db")) << side;
        unlink(path.c_str());
    }
}

// The journal is first looked for by the query, after the connection was
// made: a FIFO put there in between is refused by the open itself.
TEST(AIUsageDatabaseTest, AJournalMadeAFIFOAfterTheOpenNeverHoldsTheReader) {
    testing::UsageFixtureHome home;
    const std::string path = home / "store.db";
    {
        // Rollback mode matters here: it is the mode in which a reader looks for a -journal file.
        Store store(path, "DELETE");
        store.run("CREATE TABLE t (x INTEGER)");
    }
    auto database = AIUsageDatabase::open(path);
    ASSERT_TRUE(database);
    ASSERT_EQ(mkfifo((path + "-journal").c_str(), 0600), 0);
    // Starts as the code of a completed query, so the last check fails unless the query really ran
    // and returned something else.
    int code = SQLITE_DONE;
    // Opening a FIFO for reading can wait forever for a writer, so the query runs under a deadline
    // instead of hanging the whole test run.
    EXPECT_TRUE(platform::testing::finishesBeforeDeadline(
        [&] { code = database->query("SELECT x FROM t", {}, [](auto&) {}); }, {path + "-journal"}));
    EXPECT_NE(code, SQLITE_DONE);
}

// Members are built in the order they are declared: the folder, then the writer, then the counter.
// The tables are made in the constructor's body, after the counter exists, so the counter must not
// need them until its first count.
class OpenCodeStore : public ::testing::Test {
  protected:
    OpenCodeStore() : store_(home_ / "opencode.db"), counter_(home_ / "opencode.db") {
        store_.run("CREATE TABLE session (id TEXT, time_updated INTEGER)");
        store_.run("CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT)");
    }
    // Times are given in seconds and stored in milliseconds. The data is put between single quotes
    // in the SQL, so it must not contain one itself.
    void message(const std::string& id, const std::string& session, double at, const std::string& data) {
        store_.run("INSERT OR REPLACE INTO message VALUES ('" + id + "', '" + session + "', " +
                   std::to_string(static_cast<long long>(at * 1000)) + ", '" + data + "')");
    }
    // The old row is deleted first, so a session has one row with its latest update time.
    void session(const std::string& id, double updated) {
        store_.run("DELETE FROM session WHERE id = '" + id + "'");
        store_.run("INSERT INTO session VALUES ('" + id + "', " +
                   std::to_string(static_cast<long long>(updated * 1000)) + ")");
    }

    testing::FixedCalendar calendar_;
    testing::UsageFixtureHome home_;
    Store store_;
    AIUsageOpenCodeCounter counter_;
};

TEST_F(OpenCodeStore, GrowingRepliesReplaceTheirCountAndRecentSessionsAreReadAgain) {
    const double at = now.unixTime() - 3600;
    session("s1", at);
    session("s2", at);
    message("m1", "s1", at, R"({"role":"assistant","tokens":{"input":10,"output":5,"cache":{"read":1}}})");
    message("m2", "s1", at, R"({"role":"user","tokens":{"input":99}})");
    message("m3", "s2", at, R"({"role":"assistant","tokens":{}})");
    // Only m1 adds tokens, 10 + 5 + 1 = 16: m2 is a user's message and the tokens of m3 are empty.
    EXPECT_EQ(counter_.count(std::nullopt, now).week, 16);
    // The time of the count is kept in milliseconds, the unit of the store's own columns.
    EXPECT_EQ(counter_.lastAsked(), static_cast<std::int64_t>(now.unixTime() * 1000));
    // The reply grows; its session is updated within the window.
    message("m1", "s1", at, R"({"role":"assistant","tokens":{"input":10,"output":50,"reasoning":4}})");
    // This is 599 seconds before the last count, while s2 still stands an hour back.
    session("s1", now.unixTime() - 599);
    // s2 was updated long before the last query: its new reply is not seen.
    message("m4", "s2", at, R"({"role":"assistant","tokens":{"input":1000}})");
    // The new count of m1 is 10 + 50 + 4 = 64 and takes the place of the 16 instead of being added
    // to it.
    EXPECT_EQ(counter_.count(AIUsageTokenCounter::Paths{home_ / "opencode.db-wal"}, now + 1).week, 64);
    // A full count does not depend on the session times, so it finds m4 as well: 64 + 1000.
    EXPECT_EQ(counter_.count(std::nullopt, now + 2).week, 1064);
}

// Both stores in rollback mode, where a writer's exclusive lock outlasts the
// busy time-out: OpenCode's with a reply of 300 tokens, Copilot's with an
// event of 34.
class RollbackStores : public ::testing::Test {
  protected:
    RollbackStores() {
        const std::string at = std::to_string(static_cast<long long>((now.unixTime() - 3600) * 1000));
        opencode_.run("CREATE TABLE session (id TEXT, time_updated INTEGER)");
        opencode_.run("CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT)");
        opencode_.run("INSERT INTO message VALUES ('m', 's', " + at +
                      R"(, '{"role":"assistant","tokens":{"input":300}}'))");
        copilot_.run(
            "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
            "output_tokens INTEGER)");
        copilot_.run("INSERT INTO assistant_usage_events VALUES (1, '2026-01-01 09:00:00', 30, 4)");
    }
    // Runs one statement on both writers, to take the locks and later to release them with COMMIT.
    void lock(const char* statement) {
        opencode_.run(statement);
        copilot_.run(statement);
    }

    testing::FixedCalendar calendar_;
    testing::UsageFixtureHome home_;
    // The writers are declared before the counters and use "DELETE" in place of the WAL default,
    // since in WAL mode a writer's lock would not keep readers out.
    Store opencode_{home_ / "opencode.db", "DELETE"};
    Store copilot_{home_ / "session-store.db", "DELETE"};
    AIUsageOpenCodeCounter openCodeCounter_{home_ / "opencode.db"};
    AIUsageCopilotCounter copilotCounter_{home_ / "session-store.db"};
};

// A full count cut by the lock keeps the totals it had.
TEST_F(RollbackStores, AFullCountCutByAWritersLockKeepsTheLastTotals) {
    // These counts have to complete before the lock is taken: they set the totals that the locked
    // counts fall back on.
    EXPECT_EQ(openCodeCounter_.count(std::nullopt, now).week, 300);
    EXPECT_EQ(copilotCounter_.count(std::nullopt, now).week, 34);
    lock("BEGIN EXCLUSIVE");
    EXPECT_EQ(openCodeCounter_.count(std::nullopt, now).week, 300);
    EXPECT_EQ(copilotCounter_.count(std::nullopt, now).week, 34);
    // No reason is given although the last count was cut short, because the figures from the
    // completed count still stand.
    EXPECT_EQ(openCodeCounter_.unread(), std::nullopt);
    EXPECT_EQ(copilotCounter_.unread(), std::nullopt);
    lock("COMMIT");
    EXPECT_EQ(openCodeCounter_.count(std::nullopt, now).week, 300);
    EXPECT_EQ(copilotCounter_.count(std::nullopt, now).week, 34);
}

// Until one count has completed, a count knows nothing: what it gives is no
// figure, and `unread` says why.
TEST_F(RollbackStores, AFirstCountUnderAWritersLockIsNotKnownUntilOneCompletes) {
    lock("BEGIN EXCLUSIVE");
    openCodeCounter_.count(std::nullopt, now);
    copilotCounter_.count(std::nullopt, now);
    EXPECT_EQ(openCodeCounter_.unread(), AIUsageUnread::storeBusy);
    EXPECT_EQ(copilotCounter_.unread(), AIUsageUnread::storeBusy);
    lock("COMMIT");
    // The list of changed files is empty, yet everything is read: a counter that has not completed
    // a count still owes the full one.
    EXPECT_EQ(openCodeCounter_.count(AIUsageTokenCounter::Paths{}, now).week, 300);
    EXPECT_EQ(copilotCounter_.count(AIUsageTokenCounter::Paths{}, now).week, 34);
    EXPECT_EQ(openCodeCounter_.unread(), std::nullopt);
    EXPECT_EQ(copilotCounter_.unread(), std::nullopt);
}

TEST(AIUsageStoreCountersTest, WhatIsNoStoreSaysWhyItCannotBeRead) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    platform::createFolders(home / "folder.db");
    // Has the size of a small database but no SQLite header, so it fails as unreadable and not as
    // a store of another shape.
    home.write("text.db", std::string(8192, 'x'));
    home.write("zero.db", "");
    { Store empty(home / "empty.db"); }
    {
        Store renamed(home / "renamed.db");
        // The table is called messages where the OpenCode counter needs message. To the Copilot
        // counter it is simply a store without its event table.
        renamed.run("CREATE TABLE messages (id TEXT, session_id TEXT, time_created INTEGER, data TEXT)");
    }
    // Each store is closed again before a false side file is put beside it. The three side files
    // below are of different kinds: a FIFO, a folder and a link to a device.
    for (const char* name : {"wal.db", "shm.db", "journal.db", "closed.db"}) {
        Store store(home / name);
    }
    ASSERT_EQ(mkfifo((home / "wal.db-wal").c_str(), 0600), 0);
    platform::createFolders(home / "shm.db-shm");
    ASSERT_EQ(symlink("/dev/null", (home / "journal.db-journal").c_str()), 0);
    ASSERT_EQ(chmod((home / "closed.db").c_str(), 0), 0);
    // The reason expected from each counter; std::nullopt means that the store could be read.
    struct Case {
        const char* name;
        std::optional<AIUsageUnread> openCode, copilot;
    };
    // Root opens it anyway, and finds it empty.
    const bool root = ::geteuid() == 0;
    const auto closed = root ? std::nullopt : std::optional(AIUsageUnread::storeNotPermitted);
    const Case cases[] = {
        {"folder.db", AIUsageUnread::storeNotAFile, AIUsageUnread::storeNotAFile},
        {"text.db", AIUsageUnread::storeUnreadable, AIUsageUnread::storeUnreadable},
        // A Copilot store holds no table until its first event; an OpenCode
        // store without its messages is not one without use.
        {"empty.db", AIUsageUnread::storeOtherShape, std::nullopt},
        {"zero.db", AIUsageUnread::storeOtherShape, std::nullopt},
        {"renamed.db", AIUsageUnread::storeOtherShape, std::nullopt},
        {"wal.db", AIUsageUnread::walNotAFile, AIUsageUnread::walNotAFile},
        {"shm.db", AIUsageUnread::shmNotAFile, AIUsageUnread::shmNotAFile},
        {"journal.db", AIUsageUnread::journalNotAFile, AIUsageUnread::journalNotAFile},
        {"closed.db", root ? std::optional(AIUsageUnread::storeOtherShape) : closed, closed},
    };
    for (const auto& entry : cases) {
        AIUsageOpenCodeCounter openCode(home / entry.name);
        AIUsageCopilotCounter copilot(home / entry.name);
        // The figure is 0 in every row, so only the reason tells an unreadable store from one
        // without use.
        EXPECT_EQ(openCode.count(std::nullopt, now).week, 0);
        EXPECT_EQ(copilot.count(std::nullopt, now).week, 0);
        EXPECT_EQ(openCode.unread(), entry.openCode) << entry.name;
        EXPECT_EQ(copilot.unread(), entry.copilot) << entry.name;
    }
}

// Another user's store whose side file this user may not read: SQLite
// alone would call it damaged.
TEST(AIUsageStoreCountersTest, ASideFileThisUserMayNotReadIsNamed) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    // The writer stays open through the whole test, which keeps the -wal and -shm files in place.
    Store writer(home / "store.db");
    writer.run("CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT)");
    // The folder and the database itself are opened to other users, so that the side file is the
    // only thing refused.
    ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((home / "store.db").c_str(), 0644), 0);
    for (const auto& [side, unread] :
         {std::pair{"-wal", AIUsageUnread::walNotPermitted}, std::pair{"-shm", AIUsageUnread::shmNotPermitted}}) {
        const std::string path = home / "store.db" + side;
        ASSERT_EQ(chmod(path.c_str(), 0), 0) << side;
        // Runs in the child process of EXPECT_EXIT, so giving up root there does not affect the
        // test itself. The group is changed first, because after setuid the right to do so would
        // be gone. Exit code 0 means the expected reason, 1 another one, and 2 that the user could
        // not be changed. std::_Exit runs no destructors, so the fixture is left to the parent.
        auto countAsAnotherUser = [&] {
            // Root reads every file: the count runs as nobody.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
            AIUsageOpenCodeCounter counter(home / "store.db");
            counter.count(std::nullopt, now);
            std::_Exit(counter.unread() == unread ? 0 : 1);
        };
        EXPECT_EXIT(countAsAnotherUser(), ::testing::ExitedWithCode(0), "") << side;
        // Made readable again, so that the next round meets only its own closed file.
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
}

TEST(AIUsageCopilotCounterTest, EventsAreReadOnceByRow) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    Store store(home / "session-store.db");
    AIUsageCopilotCounter counter(home / "session-store.db");
    EXPECT_EQ(counter.count(std::nullopt, now).week, 0);  // no table yet
    store.run(
        "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
        "output_tokens INTEGER)");
    store.run("INSERT INTO assistant_usage_events VALUES (1, '2026-01-01 09:00:00', 3, 4)");
    // Empty token columns count as 0, but the row still moves the last row read on to 2.
    store.run("INSERT INTO assistant_usage_events VALUES (2, '2026-01-01 09:01:00', NULL, NULL)");
    store.run("INSERT INTO assistant_usage_events VALUES (9, '2025-12-01 09:01:00', 500, 0)");
    EXPECT_EQ(counter.count(std::nullopt, now).week, 7);
    EXPECT_EQ(counter.lastRow(), 2);  // row 9 lies before the horizon
    store.run("INSERT INTO assistant_usage_events VALUES (10, '2026-01-01 09:30:00', 10, 0)");
    const AIUsageTokenCounter::Paths changed{home / "session-store.db-wal"};
    // Row 10 adds its 10 tokens to the 7 once; neither the repeated count nor the full one adds
    // them again.
    EXPECT_EQ(counter.count(changed, now).week, 17);
    EXPECT_EQ(counter.count(changed, now).week, 17);
    EXPECT_EQ(counter.count(std::nullopt, now).week, 17);
    EXPECT_EQ(counter.lastRow(), 10);
}

TEST(AIUsageCopilotCounterTest, AStoreIsReadWhileItsWriterHoldsATransaction) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    Store store(home / "session-store.db");
    store.run(
        "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
        "output_tokens INTEGER)");
    store.run("INSERT INTO assistant_usage_events VALUES (1, '2026-01-01 09:00:00', 3, 4)");
    // Takes the write lock at once. In WAL mode readers go on with the last committed state, so
    // the count below sees row 1 only: 3 + 4 = 7.
    store.run("BEGIN IMMEDIATE");
    store.run("INSERT INTO assistant_usage_events VALUES (2, '2026-01-01 09:10:00', 100, 0)");
    AIUsageCopilotCounter counter(home / "session-store.db");
    EXPECT_EQ(counter.count(std::nullopt, now).week, 7);
    store.run("COMMIT");
    // Once committed, row 2 is found even though no changed file is named: 7 + 100.
    EXPECT_EQ(counter.count(AIUsageTokenCounter::Paths{}, now).week, 107);
}

}  // namespace
}  // namespace pellucor::kit
