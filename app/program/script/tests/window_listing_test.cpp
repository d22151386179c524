/*
 * Builds a window list by hand and checks the text windowListing makes of it. The add helper puts
 * each window into the list and orders it front, so the expected text runs from the last window
 * ordered front back to the first. It covers flags, an ordered-out window, a window with a
 * delegate and an empty list.
 */
#include "app/program/script/window_listing.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

struct OwnWindow : platform::WindowDelegate {
    void deliver(const platform::DesktopEvent&) override {}
};

TEST(WindowListingTest, ListsOtherApplicationsWindowsFrontToBackWithTheirState) {
    platform::WindowList list;
    OwnWindow ours;
    auto add = [&](const char* owner, const char* title, Rect frame, auto change) {
        platform::WindowInfo w;
        w.ownerName = owner;
        w.ownerPID = 600;
        w.title = title;
        w.frame = frame;
        change(w);
        auto n = list.add(w);
        // A minimised window that is not on screen is never ordered front, so "Hidden" comes after
        // "Mail" although it was added later.
        if (w.onScreen || !w.minimized) list.orderFront(n);
        return n;
    };
    auto none = [](platform::WindowInfo&) {};
    add("Mail", "Inbox", {80, 260, 760, 560}, none);
    add("Notes", "List", {0.5, -20, 300, 200}, [](auto& w) { w.fullScreen = true; });
    add("Notes", "Hidden", {0, 0, 10, 10}, [](auto& w) { w.minimized = true; });
    auto gone = add("Notes", "Ordered out", {0, 0, 10, 10}, none);
    list.orderOut(gone);
    add("Pellucor Mosaq", "Ours", {0, 0, 10, 10}, [&](auto& w) { w.delegate = &ours; });
    EXPECT_EQ(windowListing(list),
              "windows, front to back:\n"
              "  Notes \"List\" 0.5,-20 300\u00D7200, full screen\n"
              "  Mail \"Inbox\" 80,260 760\u00D7560\n"
              "  Notes \"Hidden\" 0,0 10\u00D710, minimised");
    // rfind with position 0 matches only at the very start, so this checks that our window,
    // ordered front last, heads the listing.
    EXPECT_EQ(windowListing(list, true).rfind("windows, front to back:\n  Pellucor Mosaq \"Ours\" 0,0 10\u00D710\n", 0),
              0u);
    EXPECT_EQ(windowListing(platform::WindowList()), "windows, front to back:\n  (none)");
}

}  // namespace
}  // namespace pellucor
