/*
 * Registers sets of shortcuts with the simulated desktop and checks the ids, statuses and
 * references that result. A key press travels from the desktop through the installed handler,
 * which looks up the id and calls onPress, and the fixture collects the targets' raw values. Each
 * test starts from a reset desktop.
 */
#include "app/core/mosaq_hot_key_center.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"

namespace pellucor {
namespace {

using platform::Desktop;

const KeyModifiers ctrlOpt = KeyModifiers::control | KeyModifiers::option;
// The same two modifiers as ctrlOpt in Carbon's bits, which is how the desktop receives a key
// press.
const std::uint32_t carbonCtrlOpt = platform::controlKey | platform::optionKey;

class MosaqHotKeyCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = &Desktop::reset();
        center.onPress = [this](const ShortcutTarget& t) { pressed.push_back(t.rawValue()); };
    }
    Desktop* world = nullptr;
    MosaqHotKeyCenter center;
    std::vector<std::string> pressed;
};

// Ids come from a target's place in a fixed order and not from how many are registered: the size
// picker has 45 although only leftHalf comes before it here. Layouts follow from 46, sorted by id,
// so the map's own order does not matter.
TEST_F(MosaqHotKeyCenterTest, IdsFollowTheFixedOrderWithLayoutsByIdText) {
    std::unordered_map<ShortcutTarget, KeyShortcut> shortcuts = {
        {ShortcutTarget(WindowAction::leftHalf), {KeyCode::leftArrow, ctrlOpt}},
        {ShortcutTarget::sizePicker(), {KeyCode::space, ctrlOpt}},
        {ShortcutTarget::layout("B"), {KeyCode::l, ctrlOpt | KeyModifiers::command}},
        {ShortcutTarget::layout("A"), {KeyCode::k, ctrlOpt | KeyModifiers::command}},
    };
    center.registerShortcuts(shortcuts);
    EXPECT_EQ(center.actionsByID().at(1), ShortcutTarget(WindowAction::leftHalf));
    EXPECT_EQ(center.actionsByID().at(45), ShortcutTarget::sizePicker());
    EXPECT_EQ(center.actionsByID().at(46), ShortcutTarget::layout("A"));
    EXPECT_EQ(center.actionsByID().at(47), ShortcutTarget::layout("B"));
    EXPECT_EQ(center.refs().size(), 4u);
    EXPECT_EQ(world->installedHotKeyHandlers(), 1u);

    EXPECT_TRUE(world->pressHotKey(KeyCode::k.rawValue(), carbonCtrlOpt | platform::cmdKey));
    EXPECT_TRUE(world->pressHotKey(KeyCode::leftArrow.rawValue(), carbonCtrlOpt));
    EXPECT_EQ(pressed, (std::vector<std::string>{"layout:A", "leftHalf"}));
}

// A shortcut with only shift is not tried at all and has no status. One held by another program is
// tried, gets eventHotKeyExistsErr and no reference. A function key needs no modifier, so F5 and
// Return make up the two references.
TEST_F(MosaqHotKeyCenterTest, InvalidShortcutsGetNoStatusAndTakenOnesNoReference) {
    world->takeHotKey(KeyCode::c.rawValue(), carbonCtrlOpt, "Clipper");
    center.registerShortcuts({
        {ShortcutTarget(WindowAction::center), {KeyCode::c, ctrlOpt}},
        {ShortcutTarget(WindowAction::leftHalf), {KeyCode::a, KeyModifiers::shift}},
        {ShortcutTarget(WindowAction::rightHalf), {KeyCode(96), KeyModifiers()}},  // F5
        {ShortcutTarget(WindowAction::maximize), {KeyCode::returnKey, ctrlOpt}},
    });
    EXPECT_EQ(center.status().at(ShortcutTarget(WindowAction::center)), platform::eventHotKeyExistsErr);
    EXPECT_FALSE(center.refs().count(ShortcutTarget(WindowAction::center)));
    EXPECT_FALSE(center.status().count(ShortcutTarget(WindowAction::leftHalf)));
    EXPECT_EQ(center.status().at(ShortcutTarget(WindowAction::rightHalf)), platform::noErr);
    EXPECT_EQ(center.refs().size(), 2u);
    EXPECT_EQ(center.actionsByID().size(), 2u);
    EXPECT_EQ(MosaqHotKeyCenter::carbonModifiers(KeyModifiers::of(
                  {KeyModifiers::control, KeyModifiers::option, KeyModifiers::shift, KeyModifiers::command})),
              0x1B00u);
}

// The old keys are released before the new ones count, but the handler is installed once and kept,
// even after unregisterAll().
TEST_F(MosaqHotKeyCenterTest, RegisteringAgainReplacesTheSet) {
    center.registerShortcuts({{ShortcutTarget(WindowAction::leftHalf), {KeyCode::leftArrow, ctrlOpt}}});
    center.registerShortcuts({{ShortcutTarget(WindowAction::rightHalf), {KeyCode::rightArrow, ctrlOpt}}});
    ASSERT_EQ(world->registeredHotKeys().size(), 1u);
    EXPECT_EQ(world->registeredHotKeys()[0].keyCode, KeyCode::rightArrow.rawValue());
    EXPECT_EQ(world->installedHotKeyHandlers(), 1u);
    EXPECT_FALSE(world->pressHotKey(KeyCode::leftArrow.rawValue(), carbonCtrlOpt));

    center.unregisterAll();
    EXPECT_TRUE(world->registeredHotKeys().empty());
    EXPECT_TRUE(center.status().empty());
    EXPECT_TRUE(center.hasHandler());
}

TEST_F(MosaqHotKeyCenterTest, HandlerChecksTheSignatureAndIgnoresStaleIds) {
    center.registerShortcuts({{ShortcutTarget(WindowAction::leftHalf), {KeyCode::leftArrow, ctrlOpt}}});
    EXPECT_EQ(world->deliverHotKeyEvent(platform::EventHotKeyID{platform::fourCharCode("Othr"), 1}),
              platform::eventNotHandledErr);
    EXPECT_EQ(world->deliverHotKeyEvent(std::nullopt), platform::eventNotHandledErr);
    // The signature is the centre's own but no target has id 9, so the event counts as handled and
    // nothing is pressed. A foreign signature or a missing id is declined instead, which leaves
    // the event to others.
    EXPECT_EQ(world->deliverHotKeyEvent(platform::EventHotKeyID{MosaqHotKeyCenter::signature, 9}), platform::noErr);
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(world->deliverHotKeyEvent(platform::EventHotKeyID{MosaqHotKeyCenter::signature, 1}), platform::noErr);
    EXPECT_EQ(pressed, std::vector<std::string>{"leftHalf"});
    EXPECT_EQ(MosaqHotKeyCenter::hotKeyEventHandler(nullptr, &center), platform::eventNotHandledErr);
}

}  // namespace
}  // namespace pellucor
