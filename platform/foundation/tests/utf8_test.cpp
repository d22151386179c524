#include "platform/foundation/utf8.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

// Outside text joined into our sentences keeps its direction to itself.
TEST(DirectionIsolated, OnlyTextThatCanTurnDirectionIsWrapped) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Studio Display", "Studio Display"},
        {"", ""},
        {"Café 2", "Café 2"},
        // A right-to-left override, Hebrew letters, an isolate of its own.
        {"\u202Eyalpsid", "\u2068\u202Eyalpsid\u2069"},
        {"\u05E9\u05DC\u05D5\u05DD", "\u2068\u05E9\u05DC\u05D5\u05DD\u2069"},
        {"a\u2067b", "\u2068a\u2067b\u2069"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(directionIsolated(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace pellucor::platform
