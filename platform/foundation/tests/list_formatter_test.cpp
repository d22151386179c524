/*
 * Checks the joined text for lists of zero to three items, with "and" or "or" taken from the
 * locale given.
 */
#include "platform/foundation/list_formatter.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(ListFormatter, JoinsWithTheLocalesAndOrOr) {
    using Kind = ListFormatter::Kind;
    struct Case {
        std::vector<std::string> items;
        Kind kind;
        const char* locale;
        std::string joined;
    };
    for (const Case& c : {
             // An empty list gives an empty string and a lone item comes back bare, so the kind
             // shows only from two items on.
             Case{{}, Kind::conjunction, "en_US", ""},
             Case{{"⌃⌥→"}, Kind::disjunction, "en_US", "⌃⌥→"},
             Case{{"⌃⌥→", "⌃⌥↩"}, Kind::conjunction, "en_US", "⌃⌥→ and ⌃⌥↩"},
             Case{{"a", "b", "c"}, Kind::conjunction, "en_US", "a, b, and c"},
             Case{{"a", "b", "c"}, Kind::disjunction, "en_US", "a, b, or c"},
             Case{{"a", "b", "c"}, Kind::disjunction, "de_DE", "a, b oder c"},
         }) {
        EXPECT_EQ(ListFormatter::format(c.items, c.kind, std::string(c.locale)), c.joined);
    }
}

}  // namespace
}  // namespace pellucor::platform
