/*
 * Checks how MosaqSnapEngine takes and gives back global hot keys, and what a press of one does,
 * against the simulated desktop. The fixture builds preferences over temporary storage and marks
 * the app as trusted; each test then starts the engine, makes it active and compares the desktop's
 * key list, the engine's report and its log. Starting alone takes no keys: activation does, while
 * a pause, a suspension or a stop gives them back.
 */
#include "app/core/mosaq_snap_engine.h"

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "platform/desktop/hot_key_service.h"
#include "preferences_fixture.h"

namespace pellucor::testing {
namespace {

using Lines = std::vector<std::string>;
const std::uint32_t ctrlOpt = platform::controlKey | platform::optionKey;

class MosaqSnapEngineTest : public PreferencesTest {
  protected:
    // The base SetUp runs first because make() needs its storage and setTrusted its desktop.
    void SetUp() override {
        PreferencesTest::SetUp();
        preferences = make();
        desktop->setTrusted(true);
    }
    // Cuts each line after its first space, so the time of day stays out of the comparison.
    Lines log() const {
        Lines lines;
        for (const auto& l : engine.log())
            lines.push_back(l.substr(l.find(' ') + 1));
        return lines;
    }
    std::unique_ptr<MosaqPreferences> preferences;
    // Declared after the preferences it is started with, so it is destroyed before them.
    MosaqSnapEngine engine;
};

TEST_F(MosaqSnapEngineTest, RegistersTheAvailableHotKeysOnlyWhileActive) {
    // Another application holds control-option-C before activation, so the engine's own request
    // for center fails and has to show up as taken.
    desktop->takeHotKey(KeyCode::c.rawValue(), ctrlOpt, "Clipper");
    int reports = 0;
    engine.setOnReportChange([&] { ++reports; });
    engine.start({MosaqDisplay{}, MosaqDisplay{}}, *preferences);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());

    engine.setActive(true, std::nullopt);
    // 22 actions and the size picker; the Todo commands need a Todo application.
    EXPECT_EQ(log(), (Lines{"start: 2 displays, accessibility granted", "active true",
                            "hot keys: 23 registered, taken by another app: center"}));
    EXPECT_EQ(desktop->registeredHotKeys().size(), 22u);
    EXPECT_TRUE(engine.report().shortcutsRegistered);
    ASSERT_EQ(engine.report().shortcutsTaken.size(), 1u);
    EXPECT_EQ(engine.report().shortcutsTaken[0].rawValue(), "center");
    // Activation sends a single report for the whole set of keys, and start() sent none.
    EXPECT_EQ(reports, 1);

    engine.setActive(false, MosaqPause::locked);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    EXPECT_FALSE(engine.report().shortcutsRegistered);

    engine.setActive(true, std::nullopt);
    // A suspension empties the key list while the engine stays active, so lifting it is enough to
    // bring the keys back.
    engine.suspendShortcuts(true);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    engine.suspendShortcuts(false);
    EXPECT_EQ(desktop->registeredHotKeys().size(), 22u);

    preferences->setTodoApp(std::string("com.example.notes"));
    engine.preferencesChanged(MosaqPreferenceChange::todo, *preferences);
    EXPECT_EQ(log().back(), "hot keys: 24 registered, taken by another app: center");

    engine.stop();
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    EXPECT_EQ(log().back(), "stop");
    // A settings change that arrives after the stop takes no keys again.
    engine.preferencesChanged(MosaqPreferenceChange::shortcuts, *preferences);
    // Lifting a suspension must not revive the keys after a stop either.
    engine.suspendShortcuts(false);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    EXPECT_FALSE(engine.report().shortcutsRegistered);
}

TEST_F(MosaqSnapEngineTest, APressReachesTheEngineAsItsTarget) {
    int toggles = 0;
    engine.setOnToggleTodo([&] { ++toggles; });
    preferences->setTodoApp(std::string("com.example.notes"));
    engine.start({}, *preferences);
    engine.setActive(true, std::nullopt);
    // Marks the end of the log so far, so that only lines caused by the presses are compared.
    std::size_t from = engine.log().size();

    EXPECT_TRUE(desktop->pressHotKey(KeyCode::leftArrow.rawValue(), ctrlOpt));
    EXPECT_TRUE(desktop->pressHotKey(KeyCode::space.rawValue(), ctrlOpt));
    EXPECT_TRUE(desktop->pressHotKey(KeyCode::b.rawValue(), ctrlOpt));
    Lines lines = log();
    EXPECT_EQ(
        Lines(lines.begin() + static_cast<long>(from), lines.end()),
        (Lines{"shortcut leftHalf", "perform leftHalf", "shortcut sizePicker", "size picker", "shortcut toggleTodo"}));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(engine.report().lastAction, WindowAction(WindowAction::leftHalf));

    // A filter that takes the press leaves the engine out.
    engine.setShortcutFilter([](const ShortcutTarget&) { return true; });
    from = engine.log().size();
    desktop->pressHotKey(KeyCode::rightArrow.rawValue(), ctrlOpt);
    EXPECT_EQ(engine.log().size(), from);
}

}  // namespace
}  // namespace pellucor::testing
