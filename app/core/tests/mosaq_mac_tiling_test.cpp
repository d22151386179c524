/*
 * Checks how macOS's tiling settings are switched off and later put back. A take-over records the
 * old values and the owning process id in the app's preferences, then turns the settings off; a
 * restore writes the old values back and removes the record. Stores in memory stand in for the
 * system settings, while the preferences are real files in a temporary folder. The last tests
 * cover the shell script that restores from the same record when the owning process is gone.
 */
#include "app/core/mosaq_mac_tiling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/foundation/file_lock.h"
#include "platform/foundation/logger.h"

#include "app/core/mac_tiling_watchdog.h"

namespace pellucor {
namespace {

using platform::PropertyValue;

constexpr std::string_view kMosaqDomain = "app.ostermere.mosaq";

// macOS's settings in memory, counting what reached them.
class CountingStore : public SynchronizedMacTilingStore {
  public:
    std::optional<bool> value(MacTilingKey key) override { return memory.value(key); }
    void setValue(MacTilingKey key, std::optional<bool> value) override { memory.setValue(key, value); }
    // The values live in memory, so there is nothing to write out and only the call is counted.
    void synchronize() override { ++synchronizations; }

    // Tests change this directly to play the user altering a setting, which bypasses the overrides
    // around it.
    MacTilingMemoryStore memory;
    int synchronizations = 0;
};

// The next write waits until released: a main thread stuck inside a
// take-over, holding the hand-over's lock.
class StuckStore : public CountingStore {
  public:
    // Only one write blocks, because sticks is cleared before the wait. A write from another
    // thread then goes straight through while the first is still stuck, and the signal test
    // depends on that. The wait gives up this mutex, and the block closes before the value is
    // written.
    void setValue(MacTilingKey key, std::optional<bool> value) override {
        {
            std::unique_lock guard(mutex);
            if (sticks) {
                sticks = false;
                stuck = true;
                changed.notify_all();
                changed.wait(guard, [&] { return !stuck; });
            }
        }
        CountingStore::setValue(key, value);
    }
    void waitUntilStuck() {
        std::unique_lock guard(mutex);
        // The condition also covers a writer that was stuck before this call, so a notification
        // sent earlier is not missed.
        changed.wait(guard, [&] { return stuck; });
    }
    void release() {
        std::lock_guard guard(mutex);
        stuck = false;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    // Set by a test to make the next write block, while stuck is true from the moment that write
    // is waiting until release().
    bool sticks = false;
    bool stuck = false;
};

class MacTilingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/mosaq-tiling-XXXXXX";
        folder = mkdtemp(pattern);
        storage = std::make_shared<platform::PreferencesStorage>(folder);
        store = std::make_shared<CountingStore>();
    }
    void TearDown() override {
        // The writer must be done before its folder goes.
        storage->flush();
        std::filesystem::remove_all(folder);
    }

    // Each call makes a new view on the one shared storage, so a test sees what the tiling object
    // has written.
    platform::UserDefaults appDefaults() { return platform::UserDefaults(storage, std::string(kMosaqDomain)); }
    // The process id is passed in and recorded as the owner, which lets one test act as several
    // processes.
    MosaqMacTiling makeTiling(pid_t pid = 4242) { return MosaqMacTiling(store, appDefaults(), pid); }

    std::string folder;
    std::shared_ptr<platform::PreferencesStorage> storage;
    std::shared_ptr<CountingStore> store;
};

// The three settings start as true, false and missing, and are recorded as on, off and unset. The
// restore removes the missing one again rather than writing false, so two entries remain, and no
// part of the record stays in the app's domain.
TEST_F(MacTilingTest, TakeOverSavesAndRestorePutsBack) {
    store->memory.values = {{MacTilingKey::edgeDrag, true}, {MacTilingKey::topEdgeDrag, false}};
    auto tiling = makeTiling();

    tiling.takeOverMacTiling(true);
    EXPECT_EQ(store->memory.values, (std::map<MacTilingKey, bool>{{MacTilingKey::edgeDrag, false},
                                                                  {MacTilingKey::topEdgeDrag, false},
                                                                  {MacTilingKey::optionAccelerator, false}}));
    auto defaults = appDefaults();
    EXPECT_EQ(defaults.boolean("macTiling.saved"), true);
    EXPECT_EQ(defaults.integer("macTiling.owner"), 4242);
    EXPECT_EQ(defaults.string("macTiling.saved.EnableTilingByEdgeDrag"), "on");
    EXPECT_EQ(defaults.string("macTiling.saved.EnableTopTilingByEdgeDrag"), "off");
    EXPECT_EQ(defaults.string("macTiling.saved.EnableTilingOptionAccelerator"), "unset");
    EXPECT_TRUE(tiling.loadSavedMacTiling().has_value());

    tiling.takeOverMacTiling(false);
    EXPECT_EQ(store->memory.values,
              (std::map<MacTilingKey, bool>{{MacTilingKey::edgeDrag, true}, {MacTilingKey::topEdgeDrag, false}}));
    EXPECT_EQ(tiling.loadSavedMacTiling(), std::nullopt);
    EXPECT_TRUE(storage->copyDomain(kMosaqDomain).empty());
}

// Recording again would save the false values that the first take-over wrote, and the user's
// settings would be lost. Only the setting that was turned back on is written, as the other two
// are already false, so the write count rises by one.
TEST_F(MacTilingTest, SecondTakeOverKeepsTheFirstValuesAndForcesTilingOffAgain) {
    auto tiling = makeTiling();
    tiling.takeOverMacTiling(true);
    const auto first = tiling.loadSavedMacTiling();

    store->memory.setValue(MacTilingKey::edgeDrag, true);  // the user turned it back on
    const int writes = store->memory.writes;
    tiling.takeOverMacTiling(true);

    EXPECT_EQ(store->memory.value(MacTilingKey::edgeDrag), false);
    EXPECT_EQ(store->memory.writes, writes + 1);
    EXPECT_EQ(tiling.loadSavedMacTiling(), first);
}

// The old values carry over while the owner changes from 1111 to 2222. The watchdog script
// compares the owner with the process id it was given, so without the new owner it would leave the
// settings alone.
TEST_F(MacTilingTest, TakeOverClaimsValuesLeftByAnEarlierProcess) {
    // An earlier process and its watchdog died without restoring.
    auto earlier = makeTiling(1111);
    earlier.takeOverMacTiling(true);
    ASSERT_EQ(appDefaults().integer("macTiling.owner"), 1111);

    auto tiling = makeTiling(2222);
    tiling.takeOverMacTiling(true);

    EXPECT_EQ(appDefaults().integer("macTiling.owner"), 2222);
    EXPECT_EQ(tiling.loadSavedMacTiling(), earlier.loadSavedMacTiling());
}

TEST_F(MacTilingTest, TerminatingRestoreClosesTheHandOver) {
    auto tiling = makeTiling();
    tiling.takeOverMacTiling(true);
    // The argument true marks the restore as the final one. From then on a take-over neither
    // writes nor synchronises, so nothing can switch tiling off again after it was given back.
    tiling.restoreMacTiling(true);
    const int writes = store->memory.writes;
    const int synchronizations = store->synchronizations;

    tiling.takeOverMacTiling(true);

    EXPECT_TRUE(tiling.isTerminating());
    EXPECT_EQ(store->memory.writes, writes);
    EXPECT_EQ(store->synchronizations, synchronizations);
    EXPECT_EQ(tiling.loadSavedMacTiling(), std::nullopt);
}

// One thread blocks inside a take-over while holding the hand-over's lock. The signal restore
// waits 20 milliseconds for that lock, then goes ahead without it, logs that once and closes the
// hand-over.
TEST_F(MacTilingTest, ASignalRestoreDoesNotWaitForeverBehindAStuckTakeOver) {
    auto stuckStore = std::make_shared<StuckStore>();
    stuckStore->memory.values = {{MacTilingKey::edgeDrag, true}};
    MosaqMacTiling tiling(stuckStore, appDefaults(), 4242);
    tiling.takeOverMacTiling(true);
    // A repeated take-over writes only settings that are not already off, so without this change
    // there would be no write to get stuck on.
    stuckStore->memory.setValue(MacTilingKey::edgeDrag, true);  // the user turned it back on

    stuckStore->sticks = true;
    std::thread mainThread([&] { tiling.takeOverMacTiling(true); });
    // Makes sure the other thread is inside the write, and so holds the lock, before the restore
    // is tried.
    stuckStore->waitUntilStuck();
    // Emptied here so that the single entry expected below can only come from the signal restore.
    platform::LogStore::shared().clear();
    tiling.setSignalRestoreWait(std::chrono::milliseconds(20));
    tiling.restoreForSignal();

    EXPECT_TRUE(tiling.isTerminating());
    EXPECT_EQ(stuckStore->memory.value(MacTilingKey::edgeDrag), true) << "restored without the lock";
    EXPECT_EQ(tiling.loadSavedMacTiling(), std::nullopt);
    EXPECT_EQ(platform::LogStore::shared().entries("app.ostermere.mosaq", "tiling").size(), 1u);
    // Must come before join(), which would otherwise wait for a thread that never gets past its
    // write.
    stuckStore->release();
    mainThread.join();
}

// The obstacle is now the lock on the preferences file and not the hand-over's own. The restore
// must put the setting back within its short wait, and its removals must still reach the file once
// the lock is free.
TEST_F(MacTilingTest, ASignalRestoreDoesNotWaitForeverBehindAStuckPreferencesWrite) {
    auto tiling = makeTiling();
    store->memory.values = {{MacTilingKey::edgeDrag, true}};
    tiling.takeOverMacTiling(true);
    // Another process holds our domain's file, and the main thread waits for
    // it in the middle of a synchronise.
    auto other = platform::FileLock::acquire(folder + "/." + std::string(kMosaqDomain) + ".lock");
    ASSERT_TRUE(other);
    auto defaults = appDefaults();
    // An unrelated change gives the synchronise something to write, and the end of the test checks
    // that it was not lost beside the removals.
    defaults.set("mosaq.gap", PropertyValue(8));
    std::thread mainThread([&] { defaults.synchronize(); });

    tiling.setSignalRestoreWait(std::chrono::milliseconds(20));
    tiling.restoreForSignal();
    EXPECT_TRUE(tiling.isTerminating());
    EXPECT_EQ(store->memory.value(MacTilingKey::edgeDrag), true);

    other->release();
    mainThread.join();
    ASSERT_TRUE(storage->flush());
    // A second storage on the same folder reads what is in the file and not what the first one
    // holds in memory.
    platform::PreferencesStorage later(folder);
    EXPECT_EQ(later.copyAppValue("macTiling.saved", kMosaqDomain), std::nullopt) << "the restore's removals were kept";
    EXPECT_EQ(later.copyAppValue("mosaq.gap", kMosaqDomain), PropertyValue(8));
}

// Restoring and switching the hand-over off both begin from the record. Without one they write no
// setting, synchronise nothing and do not even create the preferences file.
TEST_F(MacTilingTest, RestoreWithNothingSavedTouchesNothing) {
    auto tiling = makeTiling();
    tiling.restoreMacTiling(false);
    tiling.takeOverMacTiling(false);

    EXPECT_EQ(store->memory.writes, 0);
    EXPECT_EQ(store->synchronizations, 0);
    EXPECT_FALSE(std::filesystem::exists(storage->pathOf(kMosaqDomain)));
}

// The marker must be a Boolean, so the text "yes" means nothing was saved. Each value must be
// exactly "on" or "off"; "ON" and the number 1 are read as unset, which a restore answers by
// removing the setting.
TEST_F(MacTilingTest, OddStoredValuesReadSafely) {
    auto defaults = appDefaults();
    defaults.set("macTiling.saved", PropertyValue("yes"));
    EXPECT_EQ(makeTiling().loadSavedMacTiling(), std::nullopt);

    defaults.set("macTiling.saved", PropertyValue(true));
    defaults.set("macTiling.saved.EnableTilingByEdgeDrag", PropertyValue("ON"));
    defaults.set("macTiling.saved.EnableTopTilingByEdgeDrag", PropertyValue(1));
    defaults.set("macTiling.saved.EnableTilingOptionAccelerator", PropertyValue("off"));
    EXPECT_EQ(makeTiling().loadSavedMacTiling(),
              (MacTilingSaved{{MacTilingKey::edgeDrag, MacTilingSavedValue::unset},
                              {MacTilingKey::topEdgeDrag, MacTilingSavedValue::unset},
                              {MacTilingKey::optionAccelerator, MacTilingSavedValue::off}}));
}

// Numbers count as truth, with 0 false and 2 true, but the text "1" counts as no value. Setting no
// value removes the key.
TEST_F(MacTilingTest, PreferencesStoreReadsNumbersAsTruth) {
    PreferencesMacTilingStore wm("com.apple.WindowManager", storage);
    storage->setAppValue("EnableTilingByEdgeDrag", PropertyValue(0), wm.domain());
    storage->setAppValue("EnableTopTilingByEdgeDrag", PropertyValue(2), wm.domain());
    storage->setAppValue("EnableTilingOptionAccelerator", PropertyValue("1"), wm.domain());

    EXPECT_EQ(wm.value(MacTilingKey::edgeDrag), false);
    EXPECT_EQ(wm.value(MacTilingKey::topEdgeDrag), true);
    EXPECT_EQ(wm.value(MacTilingKey::optionAccelerator), std::nullopt);

    wm.setValue(MacTilingKey::optionAccelerator, true);
    wm.setValue(MacTilingKey::edgeDrag, std::nullopt);
    wm.synchronize();
    EXPECT_EQ(storage->copyAppValue("EnableTilingOptionAccelerator", wm.domain()), PropertyValue(true));
    EXPECT_EQ(storage->copyAppValue("EnableTilingByEdgeDrag", wm.domain()), std::nullopt);
}

TEST(MacTilingWatchdogScript, IsTheShippedTextWithTheSystemTool) {
    // The script waits in read until its input gets a line or closes. It goes on only if a record
    // exists and its owner is the process id in $1. It then copies each saved value from domain $2
    // to domain $3, where anything but on or off deletes the key, and clears the record. The
    // comparison is byte for byte, so line breaks and spacing count too.
    const std::string expected = R"script(trap '' INT HUP TERM
read -r line
d=/usr/bin/defaults
[ "$($d read "$2" macTiling.saved 2>/dev/null)" = 1 ] || exit 0
[ "$($d read "$2" macTiling.owner 2>/dev/null)" = "$1" ] || exit 0
for key in EnableTilingByEdgeDrag EnableTopTilingByEdgeDrag EnableTilingOptionAccelerator; do
  case "$($d read "$2" "macTiling.saved.$key" 2>/dev/null)" in
    on) $d write "$3" "$key" -bool true ;;
    off) $d write "$3" "$key" -bool false ;;
    *) $d delete "$3" "$key" 2>/dev/null ;;
  esac
  $d delete "$2" "macTiling.saved.$key" 2>/dev/null
done
$d delete "$2" macTiling.owner 2>/dev/null
$d delete "$2" macTiling.saved)script";
    EXPECT_EQ(macTilingWatchdogScript(), expected);
    EXPECT_EQ(macTilingWatchdogScript().size(), 611u);

    const std::string other = macTilingWatchdogScript("/opt/mosaq/defaults");
    EXPECT_NE(other.find("\nd=/opt/mosaq/defaults\n"), std::string::npos);
    // The tool's path is the only part that differs: 611 less 17 characters for the usual path
    // plus 19 for this one gives 613.
    EXPECT_EQ(other.size(), 611u - std::string_view("/usr/bin/defaults").size() + 19u);
}

// The path goes into the script without quotes, so a space, semicolon, backquote, dollar sign or
// line break would change what the shell runs. Empty and relative paths are refused as well.
TEST(MacTilingWatchdogScript, OnlyPlainToolPathsAreAccepted) {
    EXPECT_TRUE(isPlainToolPath("/usr/bin/defaults"));
    EXPECT_TRUE(isPlainToolPath("/work/build-1/platform/foundation/defaults"));
    for (std::string_view path : {"", "defaults", "/tmp/a b", "/tmp/$(reboot)", "/tmp/x;y", "/tmp/`x`", "/t\nx"}) {
        EXPECT_FALSE(isPlainToolPath(path)) << path;
    }
}

TEST(MacTilingWatchdogScript, StartsTheShellWithPositionalValuesAndABareEnvironment) {
    auto options = macTilingWatchdogOptions(77, "app.ostermere.mosaq", "com.apple.WindowManager", "/home/u");
    EXPECT_EQ(options.executable, "/bin/sh");
    // After -c and the script, "sh" becomes $0, so the process id is $1 and the two domains are $2
    // and $3, as the script expects.
    EXPECT_EQ(options.arguments, (std::vector<std::string>{"/bin/sh", "-c", macTilingWatchdogScript(), "sh", "77",
                                                           "app.ostermere.mosaq", "com.apple.WindowManager"}));
    EXPECT_EQ(options.environment, (std::vector<std::string>{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/home/u"}));
    // The script's read waits on this pipe, which closes when the process holding the other end
    // dies, and that is what wakes the watchdog.
    EXPECT_EQ(options.standardInput.kind, platform::ProcessStream::Kind::pipe);
    EXPECT_EQ(options.standardOutput.kind, platform::ProcessStream::Kind::null);
    EXPECT_EQ(options.standardError.kind, platform::ProcessStream::Kind::null);
    // In a session of its own, the shell is outside the app's process group and does not receive
    // signals sent to that group.
    EXPECT_EQ(options.grouping, platform::ProcessOptions::Grouping::session);
}

}  // namespace
}  // namespace pellucor
