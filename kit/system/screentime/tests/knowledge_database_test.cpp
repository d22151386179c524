/*
 * Tests the reading of the usage database against real SQLite files that a fixture writes into a
 * temporary folder. They cover the access check, which rows are kept or dropped, what a failed
 * read returns and how its cause is named, the count per stream, and the building of the
 * connection texts. Most write a database, close the fixture at the end of a block and then read;
 * the tests of locking keep the fixture open on purpose, since its transaction holds the lock.
 */
#include "kit/system/screentime/knowledge_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "knowledge_fixture.h"
#include "platform/foundation/tests/fifo_deadline.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the record's namespace,
// outside the unnamed one.
void PrintTo(const MacScreenTimeRecord& record, std::ostream* out) {
    *out << record.bundleID << " " << record.start << "..." << record.end;
}

namespace {

using platform::Date;
using testing::KnowledgeFixture;
using Value = KnowledgeFixture::Value;

// Midday of 2026-06-01 UTC, the tests' present.
const Date now = *Date::fromISO8601("2026-06-01T12:00:00Z");
const double hour = 3600;

// Each test gets a folder of its own, with no database in it until the test makes one. The path is
// built from the folder, so the folder must be declared first.
class KnowledgeDatabaseTest : public ::testing::Test {
  protected:
    // The default range is wide enough to take in the times these tests use, so a row missing from
    // the result was refused for another reason than the range.
    std::optional<std::vector<MacScreenTimeRecord>> read(double from = -1e9, double to = 1e10) const {
        return MacScreenTime::readRecords(path, Date(from), Date(to), now);
    }
    platform::testing::TemporaryFolder folder;
    std::string path = folder / "knowledgeC.db";
};

TEST_F(KnowledgeDatabaseTest, AccessStates) {
    EXPECT_EQ(MacScreenTime::checkAccess(path), MacScreenTimeAccess::unavailable);
    // Ten bytes, fewer than the 16 of SQLite's file header. The unnamed stream closes at the end
    // of the statement, so the text is on disk before the check.
    std::ofstream(folder / "short") << "SQLite for";
    EXPECT_EQ(MacScreenTime::checkAccess(folder / "short"), MacScreenTimeAccess::unavailable);
    // Long enough for a header, but it differs from SQLite's at the version digit.
    std::ofstream(folder / "text") << "SQLite format 2 and a long story after it";
    EXPECT_EQ(MacScreenTime::checkAccess(folder / "text"), MacScreenTimeAccess::unavailable);
    EXPECT_EQ(MacScreenTime::checkAccess(folder.path()), MacScreenTimeAccess::unavailable);
    { KnowledgeFixture fixture(path); }
    EXPECT_EQ(MacScreenTime::checkAccess(path), MacScreenTimeAccess::granted);

    // The system's refusal, as an injected open gives it (root reads any file).
    for (const int error : {EACCES, EPERM}) {
        // Stands in for the system's open: -1 with errno set. The file at the path is a good
        // database by now, so the answer can only come from the error.
        const auto refused = [error](const std::string&) {
            errno = error;
            return -1;
        };
        EXPECT_EQ(MacScreenTime::checkAccess(path, refused), MacScreenTimeAccess::needsFullDiskAccess) << error;
    }
    // A missing file is no matter of permission, so this error must not ask for Full Disk Access.
    const auto missing = [](const std::string&) {
        errno = ENOENT;
        return -1;
    };
    EXPECT_EQ(MacScreenTime::checkAccess(path, missing), MacScreenTimeAccess::unavailable);
}

TEST_F(KnowledgeDatabaseTest, AFileWithoutPermissionNeedsFullDiskAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens a file of mode 000";
    { KnowledgeFixture fixture(path); }
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(MacScreenTime::checkAccess(path), MacScreenTimeAccess::needsFullDiskAccess);
}

TEST_F(KnowledgeDatabaseTest, RowsThatCannotBeUsedAreLeftOut) {
    const double at = now.timeIntervalSinceReferenceDate();
    const std::string longest(255, 'a');
    {
        KnowledgeFixture fixture(path);
        fixture.add("kept.real", at - 2 * hour, at - hour);
        // An integer start beside a real end: both storage types count as numbers.
        fixture.add(Value("kept.integer"), Value(std::int64_t{800000000}), Value(800000100.5));
        // 255 characters are kept; the row of 256 below is dropped.
        fixture.add(longest, 100, 200);
        // An end 23 hours ahead of the present is kept, while far.future below, at 25 hours, is
        // dropped.
        fixture.add("kept.soon", at, at + 23 * hour);
        fixture.add("kept.\xC3\xA9t\xC3\xA9", 100, 200);
        // Each row has one thing wrong, in its times or in its identifier, so a row that slips
        // through names the rule that failed.
        const std::pair<Value, std::pair<Value, Value>> dropped[] = {
            {Value("start.zero"), {Value(0.0), Value(10.0)}},
            {Value("start.is.end"), {Value(10.0), Value(10.0)}},
            {Value("ends.before"), {Value(20.0), Value(10.0)}},
            {Value("far.future"), {Value(at), Value(at + 25 * hour)}},
            {Value("text.start"), {Value("soon"), Value(200.0)}},
            {Value("null.end"), {Value(100.0), Value()}},
            {Value("infinite"), {Value(100.0), Value(std::numeric_limits<double>::infinity())}},
            {Value(std::string(256, 'a')), {Value(100.0), Value(200.0)}},
            {Value("trailing.space "), {Value(100.0), Value(200.0)}},
            {Value("tab\tinside"), {Value(100.0), Value(200.0)}},
            {Value("zero\xE2\x80\x8Bwidth"), {Value(100.0), Value(200.0)}},
            {Value(""), {Value(100.0), Value(200.0)}},
            {Value(), {Value(100.0), Value(200.0)}},
        };
        for (const auto& [bundleID, times] : dropped)
            fixture.add(bundleID, times.first, times.second);
        // These rows differ in stream or source only. The other stream and source 3 are left out;
        // source 2, a null source and source 9 are kept.
        fixture.add(Value("other.stream"), Value(100.0), Value(200.0), "/display/isBacklit");
        fixture.add(Value("the.phone"), Value(100.0), Value(200.0), "/app/usage", Value(std::int64_t{3}));
        fixture.add(Value("empty.device"), Value(100.0), Value(200.0), "/app/usage", Value(std::int64_t{2}));
        fixture.add(Value("no.source"), Value(100.0), Value(200.0), "/app/usage", Value());
        fixture.add(Value("lost.source"), Value(100.0), Value(200.0), "/app/usage", Value(std::int64_t{9}));
    }
    const auto records = read();
    ASSERT_TRUE(records);
    // In the order the database gives them, which its index decides.
    std::set<std::string> ids;
    for (const auto& record : *records)
        ids.insert(record.bundleID);
    // A set hides order and repeats, so this checks only which identifiers came through.
    EXPECT_EQ(ids, (std::set<std::string>{"kept.real", "kept.integer", longest, "kept.soon", "kept.\xC3\xA9t\xC3\xA9",
                                          "empty.device", "no.source", "lost.source"}));
    // The times are checked on the row with mixed types: the integer start must arrive as the same
    // number in a double.
    EXPECT_NE(
        std::find(records->begin(), records->end(), MacScreenTimeRecord{"kept.integer", 800000000.0, 800000100.5}),
        records->end());
}

TEST_F(KnowledgeDatabaseTest, RowsOverlappingTheRangeComeWhole) {
    {
        KnowledgeFixture fixture(path);
        // Against the range 100 to 200 both edges are exclusive: a row ending at 100 or starting
        // at 200 is left out. Those that overlap keep their full times, so across stays 90 to 500
        // and cutting is left to the caller.
        fixture.add("before", 50, 150);
        fixture.add("inside", 120, 130);
        fixture.add("across", 90, 500);
        fixture.add("touches", 200, 300);
        fixture.add("ends.at.start", 10, 100);
    }
    const auto records = read(100, 200);
    ASSERT_TRUE(records);
    auto byStart = *records;
    // The order of the rows is not part of the contract, so they are sorted before comparing.
    std::sort(byStart.begin(), byStart.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    EXPECT_EQ(byStart,
              (std::vector<MacScreenTimeRecord>{{"before", 50, 150}, {"across", 90, 500}, {"inside", 120, 130}}));
}

TEST_F(KnowledgeDatabaseTest, WithoutSourcesTheSecondQueryReads) {
    {
        KnowledgeFixture fixture(path, false);
        // Source 3 is the value that drops the.phone above; here, without sources to look it up
        // in, the row is kept.
        fixture.add(Value("any.device"), Value(100.0), Value(200.0), "/app/usage", Value(std::int64_t{3}));
    }
    const auto records = read();
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, (std::vector<MacScreenTimeRecord>{{"any.device", 100, 200}}));
}

TEST_F(KnowledgeDatabaseTest, UnreadableDatabasesGiveNothing) {
    // Three failures in turn: no file, 4096 bytes that are no database, and a sound database
    // without its usage table. Each must give null, not an empty list, which would read as no use.
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(MacScreenTime::readStreamCounts(path), std::nullopt);
    std::ofstream(path) << std::string(4096, 'x');
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(MacScreenTime::readStreamCounts(path), std::nullopt);
    // The text file has to go first, or the fixture would open it instead of creating a database.
    std::filesystem::remove(path);
    { KnowledgeFixture(path).exec("DROP TABLE ZOBJECT"); }
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(KnowledgeDatabaseTest, AReadThatGivesNothingSaysWhy) {
    using Kind = MacScreenTimeReadProblem::Kind;
    // One way for a read to fail, with the problem it must be reported as; a default problem means
    // that the database reads.
    struct Case {
        const char* shape;
        // Makes the files; what it gives stays open while the store is looked at.
        std::function<std::unique_ptr<KnowledgeFixture>(const std::string& path)> make;
        MacScreenTimeReadProblem problem;
    };
    const Case cases[] = {
        {"a database that reads", [](auto& path) { return std::make_unique<KnowledgeFixture>(path); }, {}},
        {"a writer holding the lock",
         [](auto& path) {
             // Returned rather than destroyed here, as closing the connection would roll back the
             // transaction and free the lock before the check.
             auto writer = std::make_unique<KnowledgeFixture>(path);
             writer->exec("BEGIN EXCLUSIVE");
             writer->add("app", 100, 200);
             return writer;
         },
         {Kind::busy, ""}},
        {"a FIFO as the write-ahead log",
         [](auto& path) {
             // The temporary fixture closes its connection at the end of this statement, before
             // the FIFO takes the log's name.
             KnowledgeFixture(path).exec("PRAGMA journal_mode = wal");
             ::mkfifo((path + "-wal").c_str(), 0600);
             return nullptr;
         },
         {Kind::sideFileNotAFile, "-wal"}},
        {"4 KB of text",
         [](auto& path) {
             std::ofstream(path) << std::string(4096, 'x');
             return nullptr;
         },
         {Kind::damaged, ""}},
        {"a database without the usage table",
         [](auto& path) {
             KnowledgeFixture(path).exec("DROP TABLE ZOBJECT");
             return nullptr;
         },
         {Kind::noUsageTable, ""}},
    };
    for (const auto& test : cases) {
        // Clears what the last case left, side files included, since a FIFO left as the log would
        // spoil the next one. The last case's fixture is already gone by then.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(path + suffix);
        // Must live until the problem has been read, as it may hold the lock under test.
        const auto kept = test.make(path);
        EXPECT_EQ(MacScreenTime::readProblem(path), test.problem) << test.shape;
    }
}

TEST_F(KnowledgeDatabaseTest, ALockedDatabaseGivesNothingRatherThanPart) {
    KnowledgeFixture fixture(path);
    fixture.add("app", 100, 200);
    // A writer holding the lock past every wait: each query waits 300 ms.
    fixture.exec("BEGIN EXCLUSIVE");
    fixture.add("app", 300, 400);
    // The first row was committed before the lock, yet the read gives null and not that one row.
    EXPECT_EQ(read(), std::nullopt);
    fixture.exec("COMMIT");
    // With the lock gone both rows come back, which shows that only the lock stood in the way.
    EXPECT_EQ(read()->size(), 2u);
}

TEST_F(KnowledgeDatabaseTest, AFIFOInPlaceOfAnyOfTheDatabasesFilesNeverHoldsTheReader) {
    // A journal that cannot be opened may be hot, which a read-only reader
    // cannot roll back; a write-ahead log is opened even beside a database in
    // rollback mode. Every read gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"delete", ""}, {"delete", "-journal"}, {"wal", "-shm"}, {"wal", "-wal"}, {"delete", "-wal"}};
    for (const auto& [journalMode, suffix] : cases) {
        SCOPED_TRACE(std::string(journalMode) + " " + suffix);
        {
            // The inner block closes the database before one of its files is replaced.
            KnowledgeFixture fixture(path);
            fixture.exec(std::string("PRAGMA journal_mode = ") + journalMode);
            fixture.add("app", 100, 200);
        }
        const std::string fifo = path + suffix;
        // With the empty suffix this removes the database itself, and the FIFO takes its place.
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Both start as empty lists, not null, so the null expected below proves that the reads
        // ran and failed.
        std::optional<std::vector<MacScreenTimeRecord>> records{std::vector<MacScreenTimeRecord>{}};
        std::optional<std::vector<MacKnowledgeStream>> streams{std::vector<MacKnowledgeStream>{}};
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a reader
        // that blocks must be caught by the deadline instead of hanging the test.
        EXPECT_TRUE(platform::testing::finishesBeforeDeadline(
            [&] {
                records = read();
                streams = MacScreenTime::readStreamCounts(path);
            },
            {fifo}));
        EXPECT_EQ(records, std::nullopt);
        EXPECT_EQ(streams, std::nullopt);
        // The next case needs a fresh database in its own journal mode. With the empty suffix both
        // names are the same, and removing a missing file is no error.
        std::filesystem::remove(path);
        std::filesystem::remove(fifo);
    }
}

TEST_F(KnowledgeDatabaseTest, TheCensusCountsEveryStream) {
    {
        KnowledgeFixture fixture(path);
        // A database without rows gives an empty list; null is kept for a failed read.
        EXPECT_EQ(MacScreenTime::readStreamCounts(path), std::vector<MacKnowledgeStream>{});
        fixture.add("a", 1, 2);
        fixture.add("b", 1, 2);
        fixture.add(Value("c"), Value(1.0), Value(2.0), "/display/isBacklit");
        // A row without a stream name belongs to no stream and must not appear in the counts.
        fixture.exec("INSERT INTO ZOBJECT (ZSTREAMNAME) VALUES (NULL)");
    }
    EXPECT_EQ(MacScreenTime::readStreamCounts(path),
              (std::vector<MacKnowledgeStream>{{"/app/usage", 2}, {"/display/isBacklit", 1}}));
}

TEST_F(KnowledgeDatabaseTest, AFolderNameCannotAddURIParameters) {
    // Unescaped, SQLite would take everything from "?" as parameters: a
    // file of another name, opened read-write, without locks or through
    // another file system layer.
    const std::string home = folder / "home?mode=rwc&vfs=unix-none&immutable=1#part%41";
    std::filesystem::create_directories(home);
    const std::string location = home + "/knowledgeC.db";
    {
        KnowledgeFixture fixture(location);
        fixture.add("app", 100, 200);
    }
    const auto texts = MacScreenTime::connectionTexts(location);
    ASSERT_EQ(texts.size(), 2u);
    // Within the folder name the special characters are escaped, the percent sign as %25, while
    // the slashes between folders stay. The only bare question mark is the one before the reader's
    // own parameters.
    EXPECT_EQ(texts[0], "file://" + folder.path() +
                            "/home%3Fmode%3Drwc%26vfs%3Dunix-none%26immutable%3D1%23part%2541/knowledgeC.db"
                            "?mode=ro&readonly_shm=1");
    // The second text is the first without its last 15 characters, the parameter &readonly_shm=1.
    EXPECT_EQ(texts[1], texts[0].substr(0, texts[0].size() - 15));
    const auto records = MacScreenTime::readRecords(location, Date(0), Date(1e9), now);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 1u);
    // Cut at the first question mark, the URI would have named this path, and mode=rwc would have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(folder / "home"));
}

TEST(KnowledgeDatabaseLocation, InTheHomeFolder) {
    EXPECT_EQ(MacScreenTime::storeLocation("/Users/a"), "/Users/a/Library/Application Support/Knowledge/knowledgeC.db");
    // A slash at the end of the home folder must not double the separator.
    EXPECT_EQ(MacScreenTime::storeLocation("/Users/a/"), MacScreenTime::storeLocation("/Users/a"));
    // Index 1 is the text without readonly_shm; the space in the folder name becomes %20.
    EXPECT_EQ(MacScreenTime::connectionTexts("/Users/a b/k.db")[1], "file:///Users/a%20b/k.db?mode=ro");
}

}  // namespace
}  // namespace pellucor::kit
