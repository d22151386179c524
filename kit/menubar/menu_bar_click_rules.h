#pragma once

// The status item's click decisions as a plain value: whether the panel is
// open, and when it last closed while a button was down, so the press that
// closed it (which also lands on the item) does not open it again.

#include <optional>

namespace pellucor {

struct MenuBarClickRules {
    static constexpr double reopenGap = 0.4;

    enum class Step { none, open, close, endSession };

    bool isOpen = false;
    // Seconds of uptime; overwritten by the next such close, never cleared.
    std::optional<double> closedByClickAt;

    bool justClosed(double now) const { return closedByClickAt && now - *closedByClickAt < reopenGap; }

    Step stepForClick(double now) const {
        if (isOpen) return Step::close;
        return justClosed(now) ? Step::none : Step::open;
    }
    Step stepForSessionBegin(double now) const {
        if (isOpen || justClosed(now)) return Step::endSession;
        return Step::open;
    }
    Step stepForSessionEnd(bool pointerInPanel, bool mouseDown) const {
        return isOpen && !(pointerInPanel && mouseDown) ? Step::close : Step::none;
    }

    void opened() { isOpen = true; }
    // Answers whether it was open.
    bool closed(bool mouseDown, double now) {
        const bool wasOpen = isOpen;
        if (isOpen) {
            isOpen = false;
            if (mouseDown) closedByClickAt = now;
        }
        return wasOpen;
    }

    friend bool operator==(const MenuBarClickRules&, const MenuBarClickRules&) = default;
};

}  // namespace pellucor
