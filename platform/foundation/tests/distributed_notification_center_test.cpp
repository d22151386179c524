/*
 * Exercises a notification bus on which processes of one user hear each other through sockets in a
 * shared folder. The tests post from one centre and observe from another, in a second process, in
 * the same process or in the centre itself, and run a virtual main loop to let deliveries happen.
 * Others set up folders that must be refused, where a centre stays unconnected but still delivers
 * to itself. The rest cover leftover sockets, junk datagrams and the encoding of a post. Observers
 * are added before the posts they wait for.
 */
#include "platform/foundation/distributed_notification_center.h"

#include "helper_process.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/virtual_main_loop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pellucor::platform {
namespace {

namespace fs = std::filesystem;
// Tells the helper process which folder to join; spawnHelper sets it and the helper test reads it.
constexpr const char* helperFolderVariable = "PELLUCOR_NOTIFY_HELPER_FOLDER";

// Gives each test a fresh temporary root. The bus folder inside it is named but not created, so a
// centre can make it or a test can first put something else in its place. Siblings such as bus +
// "-home" also lie under the root and are removed with it.
class BusFolder {
  public:
    BusFolder() {
        std::string pattern = (fs::temp_directory_path() / "pellucor-bus-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string.
        root_ = mkdtemp(pattern.data());
        bus_ = root_ + "/bus";
    }
    ~BusFolder() { fs::remove_all(root_); }
    const std::string& path() const { return bus_; }

  private:
    std::string root_, bus_;
};

// Lists the names in the bus folder, where each connected centre keeps one socket. The folder must
// exist, or the iterator throws.
std::vector<std::string> sockets(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Starts this test program again, running only the helper below, with the bus
// folder in its environment.
pid_t spawnHelper(const std::string& folder) {
    // The DISABLED_ prefix keeps the helper out of ordinary runs, where no folder would be set and
    // its first assertion would fail.
    return testing::spawnTestHelper("DistributedNotificationHelper.DISABLED_AnswersPings",
                                    {std::string(helperFolderVariable) + "=" + folder});
}

// The other process: says it is ready, answers each "ping" with a "pong"
// carrying the ping's object plus " back", and ends once it has heard its
// own pong.
TEST(DistributedNotificationHelper, DISABLED_AnswersPings) {
    const char* folder = std::getenv(helperFolderVariable);
    ASSERT_NE(folder, nullptr);
    VirtualMainLoop mainLoop;
    DistributedNotificationCenter center(folder);
    ASSERT_TRUE(center.isConnected());
    bool heardOwnPong = false;
    center.addObserver("app.ostermere.test.ping", std::nullopt, [&](const DistributedNotification& n) {
        center.post("app.ostermere.test.pong", n.object.value_or("") + " back");
    });
    center.addObserver("app.ostermere.test.pong", std::nullopt, [&](const auto&) { heardOwnPong = true; });
    // Posted after both observers are in place, so the ping sent in answer to it cannot arrive
    // before anyone here listens.
    center.post("app.ostermere.test.ready");
    ASSERT_TRUE(mainLoop.runUntil([&] { return heardOwnPong; }, std::chrono::seconds(20)));
}

// The loop is declared first and so destroyed last, after the bus folder; centres are locals of
// the tests and are gone before either.
class DistributedNotificationTest : public ::testing::Test {
  protected:
    VirtualMainLoop mainLoop;
    BusFolder bus;
};

TEST_F(DistributedNotificationTest, TwoProcessesHearEachOther) {
    DistributedNotificationCenter center(bus.path());
    ASSERT_TRUE(center.isConnected());
    bool ready = false, heardOwnPing = false;
    std::optional<std::string> pong;
    // All three observers are added before the helper starts, otherwise its "ready" could be
    // missed.
    center.addObserver("app.ostermere.test.ready", std::nullopt, [&](const auto&) { ready = true; });
    center.addObserver("app.ostermere.test.ping", "hello", [&](const auto&) { heardOwnPing = true; });
    center.addObserver("app.ostermere.test.pong", std::nullopt,
                       [&](const DistributedNotification& n) { pong = n.object; });

    const pid_t helper = spawnHelper(bus.path());
    ASSERT_GT(helper, 0);
    // A failed wait only records the failure, so the test still reaches waitpid and leaves no
    // child behind. The helper's own wait has a limit as well, which keeps waitpid from blocking
    // for good.
    EXPECT_TRUE(mainLoop.runUntil([&] { return ready; }, std::chrono::seconds(20)));
    center.post("app.ostermere.test.ping", "hello");
    EXPECT_TRUE(mainLoop.runUntil([&] { return pong.has_value(); }, std::chrono::seconds(20)));

    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(pong, "hello back");
    EXPECT_TRUE(heardOwnPing);
    // Counted after the helper has been reaped, when only this process's centre should still have
    // a socket.
    EXPECT_EQ(sockets(bus.path()).size(), 1u);  // the helper took its socket away
}

TEST_F(DistributedNotificationTest, ObjectFilterAndOwnPostsArriveOnTheMainLoopNotInline) {
    DistributedNotificationCenter center(bus.path());
    std::vector<std::string> heard;
    auto any = center.addObserver("app.ostermere.shared.changed", std::nullopt, [&](const DistributedNotification& n) {
        heard.push_back("any:" + n.object.value_or("<none>"));
    });
    center.addObserver("app.ostermere.shared.changed", "timers",
                       [&](const DistributedNotification& n) { heard.push_back("timers:" + *n.object); });
    // The first post matches both observers, in the order they were added. The second has no
    // object, so only the unfiltered one hears it. That makes three entries once the loop runs.
    center.post("app.ostermere.shared.changed", "timers");
    center.post("app.ostermere.shared.changed");
    center.post("");  // not posted
    // Nothing may be delivered inside post() itself; observers run when the loop does.
    EXPECT_TRUE(heard.empty());
    mainLoop.drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"any:timers", "timers:timers", "any:<none>"}));
    center.removeObserver(any);
    // The "timers" observer is still there but its filter does not match "notes", so the count
    // stays at three.
    center.post("app.ostermere.shared.changed", "notes");
    mainLoop.drain();
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(DistributedNotificationTest, TwoCentresInOneProcessShareTheBus) {
    // Each centre has a socket of its own, so the post crosses the bus just as it would between
    // processes.
    DistributedNotificationCenter poster(bus.path()), listener(bus.path());
    int heard = 0;
    listener.addObserver("app.ostermere.test.hello", std::nullopt, [&](const auto&) { ++heard; });
    poster.post("app.ostermere.test.hello");
    EXPECT_TRUE(mainLoop.runUntil([&] { return heard == 1; }));
}

TEST_F(DistributedNotificationTest, FolderOthersCanEnterIsNotUsed) {
    fs::create_directories(bus.path());
    // Set with chmod because the mode given at creation depends on the umask. 0755 lets other
    // users enter, which is enough for refusal even though they cannot write.
    chmod(bus.path().c_str(), 0755);
    DistributedNotificationCenter center(bus.path());
    EXPECT_FALSE(center.isConnected());
    EXPECT_TRUE(sockets(bus.path()).empty());
    bool heard = false;
    center.addObserver("app.ostermere.test.local", std::nullopt, [&](const auto&) { heard = true; });
    center.post("app.ostermere.test.local");
    mainLoop.drain();
    // Being unconnected costs only the other processes; posts inside the centre still arrive.
    EXPECT_TRUE(heard);  // still hears itself
}

TEST_F(DistributedNotificationTest, FolderInsideOneOthersCanWriteIsNotUsed) {
    // Others could replace our folder there after it was checked.
    const std::string shared = bus.path() + "-shared";
    fs::create_directories(shared);
    chmod(shared.c_str(), 0777);
    // The folder itself does not exist yet; its parent's mode alone decides the refusal.
    DistributedNotificationCenter exposed(shared + "/notifications");
    EXPECT_FALSE(exposed.isConnected());
    chmod(shared.c_str(), 01777);  // sticky, as /tmp: nobody can rename what is ours
    DistributedNotificationCenter sticky(shared + "/notifications");
    EXPECT_TRUE(sticky.isConnected());
}

// Sets one environment variable (or unsets it, for null) for a scope.
class EnvironmentOverride {
  public:
    // Keeps the name as a pointer, so it must outlive this object; string literals do.
    EnvironmentOverride(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may become invalid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentOverride() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Counts the log entries saying that notifications stay within this process. The log store is
// shared by the whole program, so a test clears it before making the centre it wants to count for.
size_t notificationLogLines() {
    size_t lines = 0;
    for (const auto& entry : LogStore::shared().entries("app.ostermere.mosaq", "notifications"))
        lines += entry.message.find("reach only this process") != std::string::npos;
    return lines;
}

TEST_F(DistributedNotificationTest, ALinkToAPrivateFolderIsNotFollowedAndTheCentreSaysSo) {
    // The target has the mode a bus folder needs, so the link is the only reason to refuse it.
    const std::string target = bus.path() + "-mine";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(symlink(target.c_str(), bus.path().c_str()), 0);
    LogStore::shared().clear();
    DistributedNotificationCenter center(bus.path());
    EXPECT_FALSE(center.isConnected());
    // Refusal has to come before anything is created through the link.
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(notificationLogLines(), 1u);
}

TEST_F(DistributedNotificationTest, WithoutARuntimeFolderTheBusIsUnderTheHomeNotInASharedFolder) {
    const std::string home = bus.path() + "-home";
    // A home that others may enter but not write to is acceptable, because the private folder is
    // made below it.
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    EnvironmentOverride runtime("XDG_RUNTIME_DIR", nullptr);
    EnvironmentOverride homeVariable("HOME", home.c_str());

    const std::string folder = DistributedNotificationCenter::defaultFolder();
    EXPECT_EQ(folder, home + "/.cache/pellucor/notifications");
    DistributedNotificationCenter center(folder);
    EXPECT_TRUE(center.isConnected());
    // The mode is checked on the folder above the bus folder: 0700 shuts other users out of
    // everything beneath it.
    struct stat info {};
    ASSERT_EQ(stat((home + "/.cache/pellucor").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Its own folder swapped for a link, even to one of the user's folders.
    fs::remove_all(home + "/.cache/pellucor");
    ASSERT_EQ(mkdir((home + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((home + "/elsewhere").c_str(), (home + "/.cache/pellucor").c_str()), 0);
    LogStore::shared().clear();
    // The link is now a parent in the path and not its last part, so checking only the final
    // folder would miss it.
    DistributedNotificationCenter linked(DistributedNotificationCenter::defaultFolder());
    EXPECT_FALSE(linked.isConnected());
    EXPECT_TRUE(fs::is_empty(home + "/elsewhere"));
    EXPECT_EQ(notificationLogLines(), 1u);
}

TEST_F(DistributedNotificationTest, AFolderAnotherUserMadeFirstIsNotUsed) {
    // Only root can give a folder to another user. Root could also use that folder despite its
    // 0700 mode, so the refusal has to come from comparing owners.
    if (getuid() != 0) GTEST_SKIP() << "needs to give a folder away";
    ASSERT_EQ(mkdir(bus.path().c_str(), 0700), 0);
    ASSERT_EQ(chown(bus.path().c_str(), 4321, 4321), 0);
    LogStore::shared().clear();
    DistributedNotificationCenter center(bus.path());
    EXPECT_FALSE(center.isConnected());
    EXPECT_EQ(notificationLogLines(), 1u);
}

TEST_F(DistributedNotificationTest, StaleSocketsAreClearedAndGarbageIsIgnored) {
    DistributedNotificationCenter listener(bus.path());
    ASSERT_TRUE(listener.isConnected());
    // The listener is the only centre so far, so the single entry is its socket.
    const std::string listenerSocket = bus.path() + "/" + sockets(bus.path()).front();
    // A socket left behind by a process that died.
    const std::string stale = bus.path() + "/1-dead.sock";
    {
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, stale.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing a bound socket leaves its file in the folder, just as a process that died would.
        close(fd);
    }
    // Garbage straight at the listener's socket.
    {
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, listenerSocket.c_str());
        // The first starts with the tag of a real post and then breaks off, the second has no tag,
        // and the third is an empty datagram.
        for (const std::string& junk : {std::string("PMN1\xff\xff\xff\xff"), std::string("hello"), std::string()})
            sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(fd);
    }
    std::vector<std::string> heard;
    // An empty name observes posts of every name, so junk wrongly taken for a post would appear in
    // heard. The junk was sent before the real post and is waiting in the socket when the loop
    // starts.
    listener.addObserver("", std::nullopt, [&](const DistributedNotification& n) { heard.push_back(n.name); });
    DistributedNotificationCenter poster(bus.path());
    poster.post("app.ostermere.test.after-garbage");
    EXPECT_TRUE(mainLoop.runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"app.ostermere.test.after-garbage"}));
    EXPECT_FALSE(fs::exists(stale));
}

TEST(DistributedNotificationWireTest, DecodesOnlyWellFormedPosts) {
    const auto plain =
        DistributedNotificationCenter::decode(DistributedNotificationCenter::encode("a.b", std::nullopt));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "a.b");
    EXPECT_FALSE(plain->object);
    // An empty object is not the same as none: it must come back as "" and not as nullopt.
    const auto withObject = DistributedNotificationCenter::decode(DistributedNotificationCenter::encode("a.b", ""));
    ASSERT_TRUE(withObject);
    EXPECT_EQ(withObject->object, "");

    const std::string good = DistributedNotificationCenter::encode("a.b", "obj");
    // One byte too few, one too many, another tag in the first four bytes, and an empty name: a
    // post has to match its stated lengths exactly, with nothing left over.
    for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", "PMN2" + good.substr(4),
                                   DistributedNotificationCenter::encode("", std::nullopt),
                                   std::string("PMN1\x03\x00\x00\x00"
                                               "a.b\x02",
                                               9)}) {
        EXPECT_FALSE(DistributedNotificationCenter::decode(bad)) << bad;
    }
}

}  // namespace
}  // namespace pellucor::platform
