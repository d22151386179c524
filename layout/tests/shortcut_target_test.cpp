#include "layout/shortcut_target.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace pellucor {
namespace {

TEST(ShortcutTargetTest, BuiltInListOrder) {
    const auto& all = ShortcutTarget::all();
    ASSERT_EQ(all.size(), 45u);
    for (std::size_t i = 0; i < WindowAction::count; ++i) {
        EXPECT_EQ(all[i].action(), WindowAction::allCases()[i]);
    }
    EXPECT_EQ(all[42], ShortcutTarget(TodoCommand::toggleTodo));
    EXPECT_EQ(all[43], ShortcutTarget(TodoCommand::reflowTodo));
    EXPECT_EQ(all[44], ShortcutTarget::sizePicker());
}

TEST(ShortcutTargetTest, IdTextsRoundTrip) {
    for (const auto& target : ShortcutTarget::all()) {
        EXPECT_EQ(ShortcutTarget::fromRawValue(target.rawValue()), target) << target;
    }
    const auto layout = ShortcutTarget::layout("A1B2-C3");
    EXPECT_EQ(layout.rawValue(), "layout:A1B2-C3");
    EXPECT_EQ(ShortcutTarget::fromRawValue(layout.rawValue()), layout);
    // An empty layout id is the one target whose text does not parse back.
    EXPECT_FALSE(ShortcutTarget::fromRawValue(ShortcutTarget::layout("").rawValue()));
}

// Text that matches no target gives an empty optional, and case counts: "LeftHalf" and
// "toggletodo" both fail. A layout needs the colon and at least one character after it.
TEST(ShortcutTargetTest, Parsing) {
    for (const char* text :
         {"sizepicker", "Layout:abc", "layoutabc", "layout", "layout:", "LeftHalf", "", "toggletodo"}) {
        EXPECT_FALSE(ShortcutTarget::fromRawValue(text)) << text;
    }
    // The id is whatever follows the first colon, so later colons belong to the id.
    EXPECT_EQ(ShortcutTarget::fromRawValue("layout::a")->layoutID(), ":a");
    EXPECT_EQ(ShortcutTarget::fromRawValue("layout:a:b")->layoutID(), "a:b");
    EXPECT_EQ(ShortcutTarget::fromRawValue("center")->action(), WindowAction::center);
    EXPECT_EQ(ShortcutTarget::fromRawValue("reflowTodo"), ShortcutTarget(TodoCommand::reflowTodo));
    EXPECT_EQ(ShortcutTarget::fromRawValue("sizePicker")->kind(), ShortcutTarget::Kind::sizePicker);
}

TEST(ShortcutTargetTest, TitlesAndAccessors) {
    EXPECT_EQ(ShortcutTarget(WindowAction::centerHalf).title(), "Centre half");
    EXPECT_EQ(ShortcutTarget(TodoCommand::toggleTodo).title(), "Todo mode on or off");
    EXPECT_EQ(ShortcutTarget::layout("x").title(), "Layout");
    EXPECT_EQ(ShortcutTarget::sizePicker().title(), "Size picker");
    EXPECT_FALSE(ShortcutTarget::sizePicker().action());
    EXPECT_FALSE(ShortcutTarget(WindowAction::leftHalf).layoutID());
    EXPECT_EQ(TodoCommand(TodoCommand::reflowTodo).detail(),
              "Puts the Todo app back in its strip and moves other windows out of it. Works while Todo mode is on.");
}

TEST(ShortcutTargetTest, EqualityAndHash) {
    EXPECT_NE(ShortcutTarget::layout("abc"), ShortcutTarget::layout("ABC"));
    EXPECT_NE(ShortcutTarget(TodoCommand::toggleTodo), ShortcutTarget(TodoCommand::reflowTodo));
    // The kind takes part in equality, so a layout whose id spells a built-in name is still a
    // different target.
    EXPECT_NE(ShortcutTarget::layout("sizePicker"), ShortcutTarget::sizePicker());
    std::unordered_set<ShortcutTarget> set(ShortcutTarget::all().begin(), ShortcutTarget::all().end());
    set.insert(ShortcutTarget::layout("abc"));
    set.insert(ShortcutTarget::layout("abc"));
    // 45 built-in targets plus one layout; the second insert finds an equal element and adds
    // nothing.
    EXPECT_EQ(set.size(), 46u);
}

TEST(ShortcutTargetTest, RecommendedSet) {
    int actions = 0;
    int targets = 0;
    std::unordered_set<KeyShortcut> seen;
    for (const auto& target : ShortcutTarget::all()) {
        const auto s = target.defaultShortcut();
        if (!s) continue;
        ++targets;
        actions += target.action().has_value();
        EXPECT_TRUE(s->isValid()) << target;
        // Key and modifiers must be unique as a pair, not singly: leftHalf and previousDisplay
        // share key 123 but have modifiers 3 and 11.
        EXPECT_TRUE(seen.insert(*s).second) << "shared shortcut " << *s << " at " << target;
        if (auto a = target.action()) {
            EXPECT_EQ(a->defaultShortcut(), s);
        }
    }
    EXPECT_EQ(actions, 22);
    EXPECT_EQ(targets, 25);

    struct Row {
        ShortcutTarget target;
        std::uint32_t key;
        std::int64_t modifiers;
    };
    for (const Row& row : {Row{WindowAction::leftHalf, 123, 3}, Row{WindowAction::topHalf, 126, 3},
                           Row{WindowAction::maximizeHeight, 126, 7}, Row{WindowAction::smaller, 27, 3},
                           Row{WindowAction::restore, 51, 3}, Row{WindowAction::nextDisplay, 124, 11},
                           Row{WindowAction::previousDisplay, 123, 11}, Row{TodoCommand::toggleTodo, 11, 3},
                           Row{TodoCommand::reflowTodo, 45, 3}, Row{ShortcutTarget::sizePicker(), 49, 3}}) {
        EXPECT_EQ(row.target.defaultShortcut(), (KeyShortcut{KeyCode(row.key), KeyModifiers::fromRaw(row.modifiers)}))
            << row.target;
    }
    for (const ShortcutTarget& none :
         {ShortcutTarget(WindowAction::centerHalf), ShortcutTarget(WindowAction::almostMaximize),
          ShortcutTarget(WindowAction::moveLeft), ShortcutTarget::layout("abc")}) {
        EXPECT_FALSE(none.defaultShortcut()) << none;
    }
}

TEST(TodoCommandTest, JsonIsTheRawValue) {
    EXPECT_EQ(nlohmann::json(TodoCommand(TodoCommand::reflowTodo)), "reflowTodo");
    EXPECT_EQ(nlohmann::json("toggleTodo").get<TodoCommand>(), TodoCommand::toggleTodo);
    // Reading from JSON is as strict about case as the raw value, and a mismatch throws instead of
    // giving a default command.
    EXPECT_THROW(nlohmann::json("ToggleTodo").get<TodoCommand>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace pellucor
