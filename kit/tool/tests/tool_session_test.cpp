// What a session prints: a watch's text snapshots each under a time line,
// its JSON one object a line.

#include "kit/tool/tool_session.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace pellucor::kit {
namespace {

TEST(ToolSession, AWatchsTextSnapshotsEachStartWithTheTime) {
    struct Case {
        ToolOptions options;
        const char* printed;
    };
    const Case cases[] = {
        {{.json = false, .watch = false}, "one\ntwo\n"},
        {{.json = false, .watch = true}, "--- \\d\\d:\\d\\d:\\d\\d\none\n--- \\d\\d:\\d\\d:\\d\\d\ntwo\n"},
        {{.json = true, .watch = true}, "\\{\"n\":1\\}\n\\{\"n\":2\\}\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, errors;
        ToolSession session(c.options, out, errors);
        session.print({{"n", 1}}, "one\n");
        session.print({{"n", 2}}, "two\n");
        EXPECT_TRUE(std::regex_match(out.str(), std::regex(c.printed))) << out.str();
    }
}

}  // namespace
}  // namespace pellucor::kit
