/*
 * Checks a connection that reads one application's windows on a thread of its own, against the
 * simulated desktop of the fixture. Requests are handed over and answered through callbacks, so
 * the tests wait on promises, mostly through the fixture's helpers. They cover full scans and
 * single reads, stale or failing elements, an application that hangs, and which requests are
 * refused or still answered around start, close and destruction.
 */
#include "app/engine/ax_app_connection.h"

#include <unistd.h>

#include "connection_fixture.h"
#include "platform/foundation/thread_name.h"

namespace pellucor {
namespace {

using ConnectionTest = ConnectionFixture;

TEST_F(ConnectionTest, AScanReadsEveryWindowWithItsSnapshotAndTheFocusedOne) {
    auto back = open(notes, {0, 0, 400, 300}, "Back");
    auto sheet = open(notes, {100, 500, 300, 200}, "Sheet");
    auto front = open(notes, {40, 600, 500, 300}, "Front");
    list->withWindow(sheet, [](platform::WindowInfo& w) {
        w.subrole = "AXDialog";
        w.sizeSettable = false;
    });
    list->withWindow(back, [](platform::WindowInfo& w) {
        w.minimized = true;
        w.onScreen = false;
    });
    auto connection = connect(notes);
    AppScan result = scan(*connection);
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.pid, notes->processIdentifier());
    ASSERT_EQ(result.windows.size(), 3u);
    // Each opened window is ordered to the front, so the scan lists them in reverse order of
    // opening. The frame is turned to top-left space on a display 1000 points high: 1000 − 600 −
    // 300 gives a top of 100.
    EXPECT_EQ(result.windows[0], (WindowSnapshot{std::uint32_t(front), "AXWindow", "AXStandardWindow", "Front",
                                                 TopLeftRect(40, 100, 500, 300), false, false, true, true}));
    EXPECT_EQ(result.windows[1].subrole, "AXDialog");
    EXPECT_FALSE(result.windows[1].sizeSettable);
    EXPECT_TRUE(result.windows[2].isMinimized);
    EXPECT_EQ(result.focusedWindowID, std::uint32_t(front));

    EXPECT_EQ(focused(*connection)->windowID, std::uint32_t(front));
    auto read = one(*connection, std::uint32_t(sheet));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Sheet");
    EXPECT_FALSE(one(*connection, 9999));
}

TEST_F(ConnectionTest, ReadsThatFindNothingGiveNothing) {
    auto connection = connect(notes);
    // No windows: the list reads empty, the focused window has no value.
    EXPECT_FALSE(focused(*connection));
    AppScan empty = scan(*connection);
    EXPECT_TRUE(empty.answered);
    EXPECT_TRUE(empty.windows.empty());
    EXPECT_FALSE(empty.focusedWindowID);

    auto other = open(notes, {0, 0, 100, 100}, "Other");
    auto numberless = open(notes, {0, 0, 100, 100}, "Numberless");
    list->withWindow(numberless, [](platform::WindowInfo& w) { w.hidesWindowNumber = true; });
    // The focused window has no number: no snapshot, and no fallback to another.
    EXPECT_FALSE(focused(*connection));
    // The window without a number is left out of the scan, which leaves only "Other".
    EXPECT_EQ(scan(*connection).windows.size(), 1u);

    // Position reads but size does not: no frame.
    list->withWindow(other, [](platform::WindowInfo& w) { w.failingAttributes = {"AXSize"}; });
    auto partial = one(*connection, std::uint32_t(other));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->frame);
    EXPECT_EQ(partial->title, "Other");

    // A cached element that went stale is looked up again, once: the window
    // made again under its number is found; a window gone is not.
    list->recreate(other);
    auto again = one(*connection, std::uint32_t(other));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title, "Other");
    list->remove(other);
    EXPECT_FALSE(one(*connection, std::uint32_t(other)));
}

TEST_F(ConnectionTest, AHungApplicationTimesOutWithoutHoldingUpAnother) {
    auto mail = world->launchApplication("com.example.mail", "Mail");
    open(notes, {0, 0, 100, 100});
    open(mail, {0, 0, 100, 100});
    notes->setAccessibilityBehaviour({.hangs = true});
    auto hung = connect(notes);
    auto answering = connect(mail);

    // The fixture's scan helper would block until the answer came, so the hung request gets its
    // own promise and the other application can be asked meanwhile.
    std::promise<AppScan> hungScan;
    auto hungAnswer = hungScan.get_future();
    ASSERT_TRUE(hung->scan([&](const AppScan& s) { hungScan.set_value(s); }));
    // Answered while the hung one is still waiting out its time-out.
    EXPECT_EQ(scan(*answering).windows.size(), 1u);
    // The 10 seconds are only a ceiling for a slow machine; the calls themselves time out after
    // 0.05 seconds.
    ASSERT_EQ(hungAnswer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    AppScan s = hungAnswer.get();
    // This flag tells a time-out from an application that has no windows, which answers with an
    // empty list.
    EXPECT_FALSE(s.answered);
    EXPECT_TRUE(s.windows.empty());
    EXPECT_FALSE(focused(*hung));
}

TEST_F(ConnectionTest, NoConnectionToThisProgram) {
    auto copy = world->launchApplication("app.ostermere.mosaq", "Pellucor Mosaq");
    // No bundle identifier is passed, so the running copy has to be recognised from its process
    // identifier alone.
    for (std::int32_t pid : {0, -1, std::int32_t(::getpid()), copy->processIdentifier()}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(AXAppConnection::make(pid, std::nullopt, "x", nullptr));
    }
}

TEST_F(ConnectionTest, RunsOnAThreadNamedForTheApplication) {
    auto connection = connect(notes);
    std::string name, osName;
    std::promise<void> done;
    // The block writes to locals by reference. It sets the promise last, so once the wait returns
    // both names are complete and nothing touches them any more.
    connection->perform([&] {
        name = platform::currentThreadName();
        osName = platform::currentThreadOSName();
        done.set_value();
    });
    done.get_future().wait();
    EXPECT_EQ(name, "Pellucor Mosaq \u00B7 Notes (" + std::to_string(notes->processIdentifier()) + ")");
    EXPECT_EQ(osName, platform::osThreadName(name));
}

TEST_F(ConnectionTest, ARequestAfterCloseIsRefusedAndOneBeforeIsAnswered) {
    open(notes, {0, 0, 100, 100});
    auto connection = connect(notes);
    std::promise<bool> before;
    ASSERT_TRUE(connection->readFocusedWindow([&](auto s) { before.set_value(s.has_value()); }));
    connection->close();
    EXPECT_TRUE(connection->isClosed());
    bool called = false;
    // Refusal is the false result alone: the callback of a refused request is not run.
    EXPECT_FALSE(connection->readFocusedWindow([&](auto) { called = true; }));
    EXPECT_FALSE(connection->scan([&](auto) { called = true; }));
    EXPECT_FALSE(connection->perform([&] { called = true; }));
    EXPECT_TRUE(before.get_future().get());
    // Joined before the flag is read, so a late callback could not slip past the check.
    connection->join();
    EXPECT_FALSE(called);
}

TEST_F(ConnectionTest, AConnectionNeverStartedRefusesRequests) {
    auto connection = AXAppConnection::make(notes->processIdentifier(), std::nullopt, "Notes", nullptr, timeout);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->scan([](auto) { ADD_FAILURE(); }));
    // Until it is started, a connection counts as closed.
    EXPECT_TRUE(connection->isClosed());
}

TEST_F(ConnectionTest, ARequestDroppedWithItsConnectionIsAnsweredEmpty) {
    open(notes, {0, 0, 100, 100});
    auto connection = connect(notes);
    connections.clear();  // destroyed below, which joins its thread
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    // Keeps the connection's thread busy, so the read below has to queue behind it.
    connection->perform([opened] { opened.wait(); });
    std::promise<bool> answer;
    ASSERT_TRUE(connection->readFocusedWindow([&](auto s) { answer.set_value(s.has_value()); }));
    // Destroyed with the read still queued behind the blocked block.
    std::thread destroyer([c = std::move(connection)]() mutable { c.reset(); });
    // Destruction waits for the blocked thread, which is why it has a thread of its own: done
    // here, it would never get as far as opening the gate.
    gate.set_value();
    destroyer.join();
    auto future = answer.get_future();
    // Only the arrival of an answer is checked, not its value, because the gate may open before or
    // after the destruction begins.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace pellucor
