/*
 * Checks how the strip that a Vesk bar takes from a screen is worked out from the window list and
 * the bar's stored settings. Tests place bar windows on two displays and read the result as a map
 * from display index to edge and thickness, or through the engine's screens, whose usable frames
 * shrink by the strip. The settings reader is also tested alone, with values of right and wrong
 * kinds.
 */
#include <cmath>

#include "app/engine/mosaq_todo.h"
#include "todo_fixture.h"

namespace pellucor {
namespace {

class VeskStripsTest : public TodoFixture {
  protected:
    static constexpr const char* vesk = "app.ostermere.vesk";

    void SetUp() override {
        TodoFixture::SetUp();
        world->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1200, 1000}, {1600, 0, 1200, 1000}));
    }

    // Opens an ordinary window, then changes its level and opacity in the window list. The default
    // level of 21 is one above the 20 that is rejected as a bar further down.
    platform::WindowNumber bar(const platform::RunningApplicationPtr& app, Rect frame, int level = 21,
                               double alpha = 1) {
        auto n = open(app, frame);
        list->withWindow(n, [&](auto& w) {
            w.level = level;
            w.alpha = alpha;
        });
        return n;
    }
    void set(const char* key, std::optional<platform::PropertyValue> value) {
        ASSERT_TRUE(engine->storage->setAppValue(key, std::move(value), vesk));
    }
    std::map<int, VeskStrip> strips() { return MosaqTodo::veskStrips(frames, SpaceFlip(1000), *engine->storage); }

    const std::vector<Rect> frames = {{0, 0, 1600, 1000}, {1600, 0, 1200, 1000}};
};

TEST_F(VeskStripsTest, ABarOnOneDisplayShrinksOnlyThatDisplaysScreen) {
    auto app = world->launchApplication(vesk, "Vesk");
    bar(app, {1900, 0, 600, 70});
    EXPECT_EQ(strips(), (std::map<int, VeskStrip>{{1, {VeskStrip::Edge::bottom, 70}}}));

    auto screens = engine->snapScreens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].vesk, std::nullopt);
    EXPECT_EQ(screens[0].usableFrame(), Rect(0, 0, 1600, 975));
    // The 70-point bar raises the bottom edge from 0 to 70 and leaves 1000 - 70 = 930 of the
    // height.
    EXPECT_EQ(screens[1].usableFrame(), Rect(1600, 70, 1200, 930));

    // Not running: no strip anywhere.
    world->terminate(app->processIdentifier());
    EXPECT_TRUE(strips().empty());
}

TEST_F(VeskStripsTest, OnlyAVisibleBarAtTheDockLevelAboveCountsWhileShown) {
    auto app = world->launchApplication(vesk, "Vesk");
    // Someone else's window at the bar's level and place is no bar.
    bar(notes, {1900, 0, 600, 70});
    auto transparent = bar(app, {100, 0, 600, 70}, 21, 0.01);
    auto thin = bar(app, {0, 100, 1, 600});
    auto docked = bar(app, {100, 0, 600, 60}, 20);
    (void)transparent, (void)thin, (void)docked;
    EXPECT_TRUE(strips().empty());

    auto shown = bar(app, {0, 100, 64, 600});
    // No edge or size is stored yet, so left and 64 come from the window itself, which is 64 wide,
    // 600 tall and at x 0.
    EXPECT_EQ(strips(), (std::map<int, VeskStrip>{{0, {VeskStrip::Edge::left, 64}}}));
    // The settings are read afresh on every call.
    set("autohide", true);
    EXPECT_TRUE(strips().empty());
    set("autohide", std::nullopt);
    set("iconSize", 20);
    // The stored icon size now decides the thickness, in place of the window's width of 64.
    EXPECT_EQ(strips(), (std::map<int, VeskStrip>{{0, {VeskStrip::Edge::left, 48}}}));
    (void)shown;
}

TEST_F(VeskStripsTest, ReadsTheBarSettingsOfTheRightKinds) {
    struct Case {
        const char* key;
        std::optional<platform::PropertyValue> value;
        VeskBarSettings expected;
    };
    // An empty expectation means the defaults are kept. Edge names must match in case, iconSize
    // takes numbers but not NaN, text or booleans, and autohide takes booleans and numbers but not
    // text.
    const std::vector<Case> cases = {
        {"edge", platform::PropertyValue("left"), {.edge = VeskStrip::Edge::left}},
        {"edge", platform::PropertyValue("right"), {.edge = VeskStrip::Edge::right}},
        {"edge", platform::PropertyValue("Bottom"), {}},
        {"edge", platform::PropertyValue("top"), {}},
        {"edge", platform::PropertyValue(std::int64_t(2)), {}},
        {"iconSize", platform::PropertyValue(std::int64_t(48)), {.iconSize = 48}},
        {"iconSize", platform::PropertyValue(40.5), {.iconSize = 40.5}},
        {"iconSize", platform::PropertyValue("48"), {}},
        {"iconSize", platform::PropertyValue(std::nan("")), {}},
        {"iconSize", platform::PropertyValue(true), {}},
        {"autohide", platform::PropertyValue(true), {.autohide = true}},
        {"autohide", platform::PropertyValue(std::int64_t(1)), {.autohide = true}},
        {"autohide", platform::PropertyValue(0.0), {}},
        {"autohide", platform::PropertyValue("yes"), {}},
        {"autohide", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // Clears what the case before stored, which would otherwise be read along with this one's
        // value.
        for (const char* key : {"edge", "iconSize", "autohide"})
            set(key, std::nullopt);
        set(c.key, c.value);
        EXPECT_EQ(MosaqTodo::readVeskSettings(vesk, *engine->storage), c.expected) << c.key;
    }

    // What the running bar wrote to its own file since is seen.
    platform::PreferencesStorage other(folder);
    ASSERT_TRUE(other.setAppValue("edge", platform::PropertyValue("right"), vesk));
    // The flush puts the value on disk, where the engine's storage, a separate object over the
    // same folder, must find it.
    ASSERT_TRUE(other.flush());
    EXPECT_EQ(MosaqTodo::readVeskSettings(vesk, *engine->storage).edge, VeskStrip::Edge::right);
}

}  // namespace
}  // namespace pellucor
