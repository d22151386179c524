/*
 * Checks the shelf of files from its value rules up to the stored document that several processes
 * share. The first tests work on SharedShelf in memory: decoding, adding, merging, patching and
 * emptying after a restart. The ShelfFilesTest cases use real files in a temporary folder to see
 * how bookmarks are made and found again. The last group runs prepare, which joins the merge of an
 * earlier shelf and the restart rule in one update of the document, and ends with two helper
 * processes competing for the same merge.
 */
#include "kit/shared/shared_shelf.h"

#include "shared_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "platform/foundation/base64.h"
#include "platform/foundation/boot_identity.h"
#include "platform/foundation/tests/helper_process.h"

namespace pellucor::kit {
namespace {

namespace fs = std::filesystem;
using Item = SharedShelf::Item;
using Boot = SharedShelf::Boot;
using platform::Date;
using platform::UUID;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The default bookmark is only filler that records no real file. Ids are random, so when two
// entries count as the same, it is through their path.
Item entry(const std::string& path, std::string bookmark = "bytes") {
    return Item{UUID::random(), std::move(bookmark), fs::path(path).filename().string(), Date(0), false, path};
}

std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item.name);
    return result;
}

TEST(SharedShelf, DecodesWithDefaultsAndDropsEntriesWithoutAFile) {
    const auto empty = *SharedShelf::fromJson(Json::object());
    // Pins down the defaults for an empty object; keepsAfterRestart is true unless a real boolean
    // says otherwise.
    EXPECT_EQ(empty, SharedShelf({}, true, std::nullopt, std::nullopt, {}));
    EXPECT_EQ(*encodeSharedJson(empty.toJson()), R"({"items":[],"keepsAfterRestart":true,"merged":[],"version":1})");
    // Of the four entries, the one with neither bookmark nor path and the bare string are dropped,
    // which leaves two. The wrongly typed version and flag fall back to their defaults.
    const auto odd = *SharedShelf::fromJson(Json::parse(R"({"keepsAfterRestart":"yes","version":"2","merged":[1],
        "items":[{"name":"nothing"},{"bookmark":"YWJj","id":"nope","path":""},{"path":"/a/b.txt"},"x"]})"));
    EXPECT_EQ(odd.version, 1);
    EXPECT_TRUE(odd.keepsAfterRestart);
    ASSERT_EQ(odd.items.size(), 2u);
    // An unusable id is replaced by one derived from the content, so reading the same data again
    // gives the same id. Without a bookmark, the path is used instead, as for the second entry.
    EXPECT_EQ(odd.items[0].id.uuidString(), "BA7816BF-8F01-5FEA-8141-40DE5DAE2223");  // from the bookmark "abc"
    EXPECT_EQ(odd.items[0].path, std::nullopt);
    // An empty path is read as none, and an entry without a path is keyed by its id.
    EXPECT_EQ(odd.items[0].key(), odd.items[0].id.uuidString());
    EXPECT_EQ(odd.items[0].added, Date::distantPast());
    EXPECT_EQ(odd.items[1].id, Item::stableID("/a/b.txt"));
    EXPECT_EQ(odd.items[1].name, "b.txt");
    EXPECT_FALSE(SharedShelf::fromJson(Json::array()));
    EXPECT_EQ(SharedShelf::fromJson(odd.toJson()), odd);
}

TEST(SharedShelf, AddAndMergeKeyByCanonicalPath) {
    SharedShelf shelf({entry("/c")}, true, std::nullopt, std::nullopt, {});
    // The first and last names look the same but are encoded differently, one with a composed é
    // and one with a combining accent. They must share a key, so the third entry is refused as a
    // repeat.
    auto a = entry("/caf\u00e9"), b = entry("/b"), again = entry("/cafe\u0301");
    EXPECT_THAT(names(shelf.add({a, b, again})), ElementsAre("caf\u00e9", "b"));
    // New entries go to the front in the order given, whereas merge, below, puts them after those
    // already there.
    EXPECT_THAT(names(shelf.items), ElementsAre("caf\u00e9", "b", "c"));

    SharedShelf merging({entry("/c")}, true, std::nullopt, std::nullopt, {});
    EXPECT_THAT(names(merging.merge({entry("/a"), entry("/b"), entry("/c")}, std::nullopt, "vesk")),
                ElementsAre("a", "b"));
    EXPECT_THAT(names(merging.items), ElementsAre("c", "a", "b"));
    // The source "vesk" was already merged, so the whole call is ignored, including its false for
    // keepsAfterRestart.
    EXPECT_THAT(merging.merge({entry("/d")}, false, "vesk"), IsEmpty());
    EXPECT_TRUE(merging.keepsAfterRestart);
    // A source with no entries is still recorded and still passes on its setting.
    merging.merge({}, false, "talmir");
    EXPECT_FALSE(merging.keepsAfterRestart);
    EXPECT_THAT(merging.merged, ElementsAre("vesk", "talmir"));
}

TEST(SharedShelf, PatchesApplyOnlyToTheBookmarkExamined) {
    auto x = entry("/x", "old"), y = entry("/y", "why"), z = entry("/z", "zed");
    SharedShelf shelf({x, y, z}, true, std::nullopt, std::nullopt, {});
    // A patch names the bookmark that was examined for each id. Both results for x name bytes
    // other than "old", so x stays untouched; y matches and is removed; the unknown id adds
    // nothing.
    SharedShelf::Patch patch;
    patch.gone[x.id] = "changed since";
    patch.gone[y.id] = "why";
    patch.found[z.id] = {"zed", std::nullopt, "renamed", "/new/renamed"};
    patch.found[x.id] = {"other", std::string("new"), "n", "/n"};
    patch.found[UUID::random()] = {"zed", std::nullopt, "ghost", "/ghost"};
    shelf.apply(patch);
    ASSERT_EQ(shelf.items.size(), 2u);
    EXPECT_EQ(shelf.items[0], x);
    // The patch held no refreshed bookmark for z, so the old bytes stay while name and path
    // change.
    EXPECT_EQ(shelf.items[1].bookmark, "zed");
    EXPECT_EQ(shelf.items[1].name, "renamed");
    EXPECT_EQ(shelf.items[1].path, "/new/renamed");
}

TEST(SharedShelf, BootRuleClearsOncePerNewBoot) {
    struct Case {
        const char* what;
        std::optional<Date> recordedTime;
        std::optional<std::string> recordedSession;
        Boot boot;
        bool emptied;
        size_t itemsLeft;
    };
    // When both sides have a session, it alone decides, whatever the times say. Otherwise the
    // times are compared, and a gap of exactly 60 seconds still counts as the same boot while 60.5
    // does not. With nothing recorded there is nothing to compare, so the shelf is kept.
    const Case table[] = {
        {"same session, hours apart", Date(0), "s1", {Date(3 * 3600), "s1"}, false, 1},
        {"no sessions, 60 s apart", Date(0), std::nullopt, {Date(60), std::nullopt}, false, 1},
        {"no sessions, 60.5 s apart", Date(0), std::nullopt, {Date(60.5), std::nullopt}, true, 0},
        {"session only on the boot", Date(0), std::nullopt, {Date(1), "s2"}, false, 1},
        {"different session", Date(0), "s1", {Date(0), "s2"}, true, 0},
        {"never recorded", std::nullopt, std::nullopt, {Date(0), "s1"}, false, 1},
    };
    for (const auto& c : table) {
        SharedShelf shelf({entry("/a")}, false, c.recordedTime, c.recordedSession, {});
        EXPECT_EQ(shelf.noteBoot(c.boot, 60), c.emptied) << c.what;
        EXPECT_EQ(shelf.items.size(), c.itemsLeft) << c.what;
        // The first call recorded the boot, so repeating it must not empty the shelf again.
        EXPECT_FALSE(shelf.noteBoot(c.boot, 60)) << c.what;
    }
    // The new boot is recorded even when the shelf keeps its items; otherwise turning the setting
    // off later would compare against an outdated boot.
    SharedShelf recorded({}, true, Date(0), std::nullopt, {});
    recorded.noteBoot({Date(100), "s9"}, 60);
    EXPECT_EQ(recorded.bootTime, Date(100));
    EXPECT_EQ(recorded.bootSession, "s9");
}

TEST(SharedShelf, PrivatePrefixIsDroppedOnlyBeforeSystemFolders) {
    // The folder name must match as a whole component: /private/var loses its prefix but
    // /private/varx does not.
    const std::pair<const char*, const char*> table[] = {{"/private/var/folders/x", "/var/folders/x"},
                                                         {"/private/tmp", "/tmp"},
                                                         {"/private/etc/hosts", "/etc/hosts"},
                                                         {"/private/varx", "/private/varx"},
                                                         {"/private/Users/x", "/private/Users/x"}};
    for (const auto& [path, expected] : table)
        EXPECT_EQ(SharedShelf::withoutPrivatePrefix(path), expected);
}

// Items are compared by file, not by id. The file at /moved comes back under a new id and without
// the made flag, yet it still counts as present; /plain left the shelf but was never marked made,
// so only /gone is reported.
TEST(SharedShelf, DroppedMadeItemsAreThoseWhoseFileLeftTheShelf) {
    auto made = [](const std::string& path) {
        auto item = entry(path);
        item.made = true;
        return item;
    };
    const auto kept = made("/kept"), moved = made("/moved"), gone = made("/gone"), plain = entry("/plain");
    auto reAdded = entry("/moved");
    const SharedShelf before({kept, moved, gone, plain}, true, std::nullopt, std::nullopt, {});
    const SharedShelf after({kept, reAdded}, true, std::nullopt, std::nullopt, {});
    EXPECT_THAT(SharedShelf::droppedMadeItems(before, after), ElementsAre(gone));
}

// Points the volumes root into the temporary folder, so the tests can mount a volume by creating a
// directory. The setting is shared by the whole process, so the destructor has to clear it for
// later tests.
class ShelfFilesTest : public testing::SharedFolderFixture, public ::testing::Test {
  protected:
    ShelfFilesTest() { SharedShelf::setVolumesRoot(temporary / "Volumes"); }
    ~ShelfFilesTest() override { SharedShelf::setVolumesRoot(std::nullopt); }
    // Creates parent folders as needed and returns the full path, which makes nested names such as
    // "locked/secret.txt" usable directly.
    std::string file(const std::string& name, const std::string& text = "x") {
        fs::create_directories(fs::path(temporary / name).parent_path());
        platform::writeFileAtomically(temporary / name, text, 0600);
        return temporary / name;
    }
};

TEST_F(ShelfFilesTest, EntriesFromFilesCarryTheirCanonicalPath) {
    EXPECT_FALSE(Item::forFile("https://example.com/a.pdf", false, Date(0)));
    EXPECT_FALSE(Item::forFile("file://" + (temporary / "missing"), false, Date(0)));
    const auto real = file("docs/report file.pdf");
    fs::create_directory_symlink(temporary / "docs", temporary / "link");
    // The address goes through a symbolic link and has an escaped space. The entry's path is
    // decoded and resolved to the real file, while the bookmark keeps the path through the link.
    auto item = Item::forFile("file://" + temporary.path() + "/link/report%20file.pdf", true, Date(5));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path, real);
    EXPECT_EQ(item->name, "report file.pdf");
    EXPECT_TRUE(item->made);
    EXPECT_EQ(SharedShelf::bookmarkPath(item->bookmark), temporary.path() + "/link/report file.pdf");
}

TEST_F(ShelfFilesTest, LocateTellsTheFourOutcomesApart) {
    using Kind = SharedShelf::Location::Kind;
    const auto there = file("there.txt");
    auto sound = *Item::forFile(there, false, Date(0));
    // A bookmark that still matches its file yields no refreshed one, so nothing needs to be
    // stored again.
    EXPECT_EQ(SharedShelf::locate(sound), (SharedShelf::Location{Kind::found, there, std::nullopt}));

    file("replaced.txt");
    auto replaced = *Item::forFile(temporary / "replaced.txt", false, Date(0));
    fs::rename(temporary / "replaced.txt", temporary / "old.txt");  // keeps the old inode in use
    file("replaced.txt", "new inode");
    // The path now holds another file than the one bookmarked. It is still accepted as found,
    // together with a new bookmark.
    const auto stale = SharedShelf::locate(replaced);
    EXPECT_EQ(stale.kind, Kind::found);
    ASSERT_TRUE(stale.refreshed);
    // The refreshed bookmark has to be current itself, otherwise each lookup would ask for another
    // one.
    EXPECT_EQ(SharedShelf::locate(Item{UUID::random(), *stale.refreshed, "r", Date(0), false, {}}).refreshed,
              std::nullopt);

    // With an empty bookmark the path alone is used, and finding the file supplies a bookmark for
    // next time.
    auto byPath = entry(there, "");
    EXPECT_EQ(SharedShelf::locate(byPath).kind, Kind::found);
    EXPECT_TRUE(SharedShelf::locate(byPath).refreshed);
    EXPECT_EQ(SharedShelf::locate(entry(temporary / "nowhere", "")).kind, Kind::gone);

    // While the volume's folder is absent the file may come back, so the entry waits. Once the
    // folder exists without the file, the entry is gone.
    const std::string onVolume = temporary / "Volumes/Backup/a.txt";
    EXPECT_EQ(SharedShelf::locate(entry(onVolume, "")).kind, Kind::waiting);
    fs::create_directories(temporary / "Volumes/Backup");
    EXPECT_EQ(SharedShelf::locate(entry(onVolume, "")).kind, Kind::gone);

    // The file exists, but lying in the trash counts as gone.
    const auto trashed = file(".Trash/old.txt");
    EXPECT_EQ(SharedShelf::locate(*Item::forFile(trashed, false, Date(0))).kind, Kind::gone);

    if (::geteuid() != 0) {  // root reads through any mode
        const auto secret = file("locked/secret.txt");
        // The bookmark is made while the folder can still be read. Afterwards the bookmarked file
        // cannot be reached and the path leads nowhere, which must give unseen rather than gone,
        // because the file may still exist.
        auto hidden = *Item::forFile(secret, false, Date(0));
        fs::permissions(temporary / "locked", fs::perms::none);
        hidden.path = temporary / "not/there";
        EXPECT_EQ(SharedShelf::locate(hidden).kind, Kind::unseen);
        // Restores access so that the folder's contents can be reached again when the test cleans
        // up.
        fs::permissions(temporary / "locked", fs::perms::owner_all);
    }
}

TEST(SharedShelf, PermissionErrorsAreFoundAtAnyDepth) {
    using platform::FileError;
    EXPECT_TRUE(SharedShelf::isPermissionError(FileError::cocoa(513)));
    EXPECT_TRUE(SharedShelf::isPermissionError(FileError::posix(EPERM)));
    EXPECT_TRUE(SharedShelf::isPermissionError(FileError::cocoa(4, FileError::cocoa(4, FileError::cocoa(257)))));
    EXPECT_FALSE(SharedShelf::isPermissionError(FileError::cocoa(4, FileError::posix(ENOENT))));
    // A code counts only within its own domain: 257 is a permission error as a cocoa code but not
    // as a posix one.
    EXPECT_FALSE(SharedShelf::isPermissionError(FileError::posix(257)));
}

TEST(SharedShelf, EarlierShelvesBecomeEntries) {
    // A real bookmark is needed here because the entry's name and path are read out of it.
    const auto bookmark = *platform::FileBookmark::make("/tmp");
    const std::string recorded = platform::base64Encoded(bookmark);
    const std::string bytes = R"([{"bookmark":")" + recorded + R"(","name":"ignored","scoped":true,"made":true},
        {"name":"no bookmark"},
        {"bookmark":"YWJj","name":"kept","id":"11111111-1111-4111-8111-111111111111","scoped":true},
        {"bookmark":"","name":"empty"},
        {"bookmark":"eHl6","name":"third","added":7,"scoped":false},
        {"bookmark":"cXJz","id":"11111111-1111-4111-8111-111111111111","scoped":true}])";
    const Date now(100);
    const auto items = SharedShelf::earlierItems(bytes, now);
    // The entries without a bookmark and with an empty one are dropped. The two entries that share
    // an id both remain here.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "tmp");  // the recorded path's last component wins over the stored name
    EXPECT_EQ(items[0].path, "/tmp");
    EXPECT_TRUE(items[0].made);
    EXPECT_EQ(items[0].id, Item::stableID(bookmark));
    EXPECT_EQ(items[1].name, "kept");
    // An entry without a date gets now minus its place among the kept entries: "kept" is second,
    // so 100 - 1 = 99, which preserves the old order.
    EXPECT_EQ(items[1].added, now - 1);
    EXPECT_EQ(items[2].added, Date(7));
    // Only entries marked scoped appear, keyed by the same ids that earlierItems gives, so the two
    // results can be matched up. Three are marked, but two share an id.
    const auto scoped = SharedShelf::scopedBookmarks(bytes);
    EXPECT_EQ(scoped.size(), 2u);
    EXPECT_EQ(scoped.at(items[0].id), bookmark);
    EXPECT_EQ(scoped.at(items[1].id), "abc");  // the first of two with one id
    EXPECT_THAT(SharedShelf::earlierItems(R"({"bookmark":"YWJj"})", now), IsEmpty());
}

// Supplies fixed readings in place of the system's, so both ways of working out the boot can be
// tested.
class FixedBoot : public platform::BootIdentityReader {
  public:
    FixedBoot(std::optional<long long> time, std::optional<std::string> session, double uptime)
        : time_(time), session_(std::move(session)), uptime_(uptime) {}
    std::optional<long long> bootTimeSeconds() const override { return time_; }
    std::optional<std::string> bootSession() const override { return session_; }
    std::optional<double> uptime() const override { return uptime_; }

  private:
    std::optional<long long> time_;
    std::optional<std::string> session_;
    double uptime_;
};

TEST(SharedShelfBoot, ComesFromTheKernelOrTheUptime) {
    // Sets the clock to 5000, from which the uptime is subtracted in the second case: 5000 - 10 =
    // 4990.
    platform::VirtualMainLoop loop(Date(5000));
    platform::BootIdentityReader::install(std::make_shared<FixedBoot>(1700000000, "abc", 10));
    EXPECT_EQ(Boot::current(), (Boot{Date::fromUnixTime(1700000000), "abc"}));
    // A boot time of 0 is treated as unknown, which brings the uptime into use.
    platform::BootIdentityReader::install(std::make_shared<FixedBoot>(0, std::nullopt, 10));
    EXPECT_EQ(Boot::current(), (Boot{Date(4990), std::nullopt}));
    // Goes back to the system's own reader; the replacement is held globally and would otherwise
    // affect later tests.
    platform::BootIdentityReader::install(nullptr);
    EXPECT_TRUE(Boot::current().session);  // Linux always has a boot id
}

class ShelfPrepareTest : public ShelfFilesTest {
  protected:
    // Opens the shared document under its real name, with an empty shelf as the value to use when
    // no file is stored.
    std::shared_ptr<SharedDocument<SharedShelf>> open() {
        return SharedDocument<SharedShelf>::create(std::string(SharedShelf::documentName), SharedShelf());
    }
};

SharedShelf::Earlier earlierShelf(std::optional<bool> keeps) { return {{entry("/one"), entry("/two")}, keeps}; }

TEST_F(ShelfPrepareTest, MergesOnceAndReturnsWhatIsStored) {
    auto document = open();
    // Counts how often the earlier shelf is actually read; a source that is already recorded must
    // not be read again.
    int calls = 0;
    auto producer = [&] {
        ++calls;
        return std::optional(earlierShelf(false));
    };
    auto first = SharedShelf::prepare(*document, "vesk", {Date(0), "boot1"}, producer);
    EXPECT_TRUE(first.written);
    EXPECT_THAT(names(first.merged), ElementsAre("one", "two"));  // first boot recorded: kept
    EXPECT_THAT(document->value().merged, ElementsAre("vesk"));

    auto again = SharedShelf::prepare(*document, "vesk", {Date(0), "boot1"}, producer);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(again.written);

    // The first merge set keepsAfterRestart to false and this one leaves it alone, so the change
    // to "boot2" empties the shelf, including the entry just added. The source is recorded all the
    // same and will not be merged again.
    auto other = SharedShelf::prepare(*document, "talmir", {Date(0), "boot2"}, [] {
        return std::optional(SharedShelf::Earlier{{entry("/three")}, std::nullopt});
    });
    EXPECT_TRUE(other.written);
    EXPECT_THAT(other.merged, IsEmpty());  // the new boot emptied the shelf in the same update
    EXPECT_THAT(document->value().items, IsEmpty());
    EXPECT_THAT(document->value().merged, ElementsAre("vesk", "talmir"));

    // A producer that returns nothing leaves its source unrecorded, so a later call can try again.
    // The boot is unchanged too, so there is nothing to write.
    auto none = SharedShelf::prepare(*document, "later", {Date(0), "boot2"}, [] { return std::nullopt; });
    EXPECT_THAT(document->value().merged, ElementsAre("vesk", "talmir"));
    EXPECT_FALSE(none.written);
}

TEST_F(ShelfPrepareTest, AFailedWriteReportsNothingMerged) {
    auto document = open();
    fs::create_directories(document->url());  // a folder where the file goes: the replace fails
    auto prepared = SharedShelf::prepare(*document, "vesk", {Date(0), "boot"},
                                         [] { return std::optional(earlierShelf(std::nullopt)); });
    EXPECT_FALSE(prepared.written);
    // Entries that never reached the disk must not be reported as merged, since a caller could
    // then treat the earlier shelf as taken over.
    EXPECT_THAT(prepared.merged, IsEmpty());
    EXPECT_EQ(document->value(), SharedShelf());
}

// Passes the parent's temporary folder to the helper process.
constexpr const char* shelfFolderVariable = "PELLUCOR_SHELF_HELPER_FOLDER";

// Prepares the shelf once; exits 0 when it merged entries, 3 when not.
TEST(SharedShelfHelper, DISABLED_Prepares) {
    const char* folder = std::getenv(shelfFolderVariable);
    ASSERT_TRUE(folder);
    // A helper has no fixture, so it sets up the loop, the folder and the notification bus itself,
    // using the same paths as the parent.
    platform::VirtualMainLoop loop;
    SharedDocuments::setBaseOverride(folder);
    SharedDocuments::setNotificationCenter(
        std::make_shared<platform::DistributedNotificationCenter>(std::string(folder) + "/bus"));
    auto document = SharedDocument<SharedShelf>::create(std::string(SharedShelf::documentName), SharedShelf());
    auto prepared = SharedShelf::prepare(*document, "vesk", {Date(0), "boot"}, [] {
        // The id is fixed, so both helpers offer the very same entry.
        return std::optional(SharedShelf::Earlier{
            {Item{*UUID::fromString("11111111-1111-4111-8111-111111111111"), "b", "one", Date(0), false, "/one"}},
            std::nullopt});
    });
    // std::exit does not destroy local objects, so the center is released by hand first.
    SharedDocuments::setNotificationCenter(nullptr);
    std::exit(prepared.merged.empty() ? 3 : 0);
}

// Both helpers are started before either is waited for, so their updates can overlap. The check
// for a recorded source and the merge must happen as one step across processes, or both would
// report success.
TEST_F(ShelfPrepareTest, TwoProcessesMergeOnce) {
    std::vector<pid_t> helpers;
    for (int i = 0; i < 2; ++i)
        helpers.push_back(platform::testing::spawnTestHelper(
            "SharedShelfHelper.DISABLED_Prepares", {std::string(shelfFolderVariable) + "=" + temporary.path()}));
    std::vector<int> codes;
    for (const pid_t pid : helpers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code is meaningful only after a normal exit, so a crashed helper fails here.
        ASSERT_TRUE(WIFEXITED(status));
        codes.push_back(WEXITSTATUS(status));
    }
    // Either helper may win, so the codes are sorted before comparing: one merged (0) and one
    // found it done (3).
    std::sort(codes.begin(), codes.end());
    EXPECT_THAT(codes, ElementsAre(0, 3));
    auto document = open();
    EXPECT_THAT(document->value().merged, ElementsAre("vesk"));
    EXPECT_EQ(document->value().items.size(), 1u);
}

}  // namespace
}  // namespace pellucor::kit
