#include "platform/calendar/ics_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pellucor::platform {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// However deep a file nests its components, and however it closes them,
// what reaches the parser is as deep as a calendar goes, and the event
// around them is kept.
TEST(IcsTextTest, ComponentsNestedPastACalendarsDepthAreDroppedAndTheEventKept) {
    const std::string head = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Kept\r\n";
    const std::string tail = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string begins, ends, strays;
    for (int i = 0; i < 100'000; ++i) {
        begins += "BEGIN:X\r\n";
        ends += "END:X\r\n";
        strays += "END:Y\r\n";
    }
    const std::string nested = begins + ends, unmatched = begins + strays;
    for (const std::string& inside : {nested, unmatched}) {
        const IcsText prepared = icsPreparedText(head + inside + tail);
        EXPECT_EQ(prepared.problem, StoreFileProblem::Kind::damaged);
        EXPECT_LE(occurrences(prepared.text, "BEGIN:"), 8u);
        EXPECT_EQ(occurrences(prepared.text, "SUMMARY:Kept"), 1u);
        EXPECT_LT(prepared.text.size(), 1000u);
    }
}

// libical reads a line's parameters in time that grows with their count
// times the line's length: a line of more than a real one has is dropped,
// and the lines around it are kept.
TEST(IcsTextTest, ALineOfMoreParametersThanARealOneHasIsDropped) {
    auto parameters = [](int count, const std::string& each) {
        std::string line = "X-P";
        for (int i = 0; i < count; ++i)
            line += each;
        return line + ":v\r\n";
    };
    const struct {
        const char* shape;
        std::string line;
        bool dropped;
    } cases[] = {
        {"32 parameters", parameters(32, ";A=1"), false},
        {"33 parameters", parameters(33, ";A=1"), true},
        {"690,000 parameters", parameters(690'000, ";A=1"), true},
        {"semicolons quoted in one parameter", "X-P;A=\"" + std::string(1000, ';') + "\":v\r\n", false},
        {"semicolons in the value", "X-P:" + std::string(1000, ';') + "\r\n", false},
    };
    for (const auto& test : cases) {
        const IcsText prepared = icsPreparedText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + test.line +
                                                 "SUMMARY:Kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        EXPECT_EQ(occurrences(prepared.text, "X-P"), test.dropped ? 0u : 1u) << test.shape;
        EXPECT_EQ(occurrences(prepared.text, "SUMMARY:Kept"), 1u) << test.shape;
        EXPECT_EQ(prepared.problem, test.dropped ? std::optional(StoreFileProblem::Kind::manyParameters) : std::nullopt)
            << test.shape;
    }
}

}  // namespace
}  // namespace pellucor::platform
