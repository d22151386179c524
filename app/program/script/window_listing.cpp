#include "app/program/script/window_listing.h"

#include <sstream>

namespace pellucor {

namespace {

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

std::string windowListing(const platform::WindowList& list, bool ours) {
    std::string text = "windows, front to back:";
    int count = 0;
    for (const auto& w : list.snapshot(true)) {
        // Ours are drawn by us, listed only when asked; ordered-out windows
        // are not there to list (a palette hidden while its application is
        // inactive still is).
        if (w.delegate ? !ours || !w.onScreen : !w.onScreen && !w.minimized && !w.hiddenInactive) continue;
        const Rect& f = w.frame;
        text += "\n  " + w.ownerName + " \"" + w.title + "\" " + number(f.minX()) + "," + number(f.minY()) + " " +
                number(f.width()) + "\u00D7" + number(f.height());
        if (w.minimized) text += ", minimised";
        if (w.hiddenInactive) text += ", hidden";
        if (w.fullScreen) text += ", full screen";
        ++count;
    }
    if (count == 0) text += "\n  (none)";
    return text;
}

}  // namespace pellucor
