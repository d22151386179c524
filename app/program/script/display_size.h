#pragma once

// The sizes of the simulated desktop's displays, as a script line or a
// launch argument writes them ("1920x1080" or "1920×1080", whole points),
// and the display each makes: its visible frame is the frame less its menu
// bar.

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/desktop.h"
#include "platform/foundation/result.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct DisplaySize {
    // The least room the windows need (the settings window's minimum below
    // the menu bar), and the largest side the platform drives.
    static constexpr Size smallest{800, 600};
    static constexpr double largest = 16384;
    static constexpr Size builtInDefault{1512, 982};
    static constexpr Size connectedDefault{1920, 1080};
    // The menu bar's thickness: the built-in display's holds its camera housing.
    static constexpr double builtInMenuBar = 38, connectedMenuBar = 25;

    // Whether `word` is meant as a size, good or bad: numbers as any script
    // writes them (signs, points, exponents, spaces) either side of an x or
    // a ×. A display's name may end in any other word.
    static bool looksLikeSize(std::string_view word);
    // Whether `word` is a number alone, as one side of a size is.
    static bool looksLikeNumber(std::string_view word);
    // The size, or what is wrong with the text.
    static platform::Result<Size, std::string> parse(std::string_view text);
    // A display of that size at `origin`, its menu bar along its top.
    static platform::DisplayConfig display(platform::DisplayID id, std::string name, Point origin, Size size,
                                           bool builtIn = false);
};

}  // namespace pellucor
