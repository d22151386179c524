#pragma once

// Fixed instants for the almanac's tests, written as ISO texts.

#include <gtest/gtest.h>

#include <string_view>

#include "platform/foundation/date.h"

namespace pellucor::almanac_test {

inline platform::Date at(std::string_view iso) {
    auto date = platform::Date::fromISO8601(iso);
    EXPECT_TRUE(date) << iso;
    return date.value_or(platform::Date());
}

}  // namespace pellucor::almanac_test
