/*
 * Drives the Accessibility, Stage Manager, Repeats, startup and menu bar icon pages the way a user
 * would, on the simulated desktop. A test puts the state, the login item service or the defaults
 * in place, shows a page, then clicks and reads back texts and switch values. The fixture's show,
 * publish and click settle the page before they return, so an expectation can follow directly.
 * After a change made behind the page's back, such as a posted notification or a forced login item
 * status, the test has to call update itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/components/action_pictogram.h"
#include "app/core/accessibility_access.h"
#include "app/settings/general/accessibility_page.h"
#include "app/settings/general/menu_bar_icon_page.h"
#include "app/settings/general/repeats_page.h"
#include "app/settings/general/stage_manager_page.h"
#include "app/settings/general/startup_page.h"
#include "app/settings/pages/page_support.h"
#include "general_view_fixture.h"
#include "kit/menubar/menu_bar_icon.h"
#include "platform/desktop/workspace.h"

namespace pellucor::testing {
namespace {

using platform::LoginItemStatus;

class GeneralPagesTest : public GeneralViewTest {};

TEST_F(GeneralPagesTest, AccessibilityPageFollowsTheGrantAndThePendingRestart) {
    auto relaunch = MosaqRelaunch::sharedPointer();
    publish([](MosaqState& s) { s.hasAccessibility = false; });
    show(AccessibilityPage{controller, relaunch});
    EXPECT_TRUE(shows("Not allowed yet"));
    EXPECT_TRUE(shows("Allow Pellucor Mosaq"));
    click(host->findText("Open System Settings\u2026"));
    EXPECT_EQ(desktop->openedURLs().back(), AccessibilityAccess::settingsURL);
    EXPECT_FALSE(shows("Restarting once"));

    publish([](MosaqState& s) { s.hasAccessibility = true; });
    EXPECT_TRUE(shows("Pellucor Mosaq is allowed"));
    EXPECT_TRUE(host->findLabel("Allowed"));
    // The check mark is the system's green, not white on the white card.
    bool green = false;
    for (auto& image : host->findAll([](const platform::ui::Element& e) { return e.kindName() == "image"; })) {
        // An image without a foreground is passed over before its components are read. The rest
        // are compared with a small tolerance, because fractions such as 52 / 255 have no exact
        // floating-point form. One matching image is enough.
        const auto ink = image.foreground();
        if (ink && std::abs(ink->red - 52 / 255.0) < 1e-6 && std::abs(ink->green - 199 / 255.0) < 1e-6 &&
            std::abs(ink->blue - 89 / 255.0) < 1e-6)
            green = true;
    }
    EXPECT_TRUE(green);
    EXPECT_FALSE(shows("Open System Settings\u2026"));

    // A pending restart wins over the grant in the subtitle, and its row fades in.
    relaunch->pendingPublisher().set(true);
    // Only the host is updated here. The fixture's update would also move the virtual clock on by
    // 1, and the fade would be over before its start could be seen.
    host->update();
    auto row =
        host->findText("macOS finishes allowing Pellucor Mosaq when it starts again. Settings opens here again.");
    ASSERT_TRUE(row);
    EXPECT_LT(row.opacity(), 1);
    // Now the clock moves, and the same row reference is read again at full opacity.
    update();
    EXPECT_DOUBLE_EQ(row.opacity(), 1);
    EXPECT_TRUE(host->findText("Restarting once"));
    relaunch->pendingPublisher().set(false);
    update();
    EXPECT_FALSE(shows("Restarting once"));
}

TEST_F(GeneralPagesTest, StageManagerPagePicturesTheStripOnlyWhileOn) {
    // The numbers are fractions of the screen: the strip takes 0.12 at the left, which leaves
    // 0.88, and half of that is the 0.44 expected as the width.
    const Rect place = StageManagerPage::besideStripPlace();
    EXPECT_DOUBLE_EQ(place.minX(), 0.12);
    EXPECT_DOUBLE_EQ(place.width(), 0.44);
    EXPECT_DOUBLE_EQ(place.minY(), 0);
    EXPECT_DOUBLE_EQ(place.height(), 1);

    publish([](MosaqState& s) { s.stageManagerOn = false; });
    show(StageManagerPage{controller});
    EXPECT_TRUE(shows("Stage Manager is off"));
    EXPECT_FALSE(shows("Left half, beside the strip"));
    // The page is not shown again, so the hosted one has to follow the published state by itself.
    publish([](MosaqState& s) { s.stageManagerOn = true; });
    EXPECT_TRUE(shows("Works with Stage Manager"));
    EXPECT_TRUE(shows("Left half, beside the strip"));
    EXPECT_TRUE(shows("Pellucor Mosaq never changes this setting"));
}

TEST(RepeatsPicture, ShowsTheSizesARepeatStepsThrough) {
    struct Case {
        RepeatMode mode;
        std::size_t places;
        std::string label;
    };
    // The number of places and the label vary separately. Going across displays keeps one place,
    // as no size changes, yet it is labelled as a repeat; with repeats off the label names the
    // plain action instead.
    const Case cases[] = {
        {RepeatMode::cycleSizes, 3, "Again and again"},
        {RepeatMode::acrossDisplays, 1, "Again and again"},
        {RepeatMode::acrossAndCycle, 3, "Again and again"},
        {RepeatMode::off, 1, "Left half"},
    };
    for (const Case& c : cases) {
        auto places = RepeatsPage::places(c.mode, 1.6);
        // An assertion rather than an expectation, so that a short list ends the test before
        // front() and places[1] are read.
        ASSERT_EQ(places.size(), c.places) << c.mode.rawValue();
        EXPECT_EQ(places.front(), pictogramRect(WindowAction::leftHalf, 1.6));
        if (c.places == 3) {
            EXPECT_EQ(places[1], pictogramRect(WindowAction::firstTwoThirds, 1.6));
        }
        EXPECT_EQ(RepeatsPage::label(c.mode), c.label) << c.mode.rawValue();
    }
}

TEST_F(GeneralPagesTest, ChoosingARepeatModeWritesRefreshesThenTellsTheEngine) {
    // A stale state, so that the refresh publishes.
    publish([](MosaqState& s) { s.isEnabled = !s.isEnabled; });
    show(RepeatsPage{controller});
    EXPECT_TRUE(shows("Pressing again"));
    EXPECT_TRUE(shows("Cycle sizes"));
    // The length of the engine's log before the click, so that log(before) returns only what the
    // click adds.
    const std::size_t before = engine->log().size();
    std::vector<std::string> calls;
    // Each time a new state is about to be published, this notes the mode that is in the defaults
    // at that moment. A note of the new mode therefore shows that the write came before the
    // refresh.
    auto published = controller->state().subscribeWillChange([&] {
        calls.push_back("refresh after " +
                        preferences->defaults().string(MosaqPreferences::Keys::repeatMode).value_or("?"));
    });

    click(host->findText("Next display"));
    // A click may publish more than once. The first publication is the one that counts, since a
    // write that came too late would leave the old mode, or a question mark, in it.
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], "refresh after acrossDisplays");
    EXPECT_EQ(log(before).back(), "preferences changed: behaviour");
    EXPECT_EQ(preferences->repeatMode(), RepeatMode::acrossDisplays);
    EXPECT_TRUE(shows("Press left or right again at the screen\u2019s edge to go on to the next display."));
}

TEST_F(GeneralPagesTest, StartupSwitchShowsAWaitingItemAsOnWithItsRow) {
    struct Case {
        LoginItemStatus status;
        const char* value;
        bool waiting;
    };
    // A registered item that still needs approval reads as on, because the user has already asked
    // for it; only the extra row tells it from an enabled one. An item that is not found reads as
    // off, like one never registered.
    const Case cases[] = {
        {LoginItemStatus::notRegistered, "Off", false},
        {LoginItemStatus::enabled, "On", false},
        {LoginItemStatus::requiresApproval, "On", true},
        {LoginItemStatus::notFound, "Off", false},
    };
    for (const Case& c : cases) {
        // The status is forced before the page is shown, and each case hosts a new page, so
        // nothing read for the case before is carried over.
        desktop->forceLoginItemStatus(c.status);
        show(StartupPage{controller});
        EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), c.value) << c.value;
        EXPECT_EQ(shows("Waiting for your approval"), c.waiting) << c.value;
    }
}

TEST_F(GeneralPagesTest, StartupSwitchTakesTheApprovalRoad) {
    desktop->requireLoginItemApproval(true);
    show(StartupPage{controller});
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "Off");

    click(switchNamed("Open at login"));
    // With value_or(false) a key that was never written fails the check just as a stored false
    // would.
    EXPECT_TRUE(preferences->defaults().boolean(MosaqPreferences::Keys::loginItemSetUp).value_or(false));
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "On");
    click(host->findText("Open Login Items\u2026"));
    EXPECT_EQ(desktop->loginItemSettingsOpenings(), 1);

    // Approved in System Settings, then back in front: the row goes by itself.
    ASSERT_TRUE(desktop->approveLoginItem());
    // The approval is given on the desktop's side. Posting the notification plays the return to
    // the application, after which the page has to show the new status without a click.
    platform::NotificationCenter::defaultCenter().post(platform::NSApplicationDidBecomeActiveNotification);
    update();
    EXPECT_FALSE(shows("Waiting for your approval"));
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "On");

    // Turning it off marks the set-up too and follows the service.
    preferences->defaults().remove(MosaqPreferences::Keys::loginItemSetUp);
    click(switchNamed("Open at login"));
    EXPECT_TRUE(preferences->defaults().boolean(MosaqPreferences::Keys::loginItemSetUp).value_or(false));
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "Off");
}

TEST_F(GeneralPagesTest, StartupSwitchFallsBackWhenRegistrationFails) {
    show(StartupPage{controller});
    // Armed after the page is shown and just before the click, so that the registration is the
    // call that fails. The switch then shows what the service reports, not what was asked of it.
    desktop->failNextLoginItemCall("denied");
    click(switchNamed("Open at login"));
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "Off");
}

TEST_F(GeneralPagesTest, StartupStatusIsReadAgainAfterTheControllerAnnouncesAChange) {
    show(StartupPage{controller});
    desktop->forceLoginItemStatus(LoginItemStatus::enabled);
    // The state is set to a value equal to its own, so the announcement alone is the cue. The
    // fixture's publish would not do here, because it settles the page and would hide the moment
    // at which the switch still shows the old status.
    controller->state().set(controller->currentState());
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "Off");
    update();
    EXPECT_EQ(switchNamed("Open at login").accessibilityValue(), "On");
}

TEST_F(GeneralPagesTest, MenuBarIconSwitchHidesTheItemWithoutAsking) {
    // This key is in the standard defaults rather than in the fixture's preferences, so the test
    // clears it at both ends to leave nothing for others. Without a stored value the icon counts
    // as shown.
    platform::UserDefaults::standard().remove(MenuBarIcon::visibilityKey);
    show(MenuBarIconPage{controller});
    EXPECT_EQ(switchNamed("Show in menu bar").accessibilityValue(), "On");
    click(switchNamed("Show in menu bar"));
    EXPECT_FALSE(MenuBarIcon::showsIcon());
    // The list of alerts is emptied in the fixture's SetUp, so an entry here could only come from
    // this test.
    EXPECT_TRUE(platform::Alert::shown().empty());
    EXPECT_TRUE(shows("Hidden. Open Pellucor Mosaq again from Finder or Spotlight to come back here."));

    // A write from elsewhere (the panel's own command) shows here too.
    MenuBarIcon::setShowsIcon(true);
    update();
    EXPECT_EQ(switchNamed("Show in menu bar").accessibilityValue(), "On");
    platform::UserDefaults::standard().remove(MenuBarIcon::visibilityKey);
}

}  // namespace
}  // namespace pellucor::testing
