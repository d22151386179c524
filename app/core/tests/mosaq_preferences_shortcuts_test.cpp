#include <nlohmann/json.hpp>

#include "app/core/mosaq_preferences.h"
#include "preferences_fixture.h"

namespace pellucor {
namespace {

using Keys = MosaqPreferences::Keys;

constexpr KeyModifiers controlOption{3};
constexpr KeyModifiers ctrlOptCmd{11};

// Has no windows, and uses the id as the name as well, because only the id and the shortcut matter
// in these tests.
SavedLayout layoutWith(const std::string& id, std::optional<KeyShortcut> shortcut) {
    SavedLayout layout;
    layout.id = id;
    layout.name = id;
    layout.shortcut = shortcut;
    layout.display = LayoutDisplay{"D1", "Display", Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)};
    return layout;
}

class ShortcutsTest : public testing::PreferencesTest {
  protected:
    nlohmann::json storedTable() { return storedJson(std::string(Keys::shortcuts)); }
    // Goes through the type's own JSON conversion, so the expected tables do not repeat its stored
    // form.
    nlohmann::json keysJson(KeyShortcut keys) { return nlohmann::json(keys); }
};

TEST_F(ShortcutsTest, EmptyStoreGivesTheRecommendedSet) {
    auto prefs = make();
    auto keys = prefs->effectiveHotKeys();
    // Catches surplus entries, which the loop below would miss: it looks up only targets that have
    // a recommendation.
    EXPECT_EQ(keys.size(), 25u);
    for (const auto& target : ShortcutTarget::all()) {
        EXPECT_EQ(prefs->shortcut(target), target.defaultShortcut()) << target;
        EXPECT_TRUE(prefs->usesDefaultShortcut(target));
        if (auto recommended = target.defaultShortcut()) {
            EXPECT_EQ(keys.at(target), *recommended);
        }
    }
    EXPECT_EQ(prefs->actionShortcut(WindowAction::leftHalf), (KeyShortcut{KeyCode::leftArrow, controlOption}));
}

TEST_F(ShortcutsTest, TakingAnotherTargetsKeysLeavesItWithNone) {
    auto prefs = make();
    const KeyShortcut rightArrow{KeyCode::rightArrow, controlOption};
    // These keys are the recommended ones of rightHalf, which holds them without any stored entry.
    prefs->setShortcut(rightArrow, WindowAction::leftHalf);

    EXPECT_EQ(prefs->actionShortcut(WindowAction::leftHalf), rightArrow);
    EXPECT_EQ(prefs->actionShortcut(WindowAction::rightHalf), std::nullopt);
    EXPECT_FALSE(prefs->usesDefaultShortcut(WindowAction::rightHalf));
    // The null for rightHalf is needed. Without it the target would fall back to its
    // recommendation, the very keys leftHalf has just taken.
    EXPECT_EQ(storedTable(), (nlohmann::json{{"leftHalf", keysJson(rightArrow)}, {"rightHalf", nullptr}}));
    EXPECT_EQ(prefs->shortcutOwner(rightArrow, WindowAction::rightHalf), ShortcutTarget(WindowAction::leftHalf));
}

TEST_F(ShortcutsTest, BackToTheRecommendedShortcutRemovesTheEntry) {
    auto prefs = make();
    prefs->setShortcut(KeyShortcut{KeyCode::l, ctrlOptCmd}, WindowAction::leftHalf);
    // Choosing the recommended keys by hand takes the entry out instead of storing an equal one,
    // so usesDefaultShortcut() is true again.
    prefs->setShortcut(KeyShortcut{KeyCode::leftArrow, controlOption}, WindowAction::leftHalf);
    EXPECT_TRUE(prefs->usesDefaultShortcut(WindowAction::leftHalf));
    EXPECT_EQ(storedTable(), nlohmann::json::object());
}

TEST_F(ShortcutsTest, ClearingKeepsAnExplicitNoneOnlyWhereARecommendationExists) {
    auto prefs = make();
    prefs->setShortcut(KeyShortcut{KeyCode::l, ctrlOptCmd}, WindowAction::moveLeft);
    prefs->setShortcut(std::nullopt, TodoCommand::toggleTodo);
    // moveLeft has no recommendation, so "no keys" is already its default and the entry simply
    // goes. toggleTodo has one and needs the stored null to stay without keys.
    prefs->setShortcut(std::nullopt, WindowAction::moveLeft);

    EXPECT_EQ(storedTable(), (nlohmann::json{{"toggleTodo", nullptr}}));
    EXPECT_EQ(prefs->shortcut(TodoCommand::toggleTodo), std::nullopt);
    EXPECT_TRUE(prefs->usesDefaultShortcut(WindowAction::moveLeft));
    EXPECT_FALSE(prefs->effectiveHotKeys().contains(TodoCommand::toggleTodo));
}

TEST_F(ShortcutsTest, LayoutsTakeAndLoseKeys) {
    auto prefs = make();
    prefs->addLayout(layoutWith("L1", std::nullopt));
    const KeyShortcut space{KeyCode::space, controlOption};

    // These are the recommended keys of the size picker. The layout list gets the shortcut and the
    // table gets a null for the picker.
    prefs->setShortcut(space, ShortcutTarget::layout("L1"));
    EXPECT_EQ(prefs->shortcut(ShortcutTarget::sizePicker()), std::nullopt);
    EXPECT_EQ(prefs->layout("L1")->shortcut, space);
    EXPECT_EQ(storedTable(), (nlohmann::json{{"sizePicker", nullptr}}));
    EXPECT_EQ(storedJson(std::string(Keys::layouts))[0]["shortcut"], keysJson(space));
    EXPECT_EQ(prefs->effectiveHotKeys().at(ShortcutTarget::layout("L1")), space);
    EXPECT_FALSE(prefs->usesDefaultShortcut(ShortcutTarget::layout("L1")));

    // The way back undoes both: the layout loses its shortcut, and the picker's null is dropped
    // because its keys equal the recommendation again.
    prefs->setShortcut(space, ShortcutTarget::sizePicker());
    EXPECT_EQ(prefs->layout("L1")->shortcut, std::nullopt);
    // A layout without a shortcut is stored without the field, not with a null as in the table.
    EXPECT_FALSE(storedJson(std::string(Keys::layouts))[0].contains("shortcut"));
    EXPECT_TRUE(prefs->usesDefaultShortcut(ShortcutTarget::sizePicker()));
}

TEST_F(ShortcutsTest, AssigningToAMissingLayoutFreesNobody) {
    auto prefs = make();
    // The layout has to be looked up before the keys are taken from their holder. Otherwise the
    // size picker would lose them to a target that does not exist.
    prefs->setShortcut(KeyShortcut{KeyCode::space, controlOption}, ShortcutTarget::layout("gone"));
    EXPECT_EQ(prefs->shortcut(ShortcutTarget::sizePicker()), (KeyShortcut{KeyCode::space, controlOption}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(ShortcutsTest, ResetClearsOnlyClashingLayoutShortcuts) {
    auto prefs = make();
    prefs->addLayout(layoutWith("A", KeyShortcut{KeyCode::leftArrow, controlOption}));
    prefs->addLayout(layoutWith("B", KeyShortcut{KeyCode::l, ctrlOptCmd}));
    prefs->setShortcut(std::nullopt, WindowAction::center);
    int layoutWrites = 0;
    auto subscription = prefs->changed().subscribe([&](MosaqPreferences::Setting s) {
        if (s == MosaqPreferences::Setting::layouts) ++layoutWrites;
    });

    // The reset gives leftHalf its left arrow back, so layout "A" has to let go of it. The keys of
    // "B" are in no recommendation and stay.
    prefs->resetShortcuts();
    EXPECT_EQ(layoutWrites, 1);
    EXPECT_EQ(prefs->layout("A")->shortcut, std::nullopt);
    EXPECT_EQ(prefs->layout("B")->shortcut, (KeyShortcut{KeyCode::l, ctrlOptCmd}));
    EXPECT_TRUE(prefs->shortcutOverrides().empty());
    // The whole key is removed, and with it the null stored for center.
    EXPECT_EQ(defaults().object(Keys::shortcuts), std::nullopt);

    prefs->resetShortcuts();  // nothing clashes now: layouts untouched
    EXPECT_EQ(layoutWrites, 1);
}

// Reading has three outcomes: no data gives an empty table, a JSON object is split into overrides
// and unreadable entries, and anything else gives nullopt.
TEST_F(ShortcutsTest, StoredTableReading) {
    using Overrides = MosaqPreferences::ShortcutOverrides;
    const auto read = [](const std::string& text) {
        return MosaqPreferences::readShortcutOverrides(platform::Data(text.begin(), text.end()));
    };
    EXPECT_EQ(MosaqPreferences::readShortcutOverrides(std::nullopt)->overrides, Overrides{});
    // "sideways" names no target, leftHalf lacks its modifiers and rightHalf is a plain number, so
    // these three land in unreadable. "layout:x" is accepted without asking whether such a layout
    // exists.
    auto table = read(R"({"sideways": null, "topHalf": {"key": 0, "modifiers": 2}, "layout:x": null,
                          "leftHalf": {"key": 0}, "rightHalf": 3})");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->overrides, (Overrides{{WindowAction::topHalf, KeyShortcut{KeyCode::a, KeyModifiers(2)}},
                                           {ShortcutTarget::layout("x"), std::nullopt}}));
    EXPECT_EQ(table->unreadable,
              nlohmann::json::parse(R"({"sideways": null, "leftHalf": {"key": 0}, "rightHalf": 3})"));
    // Each of these fails the table as a whole. Unlike in the layout list, one entry nested too
    // deep is not split off here.
    for (const std::string& bad : {std::string("[]"), std::string("not json"), std::string(R"({"topHalf": null)"),
                                   R"({"topHalf": )" + std::string(87'000, '[') + std::string(87'000, ']') + "}"})
        EXPECT_EQ(read(bad), std::nullopt) << bad.substr(0, 40);
}

TEST_F(ShortcutsTest, EntriesThatDidNotReadAreWrittenBackUntilTheirTargetIsChosen) {
    storeText(std::string(Keys::shortcuts), R"({"leftHalf": {"key": 1}, "rightHalf": null, "sideways": {"key": 2}})");
    auto prefs = make();
    EXPECT_EQ(prefs->shortcutOverrides(),
              (MosaqPreferences::ShortcutOverrides{{WindowAction::rightHalf, std::nullopt}}));
    // An entry that did not read counts as no override, so the recommendation applies in the
    // meantime.
    EXPECT_EQ(prefs->shortcut(WindowAction::leftHalf), ShortcutTarget(WindowAction::leftHalf).defaultShortcut());

    // The change concerns center only, but the table is written whole, so the unread entries have
    // to be put back into it.
    prefs->setShortcut(std::nullopt, WindowAction::center);
    EXPECT_EQ(storedTable(), nlohmann::json::parse(R"({"center": null, "rightHalf": null, "leftHalf": {"key": 1},
                                                      "sideways": {"key": 2}})"));
    // Now leftHalf is chosen, so its unread entry gives way to the new keys. "sideways" matches no
    // target and stays.
    prefs->setShortcut(KeyShortcut{KeyCode::l, ctrlOptCmd}, WindowAction::leftHalf);
    EXPECT_EQ(storedTable(), (nlohmann::json{{"center", nullptr},
                                             {"rightHalf", nullptr},
                                             {"leftHalf", nlohmann::json(KeyShortcut{KeyCode::l, ctrlOptCmd})},
                                             {"sideways", {{"key", 2}}}}));
}

TEST_F(ShortcutsTest, AnUnreadableTableIsLeftAloneThenSetAsideByTheNextChange) {
    // Both entries are fine on their own, but the closing brace is missing, so nothing in the
    // table is read.
    const std::string bad = R"({"leftHalf": {"key": 1, "modifiers": 3}, "rightHalf": null)";
    storeText(std::string(Keys::shortcuts), bad);
    auto prefs = make();
    EXPECT_TRUE(prefs->shortcutOverrides().empty());

    prefs->addLayout(layoutWith("A", std::nullopt));
    prefs->setGap(3);
    prefs->setShortcut(KeyShortcut{KeyCode::l, ctrlOptCmd}, ShortcutTarget::layout("A"));  // takes nobody's keys
    EXPECT_EQ(storedText(std::string(Keys::shortcuts)), bad);

    prefs->setShortcut(std::nullopt, WindowAction::center);
    // The new table starts from what was read, which is nothing. The entries of the damaged text
    // survive only in the copy set aside.
    EXPECT_EQ(storedTable(), (nlohmann::json{{"center", nullptr}}));
    auto aside = defaults().data(MosaqPreferences::setAsideKey(Keys::shortcuts));
    ASSERT_TRUE(aside);
    EXPECT_EQ(std::string(aside->begin(), aside->end()), bad);
}

}  // namespace
}  // namespace pellucor
