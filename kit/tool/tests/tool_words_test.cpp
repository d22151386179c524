// The tool's own counts take the noun's number from the count.

#include "kit/tool/tool_words.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

TEST(ToolWords, OneIsSingularAndEveryOtherCountPlural) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 conflicts"}, {1, "1 conflict"}, {2, "2 conflicts"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(countedWords(count, "conflict", "conflicts"), text);
}

}  // namespace
}  // namespace pellucor::kit
