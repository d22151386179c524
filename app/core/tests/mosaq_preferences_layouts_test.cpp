/*
 * Checks the saved window layouts of MosaqPreferences from two sides: what the object reports and
 * what the defaults store holds under Keys::layouts. A test usually builds the preferences with
 * make(), changes layouts by id, and then compares layout() or layouts() with the stored JSON.
 * Tests about foreign or damaged lists store the raw value first and call make() afterwards,
 * because the list is read when the preferences are built. The rules they pin down are one layout
 * per id, one restoring layout per display, no write without a change, and no loss of stored text
 * that cannot be read.
 */
#include <nlohmann/json.hpp>

#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_window_engine.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/virtual_main_loop.h"
#include "preferences_fixture.h"

namespace pellucor {
namespace {

using Keys = MosaqPreferences::Keys;
using platform::PropertyValue;
using Setting = MosaqPreferences::Setting;

// The usable area is 25 lower than the frame, 775 against 800, while the widths are equal. Window
// frames in these tests are laid out within the usable area.
LayoutDisplay display(const std::string& id) {
    return LayoutDisplay{id, "Display " + id, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 775)};
}

// Equal arguments give equal layouts, since savedAt is fixed at 100, so tests can compare whole
// objects. The single window covers the left half of the area, 500 of 1000. Tests that need
// something else change the returned copy.
SavedLayout savedLayout(const std::string& id, const std::string& displayID, bool restores = false) {
    SavedLayout layout;
    layout.id = id;
    layout.name = "Layout " + id;
    layout.display = display(displayID);
    layout.windows = {LayoutWindow{"com.example.a", "A", std::nullopt, Rect(0, 0, 500, 775), 0}};
    layout.restoresOnConnect = restores;
    layout.savedAt = 100;
    return layout;
}

class LayoutsTest : public testing::PreferencesTest {
  protected:
    // Counts the writes of the list as observers hear them.
    void watch(MosaqPreferences& prefs) {
        // Only writes after this call are counted, so a test adds its starting layouts first and
        // then expects changes to begin at 0.
        subscription = prefs.changed().subscribe([this](Setting s) {
            if (s == Setting::layouts) ++changes;
        });
    }
    // Reads the stored JSON and not layouts(), so it also lists elements that did not read as
    // layouts, in stored order. Every element must have an "id", because the lookup on a const
    // element has no fallback for a missing key.
    std::vector<std::string> storedIDs() {
        std::vector<std::string> ids;
        for (const auto& element : storedJson(std::string(Keys::layouts)))
            ids.push_back(element["id"]);
        return ids;
    }

    // A member, so that the subscription outlives watch() and lasts for the rest of the test.
    platform::Subscription subscription;
    int changes = 0;
};

// Adding a known id drops the old layout and appends the new one: [a, b] plus a second "a" gives
// [b, a], not a replacement in the first place.
TEST_F(LayoutsTest, AddReplacesTheSameIdAtTheEnd) {
    auto prefs = make();
    prefs->addLayout(savedLayout("a", "D1"));
    prefs->addLayout(savedLayout("b", "D1"));
    auto renamed = savedLayout("a", "D2");
    renamed.name = "Again";
    prefs->addLayout(renamed);

    ASSERT_EQ(prefs->layouts().size(), 2u);
    EXPECT_EQ(prefs->layouts()[1], renamed);
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(prefs->layout("a"), renamed);
    EXPECT_EQ(prefs->layout("c"), std::nullopt);
}

TEST_F(LayoutsTest, RestoreOnConnectIsKeptToOneLayoutPerDisplay) {
    auto prefs = make();
    prefs->addLayout(savedLayout("a", "D1", true));
    prefs->addLayout(savedLayout("b", "D1"));
    prefs->addLayout(savedLayout("c", "D2", true));
    watch(*prefs);

    // "a" restores on D1, so switching "b" on must switch "a" off. Both changes go out as one
    // write, hence one notification, and "c" on D2 is not concerned.
    prefs->setRestoresOnConnect("b", true);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(prefs->layout("a")->restoresOnConnect);
    EXPECT_TRUE(prefs->layout("c")->restoresOnConnect);
    EXPECT_EQ(prefs->restoreOnConnectLayout("D1")->id, "b");
    // Element 0 is "a", which keeps its place in the list. The cleared flag has to reach the store
    // too, or the next instance would read two restoring layouts for D1.
    EXPECT_FALSE(storedJson(std::string(Keys::layouts))[0]["restoresOnConnect"]);

    // Switching "b" off does not hand the flag back to "a".
    prefs->setRestoresOnConnect("b", false);
    EXPECT_EQ(prefs->restoreOnConnectLayout("D1"), std::nullopt);  // the display still has layouts
}

TEST_F(LayoutsTest, RecaptureTakesTheNewDisplayAndTime) {
    // The savedAt check below compares times exactly, which needs a clock that stands still
    // between the recapture and the check. Here time moves only through loop.advance().
    platform::VirtualMainLoop loop;
    auto prefs = make();
    prefs->addLayout(savedLayout("a", "D1", true));
    prefs->addLayout(savedLayout("b", "D2", true));
    prefs->addLayout(savedLayout("c", "D2"));

    // Same display: restore stays on.
    const LayoutCapture same{display("D1"), {}};
    prefs->recaptureLayout("a", same);
    EXPECT_TRUE(prefs->layout("a")->restoresOnConnect);
    // The capture has no windows and names no application as unanswered, so the old window of
    // com.example.a is dropped.
    EXPECT_TRUE(prefs->layout("a")->windows.empty());
    EXPECT_EQ(prefs->layout("a")->savedAt, platform::Clock::current().now().timeIntervalSinceReferenceDate());

    // The same capture again still writes: the time moved on.
    watch(*prefs);
    loop.advance(5);
    prefs->recaptureLayout("a", same);
    EXPECT_EQ(changes, 1);

    // Another display: restore goes off; a restoring recapture of "c" onto
    // D2 turns off the other layout of D2.
    prefs->recaptureLayout("a", LayoutCapture{display("D2"), {}});
    // "b" already restores on D2. Keeping the flag on "a" would give that display two restoring
    // layouts.
    EXPECT_FALSE(prefs->layout("a")->restoresOnConnect);
    EXPECT_EQ(prefs->layout("a")->display.id, "D2");
    prefs->setRestoresOnConnect("c", true);
    EXPECT_FALSE(prefs->layout("b")->restoresOnConnect);
}

// A recapture merges two sources: applications that answered get their captured windows, and those
// listed as unanswered keep the windows of the old layout.
TEST_F(LayoutsTest, RecaptureKeepsTheWindowsOfAnApplicationThatDidNotAnswer) {
    platform::VirtualMainLoop loop;
    auto prefs = make();
    SavedLayout old = savedLayout("a", "D1");
    // Covers the right half of the old area: x 500 and width 500 out of 1000.
    old.windows.push_back(LayoutWindow{"com.example.b", "B", "Old B", Rect(500, 0, 500, 775), 0});
    prefs->addLayout(old);

    // A answered with a new window; B did not answer, and a stray window of
    // B's second process gives way to B's old ones.
    LayoutCapture capture{display("D1"),
                          {LayoutWindow{"com.example.a", "A", "New A", Rect(0, 0, 1000, 775), 0},
                           LayoutWindow{"com.example.b", "B", "Stray", Rect(0, 0, 10, 10), 0}},
                          {"com.example.b"}};
    // The display keeps its id D1 but doubles in width, so the windows carried over from the old
    // layout have to be scaled.
    capture.display.frame = Rect(0, 0, 2000, 800);
    capture.display.area = Rect(0, 0, 2000, 775);
    ASSERT_TRUE(prefs->recaptureLayout("a", capture));
    const auto stored = prefs->layout("a");
    ASSERT_TRUE(stored);
    const auto& windows = stored->windows;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, "New A");
    EXPECT_EQ(windows[1].title, "Old B");
    // Carried from the old usable area to the new one.
    EXPECT_TRUE(windows[1].frame.equalTo(Rect(1000, 0, 1000, 775)));
}

TEST_F(LayoutsTest, UnchangedUpdatesAndUnknownIdsWriteNothing) {
    auto prefs = make();
    prefs->addLayout(savedLayout("a", "D1"));
    watch(*prefs);
    const auto before = stored();

    // True means that the layout exists and has this name, not that something was written. The
    // unknown id "zz" below gives false.
    EXPECT_TRUE(prefs->renameLayout("a", "Layout a"));
    prefs->setRestoresOnConnect("a", false);
    prefs->clearLayoutShortcut("a");
    EXPECT_FALSE(prefs->renameLayout("zz", "x"));
    prefs->deleteLayout("zz");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored(), before);

    prefs->renameLayout("a", " spaced ");  // taken as given
    EXPECT_EQ(prefs->layout("a")->name, " spaced ");
}

// By default nlohmann::json throws when it dumps text that is not UTF-8, and the layouts are
// stored as one list. A single bad name kept in memory could therefore spoil every later write,
// which is why the text is checked before the list changes.
TEST_F(LayoutsTest, TextThatIsNotUtf8IsRefusedAndCostsNothing) {
    auto prefs = make();
    ASSERT_TRUE(prefs->addLayout(savedLayout("a", "D1")));
    watch(*prefs);
    const auto before = stored();
    const auto layoutsBefore = prefs->layouts();

    std::vector<SavedLayout> bad(5, savedLayout("b", "D1"));
    // Each entry breaks UTF-8 in its own way: ff and c0 never occur in it, ed a0 80 encodes a
    // surrogate, 80 is a continuation byte without a lead, and c3 is a lead byte whose second byte
    // is missing.
    bad[0].name = "Desk\xff";
    bad[1].windows[0].appName = "Mail\xc0\xc0";
    bad[2].windows[0].title = "\xed\xa0\x80";
    bad[3].display.name = "Studio\x80";
    bad[4] = savedLayout("a", "D1");  // a replacement of "a" keeps "a" when refused
    bad[4].name = "caf\xc3";
    for (const auto& layout : bad)
        EXPECT_FALSE(prefs->addLayout(layout)) << layout.name;
    EXPECT_FALSE(prefs->renameLayout("a", "Desk\xff"));
    // The display name comes in with the capture, so a recapture needs the same check as
    // addLayout().
    EXPECT_FALSE(prefs->recaptureLayout("a", LayoutCapture{bad[3].display, {}}));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(prefs->layouts(), layoutsBefore);

    // Nothing is left blocked behind them.
    EXPECT_TRUE(prefs->addLayout(savedLayout("b", "D1")));
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(LayoutsTest, DeletingTheLastLayoutRemovesTheKey) {
    auto prefs = make();
    prefs->addLayout(savedLayout("a", "D1"));
    // The same id again replaces the first layout, so one delete is enough to empty the list.
    prefs->addLayout(savedLayout("a", "D1"));
    prefs->deleteLayout("a");
    EXPECT_TRUE(prefs->layouts().empty());
    // An empty list is stored as no value at all, not as "[]".
    EXPECT_EQ(defaults().object(Keys::layouts), std::nullopt);
}

TEST_F(LayoutsTest, OneUnreadableLayoutCostsOnlyItselfAndIsKept) {
    // The middle element has an id and a name but no display, so it does not read as a layout
    // while its neighbours do.
    auto list = nlohmann::json::array(
        {savedLayout("a", "D1").toJson(), {{"id", "broken"}, {"name", "no display"}}, savedLayout("b", "D1").toJson()});
    storeText(std::string(Keys::layouts), list.dump());

    auto prefs = make();
    ASSERT_EQ(prefs->layouts().size(), 2u);
    EXPECT_EQ(prefs->layouts()[1].id, "b");

    prefs->deleteLayout("a");
    // A rewrite puts the layouts that were read first and the kept elements after them, so
    // "broken" moves from the middle to the end.
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"b", "broken"}));
    prefs->deleteLayout("b");
    // No readable layout is left, yet the key stays because it still carries the kept element.
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"broken"}));
}

TEST_F(LayoutsTest, AnUnreadableListIsLeftAloneThenSetAsideWholeByTheNextSave) {
    const std::string two =
        nlohmann::json::array({savedLayout("a", "D1").toJson(), savedLayout("b", "D1").toJson()}).dump();
    // Three kinds of damage: JSON cut short, valid JSON that is an object and no array, and a
    // value stored as text instead of data.
    const std::vector<PropertyValue> damaged = {
        PropertyValue(platform::Data(two.begin(), two.end() - 1)),  // the closing bracket dropped
        PropertyValue(platform::Data{'{', '}'}),
        PropertyValue("a list as text"),
    };
    const std::string aside = MosaqPreferences::setAsideKey(Keys::layouts);
    for (const auto& value : damaged) {
        SCOPED_TRACE(value.asString() ? *value.asString() : std::to_string(value.asData()->size()) + " bytes");
        // Removes the copy made in the previous pass, so the check below can only see what this
        // pass set aside.
        defaults().remove(aside);
        defaults().set(Keys::layouts, value);
        auto prefs = make();
        EXPECT_TRUE(prefs->layouts().empty());
        // None of these calls changes a layout. resetShortcuts() can clear shortcuts of layouts,
        // but with no layout read it has nothing to clear and must not write the list.
        prefs->setGap(4);
        prefs->setShortcut(KeyShortcut{KeyCode::l, KeyModifiers(11)}, WindowAction::leftHalf);
        prefs->resetShortcuts();
        EXPECT_EQ(defaults().object(Keys::layouts), value) << "changed before the layouts did";

        // Entries logged up to here do not count. The first save alone must log exactly one.
        platform::LogStore::shared().clear();
        prefs->addLayout(savedLayout("c", "D1"));
        EXPECT_EQ(storedIDs(), (std::vector<std::string>{"c"}));
        EXPECT_EQ(defaults().object(aside), value) << "not kept byte for byte";
        EXPECT_EQ(platform::LogStore::shared().entries("app.ostermere.mosaq", "preferences").size(), 1u);
        // The stored list is readable by now. Setting it aside again would replace the damaged
        // original with the list of "c".
        prefs->addLayout(savedLayout("d", "D1"));
        EXPECT_EQ(defaults().object(aside), value) << "set aside once, not at every save";
    }
}

TEST_F(LayoutsTest, ALayoutNestedTooDeepCostsOnlyItselfAndIsWrittenBackAsItWas) {
    // Put together as text and compared as text below, so the test never builds a JSON value
    // 87,000 levels deep itself.
    const std::string deep =
        R"({"id": "deep", "windows": )" + std::string(87'000, '[') + std::string(87'000, ']') + "}";
    storeText(std::string(Keys::layouts), "[" + savedLayout("a", "D1").toJson().dump() + ", " + deep + "]");
    auto prefs = make();
    ASSERT_EQ(prefs->layouts().size(), 1u);
    EXPECT_EQ(prefs->layouts()[0].id, "a");

    prefs->addLayout(savedLayout("b", "D1"));
    prefs->deleteLayout("a");
    // The list is written anew, with "," where the stored text had ", ", but the deep element
    // comes back character by character, including the spaces inside it.
    EXPECT_EQ(storedText(std::string(Keys::layouts)), "[" + savedLayout("b", "D1").toJson().dump() + "," + deep + "]");
    EXPECT_EQ(make()->layouts().size(), 1u);
}

TEST_F(LayoutsTest, ALaterLayoutWithATakenIdGetsAFreshOne) {
    SavedLayout second = savedLayout("a", "D2");
    second.name = "Second";
    storeText(std::string(Keys::layouts),
              nlohmann::json::array({savedLayout("a", "D1").toJson(), second.toJson()}).dump());
    platform::LogStore::shared().clear();
    auto prefs = make();
    ASSERT_EQ(prefs->layouts().size(), 2u);
    EXPECT_EQ(prefs->layouts()[0].id, "a");
    // The new id cannot be known in advance, so it is taken from the object and then looked for in
    // the log and in the store.
    const std::string fresh = prefs->layouts()[1].id;
    EXPECT_NE(fresh, "a");
    EXPECT_EQ(prefs->layout(fresh)->name, "Second");
    auto entries = platform::LogStore::shared().entries("app.ostermere.mosaq", "preferences");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find(fresh), std::string::npos);

    // With two layouts called "a" a delete could not tell them apart. Here it removes the first
    // and leaves the renumbered one, whose new id is also what gets stored.
    prefs->deleteLayout("a");
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{fresh}));
}

}  // namespace
}  // namespace pellucor
