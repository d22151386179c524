#pragma once

// The application's snapshot of the connected displays, read afresh from the
// platform's screen list on every call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/screen.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct MosaqDisplay {
    std::string uuid;
    std::uint32_t displayID = 0;
    std::string name;
    Rect frame;
    Rect visibleFrame;
    bool isMain = false;
    bool isBuiltIn = false;

    // The identifiable screens, in the platform's screen order.
    static std::vector<MosaqDisplay> current();
    // The UUID text of a display identifier; none when the platform has none.
    static std::optional<std::string> uuidString(std::uint32_t displayID);

    friend bool operator==(const MosaqDisplay& a, const MosaqDisplay& b) {
        return a.uuid == b.uuid && a.displayID == b.displayID && a.name == b.name && a.frame.equalTo(b.frame) &&
               a.visibleFrame.equalTo(b.visibleFrame) && a.isMain == b.isMain && a.isBuiltIn == b.isBuiltIn;
    }
};

// The proportions pictures of a screen are drawn in: width over height of
// its frame, kept within 0.5 … 3; 1.6 for a frame whose ratio is not a
// finite positive number.
double screenAspect(const Rect& frame);
// The same for the first display; 1.6 without one.
double firstDisplayAspect(const std::vector<MosaqDisplay>& displays);

// The identifier under "NSScreenNumber" of the screen's device description,
// when it is a number.
std::optional<std::uint32_t> screenDisplayID(const platform::Screen& screen);

}  // namespace pellucor
