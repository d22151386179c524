#pragma once

// The order a file browser gives names: the current locale's collation,
// ignoring case, with runs of digits compared by value ("Item 2" before
// "Item 10").

#include <string_view>

namespace pellucor {

struct LocalizedCompare {
    LocalizedCompare() = delete;

    // Below 0, 0 or above 0 as `a` sorts before, with or after `b`.
    static int standard(std::string_view a, std::string_view b);
};

}  // namespace pellucor
