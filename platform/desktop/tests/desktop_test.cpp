/*
 * Exercises the simulated desktop through the same calls a program would use: screens, running
 * applications, windows, the session dictionary, hot keys, login items and notifications. A test
 * changes the world through the desktop object, then reads the effect through the workspace, the
 * window list or a notification centre. The desktop is one object shared by the process, and it is
 * replaced before each test. The window list is separate, so tests that count windows reset it
 * themselves. Tests that depend on queued delivery create a virtual main loop before they start
 * listening.
 */
#include "platform/desktop/desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/desktop/accessibility.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {
namespace {

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override { world = &Desktop::reset(); }
    Desktop* world = nullptr;
};

// The three displays describe their number as an integer, as text and not at all, so a reader of
// the description has to cope with each. Blank lies furthest left but is listed last, so the order
// isn't by position.
TEST_F(DesktopTest, ScreensFollowPlatformOrderAndDescribeTheirIdentifiers) {
    world->connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
    DisplayConfig odd(7, "Odd", {1512, 0, 800, 600}, {1512, 0, 800, 600});
    odd.screenNumber = DisplayConfig::ScreenNumber::text;
    world->connectDisplay(odd);
    DisplayConfig blank(9, "Blank", {-800, 0, 800, 600}, {-800, 0, 800, 600});
    blank.screenNumber = DisplayConfig::ScreenNumber::missing;
    blank.hasUUID = false;
    world->connectDisplay(blank);
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].localizedName, "Built-in");
    EXPECT_EQ(std::get<std::int64_t>(screens[0].deviceDescription.at("NSScreenNumber")), 1);
    EXPECT_TRUE(std::holds_alternative<std::string>(screens[1].deviceDescription.at("NSScreenNumber")));
    EXPECT_EQ(screens[2].deviceDescription.count("NSScreenNumber"), 0u);

    EXPECT_EQ(mainDisplayID(), 1u);
    // The main display is chosen by number and needn't be the first in the list.
    world->setMainDisplay(7);
    EXPECT_EQ(mainDisplayID(), 7u);
    EXPECT_TRUE(displayIsBuiltin(1));
    EXPECT_FALSE(displayIsBuiltin(7));

    auto uuid = displayUUIDString(1);
    ASSERT_TRUE(uuid);
    EXPECT_TRUE(std::regex_match(*uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_NE(*uuid, *displayUUIDString(7));
    // A display can be connected without having a UUID. The answer is then empty, just as for
    // number 42, which was never connected.
    EXPECT_FALSE(displayUUIDString(9));
    EXPECT_FALSE(displayUUIDString(42));

    // A display keeps its UUID when it comes back.
    world->disconnectDisplay(1);
    EXPECT_EQ(Screen::screens().size(), 2u);
    world->connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}));
    EXPECT_EQ(displayUUIDString(1), uuid);
}

TEST_F(DesktopTest, ApplicationsComeToTheFrontAndQuit) {
    auto mail = world->launchApplication("com.example.mail", "Mail");
    auto notes = world->launchApplication("com.example.notes", "Notes");
    // Launching alone doesn't bring an application to the front; that takes activate().
    EXPECT_EQ(Workspace::shared().frontmostApplication(), nullptr);
    world->activate(mail->processIdentifier());
    EXPECT_EQ(Workspace::shared().frontmostApplication(), mail);
    // A quit application's windows are gone by the time it is heard to quit.
    auto& windows = WindowList::reset();
    // Mail gets one window and notes two, so the counts tell whose windows went: three before the
    // quit, one after.
    for (const auto& app : {mail, notes, notes}) {
        WindowInfo window;
        window.ownerPID = app->processIdentifier();
        window.frame = {0, 0, 100, 100};
        windows.add(window);
    }
    // Starts at 0 so that the expected 1 proves two things: the observer ran, and the two windows
    // of notes were already gone when it did. Had they been removed later, it would have counted
    // 3.
    std::size_t heard = 0;
    auto observer = NotificationCenter::workspaceCenter().addObserver(
        NSWorkspaceDidTerminateApplicationNotification, nullptr,
        [&](const Notification&) { heard = windows.snapshot(true).size(); });
    world->terminate(notes->processIdentifier());
    NotificationCenter::workspaceCenter().removeObserver(observer);
    EXPECT_EQ(heard, 1u);
    ASSERT_EQ(windows.snapshot(true).size(), 1u);
    EXPECT_EQ(windows.snapshot(true)[0].ownerPID, mail->processIdentifier());
    EXPECT_TRUE(notes->isTerminated());
    // Notes was never in front, so its quitting leaves mail there. When the front application
    // itself quits, no other is promoted.
    EXPECT_EQ(Workspace::shared().frontmostApplication(), mail);
    world->terminate(mail->processIdentifier());
    EXPECT_EQ(Workspace::shared().frontmostApplication(), nullptr);

    // The test process itself appears as a running application, and a policy set on the
    // application object shows through this view of it.
    auto self = RunningApplication::current();
    EXPECT_EQ(self->processIdentifier(), ::getpid());
    EXPECT_EQ(self->bundleIdentifier(), "app.ostermere.mosaq");
    Application::shared().setActivationPolicy(ActivationPolicy::accessory);
    EXPECT_EQ(self->activationPolicy(), ActivationPolicy::accessory);
}

// Another application's palette is on screen only while that application
// is active, also when it is ordered in meanwhile; a point over it then
// reaches the window below.
TEST_F(DesktopTest, APaletteHidesWhileItsApplicationIsInactive) {
    auto mail = world->launchApplication("com.example.mail", "Mail");
    auto notes = world->launchApplication("com.example.notes", "Notes");
    auto& windows = WindowList::reset();
    // Mail has to be active before the palette is ordered in, so that the palette's first ordering
    // happens while its owner is inactive.
    world->activate(mail->processIdentifier());
    WindowInfo below;
    below.ownerPID = mail->processIdentifier();
    below.frame = {0, 0, 400, 400};
    const WindowNumber mailWindow = windows.add(below);
    windows.orderFront(mailWindow);
    WindowInfo palette;
    palette.ownerPID = notes->processIdentifier();
    palette.frame = {100, 100, 100, 100};
    palette.level = WindowLevel::floating;
    palette.hidesOnDeactivate = true;
    const WindowNumber colours = windows.add(palette);
    windows.orderFront(colours);
    const auto shown = [&] { return windows.window(colours)->onScreen; };
    EXPECT_FALSE(shown());
    // The point 150,150 lies inside both frames, since the palette covers 100 to 200 each way.
    // Whichever window is found therefore depends on whether the palette is on screen, not on
    // where the point is.
    EXPECT_EQ(windows.windowAt({150, 150})->number, mailWindow);
    world->activate(notes->processIdentifier());
    EXPECT_TRUE(shown());
    EXPECT_EQ(windows.windowAt({150, 150})->number, colours);
    world->activate(mail->processIdentifier());
    EXPECT_FALSE(shown());
    world->activate(notes->processIdentifier());
    // The quit of an inactive application leaves the active one as it was, so the palette stays.
    world->terminate(mail->processIdentifier());
    EXPECT_TRUE(shown());
    // Hiding the application takes its palette off screen too, although the palette was shown
    // until then.
    world->setApplicationHidden(notes->processIdentifier(), true);
    EXPECT_FALSE(shown());
}

TEST_F(DesktopTest, LockingWritesTheSessionDictionary) {
    // Returns nothing when the key is absent, which differs from a stored false. The checks below
    // rely on this: unlocking has to remove the key, not write false. A dictionary must exist when
    // this is called.
    auto lockValue = [] {
        auto dict = copyCurrentSessionDictionary();
        auto it = dict->find(kSessionScreenIsLockedKey);
        return it == dict->end() ? std::optional<bool>() : std::optional<bool>(*it->second.asBool());
    };
    EXPECT_FALSE(lockValue());
    world->setScreenLocked(true);
    EXPECT_EQ(lockValue(), true);
    world->setScreenLocked(false);
    EXPECT_FALSE(lockValue());
    // A lock written as an integer is a lock, and unlocking clears it.
    world->setSessionDictionary(SessionDictionary{{kSessionScreenIsLockedKey, std::int64_t(1)}});
    EXPECT_TRUE(world->screenLocked());
    world->setScreenLocked(false);
    EXPECT_FALSE(world->screenLocked());
    // With no session dictionary at all, the desktop counts as unlocked.
    world->setSessionDictionary(std::nullopt);
    EXPECT_FALSE(copyCurrentSessionDictionary());
    EXPECT_FALSE(world->screenLocked());
}

TEST_F(DesktopTest, TrustPromptsAndThePrivacyPaneAreRecorded) {
    WindowList::reset();
    EXPECT_FALSE(accessibilityIsProcessTrusted());
    // A prompt is counted only when one is asked for and the process isn't trusted. The count goes
    // 0, 1, 1: asking without a prompt adds nothing, and neither does asking once trust is given.
    EXPECT_FALSE(accessibilityIsProcessTrustedWithPrompt(false));
    EXPECT_EQ(world->prompts(), 0);
    EXPECT_FALSE(accessibilityIsProcessTrustedWithPrompt(true));
    EXPECT_EQ(world->prompts(), 1);
    world->setTrusted(true);
    EXPECT_TRUE(accessibilityIsProcessTrustedWithPrompt(true));
    EXPECT_EQ(world->prompts(), 1);

    EXPECT_TRUE(
        Workspace::shared().openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    // A string that isn't a URL is turned down and leaves no record, so the list below holds just
    // the first URL.
    EXPECT_FALSE(Workspace::shared().openURL("not a url"));
    ASSERT_EQ(world->openedURLs().size(), 1u);

    // The pane opens in System Settings, in front with one movable window.
    auto settings = world->frontmost();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->bundleIdentifier(), std::optional<std::string>("com.apple.systempreferences"));
    auto windows = WindowList::current().windowsOf(settings->processIdentifier());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->positionSettable);
    // Another application is put in front first, so that the next opening has to bring System
    // Settings forward. It reuses the running application and its window, so the count stays at 1.
    pid_t other = world->launchApplication("com.example.notes", "Notes")->processIdentifier();
    world->activate(other);
    EXPECT_TRUE(Workspace::shared().openURL("x-apple.systempreferences:com.apple.preference.security"));
    EXPECT_EQ(world->frontmost(), settings);
    EXPECT_EQ(WindowList::current().windowsOf(settings->processIdentifier()).size(), 1u);
}

// System Settings opens centred on the screen with the menu bar, cut to its
// room where that is lower than the window.
TEST_F(DesktopTest, SystemSettingsOpensInsideTheRoomOfTheMainScreen) {
    // The visible area gives the room: (1512 - 715) / 2 = 398.5 is rounded to 399, and (944 - 640)
    // / 2 = 152. On the small screen x is 42.5 rounded to 43, and the height of 640 is cut to 562,
    // which leaves y at 0.
    struct Case {
        Rect frame, visible, window;
    };
    for (const Case& c : {Case{{0, 0, 1512, 982}, {0, 0, 1512, 944}, {399, 152, 715, 640}},
                          Case{{0, 0, 800, 600}, {0, 0, 800, 562}, {43, 0, 715, 562}}}) {
        // Each case needs a new desktop and window list; otherwise the settings window of the
        // first case would still be open and would keep its old frame.
        world = &Desktop::reset();
        WindowList::reset();
        world->connectDisplay(DisplayConfig(1, "Main", c.frame, c.visible));
        auto settings = world->openSystemSettings();
        auto windows = WindowList::current().windowsOf(settings->processIdentifier());
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->frame, c.window) << c.frame.height();
    }
}

// Collects the identifiers of the hot keys that reached the handler, in order of arrival.
struct Seen {
    std::vector<std::uint32_t> ids;
};

// Accepts only events carrying the signature used by this test. A missing event, a missing
// identifier or another signature is reported as not handled and records nothing. The user data
// must point to a live Seen for as long as events can arrive.
OSStatus recordingHandler(const HotKeyEvent* event, void* userData) {
    if (!event || !event->directObject || event->directObject->signature != fourCharCode("PMsq"))
        return eventNotHandledErr;
    static_cast<Seen*>(userData)->ids.push_back(event->directObject->id);
    return noErr;
}

TEST_F(DesktopTest, HotKeysAnswerExistsWhenTakenOrRegisteredTwice) {
    Seen seen;
    EventHandlerRef handler = 0;
    ASSERT_EQ(installHotKeyEventHandler(recordingHandler, &seen, &handler), noErr);

    const std::uint32_t ctrlOpt = controlKey | optionKey;
    // Key 8 belongs to another program from here on. Registering it fails, and so does registering
    // key 123 a second time, even under a new identifier.
    world->takeHotKey(8, ctrlOpt, "Clipper");
    EventHotKeyRef ref = 0;
    EXPECT_EQ(registerEventHotKey(8, ctrlOpt, {fourCharCode("PMsq"), 1}, 0, &ref), eventHotKeyExistsErr);
    ASSERT_EQ(registerEventHotKey(123, ctrlOpt, {fourCharCode("PMsq"), 2}, 0, &ref), noErr);
    EventHotKeyRef again = 0;
    EXPECT_EQ(registerEventHotKey(123, ctrlOpt, {fourCharCode("PMsq"), 3}, 0, &again), eventHotKeyExistsErr);

    // A press must match both the key and the full set of modifiers. Control alone misses the
    // registration, and key 8 isn't ours, so the handler hears just the second identifier.
    EXPECT_TRUE(world->pressHotKey(123, ctrlOpt));
    EXPECT_FALSE(world->pressHotKey(123, controlKey));
    EXPECT_FALSE(world->pressHotKey(8, ctrlOpt));
    EXPECT_EQ(seen.ids, std::vector<std::uint32_t>{2});

    // Another signature, or an unreadable event, is passed on unhandled.
    EXPECT_EQ(world->deliverHotKeyEvent(EventHotKeyID{fourCharCode("Othr"), 2}), eventNotHandledErr);
    EXPECT_EQ(world->deliverHotKeyEvent(std::nullopt), eventNotHandledErr);
    // The count is still 1, so the two unhandled deliveries above left no trace even though one
    // carried an identifier that is in use.
    EXPECT_EQ(seen.ids.size(), 1u);

    // The reference from the successful registration is the one to give back. Afterwards the same
    // press finds nothing and the list is empty.
    ASSERT_EQ(unregisterEventHotKey(ref), noErr);
    EXPECT_FALSE(world->pressHotKey(123, ctrlOpt));
    EXPECT_TRUE(world->registeredHotKeys().empty());
}

// Registering writes a desktop entry and unregistering removes it, and the status follows. In the
// command rows a percent sign is doubled. Characters special inside quotes are escaped once for
// the quoting and again for the file's string, so a single backslash in the path is written as
// four; a line break is written as a backslash and an n, so it can't start another key.
TEST_F(DesktopTest, LoginItemIsAnAutostartEntry) {
    // The process identifier keeps simultaneous runs apart, and the folder is removed first in
    // case an earlier run left an entry that would read as registered.
    auto dir = std::filesystem::temp_directory_path() / ("mosaq-autostart-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    world->setAutostartDirectory(dir);
    LoginItemService service = LoginItemService::mainApp();
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(service.registerItem().ok());
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    std::ifstream entry(dir / "app.ostermere.mosaq.desktop");
    std::string firstLine;
    std::getline(entry, firstLine);
    EXPECT_EQ(firstLine, "[Desktop Entry]");

    // The failure applies to one call only. The item stays enabled after it, and the same request
    // made again succeeds.
    world->failNextLoginItemCall("denied");
    auto failed = service.unregisterItem();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "denied");
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(service.unregisterItem().ok());
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);

    // Paths with spaces, quotes, dollars, percents, backslashes or line breaks
    // stay one argument on one line.
    for (auto [path, exec] : {std::pair{"/opt/My App/mosaq", R"("/opt/My App/mosaq")"},
                              std::pair{"/a\"b$c`d", R"("/a\\"b\\$c\\`d")"}, std::pair{"/100%/x", R"("/100%%/x")"},
                              std::pair{"/a\\b", R"("/a\\\\b")"}, std::pair{"/a\nExec=rm", R"("/a\nExec=rm")"}})
        EXPECT_EQ(desktopEntryExec(path), exec) << path;

    // The forced status wins over what is on disk: the entry has been removed by now, yet the item
    // reads as waiting for approval.
    world->forceLoginItemStatus(LoginItemStatus::requiresApproval);
    EXPECT_EQ(service.status(), LoginItemStatus::requiresApproval);
    std::filesystem::remove_all(dir);
}

TEST_F(DesktopTest, LoginItemCanWaitForApproval) {
    LoginItemService service = LoginItemService::mainApp();
    // Approval succeeds only while an item is waiting. It fails here before registration, works
    // once after it, and fails again when the item is already enabled.
    EXPECT_FALSE(world->approveLoginItem());
    // The demand for approval stays in force, so each later registration also starts out waiting.
    world->requireLoginItemApproval(true);
    ASSERT_TRUE(service.registerItem().ok());
    EXPECT_EQ(service.status(), LoginItemStatus::requiresApproval);

    // Opening the login item settings is counted on its own and also recorded among the opened
    // URLs.
    service.openSystemSettingsLoginItems();
    EXPECT_EQ(world->loginItemSettingsOpenings(), 1);
    EXPECT_EQ(world->openedURLs().back(), LoginItemService::loginItemsSettingsURL);

    EXPECT_TRUE(world->approveLoginItem());
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    EXPECT_FALSE(world->approveLoginItem());

    // Unregistering a waiting item withdraws it.
    ASSERT_TRUE(service.unregisterItem().ok());
    ASSERT_TRUE(service.registerItem().ok());
    ASSERT_TRUE(service.unregisterItem().ok());
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);
    // The withdrawn item must not be there to approve; otherwise a later approval would enable
    // something the program had taken back.
    EXPECT_FALSE(world->approveLoginItem());
}

TEST_F(DesktopTest, ChangesArePostedOnTheirCentres) {
    // The loop has to be in place before the bus and its observers, since some of the notices are
    // delivered through it.
    VirtualMainLoop loop;
    auto folder = std::filesystem::temp_directory_path() / ("mosaq-bus-" + std::to_string(::getpid()));
    DistributedNotificationCenter bus(folder.string());
    // The desktop will post through this local bus, so the pointer has to be taken back before the
    // bus goes out of scope; that happens after the observers are removed.
    useDistributedNotificationCenter(&bus);

    std::vector<std::string> heard;
    auto& workspace = NotificationCenter::workspaceCenter();
    auto& application = NotificationCenter::defaultCenter();
    // An empty name listens to every notice on the workspace centre. The application's name is
    // added when the notice carries one, so the expected list also shows which application it was
    // about.
    auto w = workspace.addObserver("", nullptr, [&](const Notification& n) {
        const auto* app = n.value<RunningApplicationPtr>(NSWorkspaceApplicationKey);
        heard.push_back(n.name + (app ? " " + *(*app)->localizedName() : ""));
    });
    auto a = application.addObserver(NSApplicationDidChangeScreenParametersNotification, nullptr,
                                     [&](const Notification& n) { heard.push_back(n.name); });
    auto d = bus.addObserver("", std::nullopt, [&](const DistributedNotification& n) { heard.push_back(n.name); });

    auto mail = world->launchApplication("com.example.mail", "Mail");
    world->activate(mail->processIdentifier());
    world->activate(mail->processIdentifier());  // already in front: nothing
    world->connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}));
    world->setScreensAsleep(true);
    // Repeating a state that already holds posts nothing, which is why the sleep notice is
    // expected once.
    world->setScreensAsleep(true);
    world->setSessionActive(false);
    world->setScreenLocked(true);
    world->setTrusted(true);
    // The lock and trust notices travel over the bus and arrive later than the direct ones. The
    // wait ends at seven notices or after two seconds, so a missing one shows up in the comparison
    // and doesn't hang the test.
    loop.runUntil([&] { return heard.size() >= 7; }, std::chrono::milliseconds(2000));
    // The observers write into local variables by reference, so they are removed before the test
    // ends.
    workspace.removeObserver(w);
    application.removeObserver(a);
    bus.removeObserver(d);
    useDistributedNotificationCenter(nullptr);
    std::filesystem::remove_all(folder);

    // Eight changes and repeats above the wait would be too many to match: only real changes
    // appear, in the order they were made, with the two bus notices last.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "NSWorkspaceDidLaunchApplicationNotification Mail",
                         "NSWorkspaceDidActivateApplicationNotification Mail",
                         "NSApplicationDidChangeScreenParametersNotification",
                         "NSWorkspaceScreensDidSleepNotification",
                         "NSWorkspaceSessionDidResignActiveNotification",
                         "com.apple.screenIsLocked",
                         "com.apple.accessibility.api",
                     }));
}

// Records the calls it receives and asks for termination as soon as launching is finished, which
// is what lets run() return. Its answer to a reopen is false, and the application hands that back
// to whoever asked.
struct RecordingDelegate : ApplicationDelegate {
    std::vector<std::string> calls;
    void applicationDidFinishLaunching() override {
        calls.push_back("did finish launching");
        Application::shared().terminate();
    }
    void applicationWillTerminate() override { calls.push_back("will terminate"); }
    bool applicationShouldHandleReopen(bool) override {
        calls.push_back("reopen");
        return false;
    }
};

TEST_F(DesktopTest, ApplicationTellsItsDelegate) {
    VirtualMainLoop loop;
    // The delegate is a local object, so it has to stay alive through run() and both calls to
    // terminate().
    RecordingDelegate delegate;
    Application& app = Application::shared();
    app.setDelegate(&delegate);
    EXPECT_FALSE(app.reopen(false));
    app.run();
    // By now run() has ended through the delegate's own request. A second request must not tell
    // the delegate again, so the list has one closing entry.
    app.terminate();  // once only
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"reopen", "did finish launching", "will terminate"}));
}

}  // namespace
}  // namespace pellucor::platform
