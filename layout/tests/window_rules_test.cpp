/*
 * Checks which windows are refused for snapping and with what reason. Each row changes a standard
 * window in one or more traits, and rows with several faults fix which reason is reported first.
 * The raw values and the texts shown for a refusal are checked separately.
 */
#include "layout/window_rules.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(WindowRulesTest, RefusalsInOrder) {
    struct Row {
        const char* name;
        WindowTraits traits;
        std::optional<SnapRefusal> refusal;
    };
    // Works on a fresh copy of the standard traits, so a change made for one row cannot reach
    // another.
    auto with = [](auto change) {
        WindowTraits t = WindowTraits::standard();
        change(t);
        return t;
    };
    // An empty optional means the window may be snapped.
    const std::optional<SnapRefusal> accepted;
    // Minimised comes before full screen and before a missing role. A wrong subrole outranks both
    // a raised level and a fixed position. Levels 3 and -1 give the same refusal, so a level must
    // be exactly normal, yet an absent level is let through to the position check. A fixed size is
    // no reason to refuse.
    const Row rows[] = {
        {"standard", WindowTraits::standard(), accepted},
        {"minimised in full screen", with([](WindowTraits& t) { t.isMinimized = t.isFullScreen = true; }),
         SnapRefusal::minimized},
        {"minimised without role", with([](WindowTraits& t) { t.isMinimized = true, t.role.reset(); }),
         SnapRefusal::minimized},
        {"full screen", with([](WindowTraits& t) { t.isFullScreen = true; }), SnapRefusal::fullScreen},
        {"no subrole", with([](WindowTraits& t) { t.subrole.reset(); }), SnapRefusal::unknown},
        {"no role", with([](WindowTraits& t) { t.role.reset(); }), SnapRefusal::unknown},
        {"sheet above, fixed",
         with([](WindowTraits& t) { t.subrole = "AXDialog", t.level = 8, t.positionSettable = false; }),
         SnapRefusal::notStandard},
        {"role in other case", with([](WindowTraits& t) { t.role = "axwindow"; }), SnapRefusal::notStandard},
        {"floating", with([](WindowTraits& t) { t.level = 3; }), SnapRefusal::aboveNormalLevel},
        {"below", with([](WindowTraits& t) { t.level = -1; }), SnapRefusal::aboveNormalLevel},
        {"unlisted, fixed position", with([](WindowTraits& t) { t.level.reset(), t.positionSettable = false; }),
         SnapRefusal::cannotMove},
        {"unlisted", with([](WindowTraits& t) { t.level.reset(); }), accepted},
        {"fixed position", with([](WindowTraits& t) { t.positionSettable = false; }), SnapRefusal::cannotMove},
        {"fixed size", with([](WindowTraits& t) { t.sizeSettable = false; }), accepted},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowRules::refusal(row.traits), row.refusal) << row.name;
}

TEST(WindowRulesTest, RefusalTexts) {
    EXPECT_EQ(SnapRefusal::fromRawValue("fullScreen"), SnapRefusal::fullScreen);
    // Raw values match by exact case and keep the American spelling, unlike the detail texts.
    EXPECT_FALSE(SnapRefusal::fromRawValue("fullscreen"));
    EXPECT_FALSE(SnapRefusal::fromRawValue("minimised"));
    EXPECT_EQ(SnapRefusal(SnapRefusal::aboveNormalLevel).rawValue(), "aboveNormalLevel");
    EXPECT_EQ(SnapRefusal(SnapRefusal::unknown).detail(), "The app didn\u2019t say what this window is");
    EXPECT_EQ(SnapRefusal(SnapRefusal::cannotMove).detail(), "This window can\u2019t be moved");
    EXPECT_EQ(SnapRefusal(SnapRefusal::minimized).detail(), "The window is minimised");
}

}  // namespace
}  // namespace pellucor
