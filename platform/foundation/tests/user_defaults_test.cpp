/*
 * Runs preference storage, its UserDefaults front and the command-line tool against real files in
 * a temporary home folder. Each PreferencesStorage keeps its own cached view, so a test plays
 * several processes with several storages and proves that a value reached the disk by reading it
 * through a new one. Contention comes from the domain's lock file, held by the test itself, or
 * from child processes whose HOME points at the same folder. Changes stay in memory until a flush
 * or synchronize succeeds, so tests do that before they look through another storage. Tests that
 * count log entries clear the shared log first.
 */
#include "platform/foundation/user_defaults.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "platform/foundation/file_lock.h"
#include "platform/foundation/files.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/process.h"
#include "temporary_folder.h"

using namespace pellucor::platform;
using pellucor::platform::testing::builtTool;
using pellucor::platform::testing::TemporaryFolder;

namespace {

constexpr const char* domain = "app.ostermere.mosaq";

// GoogleTest builds a new fixture for each test, so every test starts with its own home. The
// preferences folder is not created here: a test that places files or folders in it by hand must
// create it first.
class UserDefaultsTest : public ::testing::Test {
  protected:
    std::string folder() const { return home / "Library/Preferences"; }
    // A storage object stands for one process's view of the files.
    std::shared_ptr<PreferencesStorage> process() const { return std::make_shared<PreferencesStorage>(folder()); }
    // Directory order is unspecified, so the names are sorted to let tests compare whole lists.
    // Dot files such as the lock are included, and a folder that does not exist makes the iterator
    // throw.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Another process in the middle of its write: it holds the domain's file lock.
    FileLock holdTheFile() const {
        // The lock file lives in the preferences folder, which may not exist before the first
        // write. Its path must be the one the storage locks, here ".app.ostermere.mosaq.lock";
        // with another name the tests would block nobody.
        EXPECT_TRUE(createFolders(folder()));
        return FileLock::acquire(folder() + "/." + domain + ".lock").value();
    }
    // The name goes into the path unchecked, so callers can also build paths for domains other
    // than the default one.
    std::string domainFile(const std::string& name = domain) const { return folder() + "/" + name + ".plist"; }
    // The test helper or the defaults tool as another process of this user.
    ProcessOptions tool(const std::string& program, std::vector<std::string> arguments) const {
        ProcessOptions options;
        options.executable = builtTool(program);
        // The program's name goes first because a process expects its own name as argument zero;
        // the real arguments follow it.
        options.arguments = {program};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // HOME sends the child to the temporary home, so it shares files with the test and leaves
        // the user's own preferences alone.
        options.environment = std::vector<std::string>{"HOME=" + home.path(), "PATH=/usr/bin:/bin"};
        return options;
    }

    TemporaryFolder home;
};

// One line from a child's output; empty when none comes within ten seconds.
std::string readLine(int fd) {
    // Reads one byte at a time so that nothing after the newline is taken from the pipe. The ten
    // seconds apply to each byte, and a timeout or end of output returns what has arrived so far:
    // "read" followed by a closed pipe gives "read", which then fails a comparison with "reading".
    std::string line;
    char c = 0;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

TEST_F(UserDefaultsTest, TypedValuesPersistPerDomain) {
    UserDefaults defaults(process(), domain);
    EXPECT_TRUE(defaults.set("flag", true));
    EXPECT_TRUE(defaults.set("count", 3));
    EXPECT_TRUE(defaults.set("gap", 7.5));
    EXPECT_TRUE(defaults.set("name", "Mosaq"));
    EXPECT_TRUE(defaults.set("json", Data{'{', '}'}));
    EXPECT_TRUE(defaults.set("when", Date(12.25)));
    EXPECT_TRUE(defaults.set("apps", PropertyArray{"a", "b"}));
    EXPECT_TRUE(defaults.set("table", PropertyDictionary{{"k", 1}}));
    // Uses the key "flag" with the opposite value in a second domain, so a mix-up between domains
    // would show when both are read back.
    auto other = UserDefaults::suite("app.ostermere.vesk", process());
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->set("flag", false));
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(other->synchronize());

    // A new storage has no cached values, so everything it returns below has come from the file.
    UserDefaults later(process(), domain);
    EXPECT_EQ(later.boolean("flag"), true);
    // Conversion goes one way: the integer 3 also reads as 3.0, but 7.5 is not cut to 7 and gives
    // no integer. Text and data do not stand in for each other either.
    EXPECT_EQ(later.integer("count"), 3);
    EXPECT_EQ(later.number("count"), 3.0);
    EXPECT_EQ(later.number("gap"), 7.5);
    EXPECT_EQ(later.integer("gap"), std::nullopt);
    EXPECT_EQ(later.string("name"), "Mosaq");
    EXPECT_EQ(later.data("json"), (Data{'{', '}'}));
    EXPECT_EQ(later.string("json"), std::nullopt);
    EXPECT_EQ(later.data("name"), std::nullopt);
    EXPECT_EQ(later.date("when"), Date(12.25));
    EXPECT_EQ(later.stringArray("apps"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(later.dictionary("table"), (PropertyDictionary{{"k", 1}}));
    EXPECT_EQ(later.boolean("missing"), std::nullopt);
    EXPECT_EQ(UserDefaults::suite("app.ostermere.vesk", process())->boolean("flag"), false);

    // The explicit length 6 keeps the null byte and the x after it in the key. If the key were cut
    // at the null it would become "name", so the set has to be refused rather than shortened.
    EXPECT_FALSE(later.set(std::string("name\0x", 6), "other")) << "would have replaced \"name\"";
    EXPECT_EQ(UserDefaults(process(), domain).string("name"), "Mosaq");

    EXPECT_TRUE(later.remove("flag"));
    ASSERT_TRUE(later.synchronize());
    EXPECT_EQ(UserDefaults(process(), domain).object("flag"), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat((folder() + "/" + domain + ".plist").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, OtherProcessesSeeChangesAfterSynchronizing) {
    auto first = process();
    auto second = process();
    first->setAppValue("a", 1, domain);
    ASSERT_TRUE(first->flush());
    // This first read loads the file into the second storage's view, which is what makes the stale
    // read further down possible.
    EXPECT_EQ(second->copyAppValue("a", domain), PropertyValue(1));

    first->setAppValue("a", 2, domain);
    ASSERT_TRUE(first->flush());
    EXPECT_EQ(second->copyAppValue("a", domain), PropertyValue(1));  // its cached view
    EXPECT_TRUE(second->appSynchronize(domain));
    EXPECT_EQ(second->copyAppValue("a", domain), PropertyValue(2));

    // A write merges with the file, so neither process loses the other's key.
    first->setAppValue("b", "from first", domain);
    // At this point the second storage has not seen "b". Its flush comes last, so if it wrote out
    // its own view instead of merging, "b" would vanish from the file.
    second->setAppValue("c", "from second", domain);
    ASSERT_TRUE(first->flush());
    ASSERT_TRUE(second->flush());
    PropertyDictionary expected = {{"a", 2}, {"b", "from first"}, {"c", "from second"}};
    EXPECT_EQ(process()->copyDomain(domain), expected);
}

TEST_F(UserDefaultsTest, CorruptFileIsSetAsideAndTheDomainReadsEmpty) {
    ASSERT_TRUE(createFolders(folder()));
    const std::string garbage = "this is not a property list";
    ASSERT_TRUE(writeFileAtomically(folder() + "/" + domain + ".plist", garbage));

    // The file can be read but not parsed. That differs from a file that cannot be read at all:
    // here the domain starts empty and accepts new values, because the old bytes have been moved
    // out of the way.
    UserDefaults defaults(process(), domain);
    EXPECT_EQ(defaults.object("anything"), std::nullopt);
    EXPECT_TRUE(defaults.set("fresh", true));
    ASSERT_TRUE(defaults.synchronize());

    auto names = filesInFolder();
    std::string aside;
    for (const auto& name : names) {
        // A search from position 0 that must match at 0 is a prefix test. Only the start of the
        // name is fixed, so the test looks for that and takes the rest as it comes.
        if (name.rfind(std::string(domain) + " (unreadable ", 0) == 0) aside = name;
    }
    ASSERT_FALSE(aside.empty()) << "no file set aside";
    // The bytes must survive unchanged under the new name, so that the damaged file can still be
    // examined or rescued.
    EXPECT_EQ(readFile(folder() + "/" + aside, 1 << 20).value(), garbage);
    EXPECT_EQ(UserDefaults(process(), domain).boolean("fresh"), true);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder where the domain's file should be: unreadable, and not ours to remove.
    ASSERT_TRUE(createFolders(folder() + "/" + domain + ".plist"));
    // Nothing can be loaded from a folder and nothing may take its place, so reads find no value
    // while both set and synchronize report failure.
    UserDefaults defaults(process(), domain);
    EXPECT_EQ(defaults.object("key"), std::nullopt);
    EXPECT_FALSE(defaults.set("key", 1));
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(std::filesystem::is_directory(folder() + "/" + domain + ".plist"));
}

TEST_F(UserDefaultsTest, DomainNamesAreCheckedBeforeTheyBecomeFileNames) {
    const char* valid[] = {"app.ostermere.mosaq", "com.apple.WindowManager", "a-b.c1", "x"};
    for (auto name : valid)
        EXPECT_TRUE(PreferencesStorage::isValidDomainName(name)) << name;
    // Covers names that would climb out of the folder, hide the file or add a path separator,
    // along with characters such as spaces, semicolons, newlines and non-ASCII bytes.
    const char* invalid[] = {"",        ".",         "..",     "../escape",  "a/b",   "a..b",
                             ".hidden", "trailing.", "sp ace", "semi;colon", "nul\n", "caf\xC3\xA9"};
    auto storage = process();
    for (auto name : invalid) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PreferencesStorage::isValidDomainName(name));
        // The check must hold at every entrance, not just in the validator: suite gives nothing, a
        // set is refused and a read finds no value.
        EXPECT_FALSE(UserDefaults::suite(name, storage));
        EXPECT_FALSE(storage->setAppValue("k", 1, name));
        EXPECT_EQ(storage->copyAppValue("k", name), std::nullopt);
    }
    // Length is limited too: 201 characters are refused even though each one is valid by itself.
    EXPECT_FALSE(PreferencesStorage::isValidDomainName(std::string(201, 'a')));
    // "../escape" joined to Library/Preferences would end up as Library/escape.plist, so that is
    // where a leaked write would appear.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Library/escape.plist"));
}

TEST_F(UserDefaultsTest, LaunchArgumentsComeBeforeStoredValues) {
    // A dash starts a key and the next argument is its value, even when that begins with a dash:
    // "-512" belongs to the key before it. "stray" follows a completed pair and has no dash, so it
    // is skipped, and "-lonely" is dropped because no value follows.
    const char* argv[] = {"mosaq", "-mosaqRelaunchedFrom", "-512", "stray", "-flag", "1", "-lonely"};
    auto arguments = UserDefaults::parseArguments(7, argv);
    EXPECT_EQ(arguments, (PropertyDictionary{{"mosaqRelaunchedFrom", "-512"}, {"flag", "1"}}));

    auto storage = process();
    storage->setAppValue("flag", true, domain);
    storage->setAppValue("stored", 5, domain);
    UserDefaults defaults(storage, domain, arguments);
    // The stored value is the boolean true, so getting the text "1" shows that the argument won.
    // The next line reads that same text as a boolean.
    EXPECT_EQ(defaults.string("flag"), "1");
    EXPECT_EQ(defaults.boolean("flag"), true);
    EXPECT_EQ(defaults.integer("mosaqRelaunchedFrom"), -512);
    EXPECT_EQ(defaults.integer("stored"), 5);
    // Only argument text is read that way; a stored text keeps its type.
    storage->setAppValue("storedText", "YES", domain);
    EXPECT_EQ(defaults.boolean("storedText"), std::nullopt);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    // All threads share one storage, so this tests its handling of concurrent calls, not merging
    // between processes.
    auto storage = process();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                storage->setAppValue("k" + std::to_string(t * 100 + i), i, domain);
        });
    }
    // The flush must come after every set has returned, otherwise it could miss late ones. Thread
    // 3 writes k300 to k324, for example, so the four ranges never overlap and 4 times 25 keys
    // must remain.
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(storage->flush());
    EXPECT_EQ(process()->copyDomain(domain).size(), 100u);
}

TEST_F(UserDefaultsTest, SetsReturnWhileTheFileIsBusyAndTheFlushWritesTheLastOfThem) {
    auto storage = process();
    // Loads the domain before the lock is taken. A first read waits for that lock, so without this
    // line the calls below could be held up by loading instead of showing how sets behave.
    EXPECT_EQ(storage->copyAppValue("gap", domain), std::nullopt);
    auto other = holdTheFile();  // a set that waited on the file would never return
    for (int gap = 0; gap <= 40; ++gap)
        EXPECT_TRUE(storage->setAppValue("gap", gap, domain));
    EXPECT_TRUE(storage->setAppValue("name", "slider", domain));
    // The storage's own view already has the last value while the file does not exist yet, since
    // the write cannot start without the lock.
    EXPECT_EQ(storage->copyAppValue("gap", domain), PropertyValue(40));
    EXPECT_FALSE(std::filesystem::exists(domainFile()));

    // The lock must go before the flush, which has no time limit here and would otherwise wait for
    // this very test.
    other.release();
    ASSERT_TRUE(storage->flush());
    EXPECT_EQ(process()->copyDomain(domain), (PropertyDictionary{{"gap", 40}, {"name", "slider"}}));
}

TEST_F(UserDefaultsTest, BoundedWaitsGiveUpOnAWriteStuckBehindAnotherProcess) {
    auto storage = process();
    // Loads the domain while the lock is still free, so that the waits below concern writing only.
    EXPECT_EQ(storage->copyAppValue("k", domain), std::nullopt);
    auto other = holdTheFile();
    storage->setAppValue("k", 1, domain);
    // This thread sets no limit, so its call waits until the lock is released and must then
    // succeed. The calls made under the limit in the test's own thread must give up meanwhile.
    std::thread stuck([&] { EXPECT_TRUE(storage->appSynchronize(domain)); });
    {
        // The limit ends with this block, so the flush after it can wait as long as the write
        // needs.
        PreferencesStorage::BoundedWaits bounded(std::chrono::milliseconds(20));
        EXPECT_FALSE(storage->flush());
        EXPECT_FALSE(storage->appSynchronize(domain));
        // Set after two waits were given up, to show that the storage still takes changes. The
        // file must finally hold 2, not the 1 that was pending when the write got stuck.
        storage->setAppValue("k", 2, domain);
    }
    other.release();
    stuck.join();
    ASSERT_TRUE(storage->flush());
    EXPECT_EQ(process()->copyAppValue("k", domain), PropertyValue(2)) << "nothing given up on is lost";
}

TEST_F(UserDefaultsTest, AFirstReadBehindAStuckLockReadsWithoutItAndSaysSo) {
    auto writer = process();
    writer->setAppValue("k", 7, domain);
    ASSERT_TRUE(writer->flush());
    auto other = holdTheFile();
    // Exactly one entry is expected below, so messages from earlier tests have to go first.
    LogStore::shared().clear();

    // The second argument limits how long a first read waits for the lock, here 30 milliseconds.
    auto storage = std::make_shared<PreferencesStorage>(folder(), std::chrono::milliseconds(30));
    // Runs in another thread so that a read without a limit makes the test fail after 20 seconds
    // instead of hanging it.
    auto read = std::async(std::launch::async, [&] { return storage->copyAppValue("k", domain); });
    const bool ended = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Must come before the assertion: a future from std::async waits for its thread when
    // destroyed, so returning early with the lock still held could hang the test.
    other.release();
    ASSERT_TRUE(ended) << "the first read waited for the lock without bound";
    EXPECT_EQ(read.get(), PropertyValue(7));
    auto entries = LogStore::shared().entries("app.ostermere.mosaq", "preferences");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("without their lock"), std::string::npos) << entries[0].message;
}

TEST_F(UserDefaultsTest, TerminationEndsAFirstReadWaitingForTheLock) {
    auto other = holdTheFile();
    ProcessOptions options = tool("foundation_test_helper", {"first-read-behind-lock", domain, "k"});
    options.standardOutput = ProcessStream::pipe();
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child);
    // The child prints this line just before its read, so the signal cannot arrive while it is
    // still starting up.
    ASSERT_EQ(readLine(child->standardOutput()), "reading");
    // Sent while the child waits or just before: blocked or not, it must end it.
    child->signal(SIGTERM);
    auto status = child->waitFor(20.0);
    if (!status) {
        // A child that outlived SIGTERM is killed and reaped before the test fails, because FAIL
        // returns at once and would leave it waiting.
        child->signal(SIGKILL);
        child->wait();
        FAIL() << "SIGTERM did not end the wait for the lock";
    }
    // The child must die from the signal itself; an ordinary exit with some code would not match.
    EXPECT_EQ(*status, (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
}

TEST_F(UserDefaultsTest, AWriteThatCannotTakeItsLockFailsAndSaysSoOnce) {
    ASSERT_TRUE(createFolders(folder() + "/." + domain + ".lock"));  // a folder where the lock file goes
    UserDefaults defaults(process(), domain);
    LogStore::shared().clear();
    defaults.set("k", 1);
    EXPECT_FALSE(defaults.synchronize());
    // The second attempt repeats the same failure, which gives the count of one entry below its
    // meaning.
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(std::filesystem::exists(domainFile())) << "written without the lock";
    auto entries = LogStore::shared().entries("app.ostermere.mosaq", "preferences");
    ASSERT_EQ(entries.size(), 1u) << "once, not at every write";
    EXPECT_NE(entries[0].message.find("cannot write the preferences of app.ostermere.mosaq"), std::string::npos)
        << entries[0].message;
}

TEST_F(UserDefaultsTest, AWriteRemovesWhatWritersKilledMidWriteLeftBehind) {
    ASSERT_TRUE(createFolders(folder()));
    const pid_t ended = ::fork();
    // Uses _exit so the child skips the exit handlers and buffered output it inherited from the
    // test runner.
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is reaped, an ended child still occupies its process number. After this wait the
    // number stands for a writer that is gone, and the leftover file below carries it in its name.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string debris = folder() + "/." + domain + ".plist.tmp-" + std::to_string(ended) + "-x1Y2z3";
    ASSERT_TRUE(writeFileAtomically(debris, "half a write"));

    auto storage = process();
    storage->setAppValue("k", 1, domain);
    ASSERT_TRUE(storage->flush());
    // The leftover must be gone while the lock file stays. The dot sorts before letters, so the
    // lock comes first in the list.
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{"." + std::string(domain) + ".lock", std::string(domain) + ".plist"}));
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsItsChangesAndSynchronizingReportsIt) {
    // A file where the folder should be: nothing can be written while it is there.
    ASSERT_TRUE(createFolders(home.path() + "/Library"));
    ASSERT_TRUE(writeFileAtomically(folder(), "in the way"));
    UserDefaults defaults(process(), domain);
    defaults.set("first", 1);
    EXPECT_FALSE(defaults.synchronize());
    // False reports the state of writing, not a rejected value: "second" is kept in memory and
    // reaches the file once the obstacle is gone.
    EXPECT_FALSE(defaults.set("second", 2)) << "the last write failed";
    EXPECT_EQ(defaults.integer("first"), 1);

    ASSERT_EQ(::unlink(folder().c_str()), 0);
    // No value is set again before this call, so both keys can only come from the changes kept
    // through the failures.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(process()->copyDomain(domain), (PropertyDictionary{{"first", 1}, {"second", 2}}));
}

TEST_F(UserDefaultsTest, AFlushedValueSurvivesAKillRightAfterTheFlush) {
    ProcessOptions options = tool("foundation_test_helper", {"set-flush-wait", domain, "slider", "42"});
    options.standardOutput = ProcessStream::pipe();
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child);
    // The kill must wait for this line, since only a value whose flush has returned is promised to
    // survive.
    ASSERT_EQ(readLine(child->standardOutput()), "flushed");
    child->signal(SIGKILL);
    EXPECT_EQ(child->wait().kind, ExitStatus::Kind::signalled);
    EXPECT_EQ(process()->copyAppValue("slider", domain), PropertyValue(42));
}

TEST_F(UserDefaultsTest, InterleavedSetsOfTwoProcessesAllLandByTheirNormalExit) {
    constexpr int count = 150;
    // The prefixes keep the two key sets apart, a0 to a149 and b0 to b149, so a correct merge ends
    // with 300 keys and a lost write shows as a smaller count.
    auto first = ChildProcess::spawn(tool("foundation_test_helper", {"set-many", domain, "a", std::to_string(count)}));
    auto second = ChildProcess::spawn(tool("foundation_test_helper", {"set-many", domain, "b", std::to_string(count)}));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Both children are started before either is waited for, so their writes can overlap.
    EXPECT_TRUE(first->wait().succeeded());
    EXPECT_TRUE(second->wait().succeeded());
    auto stored = process()->copyDomain(domain);
    EXPECT_EQ(stored.size(), 2u * count);
    EXPECT_EQ(stored["a" + std::to_string(count - 1)], PropertyValue(count - 1));
    EXPECT_EQ(stored["b0"], PropertyValue(0));
}

// Neither is damaged: a FIFO, a device or a file only too large to read
// stays where it is, and the domain is not written over it while it is.
TEST_F(UserDefaultsTest, HostileFilesAreNeverReadWholeNorBlockTheReader) {
    struct Case {
        const char* domain;
        std::function<bool(const std::string&)> make;
    };
    // Each case traps a careless reader in its own way: opening a FIFO for reading blocks until a
    // writer comes, /dev/zero never ends, and the last file is one byte over the size limit.
    const Case cases[] = {
        {"hostile.fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"hostile.zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }},
        {"hostile.sparse",
         [](const std::string& path) {
             int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             // Extending with ftruncate gives the file its length without writing that much data.
             bool made = fd >= 0 && ::ftruncate(fd, PreferencesStorage::maxFileSize + 1) == 0;
             if (fd >= 0) ::close(fd);
             return made;
         }},
    };
    ASSERT_TRUE(createFolders(folder()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        const std::string path = domainFile(c.domain);
        ASSERT_TRUE(c.make(path));
        struct stat made {};
        // Uses lstat so that for the symbolic link the link itself is recorded, not the device
        // behind it. Comparing inode and size later shows whether the entry was replaced or
        // altered.
        ASSERT_EQ(::lstat(path.c_str(), &made), 0);
        LogStore::shared().clear();

        auto storage = process();
        EXPECT_EQ(storage->copyAppValue("k", c.domain), std::nullopt);
        // The failed first read is enough to mark the domain as not writable, before any value has
        // been set.
        EXPECT_FALSE(storage->writeFailure(c.domain).empty());
        storage->setAppValue("k", 1, c.domain);
        EXPECT_EQ(storage->copyAppValue("k", c.domain), PropertyValue(1)) << "the domain works in memory";
        EXPECT_FALSE(storage->appSynchronize(c.domain));

        auto read = runProcess(tool("defaults", {"read", c.domain, "k"}), 20.0);
        ASSERT_TRUE(read);
        // Exit code 1 shows the tool gave up by itself; a tool stuck on the file would run into
        // the 20 second limit instead.
        EXPECT_EQ(read->status, (ExitStatus{ExitStatus::Kind::exited, 1})) << "blocked or read the file";
        auto written = runProcess(tool("defaults", {"write", c.domain, "k", "-int", "2"}), 20.0);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, (ExitStatus{ExitStatus::Kind::exited, 1}));
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, made.st_ino) << "replaced";
        EXPECT_EQ(after.st_size, made.st_size);
        // The first name is the same for every case, although the domains differ: log entries are
        // not filed under the domain they concern.
        auto entries = LogStore::shared().entries("app.ostermere.mosaq", "preferences");
        ASSERT_EQ(entries.size(), 1u) << "once, not at every write";
        EXPECT_NE(entries[0].message.find("kept in memory only"), std::string::npos);
    }
    for (const auto& name : filesInFolder())
        EXPECT_EQ(name.find("(unreadable "), std::string::npos) << name;
}

// Needs no fixture: the storage is given a folder that does not exist, so the values under test
// come from the arguments alone.
TEST(UserDefaultsArgumentsTest, ArgumentTextReadsAsTheTypeAsked) {
    constexpr auto none = std::nullopt;
    struct Case {
        const char* text;
        std::optional<bool> boolean;
        std::optional<std::int64_t> integer;
        std::optional<double> number;
    };
    // Booleans are yes, no, true and false in any case, plus 1 and 0, so 8 is a number but no
    // boolean. Integers need plain digits with at most one sign: "1e3" is whole but reads only as
    // 1000.0. One above INT64_MAX still fits a double, while 1e999 fits neither. Spaces,
    // hexadecimal, nan and inf are refused.
    const Case cases[] = {
        {"YES", true, none, none},
        {"no", false, none, none},
        {"True", true, none, none},
        {"FALSE", false, none, none},
        {"1", true, 1, 1.0},
        {"0", false, 0, 0.0},
        {"8", none, 8, 8.0},
        {"-512", none, -512, -512.0},
        {"+3", none, 3, 3.0},
        {"2.5", none, none, 2.5},
        {"1e3", none, none, 1000.0},
        {"9223372036854775807", none, INT64_MAX, 9223372036854775807.0},
        {"9223372036854775808", none, none, 9223372036854775808.0},
        {"1e999", none, none, none},
        {"nan", none, none, none},
        {"inf", none, none, none},
        {"0x10", none, none, none},
        {" 8", none, none, none},
        {"8 ", none, none, none},
        {"+-1", none, none, none},
        {"", none, none, none},
        {"yes please", none, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* argv[] = {"mosaq", "-value", c.text};
        UserDefaults defaults(std::make_shared<PreferencesStorage>("/nonexistent"), domain,
                              UserDefaults::parseArguments(3, argv));
        EXPECT_EQ(defaults.boolean("value"), c.boolean);
        EXPECT_EQ(defaults.integer("value"), c.integer);
        EXPECT_EQ(defaults.number("value"), c.number);
        EXPECT_EQ(defaults.string("value"), c.text) << "the text itself stays readable";
    }
}

TEST_F(UserDefaultsTest, ValuesCrossToOtherProcessesAndTheTool) {
    ProcessOptions base;
    base.environment = std::vector<std::string>{"HOME=" + home.path(), "PATH=/usr/bin:/bin"};
    // A lambda that returns a value cannot use ASSERT, so a failed run is recorded with EXPECT and
    // yields an empty output for the caller's checks.
    auto run = [&](std::string program, std::vector<std::string> arguments) {
        ProcessOptions options = base;
        options.executable = builtTool(program);
        options.arguments = {program};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        auto output = runProcess(options, 20.0);
        EXPECT_TRUE(output) << program;
        return output ? std::move(output).value() : ProcessOutput{};
    };

    UserDefaults defaults(process(), domain);
    defaults.set("macTiling.saved", true);
    defaults.set("macTiling.owner", 4242);
    // Dots in a key carry no structure: this key and "macTiling.saved" exist side by side, one
    // holding text and the other a boolean.
    defaults.set("macTiling.saved.EnableTilingByEdgeDrag", "off");
    ASSERT_TRUE(defaults.synchronize());

    EXPECT_EQ(run("foundation_test_helper", {"read-default", domain, "macTiling.owner"}).standardOutput,
              "integer 4242\n");
    // The tool prints the bare value, with true as "1", whereas the helper above puts the type in
    // front.
    EXPECT_EQ(run("defaults", {"read", domain, "macTiling.saved"}).standardOutput, "1\n");
    EXPECT_EQ(run("defaults", {"read", domain, "macTiling.owner"}).standardOutput, "4242\n");
    EXPECT_EQ(run("defaults", {"read", domain, "macTiling.saved.EnableTilingByEdgeDrag"}).standardOutput, "off\n");
    auto missing = run("defaults", {"read", domain, "absent"});
    EXPECT_NE(missing.status.value, 0);
    EXPECT_EQ(missing.standardOutput, "");

    EXPECT_TRUE(run("foundation_test_helper", {"write-default", domain, "fromHelper", "-7"}).status.succeeded());
    EXPECT_TRUE(run("defaults", {"write", "com.apple.WindowManager", "EnableTilingByEdgeDrag", "-bool", "false"})
                    .status.succeeded());
    EXPECT_TRUE(run("defaults", {"write", domain, "ratio", "-float", "0.25"}).status.succeeded());
    EXPECT_TRUE(run("defaults", {"write", domain, "label", "-string", "a b"}).status.succeeded());
    EXPECT_TRUE(run("defaults", {"delete", domain, "macTiling.owner"}).status.succeeded());
    // Deleting a key that is already gone counts as failure, so the same command succeeds once and
    // then fails.
    EXPECT_FALSE(run("defaults", {"delete", domain, "macTiling.owner"}).status.succeeded());

    // This storage loaded its view before the other programs wrote, so it must synchronize before
    // their changes, including the deletion, become visible.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.integer("fromHelper"), -7);
    EXPECT_EQ(defaults.number("ratio"), 0.25);
    EXPECT_EQ(defaults.string("label"), "a b");
    EXPECT_EQ(defaults.object("macTiling.owner"), std::nullopt);
    EXPECT_EQ(defaults.boolean("macTiling.saved"), true);
    auto windowManager = UserDefaults::suite("com.apple.WindowManager", process());
    EXPECT_EQ(windowManager->object("EnableTilingByEdgeDrag"), PropertyValue(false));
}

TEST_F(UserDefaultsTest, ToolRefusesBadInput) {
    struct Case {
        std::vector<std::string> arguments;
    };
    // Covers numbers with trailing text, an integer beyond 64 bits, values that do not suit their
    // type, a domain that leaves the folder, a missing key and an unknown command.
    const Case cases[] = {
        {{"write", domain, "k", "-int", "12x"}},
        {{"write", domain, "k", "-int", "99999999999999999999"}},
        {{"write", domain, "k", "-bool", "maybe"}},
        {{"write", domain, "k", "-float", "nan"}},
        {{"write", domain, "k", "-date", "now"}},
        {{"write", "../outside", "k", "-bool", "true"}},
        {{"read", domain}},
        {{"frobnicate", domain, "k"}},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.executable = builtTool("defaults");
        options.arguments = {"defaults"};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        options.environment = std::vector<std::string>{"HOME=" + home.path()};
        auto output = runProcess(options, 20.0);
        ASSERT_TRUE(output);
        EXPECT_FALSE(output->status.succeeded()) << c.arguments[0] << ' ' << c.arguments.back();
    }
    // A failing exit code alone could hide a partial write, so the domain must also still be
    // empty.
    EXPECT_TRUE(process()->copyDomain(domain).empty());
}

TEST_F(UserDefaultsTest, ToolReadFailsWhenItsAnswerCannotBeWritten) {
    UserDefaults defaults(process(), domain);
    ASSERT_TRUE(defaults.set("macTiling.saved", true));
    ASSERT_TRUE(defaults.synchronize());
    // Opened for reading only, so that handing it to the child as standard output makes writing
    // the answer fail although the value itself can be read.
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ProcessOptions options;
    options.executable = builtTool("defaults");
    options.arguments = {"defaults", "read", domain, "macTiling.saved"};
    options.environment = std::vector<std::string>{"HOME=" + home.path()};
    options.standardOutput = ProcessStream::from(readOnly);  // every write fails
    options.standardError = ProcessStream::null();
    // The child gets its own copy of the descriptor when it is spawned, so the test can close its
    // copy straight afterwards.
    auto child = ChildProcess::spawn(options);
    ::close(readOnly);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->wait().succeeded()) << "a value the caller never got was reported as read";
}

}  // namespace
