/*
 * Checks how window server descriptions become WindowServerWindow values and how the queries built
 * on them pick windows, processes and stage strips. The first test is pure and feeds hand-made
 * dictionaries to fromDescription. The others run on a fixture that resets the shared desktop and
 * window list, because the queries take no desktop argument and read that shared state. Windows
 * are opened with bottom-left frames, while the queries answer in top-left coordinates.
 */
#include "app/engine/window_server_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/window_server.h"

namespace pellucor {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

// A window needs a number and an owner of the right type and width; the other fields fall back to
// a default when missing or mistyped.
TEST(WindowServerWindowTest, DescriptionsAreReadByTheirKeysWithFallbacks) {
    const PropertyDictionary full = {
        {platform::kWindowNumber, PropertyValue(42)},
        {platform::kWindowOwnerPID, PropertyValue(501)},
        {platform::kWindowBounds, PropertyValue(platform::boundsDictionary(10, 20, 300, 200))},
        {platform::kWindowLayer, PropertyValue(3)},
        {platform::kWindowIsOnscreen, PropertyValue(true)},
        {platform::kWindowOwnerName, PropertyValue("Notes")},
        {platform::kWindowAlpha, PropertyValue(0.5)},
    };
    // Both helpers copy the full description and alter a single key, so each case differs from the
    // good one in one place.
    auto without = [&](const char* key) {
        auto d = full;
        d.erase(key);
        return d;
    };
    auto with = [&](const char* key, PropertyValue value) {
        auto d = full;
        d[key] = std::move(value);
        return d;
    };
    auto w = WindowServerWindow::fromDescription(full);
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, (WindowServerWindow{42, 501, 3, TopLeftRect(10, 20, 300, 200), true, "Notes", 0.5}));

    EXPECT_FALSE(WindowServerWindow::fromDescription(without(platform::kWindowNumber)));
    EXPECT_FALSE(WindowServerWindow::fromDescription(without(platform::kWindowOwnerPID)));
    // Text isn't an integer, -1 is below zero, 1 << 33 is above the unsigned 32-bit maximum of
    // 4294967295, and 1 << 40 doesn't fit a signed 32-bit process identifier.
    EXPECT_FALSE(WindowServerWindow::fromDescription(with(platform::kWindowNumber, PropertyValue("42"))));
    EXPECT_FALSE(WindowServerWindow::fromDescription(with(platform::kWindowNumber, PropertyValue(-1))));
    EXPECT_FALSE(WindowServerWindow::fromDescription(with(platform::kWindowNumber, PropertyValue(1ll << 33))));
    EXPECT_FALSE(WindowServerWindow::fromDescription(with(platform::kWindowOwnerPID, PropertyValue(1ll << 40))));

    struct Fallback {
        PropertyDictionary info;
        WindowServerWindow expected;
    };
    // No field tested below has its fallback value here (level 3, on screen, alpha 0.5), so a
    // fallback that fails to apply shows up.
    const WindowServerWindow base = *w;
    // Applying one change to the fully read window makes the comparison also prove that the other
    // fields are untouched.
    auto changed = [&](auto change) {
        auto e = base;
        change(e);
        return e;
    };
    // The real 2.5 isn't taken as a layer, nor the integer 1 as a Boolean. Alpha takes either kind
    // of number, so the integer 1 gives 1.0 by being read, while "half" gives 1.0 as the default.
    const Fallback fallbacks[] = {
        {without(platform::kWindowBounds), changed([](auto& e) { e.bounds = TopLeftRect(0, 0, 0, 0); })},
        {with(platform::kWindowBounds, PropertyValue("{0, 0}")),
         changed([](auto& e) { e.bounds = TopLeftRect(0, 0, 0, 0); })},
        {without(platform::kWindowLayer), changed([](auto& e) { e.level = 0; })},
        {with(platform::kWindowLayer, PropertyValue(2.5)), changed([](auto& e) { e.level = 0; })},
        {without(platform::kWindowIsOnscreen), changed([](auto& e) { e.onScreen = false; })},
        {with(platform::kWindowIsOnscreen, PropertyValue(1)), changed([](auto& e) { e.onScreen = false; })},
        {with(platform::kWindowOwnerName, PropertyValue(7)), changed([](auto& e) { e.ownerName.reset(); })},
        {without(platform::kWindowAlpha), changed([](auto& e) { e.alpha = 1.0; })},
        {with(platform::kWindowAlpha, PropertyValue(1)), changed([](auto& e) { e.alpha = 1.0; })},
        {with(platform::kWindowAlpha, PropertyValue("half")), changed([](auto& e) { e.alpha = 1.0; })},
    };
    for (std::size_t i = 0; i < std::size(fallbacks); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WindowServerWindow::fromDescription(fallbacks[i].info), fallbacks[i].expected);
    }
}

class WindowServerWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = &platform::Desktop::reset();
        list = &platform::WindowList::reset();
        // Both displays stand on y 0, so the side one's top at 800 lies below the main one's at
        // 1000.
        world->connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        world->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1000, 800}, {1600, 0, 1000, 800}));
        notes = world->launchApplication("com.example.notes", "Notes");
        // The process identifier keeps test processes running side by side apart. Removing the
        // folder first clears what an earlier run with the same number left behind.
        folder = std::filesystem::temp_directory_path() / ("engine-prefs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        storage = std::make_unique<platform::PreferencesStorage>(folder.string());
    }
    void TearDown() override {
        // Destroys the storage while its folder still exists, so it doesn't outlive the directory
        // it was given.
        storage.reset();
        std::filesystem::remove_all(folder);
    }

    // Of two windows at the same level, the one opened later is in front. The owner needn't be an
    // application launched on the desktop.
    platform::WindowNumber open(std::int32_t pid, Rect frame, int level = 0, std::string owner = "Notes") {
        platform::WindowInfo w;
        w.ownerPID = pid;
        w.ownerName = std::move(owner);
        w.frame = frame;
        w.level = level;
        auto n = list->add(w);
        list->orderFront(n);
        return n;
    }

    platform::Desktop* world = nullptr;
    platform::WindowList* list = nullptr;
    platform::RunningApplicationPtr notes;
    std::filesystem::path folder;
    std::unique_ptr<platform::PreferencesStorage> storage;
};

// Three windows share one frame. One is floating and one belongs to this process, so both are
// passed over and the first one opened is the answer.
TEST_F(WindowServerWorldTest, TheWindowAtAPointIsTheFrontOrdinaryWindowOfAnotherProcess) {
    auto behind = open(notes->processIdentifier(), {100, 500, 400, 400});
    open(notes->processIdentifier(), {100, 500, 400, 400}, platform::WindowLevel::floating);
    open(::getpid(), {100, 500, 400, 400}, 0, "Pellucor Mosaq");
    // (150, 150) top-left is (150, 850) bottom-left: inside all three.
    auto hit = WindowServerWindow::atPoint({150, 150});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->windowID, std::uint32_t(behind));
    // x 900 lies beyond the windows' right edge at 500.
    EXPECT_FALSE(WindowServerWindow::atPoint({900, 150}));
    // All three count, because onScreenWindows filters by neither level nor owner; only atPoint
    // does.
    EXPECT_EQ(WindowServerWindow::onScreenWindows().size(), 3u);
    // When the window server gives no answer, the queries return nothing found rather than an
    // error.
    list->setWindowServerAnswers(false);
    EXPECT_FALSE(WindowServerWindow::atPoint({150, 150}));
    EXPECT_TRUE(WindowServerWindow::allWindows().empty());
    EXPECT_TRUE(WindowServerWindow::describe({std::uint32_t(behind)}).empty());
}

TEST_F(WindowServerWorldTest, OtherApplicationsAreEveryProcessButThisProgram) {
    // Expecting false for this copy relies on the desktop reporting the same bundle identifier as
    // its own.
    auto copy = world->launchApplication("app.ostermere.mosaq", "Pellucor Mosaq");
    // Without a bundle identifier a process can't be recognised as a copy of this program, so it
    // counts as another application.
    auto anonymous = world->launchApplication(std::nullopt, std::nullopt, platform::ActivationPolicy::regular, 0);
    struct Case {
        std::int32_t pid;
        bool other;
    };
    // Zero, negative and own identifiers are turned down before any lookup. 99999 stands for a
    // process the desktop doesn't know, which counts as another one.
    for (auto [pid, other] :
         {Case{0, false}, Case{-4, false}, Case{::getpid(), false}, Case{copy->processIdentifier(), false},
          Case{notes->processIdentifier(), true}, Case{anonymous->processIdentifier(), true}, Case{99999, true}}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(WindowServerWindow::isOtherApp(pid), other);
    }
}

TEST_F(WindowServerWorldTest, StageManagersStripsShowWhereItHasTwoWindowsAtTheNearEdge) {
    const std::vector<Rect> screens = {{0, 0, 1600, 1000}, {1600, 0, 1000, 800}};
    // The owner's name marks a window as Stage Manager's; the number 9000 plays no part.
    auto stage = [&](Rect frame) { open(9000, frame, 0, stageManagerOwnerName); };
    // Two thumbnails at the left of the main screen, one at the right of the side one.
    stage({10, 300, 150, 100});
    // Distance to an edge has no limit: by right edges, the thumbnails ending at x 160 are 1440
    // from the main screen's edge and 2440 from the side one's, so they count for the main screen
    // in either direction.
    stage({10, 500, 150, 100});
    stage({2440, 300, 150, 100});
    // Each case passes all three settings, with nullopt for an absent one, so that nothing is
    // meant to carry over from the case before.
    auto set = [&](const char* key, std::optional<PropertyValue> value, const char* domain) {
        storage->setAppValue(key, std::move(value), domain);
    };
    // 190 has to equal StageStrip::standardSize, which visibleStageStrips fills in.
    const StageStrip left{StageStrip::Side::left, 190}, right{StageStrip::Side::right, 190};
    struct Case {
        const char* name;
        std::optional<PropertyValue> enabled, autoHide, orientation;
        bool rightToLeft;
        std::map<int, StageStrip> expected;
    };
    // Only a stored Boolean counts: the number 1 doesn't switch the strips on, and the text "yes"
    // doesn't hide them. The Dock's side is judged before the language, so a Dock on the right
    // keeps the strip left even for right-to-left.
    const Case cases[] = {
        {"off", std::nullopt, std::nullopt, std::nullopt, false, {}},
        {"on, dock at the bottom", PropertyValue(true), std::nullopt, PropertyValue("bottom"), false, {{0, left}}},
        {"on as a number", PropertyValue(1), std::nullopt, std::nullopt, false, {}},
        {"hidden strip", PropertyValue(true), PropertyValue(true), std::nullopt, false, {}},
        {"auto-hide not a Boolean", PropertyValue(true), PropertyValue("yes"), std::nullopt, false, {{0, left}}},
        {"dock on the left", PropertyValue(true), std::nullopt, PropertyValue("left"), false, {{0, right}}},
        {"dock on the right, right-to-left",
         PropertyValue(true),
         std::nullopt,
         PropertyValue("right"),
         true,
         {{0, left}}},
        {"no dock side, right-to-left", PropertyValue(true), std::nullopt, std::nullopt, true, {{0, right}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("GloballyEnabled", c.enabled, "com.apple.WindowManager");
        set("AutoHide", c.autoHide, "com.apple.WindowManager");
        set("orientation", c.orientation, "com.apple.dock");
        EXPECT_EQ(visibleStageStrips(screens, SpaceFlip(1000), *storage, c.rightToLeft), c.expected);
    }
    // Matched by right edges, a second window at the side screen's right shows its strip too.
    stage({2440, 500, 150, 100});
    set("orientation", PropertyValue("left"), "com.apple.dock");
    // Both windows there end at x 2590, 10 from the side screen's right edge and 990 from the main
    // one's, so the side screen's count reaches two.
    EXPECT_EQ(visibleStageStrips(screens, SpaceFlip(1000), *storage, false),
              (std::map<int, StageStrip>{{0, right}, {1, right}}));
}

}  // namespace
}  // namespace pellucor
