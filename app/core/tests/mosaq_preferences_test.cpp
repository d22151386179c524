/*
 * Checks the single settings of MosaqPreferences: their defaults, how stored values are read, what
 * the setters accept, and the one-time setup of the login item. Raw values go into the store
 * through defaults() before make(), because the settings are read when the object is built.
 * Reading never repairs the store: a malformed value gives the default in memory and stays as it
 * is until a setter changes that setting. The setters round, clamp or refuse their input first and
 * then compare it with the value held, so an equal value causes neither a write nor a
 * notification. Comparing stored() before and after a call shows that nothing was written.
 */
#include "app/core/mosaq_preferences.h"

#include <cmath>
#include <limits>

#include "platform/foundation/files.h"
#include "platform/foundation/logger.h"
#include "preferences_fixture.h"

namespace pellucor {
namespace {

using platform::PropertyValue;
using Keys = MosaqPreferences::Keys;
using Setting = MosaqPreferences::Setting;

class MosaqPreferencesTest : public testing::PreferencesTest {};

TEST_F(MosaqPreferencesTest, EmptyStoreGivesTheDefaults) {
    auto prefs = make();
    EXPECT_TRUE(prefs->isEnabled());
    EXPECT_TRUE(prefs->shortcutOverrides().empty());
    EXPECT_EQ(prefs->gap(), 0);
    EXPECT_EQ(prefs->repeatMode(), RepeatMode::cycleSizes);
    EXPECT_TRUE(prefs->animates());
    EXPECT_TRUE(prefs->ignoredApps().empty());
    EXPECT_TRUE(prefs->snapAreasOn());
    EXPECT_EQ(prefs->landscapeAreas(), SnapAreaLayout::landscape());
    EXPECT_EQ(prefs->portraitAreas(), SnapAreaLayout::portrait());
    EXPECT_EQ(prefs->skipKey(), SnapSkipKey::none);
    EXPECT_TRUE(prefs->showsLabel());
    EXPECT_EQ(prefs->todoApp(), std::nullopt);
    EXPECT_FALSE(prefs->todoOn());
    EXPECT_EQ(prefs->todoStrip(), (TodoStrip{TodoStrip::Side::right, 400}));
    EXPECT_EQ(prefs->anywhere(), (AnywhereSettings{true, KeyModifiers(3)}));
    EXPECT_FALSE(prefs->macTilingHandover());
    EXPECT_FALSE(prefs->welcomeFinished());
    EXPECT_EQ(prefs->pickerGrid(), PickerGrid(6, 4));
    EXPECT_TRUE(prefs->layouts().empty());
    // Building the object and asking for every value above must not write the defaults into the
    // store.
    EXPECT_TRUE(stored().empty());
}

TEST_F(MosaqPreferencesTest, StoredGapIsRoundedAndClamped) {
    // The range is 0 to 24 in whole steps: 30 is cut to 24, -4 is raised to 0 and 7.5 rounds to 8.
    // An integer is as good as a double, but the text "8" is no number and gives the default 0, as
    // does NaN.
    const std::pair<PropertyValue, double> cases[] = {
        {PropertyValue(30.0), 24}, {PropertyValue(-4.0), 0}, {PropertyValue(7.5), 8},
        {PropertyValue(12), 12},   {PropertyValue("8"), 0},  {PropertyValue(std::nan("")), 0},
    };
    for (const auto& [value, expected] : cases) {
        defaults().set(Keys::gap, value);
        // A new instance for each case, since one that exists already would keep the gap it read
        // first.
        EXPECT_EQ(make()->gap(), expected);
    }
}

TEST_F(MosaqPreferencesTest, SetGapRoundsClampsAndSkipsEqualValues) {
    // Reads as 24 while the store goes on holding 30, so the stored number tells whether a setter
    // has written.
    defaults().set(Keys::gap, PropertyValue(30.0));
    auto prefs = make();
    prefs->setGap(24.4);  // already 24: nothing written
    EXPECT_EQ(defaults().number(Keys::gap), 30.0);

    // Halves round away from zero, so 2.5 gives 3 where rounding to even would give 2. The
    // negative value below ends at 0 through the clamp.
    prefs->setGap(2.5);
    EXPECT_EQ(prefs->gap(), 3);
    EXPECT_EQ(defaults().number(Keys::gap), 3.0);
    prefs->setGap(-2.5);
    EXPECT_EQ(prefs->gap(), 0);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Starting from 10 makes the fall to 0 a real change that has to be written. Note that
        // infinity gives 0 too, and not the upper limit of 24.
        prefs->setGap(10);
        prefs->setGap(bad);
        EXPECT_EQ(prefs->gap(), 0);
        EXPECT_EQ(defaults().number(Keys::gap), 0.0);
    }
}

TEST_F(MosaqPreferencesTest, MalformedValuesGiveDefaultsAndAreNotWrittenBack) {
    auto d = defaults();
    d.set(Keys::enabled, PropertyValue(2));
    d.set(Keys::repeatMode, PropertyValue("CycleSizes"));
    d.set(Keys::skipKey, PropertyValue("Command"));
    // Lists are read element by element: the number is skipped and "a" stays.
    d.set(Keys::ignoredApps, PropertyValue(platform::PropertyArray{PropertyValue("a"), PropertyValue(1)}));
    d.set(Keys::anywhere, PropertyValue("yes"));
    // An empty modifier set is not accepted from the store either, so the standard set of 3 is
    // used.
    d.set(Keys::anywhereModifiers, PropertyValue(0));
    d.set(Keys::todoApp, PropertyValue(""));
    d.set(Keys::pickerGrid, PropertyValue("6 by 4"));
    storeText(std::string(Keys::landscapeAreas), R"({"top": 3})");
    // A strip is read as a whole. The unknown side also discards the width of 300, and the result
    // is the standard strip with 400.
    storeText(std::string(Keys::todoStrip), R"({"side": "up", "width": 300})");
    // Taken before make(), so the comparison at the end covers both the reading and the getters.
    const auto before = stored();

    auto prefs = make();
    EXPECT_TRUE(prefs->isEnabled());
    EXPECT_EQ(prefs->repeatMode(), RepeatMode::cycleSizes);
    EXPECT_EQ(prefs->skipKey(), SnapSkipKey::none);
    EXPECT_EQ(prefs->ignoredApps(), std::vector<std::string>{"a"});
    EXPECT_EQ(prefs->anywhere(), (AnywhereSettings{true, KeyModifiers(3)}));
    EXPECT_EQ(prefs->todoApp(), std::nullopt);
    EXPECT_EQ(prefs->pickerGrid(), PickerGrid::standard());
    EXPECT_EQ(prefs->landscapeAreas(), SnapAreaLayout::landscape());
    EXPECT_EQ(prefs->todoStrip(), TodoStrip::standard);
    EXPECT_EQ(stored(), before);
}

TEST_F(MosaqPreferencesTest, StoredValuesReadBack) {
    auto d = defaults();
    // A stored integer 0 reads as false.
    d.set(Keys::enabled, PropertyValue(0));
    d.set(Keys::repeatMode, PropertyValue("acrossAndCycle"));
    d.set(Keys::skipKey, PropertyValue("shift"));
    // The order of the list is kept, not sorted.
    d.set(Keys::ignoredApps, PropertyValue(platform::PropertyArray{PropertyValue("b"), PropertyValue("a")}));
    d.set(Keys::anywhereModifiers, PropertyValue(9));
    d.set(Keys::pickerGrid, PropertyValue("12x8"));
    // "middle" is no area of the layout and is skipped, without harm to "top" beside it.
    storeText(std::string(Keys::portraitAreas), R"({"top": "action:leftHalf", "middle": "action:maximize"})");

    auto prefs = make();
    EXPECT_FALSE(prefs->isEnabled());
    EXPECT_EQ(prefs->repeatMode(), RepeatMode::acrossAndCycle);
    EXPECT_EQ(prefs->skipKey(), SnapSkipKey::shift);
    EXPECT_EQ(prefs->ignoredApps(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(prefs->anywhere().modifiers, KeyModifiers(9));
    EXPECT_EQ(prefs->pickerGrid(), PickerGrid(12, 8));
    // Starts from an empty layout and not from portrait(): areas that the stored text does not
    // name are not filled in from the standard layout.
    SnapAreaLayout expected;
    expected.setChoice(SnapDirectional::top, SnapAreaChoice::ofAction(WindowAction::leftHalf));
    EXPECT_EQ(prefs->portraitAreas(), expected);
}

TEST_F(MosaqPreferencesTest, SettersWriteThroughAndNotifyOnlyOnChange) {
    auto prefs = make();
    std::vector<Setting> heard;
    auto subscription = prefs->changed().subscribe([&](Setting s) { heard.push_back(s); });

    // These four calls pass the values already in force on an empty store, so nobody is told and
    // no key appears.
    prefs->setEnabled(true);
    prefs->setRepeatMode(RepeatMode::cycleSizes);
    prefs->setSkipKey(SnapSkipKey::none);
    prefs->setPickerGrid(6, 4);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(stored().empty());

    prefs->setEnabled(false);
    prefs->setRepeatMode(RepeatMode::off);
    prefs->setSkipKey(SnapSkipKey::option);
    prefs->setAnimates(false);
    prefs->setShowsLabel(false);
    prefs->setSnapAreasOn(false);
    prefs->setMacTilingHandover(true);
    // Clamped to 24 columns and 1 row, which is stored as "24x1".
    prefs->setPickerGrid(30, 0);
    prefs->markWelcomeFinished();
    prefs->markWelcomeFinished();
    prefs->setPickerGrid(99, -3);  // clamps to the grid already kept

    // The settings appear in the order of the calls, each once. The second markWelcomeFinished()
    // and the last setPickerGrid() changed nothing and are absent.
    EXPECT_EQ(heard, (std::vector<Setting>{Setting::isEnabled, Setting::repeatMode, Setting::skipKey, Setting::animates,
                                           Setting::showsLabel, Setting::snapAreasOn, Setting::macTilingHandover,
                                           Setting::pickerGrid, Setting::welcomeFinished}));
    auto d = defaults();
    EXPECT_EQ(d.object(Keys::enabled), PropertyValue(false));
    EXPECT_EQ(d.string(Keys::repeatMode), "off");
    EXPECT_EQ(d.string(Keys::skipKey), "option");
    EXPECT_EQ(d.string(Keys::pickerGrid), "24x1");
    EXPECT_EQ(d.object(Keys::welcomeFinished), PropertyValue(true));
}

TEST_F(MosaqPreferencesTest, IgnoredApps) {
    auto prefs = make();
    prefs->setIgnored("", true);
    EXPECT_TRUE(stored().empty());
    prefs->setIgnored("a", true);
    prefs->setIgnored("b", true);
    const auto before = stored();
    // Adding an entry that is there and removing one that is not both leave the store alone.
    prefs->setIgnored("a", true);
    prefs->setIgnored("c", false);
    EXPECT_EQ(stored(), before);

    // The setters above produce no duplicates, so a list with "x" twice has to be stored directly
    // and read by a new instance.
    defaults().set(Keys::ignoredApps,
                   PropertyValue(platform::PropertyArray{PropertyValue("x"), PropertyValue("b"), PropertyValue("x")}));
    auto reread = make();
    // Takes out every copy: x, b, x becomes b. Removing only the first would leave the application
    // ignored.
    reread->setIgnored("x", false);
    EXPECT_EQ(reread->ignoredApps(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(defaults().stringArray(Keys::ignoredApps), (std::vector<std::string>{"b"}));
}

TEST_F(MosaqPreferencesTest, IgnoredAppsReadOneByOneAndKeepWhatDidNotRead) {
    using platform::PropertyArray;
    // Written as another program might: the store itself refuses text with a NUL.
    const PropertyValue list(PropertyArray{"com.example.mail", "", std::string("a\0b", 3), 5, "com.example.notes"});
    ASSERT_TRUE(platform::createFolders(folder));
    // Writes the encoded file of the domain directly, before make() reads it, since the store
    // would not take this list through set().
    ASSERT_TRUE(platform::writeFileAtomically(
        storage->pathOf(domain), platform::encodePropertyList({{std::string(Keys::ignoredApps), list}}).value()));
    auto prefs = make();
    EXPECT_EQ(prefs->ignoredApps(), (std::vector<std::string>{"com.example.mail", "com.example.notes"}));

    ASSERT_TRUE(prefs->setIgnored("com.example.preview", true));
    // The identifiers that were read come first, with the new one at their end, followed by the
    // unread elements the store can hold, "" and 5. The text with the NUL is left out.
    EXPECT_EQ(defaults().object(Keys::ignoredApps),
              PropertyValue(PropertyArray{"com.example.mail", "com.example.notes", "com.example.preview", "", 5}));
    // The element the store cannot hold is kept with the whole list as it was.
    auto aside = defaults().data(MosaqPreferences::setAsideKey(Keys::ignoredApps));
    ASSERT_TRUE(aside);
    // This copy is an encoded property list that has the setting's key at the top, so it must be
    // decoded and looked up by that key.
    auto kept = platform::decodePropertyList(std::string(aside->begin(), aside->end()));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)[std::string(Keys::ignoredApps)], list);

    auto reread = make();
    EXPECT_EQ(reread->ignoredApps(),
              (std::vector<std::string>{"com.example.mail", "com.example.notes", "com.example.preview"}));
    // A removal carries the unread elements along just as an addition does.
    reread->setIgnored("com.example.mail", false);
    EXPECT_EQ(defaults().object(Keys::ignoredApps),
              PropertyValue(PropertyArray{"com.example.notes", "com.example.preview", "", 5}));
}

TEST_F(MosaqPreferencesTest, IgnoredAppsThatAreNoListAreSetAsideByTheNextChange) {
    defaults().set(Keys::ignoredApps, PropertyValue("com.example.mail"));
    auto prefs = make();
    EXPECT_TRUE(prefs->ignoredApps().empty());
    prefs->setIgnored("com.example.notes", true);
    EXPECT_EQ(defaults().stringArray(Keys::ignoredApps), std::vector<std::string>{"com.example.notes"});
    // The old value can be held by the store, so it is set aside as the plain string it was,
    // without being encoded.
    EXPECT_EQ(defaults().string(MosaqPreferences::setAsideKey(Keys::ignoredApps)), "com.example.mail");
}

TEST_F(MosaqPreferencesTest, BundleIdentifiersThatAreNotPlainTextAreRefused) {
    auto prefs = make();
    ASSERT_TRUE(prefs->setIgnored("com.example.a", true));
    ASSERT_TRUE(prefs->setTodoApp(std::string("com.example.todo")));
    int changes = 0;
    auto subscription = prefs->changed().subscribe([&](MosaqPreferences::Setting) { ++changes; });
    const auto before = stored();

    // The first two are not UTF-8. The third is, but contains a NUL and is refused as well.
    for (const std::string& bad : {std::string("ab\xff"), std::string("\xc0\xc0"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(prefs->setIgnored(bad, true));
        EXPECT_FALSE(prefs->setTodoApp(bad));
    }
    // Empty text is an error here, whereas setTodoApp() takes it as a request to clear the
    // application.
    EXPECT_FALSE(prefs->setIgnored("", true));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(prefs->ignoredApps(), (std::vector<std::string>{"com.example.a"}));
    EXPECT_EQ(prefs->todoApp(), "com.example.todo");
    // Letters beyond ASCII are fine when properly encoded, so the rule is valid UTF-8 without NUL
    // and not ASCII only.
    EXPECT_TRUE(prefs->setIgnored("com.example.caf\u00e9", true));
}

TEST_F(MosaqPreferencesTest, TodoNeedsAnApplication) {
    auto prefs = make();
    // Without an application the switch cannot be turned on. The call is ignored and nothing is
    // stored.
    prefs->setTodoOn(true);
    EXPECT_FALSE(prefs->todoOn());
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(prefs->isTargetAvailable(TodoCommand::toggleTodo));
    EXPECT_TRUE(prefs->isTargetAvailable(ShortcutTarget::sizePicker()));

    prefs->setTodoApp("com.example.todo");
    EXPECT_TRUE(prefs->isTargetAvailable(TodoCommand::toggleTodo));
    EXPECT_FALSE(prefs->isTargetAvailable(TodoCommand::reflowTodo));
    EXPECT_EQ(prefs->activeTodoStrip(), std::nullopt);
    prefs->setTodoOn(true);
    prefs->setTodoStrip(TodoStrip::Side::left, 0.25);
    EXPECT_TRUE(prefs->isTargetAvailable(TodoCommand::reflowTodo));
    EXPECT_EQ(prefs->activeTodoStrip(), (TodoStrip{TodoStrip::Side::left, 0.25}));
    EXPECT_EQ(storedJson(std::string(Keys::todoStrip)), nlohmann::json::parse(R"({"side":"left","width":0.25})"));

    prefs->setTodoApp("");
    EXPECT_EQ(prefs->todoApp(), std::nullopt);
    EXPECT_FALSE(prefs->todoOn());
    EXPECT_EQ(defaults().object(Keys::todoApp), std::nullopt);
    EXPECT_EQ(defaults().object(Keys::todoOn), PropertyValue(false));
}

// setTodoOn() refuses this combination, but the store can still contain it. The flag is reported
// as read, so code that needs a strip must ask activeTodoStrip(), which checks for the application
// too.
TEST_F(MosaqPreferencesTest, TodoOnReadWithoutAnApplicationStaysHarmless) {
    defaults().set(Keys::todoOn, PropertyValue(true));
    auto prefs = make();
    EXPECT_TRUE(prefs->todoOn());
    EXPECT_EQ(prefs->activeTodoStrip(), std::nullopt);
    EXPECT_FALSE(prefs->isTargetAvailable(TodoCommand::reflowTodo));
}

TEST_F(MosaqPreferencesTest, MoveFromAnywhereRefusesAnEmptyModifierSet) {
    auto prefs = make();
    // The call is refused as a whole: isOn stays true, although switching it off would have been
    // acceptable by itself.
    prefs->setAnywhere(false, KeyModifiers(0));
    EXPECT_TRUE(prefs->anywhere().isOn);
    EXPECT_TRUE(stored().empty());

    prefs->setAnywhere(false, KeyModifiers(10));
    EXPECT_EQ(prefs->anywhere(), (AnywhereSettings{false, KeyModifiers(10)}));
    EXPECT_EQ(defaults().object(Keys::anywhere), PropertyValue(false));
    EXPECT_EQ(defaults().integer(Keys::anywhereModifiers), 10);
}

TEST_F(MosaqPreferencesTest, ModifierValuesOutsideTheFourKeysReadAsTheStandardSet) {
    // The four keys take up the values 1 to 15. A value beyond them is rejected and not masked:
    // the lowest four bits of -1 would be 15, a valid set, but the standard set is expected.
    for (std::int64_t raw : {16, -1, 1 << 20, 19}) {
        defaults().set(Keys::anywhereModifiers, PropertyValue(raw));
        EXPECT_EQ(make()->anywhere().modifiers, AnywhereSettings::standardModifiers()) << raw;
    }
    defaults().set(Keys::anywhereModifiers, PropertyValue(15));
    auto prefs = make();
    EXPECT_EQ(prefs->anywhere().modifiers, KeyModifiers(15));
    // The starting value of 15 differs from the standard set, so this shows that a refused set
    // leaves the current one in place and does not reset it.
    prefs->setAnywhere(true, KeyModifiers(16));
    EXPECT_EQ(prefs->anywhere().modifiers, KeyModifiers(15));
    EXPECT_EQ(defaults().integer(Keys::anywhereModifiers), 15);
}

TEST_F(MosaqPreferencesTest, SnapAreas) {
    auto prefs = make();
    const auto current = SnapAreaLayout::landscape().choice(SnapDirectional::top);
    // Sets the choice that is already standard for this area, so it counts as no change.
    prefs->setSnapArea(current, SnapDirectional::top, ScreenOrientation::landscape);
    EXPECT_TRUE(stored().empty());

    // The two orientations are separate settings under separate keys, so the landscape layout must
    // not move.
    prefs->setSnapArea(SnapAreaChoice::none(), SnapDirectional::top, ScreenOrientation::portrait);
    EXPECT_EQ(prefs->snapAreaLayout(ScreenOrientation::portrait).choice(SnapDirectional::top), SnapAreaChoice::none());
    EXPECT_EQ(storedJson(std::string(Keys::portraitAreas))["top"], "none");
    EXPECT_EQ(prefs->snapAreaLayout(ScreenOrientation::landscape), SnapAreaLayout::landscape());

    prefs->resetSnapAreas(ScreenOrientation::portrait);
    EXPECT_EQ(prefs->portraitAreas(), SnapAreaLayout::portrait());
    // A reset removes the key instead of storing the standard layout.
    EXPECT_EQ(defaults().object(Keys::portraitAreas), std::nullopt);

    // Stored behind the back of the existing object, which still holds the standard layout in
    // memory. The reset must therefore not stop at comparing values, as setSnapArea() does.
    storeText(std::string(Keys::landscapeAreas), "{}");
    prefs->resetSnapAreas(ScreenOrientation::landscape);  // already standard: still removes
    EXPECT_EQ(defaults().object(Keys::landscapeAreas), std::nullopt);
}

TEST_F(MosaqPreferencesTest, SettingsPersistIntoTheNextInstance) {
    {
        auto prefs = make();
        prefs->setGap(6);
        prefs->setTodoApp("com.example.todo");
        prefs->setTodoOn(true);
        prefs->setSnapArea(SnapAreaChoice::ofAction(WindowAction::center), SnapDirectional::bottom,
                           ScreenOrientation::landscape);
        prefs->setAnywhere(true, KeyModifiers(11));
    }
    // Brings pending changes to the files. Without it the second storage below might read files
    // that lack them.
    ASSERT_TRUE(storage->flush());
    // A storage of its own reads the files as another process would.
    MosaqPreferences prefs(platform::UserDefaults(std::make_shared<platform::PreferencesStorage>(folder), domain));
    EXPECT_EQ(prefs.gap(), 6);
    // The strip itself was never set, so the standard one is active, and only because both the
    // application and the switch came through.
    EXPECT_EQ(prefs.activeTodoStrip(), TodoStrip::standard);
    EXPECT_EQ(prefs.landscapeAreas().choice(SnapDirectional::bottom), SnapAreaChoice::ofAction(WindowAction::center));
    EXPECT_EQ(prefs.anywhere().modifiers, KeyModifiers(11));
}

// The stored flag makes the second call do nothing, so the item is registered once.
TEST_F(MosaqPreferencesTest, LoginItemIsSetUpOnce) {
    auto prefs = make();
    prefs->setUpLoginItemOnce();
    prefs->setUpLoginItemOnce();
    EXPECT_EQ(desktop->loginItemRegistrations(), 1);
    EXPECT_EQ(defaults().object(Keys::loginItemSetUp), PropertyValue(true));
}

TEST_F(MosaqPreferencesTest, LoginItemWaitingForApprovalIsLeftAlone) {
    // An item waiting for approval is not registered again, but the setup still counts as done and
    // is not attempted later.
    desktop->forceLoginItemStatus(platform::LoginItemStatus::requiresApproval);
    make()->setUpLoginItemOnce();
    EXPECT_EQ(desktop->loginItemRegistrations(), 0);
    EXPECT_EQ(defaults().object(Keys::loginItemSetUp), PropertyValue(true));
}

TEST_F(MosaqPreferencesTest, LoginItemFailures) {
    auto prefs = make();
    // The failure applies to the next login item call only, so the retry below succeeds without
    // further preparation.
    desktop->failNextLoginItemCall("no service");
    auto failed = prefs->setUpLoginItemOnce();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "no service");
    // The flag must stay unset after a failure. Were it written first, the retry would be skipped
    // and the item never registered.
    EXPECT_EQ(defaults().object(Keys::loginItemSetUp), std::nullopt);
    // Tried again, and only then marked as set up.
    EXPECT_TRUE(prefs->setUpLoginItemOnce().ok());
    EXPECT_EQ(desktop->loginItemRegistrations(), 1);
    EXPECT_EQ(defaults().object(Keys::loginItemSetUp), PropertyValue(true));

    auto fresh = make();
    desktop->failNextLoginItemCall("denied");
    auto result = fresh->setOpensAtLogin(true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "denied");
    EXPECT_TRUE(fresh->setOpensAtLogin(true).ok());
    // One registration comes from the retried setup and one from setOpensAtLogin(true), which
    // registers even though the setup did so before. The two failed calls are not counted.
    EXPECT_EQ(desktop->loginItemRegistrations(), 2);
}

}  // namespace
}  // namespace pellucor
