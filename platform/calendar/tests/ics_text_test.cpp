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

}  // namespace
}  // namespace pellucor::platform
