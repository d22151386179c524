/*
 * Exercises the folder watch and the file watch with real changes on disk under a fixture home.
 * Two clocks are in play: kernel events need real waiting, while a batch's latency passes only
 * when a test advances the virtual loop. A folder test therefore makes a change, pumps until a
 * delivery is scheduled, pumps again for late events, and then advances past the latency before it
 * checks the batch. The file tests instead count callbacks and demand an exact number for each
 * change.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/engine/ai_usage_folder_watch.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using namespace std::chrono_literals;

class WatchTest : public ::testing::Test {
  protected:
    // The kernel's events reach the loop from the watch's thread.
    void pump() {
        // The predicate is never true, so this spends the full 300 ms letting in whatever events
        // are still under way.
        loop_.runUntil([] { return false; }, 300ms);
    }
    // Until the first event of a batch has set its delivery on the loop.
    void pumpUntilScheduled() {
        // A due time on the loop is the sign that an event has arrived; the 5 s limit turns a lost
        // event into a failure rather than a hang.
        EXPECT_TRUE(loop_.runUntil([&] { return loop_.loop().nextDueUptime().has_value(); }, 5000ms));
    }

    // Each test's watch is a local, so it is destroyed before this loop and the home folder.
    platform::VirtualMainLoop loop_;
    testing::UsageFixtureHome home_;
};

TEST_F(WatchTest, FolderTreesAreWatchedAndBatchedOverTheLatency) {
    home_.write("logs/a/old.jsonl", "");
    std::vector<std::vector<std::string>> batches;
    std::vector<bool> rescans;
    AIUsageFolderWatch watch({home_ / "logs", home_ / "missing"}, 4,
                             [&](const std::vector<std::string>& paths, bool mustRescan) {
                                 batches.push_back(paths);
                                 rescans.push_back(mustRescan);
                             });
    ASSERT_TRUE(watch.start());
    home_.append("logs/a/old.jsonl", "x\n");
    home_.write("logs/b/c/new.jsonl", "y\n");  // in folders made after the start
    pumpUntilScheduled();
    pump();
    home_.append("logs/b/c/new.jsonl", "z\n");
    pump();
    // 3.9 s is just short of the latency of 4; the further 0.2 s makes 4.1 and lets the one batch
    // out.
    loop_.advance(3.9);
    EXPECT_TRUE(batches.empty());
    loop_.advance(0.2);
    ASSERT_EQ(batches.size(), 1u);
    const auto& paths = batches[0];
    EXPECT_NE(std::find(paths.begin(), paths.end(), home_ / "logs/a/old.jsonl"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), home_ / "logs/b/c/new.jsonl"), paths.end());
    EXPECT_EQ(rescans, std::vector<bool>{false});
    // The missing folder, made later, is watched from then on and read anew.
    home_.write("missing/x.jsonl", "");
    pumpUntilScheduled();
    pump();
    loop_.advance(5);
    // One more delivery, this time with the rescan flag: files may have been written before the
    // new folder was being watched.
    EXPECT_EQ(rescans, (std::vector<bool>{false, true}));
    home_.append("missing/x.jsonl", "y\n");
    pumpUntilScheduled();
    pump();
    loop_.advance(5);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_NE(std::find(batches[2].begin(), batches[2].end(), home_ / "missing/x.jsonl"), batches[2].end());
    watch.stop();
    EXPECT_FALSE(watch.hasStream());
}

TEST_F(WatchTest, ALostRootAsksForARescan) {
    home_.write("logs/x", "");
    bool rescan = false;
    AIUsageFolderWatch watch({home_ / "logs"}, 1,
                             [&](const std::vector<std::string>&, bool mustRescan) { rescan = rescan || mustRescan; });
    ASSERT_TRUE(watch.start());
    std::rename((home_ / "logs").c_str(), (home_ / "gone").c_str());
    pumpUntilScheduled();
    loop_.advance(1.1);
    EXPECT_TRUE(rescan);
}

TEST_F(WatchTest, ARootDeletedOrMovedAndMadeAgainIsWatchedAgain) {
    const std::string root = home_ / "top/logs";
    // Three ways to lose the root: deleted, renamed beside itself, and deleted along with its
    // parent.
    const std::function<void()> removals[] = {
        [&] { std::filesystem::remove_all(root); },
        [&] { std::filesystem::rename(root, home_ / "top/gone"); },
        [&] { std::filesystem::remove_all(home_ / "top"); },
    };
    for (const auto& remove : removals) {
        // Clears what the previous round left, such as "top/gone", before the new watch starts.
        std::filesystem::remove_all(home_ / "top");
        home_.write("top/logs/p/a.jsonl", "");
        std::vector<std::string> paths;
        bool rescan = false;
        AIUsageFolderWatch watch({root}, 1, [&](const std::vector<std::string>& batch, bool mustRescan) {
            paths.insert(paths.end(), batch.begin(), batch.end());
            rescan = rescan || mustRescan;
        });
        ASSERT_TRUE(watch.start());
        // Each change needs its own full delivery; a due time left over would let the next
        // pumpUntilScheduled return before its event came.
        const auto deliver = [&] {
            pumpUntilScheduled();
            pump();
            loop_.advance(1.1);
        };
        remove();
        deliver();
        // The exchange also clears the flag, so the check after the folder is remade needs a
        // second rescan.
        EXPECT_TRUE(std::exchange(rescan, false));
        // Made again: read anew, then followed as before.
        home_.write("top/logs/p/b.jsonl", "");
        deliver();
        EXPECT_TRUE(std::exchange(rescan, false));
        // Drops the paths from the rescans, so the one found below must come from the append.
        paths.clear();
        home_.append("top/logs/p/b.jsonl", "x\n");
        deliver();
        EXPECT_NE(std::find(paths.begin(), paths.end(), root + "/p/b.jsonl"), paths.end());
        EXPECT_TRUE(watch.hasStream());
    }
}

TEST_F(WatchTest, AFileWatchFollowsItsFolderMadeAgain) {
    int calls = 0;
    AIUsageFileWatch watch(home_ / "folder/file.json", [&] { ++calls; });
    home_.write("folder/file.json", "{}");
    watch.start();
    const auto step = [&] {
        // Returns at the first call or after 300 ms; the pump that follows catches surplus calls,
        // so a result of 1 means exactly one.
        loop_.runUntil([&] { return calls > 0; }, 300ms);
        pump();
        return std::exchange(calls, 0);
    };
    std::filesystem::remove_all(home_ / "folder");
    EXPECT_EQ(step(), 1);
    EXPECT_TRUE(watch.hasFolderSource());
    home_.write("folder/file.json", "{}");
    EXPECT_EQ(step(), 1);
    home_.append("folder/file.json", " ");
    EXPECT_EQ(step(), 1);
    // Moved away and another made in its place.
    std::filesystem::rename(home_ / "folder", home_ / "moved");
    EXPECT_EQ(step(), 1);
    // The old file still exists under its new name, but it is no longer at the watched path, so
    // its changes must not count.
    home_.append("moved/file.json", " ");
    EXPECT_EQ(step(), 0);
    home_.write("folder/file.json", "{\"b\":2}");
    EXPECT_EQ(step(), 1);
}

TEST_F(WatchTest, AFileWatchCallsOnlyForRealChanges) {
    int calls = 0;
    AIUsageFileWatch watch(home_ / "folder/file.json", [&] { ++calls; });
    // Creates the folder but not the file, hence a folder source without a file source at first.
    home_.write("folder/neighbour", "");
    watch.start();
    EXPECT_TRUE(watch.hasFolderSource());
    EXPECT_FALSE(watch.hasFileSource());
    // A change is waited for until it is seen; no change, for a while.
    const auto step = [&] {
        loop_.runUntil([&] { return calls > 0; }, 300ms);
        pump();
        return std::exchange(calls, 0);
    };
    home_.write("folder/file.json", "{}");
    EXPECT_EQ(step(), 1);  // appeared
    home_.replace("folder/file.json", "{\"a\":1}");
    EXPECT_EQ(step(), 1);  // replaced by a rename
    home_.append("folder/file.json", " ");
    EXPECT_EQ(step(), 1);  // the new file is followed
    home_.append("folder/neighbour", "x");
    // Sets the access time to one second past the epoch, while UTIME_OMIT leaves the modification
    // time alone.
    const timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, (home_ / "folder/file.json").c_str(), times, 0);
    EXPECT_EQ(step(), 0);  // a neighbour, and only the access time
    std::remove((home_ / "folder/file.json").c_str());
    EXPECT_EQ(step(), 1);
    home_.append("folder/neighbour", "x");
    EXPECT_EQ(step(), 0);
    home_.write("folder/file.json", "{}");
    EXPECT_EQ(step(), 1);
    watch.stop();
    // Not only the folder but its parent too is missing here, and the watch is left without a
    // folder source.
    AIUsageFileWatch orphan(home_ / "no/such/file", [] {});
    orphan.start();
    EXPECT_FALSE(orphan.hasFolderSource());
}

}  // namespace
}  // namespace pellucor::kit
