/*
 * Exercises the parts of `ClipboardPins` that touch files: image names, writing, deleting and
 * sweeping first, then the import of earlier pins and the opening of the stored document.
 * `PinnedImagesTest` supplies helpers for the images folder, and `ClipboardImportTest` builds on
 * it with writers for both import sources and a record of change notifications. Posts are counted
 * only after the loop has been drained. File ages and pin dates are set by hand where the outcome
 * depends on them.
 */
#include "kit/shared/clipboard_pins.h"

#include "shared_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace pellucor::kit {
namespace {

namespace fs = std::filesystem;
using PinRecord = ClipboardPins::PinRecord;
using platform::Date;
using platform::UUID;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::SharedFolderFixture;
using ::testing::UnorderedElementsAre;

// The factory takes a plain string, so the optional is put back afterwards; a missing type then
// reaches the code under test as missing, not as empty text.
PinRecord imagePin(std::optional<std::string> type, UUID id = UUID::random()) {
    auto pin = PinRecord::imagePin(type.value_or(""), 10, 10, {id, {}, {}, Date(0)});
    pin.imageType = type;
    return pin;
}

class PinnedImagesTest : public SharedFolderFixture, public ::testing::Test {
  protected:
    std::string images() const { return sharedFolder() + "/Pinned Images"; }
    // A file in the images folder whose modification time is `unixTime`.
    void place(const std::string& name, double unixTime = 1000) {
        // The result is dropped; the call is here so that the folder is ready before the file is
        // written into it.
        ClipboardPins::imagesFolder();
        platform::writeFileAtomically(images() + "/" + name, "x", 0600);
        // The time is set last because writing the file would replace it with the current one.
        setAge(name, unixTime);
    }
    void setAge(const std::string& name, double unixTime) {
        // The first value is the access time and the second the modification time; the cast drops
        // fractions of a second.
        struct utimbuf times {
            static_cast<time_t>(unixTime), static_cast<time_t>(unixTime)
        };
        ::utime((images() + "/" + name).c_str(), &times);
    }
    // Lists everything directly in the folder, hidden files, subfolders and links included, in no
    // fixed order. The tests therefore compare only the count.
    std::vector<std::string> imageFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(images()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(PinnedImagesTest, NamesComeFromTheIdAndTheExtensionTable) {
    // A missing type falls back to "png" and an unknown one to "data". The "../../evil" row shows
    // that the type's own text never reaches the path.
    const std::pair<std::optional<std::string>, const char*> table[] = {
        {std::nullopt, "png"},   {"public.jpeg", "jpg"},  {"Apple PNG pasteboard type", "png"},
        {"public.tiff", "tiff"}, {"public.heic", "heic"}, {"../../evil", "data"},
    };
    // Given in lower case here but expected in upper case in the file name.
    const UUID id = *UUID::fromString("ba7816bf-8f01-5fea-8141-40de5dae2223");
    for (const auto& [type, extension] : table)
        EXPECT_EQ(ClipboardPins::imageURL(imagePin(type, id)),
                  images() + "/BA7816BF-8F01-5FEA-8141-40DE5DAE2223." + extension);
    EXPECT_EQ(modeOf(images()), 0700u);
    auto text = PinRecord::textPin("a", {id, {}, {}, Date(0)});
    EXPECT_EQ(ClipboardPins::imageURL(text), std::nullopt);
    // An unknown kind has no image path either, even though the pin is otherwise unchanged.
    text.kind = "sticker";
    EXPECT_EQ(ClipboardPins::imageURL(text), std::nullopt);
}

TEST_F(PinnedImagesTest, WritingReplacesPrivatelyAndDeletingTakesOnlyImages) {
    const auto pin = imagePin("public.png");
    const auto path = *ClipboardPins::imageURL(pin);
    ASSERT_TRUE(ClipboardPins::writeImage("one", path));
    // The second write to the same path must replace the content and still leave the file readable
    // by its owner alone.
    ASSERT_TRUE(ClipboardPins::writeImage("two", path));
    EXPECT_EQ(*platform::readFile(path, 1 << 20), "two");
    EXPECT_EQ(modeOf(path), 0600u);

    // This text pin shares the image's id, so deleting it shows that the kind decides, not the id
    // alone.
    const auto text = PinRecord::textPin("a", {pin.id, {}, {}, Date(0)});
    ClipboardPins::deleteImages({text});
    EXPECT_TRUE(fs::exists(path));
    // The last pin never had a file; the list may hold such pins without stopping the deletion of
    // the others.
    ClipboardPins::deleteImages({text, pin, imagePin("public.png")});
    EXPECT_FALSE(fs::exists(path));

    // A regular file stands where the path needs a folder, so the write must fail and report
    // false.
    platform::writeFileAtomically(images() + "/blocker", "", 0600);
    EXPECT_FALSE(ClipboardPins::writeImage("x", images() + "/blocker/A.png"));
}

// Seven entries go in. The first sweep removes the old unprotected image and the link, leaving
// five; the second also removes the young image, leaving four.
TEST_F(PinnedImagesTest, SweepKeepsProtectedAndForeignFiles) {
    const auto kept = imagePin("public.png");
    const auto gone = UUID::random();
    place(kept.id.uuidString() + ".tiff");  // protected whatever its extension
    place(gone.uuidString() + ".png");      // old and unprotected
    place("notes.txt");
    place(".hidden");
    // Dated 1e10, this is five seconds after the first sweep's time, so it cannot have reached the
    // age of 3600 seconds.
    place(UUID::random().uuidString() + ".png", 1e10);  // younger than the age
    fs::create_directory(images() + "/" + UUID::random().uuidString());
    const auto target = temporary / "outside";
    platform::writeFileAtomically(target, "precious", 0600);
    const auto link = UUID::random().uuidString() + ".png";
    fs::create_symlink(target, images() + "/" + link);

    // The text pin carries the id of the old image and must not protect it. The sweep time lies
    // far ahead of the real clock, so the link made just now counts as old as well.
    ClipboardPins::sweepImages({kept, PinRecord::textPin("t", {gone, {}, {}, Date(0)})}, Date::fromUnixTime(1e10 - 5),
                               3600);
    EXPECT_EQ(imageFiles().size(), 5u);
    EXPECT_FALSE(fs::exists(images() + "/" + gone.uuidString() + ".png"));
    EXPECT_FALSE(fs::is_symlink(images() + "/" + link));  // the link goes, never its target
    EXPECT_EQ(*platform::readFile(target, 1 << 20), "precious");

    // One second after the young file's time and with an age of zero, its age no longer keeps it.
    ClipboardPins::sweepImages({kept}, Date::fromUnixTime(1e10 + 1), 0);
    EXPECT_EQ(imageFiles().size(), 4u);  // the young file too; the folder stays
}

// Legacy sources laid out in the test's folder.
class ClipboardImportTest : public PinnedImagesTest {
  protected:
    std::string talmir = temporary / "Talmir Clipboard";
    // Declared before `listener`, whose callback writes to it, so it is built first and destroyed
    // last.
    std::vector<std::string> posts;
    platform::DistributedNotificationCenter::Token listener = center->addObserver(
        std::string(SharedDocuments::changedNotification), std::nullopt,
        [this](const platform::DistributedNotification& n) { posts.push_back(n.object.value_or("")); });

    // Takes the whole document, not just the list, and also creates the images folder that the
    // import copies from.
    void writeTalmir(const Json& pins) {
        fs::create_directories(talmir + "/Pinned Images");
        platform::writeFileAtomically(talmir + "/Pins.json", pins.dump(), 0600);
    }
    // Builds one clipboard widget per list, after a note widget whose pinned text must be ignored.
    // The pinned list is itself JSON text stored as a string inside the JSON.
    static std::string clipboardWidgets(const std::vector<std::vector<std::string>>& lists) {
        Json widgets = Json::array();
        widgets.push_back(
            {{"id", UUID::random().uuidString()}, {"kind", "note"}, {"options", {{"pinned", "[\"n\"]"}}}});
        for (const auto& texts : lists)
            widgets.push_back({{"id", UUID::random().uuidString()},
                               {"kind", "clipboard"},
                               {"options", {{"pinned", Json(texts).dump()}}}});
        return widgets.dump();
    }
};

TEST_F(ClipboardImportTest, VeskPinnedTextsBecomeDatedPins) {
    const Date now(1000);
    // Five texts give three pins: the empty one and the second "a" are dropped. Dates step back by
    // one second per kept pin, so "b" gets `now - 1` although it is fourth in the input.
    auto pins = ClipboardPins::veskPins(clipboardWidgets({{"a", "", "a"}, {"b", " https://x.org "}}), now);
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[0].text, "a");
    EXPECT_EQ(pins[0].date, now);
    EXPECT_EQ(pins[1].date, now - 1);
    EXPECT_EQ(pins[2].kind, "link");
    EXPECT_EQ(pins[2].text, "https://x.org");
    // The id is derived from the text before trimming, spaces included. The length is given
    // because the NUL would otherwise end the string: 8 + 1 + 15 = 24.
    EXPECT_EQ(pins[2].id, PinRecord::stableID(std::string("vesk-pin\0 https://x.org ", 24)));

    // A pinned option that is a real array, not a string holding one, yields no pins.
    Json arrayOption = Json::array(
        {{{"id", UUID::random().uuidString()}, {"kind", "clipboard"}, {"options", {{"pinned", Json::array({"a"})}}}}});
    EXPECT_THAT(ClipboardPins::veskPins(arrayOption.dump(), now), IsEmpty());
}

// The widget texts are dated 2000 and 1999 at import, but "later" takes the stored date 5000 and
// leads. After it and "shared", 28 places remain for "t39" down to "t12".
TEST_F(ClipboardImportTest, MergeKeepsTheLatestThirtyAndLendsApplications) {
    Json talmirPins = Json::array();
    for (int i = 0; i < 40; ++i)
        talmirPins.push_back({{"kind", "text"}, {"text", "t" + std::to_string(i)}, {"date", i}});
    // Repeats "t39" with an older date. The newer pin keeps its place and date but takes the
    // application from this one.
    talmirPins.push_back({{"kind", "text"}, {"text", "t39"}, {"date", -5}, {"appID", "old.app"}, {"appName", "Old"}});
    talmirPins.push_back({{"kind", "text"}, {"text", "shared"}, {"date", 1}, {"appID", "t.app"}, {"appName", "T"}});
    talmirPins.push_back({{"kind", "text"}, {"text", "later"}, {"date", 5000}, {"appID", "own"}});
    writeTalmir({{"pins", talmirPins}});
    const Date now(2000);
    auto merged = ClipboardPins::importLegacy(clipboardWidgets({{"shared", "later"}}), talmir, now);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->pins.size(), 30u);
    EXPECT_EQ(merged->pins[0].text, "later");
    EXPECT_EQ(merged->pins[0].appID, "own");
    EXPECT_EQ(merged->pins[1].text, "shared");  // the Vesk pin, dated at the import
    EXPECT_EQ(merged->pins[1].appName, "T");
    EXPECT_EQ(merged->pins[2].text, "t39");
    EXPECT_EQ(merged->pins[2].appName, "Old");  // lent by an older duplicate past the thirtieth
    EXPECT_EQ(merged->pins.back().text, "t12");
}

TEST_F(ClipboardImportTest, OpeningImportsOnceCopiesImagesAndPostsOnce) {
    int calls = 0;
    auto nothing = [&] {
        ++calls;
        return std::optional<std::string>();
    };
    auto empty = ClipboardPins::makeDocument(nothing, nothing);
    ClipboardPins::makeDocument(nothing, nothing);
    loop.drain();
    // Two openings each ask both sources once. Finding nothing stores nothing, so the second
    // opening repeats the questions and no change is posted.
    EXPECT_EQ(calls, 4);  // no file yet, so every opening asks again
    EXPECT_EQ(empty->value(), ClipboardPins());
    EXPECT_THAT(posts, IsEmpty());

    // Only the first image pin gets a file. The other is dropped by the import, which is why three
    // pins are expected from four.
    const UUID withFile = UUID::random(), withoutFile = UUID::random();
    writeTalmir({{"pins",
                  {{{"id", withFile.uuidString()}, {"kind", "image"}, {"imageType", "public.jpeg"}, {"date", -1}},
                   {{"id", withoutFile.uuidString()}, {"kind", "image"}, {"date", -2}},
                   {{"kind", "text"}, {"text", "hello"}, {"date", -3}}}}});
    platform::writeFileAtomically(talmir + "/Pinned Images/" + withFile.uuidString() + ".jpg", "JPEG", 0600);
    const std::string vesk = clipboardWidgets({{"from vesk"}});
    auto document =
        ClipboardPins::makeDocument([&] { return std::optional(vesk); }, [&] { return std::optional(talmir); });
    loop.drain();
    EXPECT_EQ(document->revision(), 1);
    ASSERT_EQ(document->value().pins.size(), 3u);
    // The widget text is dated at the opening, which puts it ahead of the pins with negative
    // dates.
    EXPECT_EQ(document->value().pins[0].text, "from vesk");
    EXPECT_EQ(document->value().pins[1].id, withFile);
    EXPECT_EQ(*platform::readFile(images() + "/" + withFile.uuidString() + ".jpg", 1 << 20), "JPEG");
    EXPECT_THAT(posts, ElementsAre("clipboard-pins"));

    // Both sources still offer their pins, so a repeated import would show up as a second post.
    ClipboardPins::makeDocument([&] { return std::optional(vesk); }, [&] { return std::optional(talmir); });
    loop.drain();
    EXPECT_EQ(posts.size(), 1u);  // stored now: no second import
}

TEST_F(ClipboardImportTest, NestingPastSixtyFourLevelsIsSetAsideBeforeAnythingRecurses) {
    auto nothing = [] { return std::optional<std::string>(); };
    // Four levels (envelope, value, pins, pin) around an unknown member.
    auto stored = [&](std::size_t depth) {
        // The four outer levels are part of `depth`: 64 means 60 nested arrays, the deepest file
        // still read, and 65 means 61.
        writeText("clipboard-pins.json", R"({"revision":4,"value":{"pins":[{"kind":"text","text":"a","x":)" +
                                             std::string(depth - 4, '[') + std::string(depth - 4, ']') + "}]}}");
    };
    stored(64);
    EXPECT_EQ(ClipboardPins::makeDocument(nothing, nothing)->revision(), 4);
    // One level too many tests the limit itself; 50000 tests that the depth is checked before any
    // recursive reading. Both open as an empty document at revision 0.
    for (const std::size_t depth : {65, 50000}) {
        stored(depth);
        auto document = ClipboardPins::makeDocument(nothing, nothing);
        EXPECT_EQ(document->revision(), 0) << depth;
        EXPECT_EQ(document->value(), ClipboardPins()) << depth;
    }
    const auto names = files();
    // Each rejected file must be kept under its own new name, so the second does not overwrite the
    // first.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.starts_with("clipboard-pins (unreadable "); }),
              2);
}

TEST_F(ClipboardImportTest, ANamespaceTakesSourcesOnlyFromTheRedirectionKeys) {
    auto storage = std::make_shared<platform::PreferencesStorage>(temporary / "Preferences");
    platform::UserDefaults application(storage, "app.ostermere.mosaq");
    const std::string widgets = clipboardWidgets({{"vesk text"}});
    storage->setAppValue("widgets", platform::PropertyValue(platform::Data(widgets.begin(), widgets.end())),
                         "app.ostermere.vesk");
    // Without a namespace, both sources come from their usual places; this is checked first
    // because the namespace set below changes the answer.
    EXPECT_EQ(ClipboardPins::readVeskWidgets(application, storage), widgets);
    EXPECT_EQ(ClipboardPins::talmirClipboardFolder(application),
              SharedDocuments::applicationSupportFolder() + "/Pellucor Talmir/Clipboard");

    ASSERT_TRUE(SharedDocuments::setNamespace("W"));
    EXPECT_EQ(ClipboardPins::readVeskWidgets(application, storage), std::nullopt);
    EXPECT_EQ(ClipboardPins::talmirClipboardFolder(application), std::nullopt);
    writeTalmir({{"pins", {{{"kind", "text"}, {"text", "from talmir"}, {"date", 1}}}}});
    // Only the folder key is set, so the widget source stays empty although its data is still
    // stored. The single pin expected below proves that.
    application.set("legacyTalmirClipboard", talmir);
    auto document = ClipboardPins::makeDocument([&] { return ClipboardPins::readVeskWidgets(application, storage); },
                                                [&] { return ClipboardPins::talmirClipboardFolder(application); });
    ASSERT_EQ(document->value().pins.size(), 1u);
    EXPECT_EQ(document->value().pins[0].text, "from talmir");
    EXPECT_EQ(document->url(), sharedFolder() + "/W/clipboard-pins.json");
}

}  // namespace
}  // namespace pellucor::kit
