/*
 * Pins a JSON document that several processes share through one file, with a lock file beside it
 * and a notification after each change. An update takes the lock, reads the file afresh, applies
 * the change and writes it under the next revision, so writers build on each other's work. Other
 * open documents of that name reload when the notification reaches them, which here happens when
 * the loop is drained; checks on posts or on another document's value therefore come after
 * loop.drain(). Whatever cannot be read is either moved aside or left alone with changes refused,
 * and a refusal carries its reason as text.
 */
#include "kit/shared/shared_document.h"

#include "platform/foundation/tests/environment_variable.h"
#include "platform/foundation/tests/helper_process.h"
#include "shared_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <limits>

#include "platform/foundation/logger.h"

namespace pellucor::kit {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::SharedFolderFixture;
using ::testing::SizeIs;
using testing::Tally;
using ::testing::UnorderedElementsAre;
using Document = SharedDocument<Tally>;

// Captures by value, so the returned change can outlive the arguments. A name not yet counted
// starts from 0, because operator[] creates it.
auto add(const std::string& who, std::int64_t by = 1) {
    return [=](Tally& tally) { tally.counts[who] += by; };
}

class SharedDocumentTest : public SharedFolderFixture, public ::testing::Test {
  protected:
    // Every post of the change notification, by object.
    std::vector<std::string> posts;
    // Declared after posts, so it is destroyed first and its callback cannot reach a vector that
    // is gone. The centre comes from the base class, which is built before this member.
    platform::DistributedNotificationCenter::Token listener = center->addObserver(
        std::string(SharedDocuments::changedNotification), std::nullopt,
        [this](const platform::DistributedNotification& n) { posts.push_back(n.object.value_or("<none>")); });
};

TEST_F(SharedDocumentTest, NeverStoredShowsFallbackAndFirstUpdateCreatesRevisionOne) {
    auto document = Document::create("counts", Tally{{{"seed", 1}}});
    EXPECT_EQ(document->value().counts.at("seed"), 1);
    // Revision 0 means that nothing has been read from a file; stored documents start at 1.
    EXPECT_EQ(document->revision(), 0);
    EXPECT_FALSE(std::filesystem::exists(document->url()));

    EXPECT_TRUE(document->update([](Tally&) {}));  // unchanged fallback still creates the file
    loop.drain();
    EXPECT_EQ(document->revision(), 1);
    EXPECT_EQ(fileText("counts.json"), R"({"revision":1,"value":{"seed":1}})");
    EXPECT_THAT(posts, ElementsAre("counts"));
    // Only the owner may read or write the document and its lock, or enter the folder.
    EXPECT_EQ(modeOf(document->url()), 0600u);
    EXPECT_EQ(modeOf(sharedFolder()), 0700u);
    EXPECT_EQ(modeOf(document->lockURL()), 0600u);
}

TEST_F(SharedDocumentTest, FileIsCompactSortedWithEscapedSlashes) {
    auto document = Document::create("slashes", Tally{});
    document->update(add("b/a"));
    document->update(add("a"));
    // The text is compared byte for byte: keys are sorted whatever order they were added in, and a
    // slash in a key is written as "\/".
    EXPECT_EQ(fileText("slashes.json"), R"({"revision":2,"value":{"a":1,"b\/a":1}})");
}

TEST_F(SharedDocumentTest, UnchangedUpdateAdoptsTheFileWithoutWriting) {
    writeText("counts.json", R"({"revision":7,"value":{"other":3}})");
    auto document = Document::create("counts", Tally{});
    // Stands in for another process that wrote without posting, so the open document still shows
    // revision 7.
    writeText("counts.json", R"({"revision":9,"value":{"other":4}})");
    std::vector<std::int64_t> seen;
    document->onChange = [&](const Tally& old, const Tally& now) {
        seen.push_back(old.counts.at("other"));
        seen.push_back(now.counts.at("other"));
    };
    // The change is applied to the file's current value, where "other" is already 4. Nothing
    // differs, so nothing is written or posted, yet the document moves on to revision 9 and
    // reports 3 becoming 4.
    const auto outcome = document->update([](Tally& t) { t.counts["other"] = 4; });
    // An outcome has three cases: written, refused, and neither of them when there was nothing to
    // change.
    EXPECT_FALSE(outcome.isWritten());
    EXPECT_FALSE(outcome.isRefused());
    loop.drain();
    EXPECT_EQ(document->revision(), 9);
    EXPECT_THAT(seen, ElementsAre(3, 4));
    EXPECT_TRUE(posts.empty());
}

TEST_F(SharedDocumentTest, TwoDocumentsOfOneNameKeepEachOthersChanges) {
    auto first = Document::create("counts", Tally{});
    auto second = Document::create("counts", Tally{});
    first->update(add("first"));
    // The second document still holds its empty value here. Its update reads revision 1 from the
    // file first, which is why "first" survives in revision 2.
    second->update(add("second"));
    // Delivers the second document's post, on which the first one reloads.
    loop.drain();
    EXPECT_EQ(first->revision(), 2);
    EXPECT_EQ(second->revision(), 2);
    EXPECT_EQ(first->value(), second->value());
    EXPECT_EQ(first->value().counts.size(), 2u);
}

TEST_F(SharedDocumentTest, ReloadFollowsOnlyThisDocumentsKey) {
    auto document = Document::create("counts", Tally{});
    for (int i = 0; i < 3; ++i)
        document->update(add("mine"));
    // Settles the document's own three posts before the file is replaced, so that none of them can
    // cause the reload the next lines rule out.
    loop.drain();
    writeText("counts.json", R"({"revision":1,"value":{"theirs":1}})");  // smaller revision: recreated elsewhere
    // Another name, the same name inside a namespace, and no name at all: none of these is the key
    // "counts".
    center->post(SharedDocuments::changedNotification, std::string("other"));
    center->post(SharedDocuments::changedNotification, std::string("space/counts"));
    center->post(SharedDocuments::changedNotification, std::nullopt);
    loop.drain();
    EXPECT_EQ(document->value().counts.count("mine"), 1u);

    int changes = 0;
    document->onChange = [&](const Tally&, const Tally&) { ++changes; };
    center->post(SharedDocuments::changedNotification, std::string("counts"));
    loop.drain();
    // The file's revision 1 is accepted although the document stood at 3. Refusing smaller
    // revisions would leave it stuck after the file had been recreated.
    EXPECT_EQ(document->value().counts.count("theirs"), 1u);
    EXPECT_EQ(changes, 1);
}

TEST_F(SharedDocumentTest, UnreadableFilesAreSetAsideUnderFreeNames) {
    auto neighbour = Document::create("neighbour", Tally{});
    neighbour->update(add("kept"));
    // Three ways to fail: a revision that is a string, text that is not JSON, and a value whose
    // count is not a number.
    const std::vector<std::string> unreadable = {R"({"revision":"1","value":{}})", "not json",
                                                 R"({"revision":1,"value":{"a":"x"}})"};
    for (const auto& text : unreadable) {
        writeText("counts.json", text);
        auto document = Document::create("counts", Tally{{{"fallback", 1}}});
        EXPECT_EQ(document->value().counts.count("fallback"), 1u) << text;
        EXPECT_EQ(document->revision(), 0);
        // Opening the document already moved the bad file away. Taking the list also empties it,
        // so the user can be told once.
        const auto aside = document->takeSetAside();
        ASSERT_THAT(aside, SizeIs(1)) << text;
        // The file is kept byte for byte under its new name.
        EXPECT_EQ(platform::readFile(aside[0], 1 << 10).valueOr(""), text);
        EXPECT_THAT(document->takeSetAside(), SizeIs(0));  // told once
    }
    const auto names = files();
    const auto setAside = std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return name.rfind("counts (unreadable ", 0) == 0 && name.ends_with(").json");
    });
    // Names that differ only by the second would collide here and lose a file.
    EXPECT_EQ(setAside, 3);  // all three kept, even within one second
    EXPECT_EQ(neighbour->value().counts.at("kept"), 1);
    EXPECT_EQ(fileText("neighbour.json"), R"({"revision":1,"value":{"kept":1}})");

    writeText("counts.json", R"({"extra":true,"revision":4,"value":{"a":2}})");
    EXPECT_EQ(Document::create("counts", Tally{})->revision(), 4);  // extra members are ignored
}

TEST_F(SharedDocumentTest, SetAsideSparesAFileWrittenAfterTheBadRead) {
    writeText("counts.json", "garbage");
    SharedDocumentFile file(sharedFolder(), "counts");
    // Reading does not judge the contents: garbage is still found as contents, and the result
    // remembers what was read for setAside to compare.
    auto bad = file.read();
    ASSERT_EQ(bad.found, SharedDocumentFile::Found::contents);
    writeText("counts.json", R"({"revision":2,"value":{}})");  // another writer replaced it meanwhile
    const auto setAside = file.setAside(bad, false);
    // The outer result says that the call succeeded, the inner optional that no file was moved.
    ASSERT_TRUE(setAside);
    EXPECT_EQ(*setAside, std::nullopt);
    EXPECT_EQ(fileText("counts.json"), R"({"revision":2,"value":{}})");
    EXPECT_EQ(files().size(), 2u);  // the file and the lock, nothing set aside
}

TEST_F(SharedDocumentTest, LegacySeedIsWrittenOnceWithoutNotification) {
    int calls = 0;
    // Counts its calls, to show that the older data is looked up only while no file exists.
    auto legacy = [&]() -> std::optional<Tally> {
        ++calls;
        return Tally{{{"legacy", 1}}};
    };
    auto document = Document::create("seeded", Tally{}, legacy);
    loop.drain();
    EXPECT_EQ(document->revision(), 1);
    EXPECT_EQ(document->value().counts.at("legacy"), 1);
    // The seed is stored as revision 1 but not announced.
    EXPECT_TRUE(posts.empty());
    // The file exists by now, so the older data is not asked for again.
    Document::create("seeded", Tally{}, legacy);
    EXPECT_EQ(calls, 1);

    // With no older data there is nothing to seed, and opening alone does not create a file.
    auto none = Document::create("unseeded", Tally{}, [] { return std::optional<Tally>(); });
    EXPECT_FALSE(std::filesystem::exists(none->url()));
}

TEST_F(SharedDocumentTest, SeedingKeepsWhatAnotherApplicationStoredMeanwhile) {
    // The nested update plays an application that stores between the first look at the file and
    // the writing of the seed. It needs the lock itself, so the lock must not be held while this
    // function runs.
    auto document = Document::create("raced", Tally{}, [] {
        Document::create("raced", Tally{})->update(add("other"));
        return std::optional<Tally>(Tally{{{"legacy", 1}}});
    });
    // Still 1, the other application's revision: the seed was dropped, not merged and not written
    // over it.
    EXPECT_EQ(document->revision(), 1);
    EXPECT_EQ(document->value().counts.count("other"), 1u);
    EXPECT_EQ(document->value().counts.count("legacy"), 0u);
}

TEST_F(SharedDocumentTest, NamespaceMovesFolderAndKey) {
    auto before = Document::create("counts", Tally{});
    // A document fixes its path when it is created: the one opened before this line stays in the
    // plain folder, the next one goes to W.
    ASSERT_TRUE(SharedDocuments::setNamespace("W"));
    auto inside = Document::create("counts", Tally{});
    inside->update(add("w"));
    before->update(add("plain"));
    loop.drain();
    EXPECT_EQ(inside->url(), sharedFolder() + "/W/counts.json");
    EXPECT_EQ(before->url(), sharedFolder() + "/counts.json");
    EXPECT_THAT(posts, ElementsAre("W/counts", "W/counts"));  // the key is computed when posting
    // Both documents now share a key, but each reads its own file, so the notification carries no
    // value across.
    EXPECT_EQ(before->value().counts.count("w"), 0u);
}

TEST_F(SharedDocumentTest, UnsafeNamesNeverReachTheFileSystem) {
    // A path upwards, a hidden name, a path with a separator, the parent folder and an empty name.
    for (const char* name : {"../escape", ".hidden", "a/b", "..", ""}) {
        auto document = Document::create(name, Tally{});
        EXPECT_FALSE(document->update(add("x"))) << name;
        EXPECT_EQ(document->value(), Tally{});
    }
    for (const char* space : {"..", "a/b", ".x"})
        EXPECT_FALSE(SharedDocuments::setNamespace(std::string(space)));
    // Not even a lock file is made for a refused name.
    EXPECT_THAT(files(), ::testing::IsEmpty());
}

TEST_F(SharedDocumentTest, DestroyedDocumentStopsReloadingAndLeavesItsFiles) {
    auto watcher = Document::create("counts", Tally{});
    std::weak_ptr<Document> weak = watcher;
    Document::create("counts", Tally{})->update(add("a"));
    // Dropped while the post of the other document's update is still waiting, so the loop delivers
    // it to an owner that is gone.
    watcher.reset();
    loop.drain();
    // Shows that the observer holds no strong reference; one would keep the document alive and
    // reloading.
    EXPECT_TRUE(weak.expired());
    EXPECT_THAT(files(), ElementsAre(".counts.lock", "counts.json"));
}

TEST_F(SharedDocumentTest, WithoutItsLockNothingIsWrittenAndTheFailureIsLoggedOnce) {
    std::filesystem::create_directories(sharedFolder() + "/.counts.lock");  // a folder cannot be locked read-write
    // The store is shared by the whole process, so earlier entries would spoil the count below.
    platform::LogStore::shared().clear();
    auto document = Document::create("counts", Tally{});
    EXPECT_THAT(document->update(add("a")).refusal(), HasSubstr("counts not changed: its lock cannot be taken: "));
    EXPECT_TRUE(document->update(add("b")).isRefused());
    loop.drain();
    // A refused change does not show in memory either, or the document would claim something no
    // file holds.
    EXPECT_EQ(document->value(), Tally{});
    EXPECT_EQ(document->revision(), 0);
    EXPECT_FALSE(std::filesystem::exists(document->url()));
    EXPECT_TRUE(posts.empty());
    const auto entries = platform::LogStore::shared().entries("app.ostermere.shared", "documents");
    // Two refusals for the same reason leave one entry.
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_THAT(entries[0].message, HasSubstr("lock cannot be taken"));
}

TEST_F(SharedDocumentTest, ALockHeldElsewhereRefusesTheChangeAtTheDeadlineOrOnCancellation) {
    auto document = Document::create("counts", Tally{});
    ASSERT_TRUE(document->update(add("a")));
    // flock ties a lock to the open file, not to the process, so a second opening in this same
    // process is kept out like a stranger.
    auto held = platform::FileLock::acquire(document->lockURL());  // another holder, as flock counts them
    ASSERT_TRUE(held);
    // With no time to wait, the first failed try is already the deadline.
    SharedDocuments::setLockWait(std::chrono::milliseconds(0));
    EXPECT_EQ(document->update(add("b")).refusal(),
              R"(the shared document "counts" is busy: another process holds it)");
    SharedDocuments::setLockWait(std::chrono::hours(1));
    // Cancelling must cut the wait short; otherwise this update would sit out the full hour.
    SharedDocuments::setLockWaitsCancelled(true);
    EXPECT_EQ(document->update(add("c")).refusal(), "counts not changed: the wait for its lock was interrupted");
    held->release();
    EXPECT_TRUE(document->update(add("d")));  // a free lock is taken all the same
    // Both settings belong to the process, not to the document, and would carry over into later
    // cases.
    SharedDocuments::setLockWaitsCancelled(false);
    SharedDocuments::setLockWait(SharedDocuments::defaultLockWait);
    // Only "a" and "d" were written, hence revision 2; the refused changes used up no number.
    EXPECT_EQ(fileText("counts.json"), R"({"revision":2,"value":{"a":1,"d":1}})");
}

TEST_F(SharedDocumentTest, FilesThatExistButCannotBeReadAreNeverWrittenOver) {
    const std::string path = sharedFolder() + "/counts.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* refusal;
        bool skipAsRoot = false;
    };
    // Each case puts something at the document's path that must neither be read nor be replaced,
    // with the exact refusal it leads to.
    const Case cases[] = {
        {"a link", [&] { std::filesystem::create_symlink("elsewhere.json", path); },
         "counts not changed: its file is a symbolic link"},
        // Opening it for reading would block.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "counts not changed: its file is not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(path); },
         "counts not changed: its file is not a regular file"},
        {"a file without permission",
         [&] {
             writeText("counts.json", R"({"revision":2,"value":{"kept":1}})");
             ::chmod(path.c_str(), 0);
         },
         "counts not changed: its file cannot be read: Permission denied", true},
    };
    // The link's target is a valid document, so following the link would show up as revision 5.
    writeText("elsewhere.json", R"({"revision":5,"value":{"target":1}})");
    for (const auto& c : cases) {
        if (c.skipAsRoot && ::geteuid() == 0) continue;  // root reads it anyway
        c.make();
        struct stat before {};
        // lstat looks at the link itself; stat would report the target and miss a replaced link.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0) << c.what;
        platform::LogStore::shared().clear();
        auto document = Document::create("counts", Tally{});
        EXPECT_EQ(document->revision(), 0) << c.what;
        ASSERT_TRUE(document->unreadable()) << c.what;  // said from the opening on, not only by a change
        // The document gives the bare reason, and a refusal puts the name and "not changed" in
        // front of it.
        EXPECT_EQ("counts not changed: " + *document->unreadable(), c.refusal);
        EXPECT_EQ(document->update(add("a")).refusal(), c.refusal);
        EXPECT_TRUE(document->update(add("b")).isRefused()) << c.what;
        EXPECT_EQ(document->value(), Tally{}) << c.what;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.what;
        // Writing through a temporary file and a rename would leave a new inode at this path, even
        // where the contents looked alike.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << " was replaced";
        const auto entries = platform::LogStore::shared().entries("app.ostermere.shared", "documents");
        // The opening and both refused updates together log the reason once.
        ASSERT_THAT(entries, SizeIs(1)) << c.what;
        EXPECT_EQ(entries[0].message, c.refusal);
        ::chmod(path.c_str(), 0600);
        std::filesystem::remove(path);
        // The reason is not kept for good: once the obstacle is gone, a reload clears it.
        document->reload();
        EXPECT_FALSE(document->unreadable()) << c.what;
    }
    EXPECT_EQ(fileText("elsewhere.json"), R"({"revision":5,"value":{"target":1}})");
    EXPECT_THAT(files(), ElementsAre(".counts.lock", "elsewhere.json"));
}

TEST_F(SharedDocumentTest, FileLargerThanTheBoundIsSetAsideUnread) {
    std::string text = R"({"revision":3,"value":{"a":1}})";
    // Trailing spaces are valid JSON, so the size alone is what makes this file unacceptable.
    text.resize(SharedDocumentFile::maxBytes + 1, ' ');  // a document that would read
    writeText("counts.json", text);
    auto document = Document::create("counts", Tally{});
    EXPECT_EQ(document->revision(), 0);
    EXPECT_EQ(document->value(), Tally{});
    EXPECT_TRUE(document->update(add("a")));
    // The count starts again at 1, not 4, since nothing was taken over from the file moved aside.
    EXPECT_EQ(fileText("counts.json"), R"({"revision":1,"value":{"a":1}})");
    const auto names = files();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::string& name) { return name.starts_with("counts (unreadable "); }));
}

TEST_F(SharedDocumentTest, AChangePastTheReadBoundIsRefusedAndTheDocumentKept) {
    // {"revision":1,"value":{"KEY":1}} is 29 bytes around its key.
    const std::string largest(SharedDocumentFile::maxBytes - 29, 'k');
    auto document = Document::create("counts", Tally{});
    // The file is now exactly maxBytes long, which is still allowed.
    ASSERT_TRUE(document->update(add(largest)));
    EXPECT_EQ(Document::create("counts", Tally{})->revision(), 1);  // read back whole, not set aside

    platform::LogStore::shared().clear();
    // Adding "b":1 and a comma takes 6 bytes more than the bound. Were it written, the next reader
    // would set the whole document aside, so the size is checked before writing.
    EXPECT_EQ(document->update(add("b")).refusal(), "counts not changed: it would be larger than 16 MiB");
    EXPECT_EQ(document->revision(), 1);
    EXPECT_EQ(document->value().counts.count("b"), 0u);
    EXPECT_THAT(platform::LogStore::shared().entries("app.ostermere.shared", "documents"), SizeIs(1));
    auto reader = Document::create("counts", Tally{});
    EXPECT_EQ(reader->revision(), 1);
    EXPECT_EQ(reader->value().counts.count(largest), 1u);
    EXPECT_THAT(files(), ElementsAre(".counts.lock", "counts.json"));
}

TEST_F(SharedDocumentTest, AFolderThatCannotBeMadeIsTheRefusalsReason) {
    writeText("home", "a file where a folder should be");
    const std::string home = sharedFolder() + "/home";
    // The base is a regular file, so no folder can be made below it.
    SharedDocuments::setBaseOverride(home);
    auto document = Document::create("counts", Tally{});
    EXPECT_EQ(document->update(add("a")).refusal(),
              "counts not changed: cannot create the folder " + home + "/Pellucor: Not a directory");
}

TEST(SharedDocumentsTest, TheFolderFollowsTheAccountsHomeAndNeverTheTemporaryFolder) {
    const platform::testing::EnvironmentVariable home("HOME"), data("XDG_DATA_HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir);
    // Copied into a string at once, because getpwuid returns static storage that a later call may
    // overwrite.
    const std::string accounts = std::string(account->pw_dir) + "/.local/share";
    // Unset, empty and relative values are all passed over in favour of the account's own home
    // folder. A relative one would make the place depend on the working directory.
    const std::pair<std::optional<std::string>, std::optional<std::string>> unfit[] = {
        {std::nullopt, std::nullopt}, {"", ""}, {"relhome", "reldata"}, {std::nullopt, "data"}};
    for (const auto& [homeValue, dataValue] : unfit) {
        home.set(homeValue);
        data.set(dataValue);
        EXPECT_EQ(SharedDocuments::applicationSupportFolder(), accounts) << homeValue.value_or("<unset>");
        EXPECT_EQ(SharedDocuments::folderPath(), accounts + "/Pellucor/Shared");
    }
    // An absolute XDG_DATA_HOME is taken as it stands, here with HOME still unset from the last
    // row.
    data.set("/srv/data");
    EXPECT_EQ(SharedDocuments::applicationSupportFolder(), "/srv/data");
}

// Only root can become an account without a home.
TEST_F(SharedDocumentTest, WithoutAHomeFolderEveryChangeIsRefusedAndNothingIsMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root";
    // Giving up root cannot be undone within a process, so a child does it and reports through its
    // exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        // Lifts the fixture's folder, so that the real lookup of a home runs.
        SharedDocuments::setBaseOverride(std::nullopt);
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        // Searches upwards for a user id without an account entry, because an entry could supply a
        // home folder.
        uid_t stranger = 61000;
        while (::getpwuid(stranger))
            ++stranger;
        // The group goes first: after setuid the process may no longer change it. Status 2 tells a
        // failed switch from a failed check, which is 1. _exit skips the cleanup of state copied
        // from the parent.
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0) ::_exit(2);
        auto document = Document::create("counts", Tally{});
        const bool refused =
            document->update(add("a")).refusal() == "counts not changed: there is no home folder to keep it in";
        ::_exit(refused && !std::filesystem::exists(SharedDocuments::folderPath()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SharedDocumentTest, LargestRevisionIsNeverWrappedRound) {
    // This is the largest 64-bit signed number, so adding one for the next revision would
    // overflow.
    const std::string largest = R"({"revision":9223372036854775807,"value":{"a":1}})";
    writeText("counts.json", largest);
    platform::LogStore::shared().clear();
    auto document = Document::create("counts", Tally{});
    EXPECT_EQ(document->revision(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(document->update(add("b")).refusal(), "counts not changed: its revision is the largest there is");
    EXPECT_TRUE(document->update(add("c")).isRefused());
    // Refusing leaves the file as it was, byte for byte.
    EXPECT_EQ(fileText("counts.json"), largest);
    EXPECT_EQ(document->value().counts.count("b"), 0u);
    EXPECT_THAT(platform::LogStore::shared().entries("app.ostermere.shared", "documents"), SizeIs(1));
}

TEST_F(SharedDocumentTest, WritesRemoveTemporaryFilesOfWritersThatAreGone) {
    // Gives the id of a process that has ended. It has to be waited for, since an ended child
    // keeps its id in use until then.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The parent is a process other than this one that is sure to be running for now.
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> left = {
        ".counts.json.writing-" + std::to_string(gone) + "-a1b2c3",
        ".counts.json.writing-" + std::to_string(::getpid()) + "-a1b2c3",  // this process holds the lock
        ".counts.json.writing-" + alive + "-a1b2c3",                       // another writer's, still running
        ".other.json.writing-" + std::to_string(gone) + "-a1b2c3",         // another document's
        ".counts.json.writing-x-a1b2c3",
    };
    for (const auto& name : left)
        writeText(name, "half");
    // The leftovers are cleared as part of a write, while the lock is held.
    EXPECT_TRUE(Document::create("counts", Tally{})->update(add("a")));
    // Gone are the files of the ended process and of this one. What stays belongs to a running
    // writer or to another document, or has no readable process id in its name.
    EXPECT_THAT(files(), UnorderedElementsAre(".counts.json.writing-" + alive + "-a1b2c3",
                                              ".counts.json.writing-x-a1b2c3", ".counts.lock", "counts.json",
                                              ".other.json.writing-" + std::to_string(gone) + "-a1b2c3"));
}

// The load: helper processes each add 200 to their own count at once.
constexpr const char* helperFolderVariable = "PELLUCOR_SHARED_HELPER_FOLDER";
constexpr const char* helperNameVariable = "PELLUCOR_SHARED_HELPER_NAME";
// Shared by the helper and the check, so the expected totals follow when it changes.
constexpr int helperUpdates = 200;

// Starts this test program again for the one case below, named here by its full name; renaming
// that case means changing the string too. The environment carries the folder and the counter's
// name. The caller must wait for the returned process.
pid_t spawnHelper(const std::string& folder, const std::string& name) {
    return platform::testing::spawnTestHelper(
        "SharedDocumentHelper.DISABLED_Updates",
        {std::string(helperFolderVariable) + "=" + folder, std::string(helperNameVariable) + "=" + name});
}

// The body of a helper process. The DISABLED_ prefix keeps it out of ordinary runs, where the two
// variables are not set.
TEST(SharedDocumentHelper, DISABLED_Updates) {
    const char* folder = std::getenv(helperFolderVariable);
    const char* name = std::getenv(helperNameVariable);
    ASSERT_TRUE(folder && name);
    // There is no fixture here, so the loop, the folder and the notification centre are set up by
    // hand.
    platform::VirtualMainLoop loop;
    SharedDocuments::setBaseOverride(folder);
    SharedDocuments::setNotificationCenter(
        std::make_shared<platform::DistributedNotificationCenter>(std::string(folder) + "/bus"));
    // What counts here is that no update is lost, not how long one waits
    // on a machine that CI loads.
    SharedDocuments::setLockWait(std::chrono::minutes(1));
    auto document = Document::create("load", Tally{});
    // The first refused update ends the helper as failed, which the parent sees in the exit
    // status.
    for (int i = 0; i < helperUpdates; ++i)
        ASSERT_TRUE(document->update(add(name)));
    // The centre is set for the whole process, while the loop is local to this function.
    SharedDocuments::setNotificationCenter(nullptr);
}

TEST_F(SharedDocumentTest, EightProcessesLoseNoUpdate) {
    constexpr int helpers = 8;
    std::vector<pid_t> pids;
    // All helpers are started before the first is waited for, so that their updates overlap.
    for (int i = 0; i < helpers; ++i)
        pids.push_back(spawnHelper(temporary.path(), "helper" + std::to_string(i)));
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto document = Document::create("load", Tally{});
    // Each update adds exactly one revision: 8 times 200 makes 1600. Two writers starting from the
    // same revision would leave it lower.
    EXPECT_EQ(document->revision(), helpers * helperUpdates);
    // Checked by name as well, to tell whose updates are missing if the total is wrong.
    ASSERT_EQ(document->value().counts.size(), static_cast<size_t>(helpers));
    for (const auto& [who, count] : document->value().counts)
        EXPECT_EQ(count, helperUpdates) << who;
}

}  // namespace
}  // namespace pellucor::kit
