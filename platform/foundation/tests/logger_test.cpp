/*
 * Logs through Logger, reads the entries back from the process-wide LogStore, and checks the text
 * form of an entry and the escaping that keeps it on one line. Time comes from a virtual main
 * loop, so dates are exact. Tests that log use the fixture, because entries left in the shared
 * store would change the counts they check.
 */
#include "platform/foundation/logger.h"

#include "platform/foundation/virtual_main_loop.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override { LogStore::shared().clear(); }
    void TearDown() override { LogStore::shared().clear(); }
    // Sets the virtual clock that Date::now() reads, which is why the formatted line below can
    // expect this very time.
    VirtualMainLoop mainLoop{*Date::fromISO8601("2026-03-04T05:06:07.089Z")};
};

TEST_F(LoggerTest, KeepsEntriesWithSubsystemCategoryLevelAndTime) {
    const Logger access("app.ostermere.mosaq", "access");
    const Logger updates("app.ostermere.mosaq", "updates");
    access.notice("relaunching after the grant");
    // Moves the virtual clock without sleeping, so the two access entries lie exactly 1.0 seconds
    // apart.
    mainLoop.advance(1);
    updates.info("checked");
    access.error("relaunch failed");

    const auto all = LogStore::shared().entries();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].category, "updates");
    const auto ofAccess = LogStore::shared().entries("app.ostermere.mosaq", "access");
    ASSERT_EQ(ofAccess.size(), 2u);
    EXPECT_EQ(ofAccess[0].message, "relaunching after the grant");
    EXPECT_EQ(ofAccess[0].level, LogLevel::notice);
    EXPECT_EQ(ofAccess[1].level, LogLevel::error);
    EXPECT_EQ(ofAccess[1].date - ofAccess[0].date, 1.0);
}

TEST_F(LoggerTest, StderrLineIsOneLineWhateverTheMessage) {
    // The newline becomes backslash and n, the escape byte \x1b, and the backslash itself is
    // doubled so that it can't be taken for an escape. The middle dot passes unchanged.
    const LogEntry entry{Date::now(), "app.ostermere.mosaq", "access", LogLevel::error, "two\nlines\x1b[31m \\ ok ·"};
    EXPECT_EQ(LogStore::format(entry),
              "2026-03-04T05:06:07.089Z app.ostermere.mosaq[access] error: two\\nlines\\x1b[31m \\\\ ok ·");
}

// Bidi controls would reorder the terminal's line, separators break it, C1
// controls drive it and format characters hide: each shows by its code
// point. Other letters, right-to-left ones too, and bytes that are no UTF-8
// pass as they are.
TEST(EscapedForOneLine, ShowsControlsAndInvisibleCharactersByTheirCodePoints) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\u009b31mRED\u0085b", "a\\u009b31mRED\\u0085b"},
        {"\u0080\u009f\u00a0", "\\u0080\\u009f\u00a0"},
        {"ab\u202Ecd", "ab\\u202ecd"},
        {"\u061C\u200E\u200F", "\\u061c\\u200e\\u200f"},
        {"\u202A\u202B\u202C\u202D", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066x\u2067\u2068\u2069", "\\u2066x\\u2067\\u2068\\u2069"},
        {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"\u05D3\u05D5\u05D0\u05E8 2 \u00B7", "\u05D3\u05D5\u05D0\u05E8 2 \u00B7"},
        {"M\u200Ba\u200Ci\u200Dl\u2060", "M\\u200ba\\u200ci\\u200dl\\u2060"},
        {"\uFEFF\u00AD\u180E", "\\ufeff\\u00ad\\u180e"},
        {"flag\U000E0067\U000E007F", "flag\\U000e0067\\U000e007f"},
        // A joiner between emoji draws one picture; a number sign draws.
        {"\U0001F469\U0001F3FD\u200D\U0001F4BB \u200D\U0001F4BB",
         "\U0001F469\U0001F3FD\u200D\U0001F4BB \\u200d\U0001F4BB"},
        {"\u0600\u0661", "\u0600\u0661"},
        {"bad \xE2\x80 then \xFF", "bad \xE2\x80 then \xFF"},
        {"cut \xE2\x80", "cut \xE2\x80"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapedForOneLine(text), shown) << text;
}

TEST_F(LoggerTest, DropsTheOldestEntriesBeyondCapacity) {
    const Logger logger("s", "c");
    // Logs the numbers 0 to capacity + 4, five more than fit, so 0 to 4 are dropped and "5"
    // becomes the oldest entry kept.
    for (size_t i = 0; i < LogStore::capacity + 5; ++i)
        logger.debug(std::to_string(i));
    const auto all = LogStore::shared().entries();
    ASSERT_EQ(all.size(), LogStore::capacity);
    EXPECT_EQ(all.front().message, "5");
    EXPECT_EQ(all.back().message, std::to_string(LogStore::capacity + 4));
}

}  // namespace
}  // namespace pellucor::platform
