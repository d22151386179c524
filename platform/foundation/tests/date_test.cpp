/*
 * Checks a date type that counts seconds from the start of 2001 in UTC: its conversion to and from
 * Unix time, its ISO 8601 text in both directions, and its notion of now. Formatting gives UTC
 * with three decimals, while parsing also takes zone offsets and a missing fraction. The last test
 * replaces the clock with a virtual main loop for one scope.
 */
#include "platform/foundation/date.h"

#include "platform/foundation/virtual_main_loop.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(DateTest, UnixTimeIsOffsetFromTheReferenceDate) {
    // 978307200 is the Unix time of 2001-01-01T00:00:00Z. The fractions used here, 0.25 and 5.5,
    // are exact in binary, so plain equality holds.
    EXPECT_EQ(Date::fromUnixTime(978307200).timeIntervalSinceReferenceDate(), 0);
    EXPECT_EQ(Date(0.25).unixTime(), 978307200.25);
    EXPECT_EQ(Date::fromUnixTime(Date(-5.5).unixTime()), Date(-5.5));
    EXPECT_EQ(Date::distantPast().iso8601(), "0000-12-30T00:00:00.000Z");
    EXPECT_EQ(Date::distantFuture().iso8601(), "4001-01-01T00:00:00.000Z");
}

TEST(DateTest, FormatsInUtcWithMilliseconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Times before 2001 have to round and borrow correctly across the year. 5097600 is 59 days of
    // 86400 seconds, January and February of 2001, which lands on 1 March.
    for (const auto& c : {
             Case{0, "2001-01-01T00:00:00.000Z"},
             Case{-0.001, "2000-12-31T23:59:59.999Z"},
             Case{0.9996, "2001-01-01T00:00:01.000Z"},  // rounding carries into the seconds
             Case{-978307200, "1970-01-01T00:00:00.000Z"},
             Case{5097600 + 0.5, "2001-03-01T00:00:00.500Z"},
             Case{Date::fromUnixTime(951782400).timeIntervalSinceReferenceDate(), "2000-02-29T00:00:00.000Z"},
         }) {
        EXPECT_EQ(Date(c.seconds).iso8601(), c.text) << c.seconds;
    }
    // Times with no calendar date give empty text.
    EXPECT_EQ(Date(std::numeric_limits<double>::quiet_NaN()).iso8601(), "");
    EXPECT_EQ(Date(std::numeric_limits<double>::infinity()).iso8601(), "");
}

TEST(DateTest, Iso8601TextRoundTrips) {
    for (const char* text : {"2026-12-21T20:20:37.123Z", "1999-12-31T23:59:59.999Z", "2024-02-29T12:00:00.000Z",
                             "0001-01-01T00:00:00.000Z", "9999-12-31T23:59:59.001Z"}) {
        const auto date = Date::fromISO8601(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(date->iso8601(), text);
        EXPECT_EQ(Date::fromISO8601(date->iso8601()), date);
    }
}

TEST(DateTest, ReadsOffsetsAndOptionalFraction) {
    const Date expected = *Date::fromISO8601("2026-06-01T10:00:00Z");
    EXPECT_EQ(Date::fromISO8601("2026-06-01T12:00:00+02:00"), expected);
    // An offset is subtracted to reach UTC: 05:30 at -04:30 is 10:00. The colon in the offset may
    // be missing.
    EXPECT_EQ(Date::fromISO8601("2026-06-01T05:30:00-0430"), expected);
    EXPECT_EQ(Date::fromISO8601("2026-06-01T10:00:00.5Z"), expected + 0.5);
    EXPECT_EQ(Date::fromISO8601("2001-01-01T00:00:00Z"), Date(0));
}

TEST(DateTest, RejectsMalformedText) {
    // Days are checked against the month and the leap year, so 29 February fails in 2025 though it
    // passes in 2024 above. Fields need their full width, and nothing may follow the zone.
    for (const char* text :
         {"", "2026-06-01", "2026-06-01T10:00:00", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
          "2025-02-29T00:00:00Z", "2026-06-01T24:00:00Z", "2026-06-01T10:60:00Z", "2026-06-01T10:00:00.Z",
          "2026-06-01T10:00:00Zjunk", "2026-6-01T10:00:00Z", "2026-06-01 10:00:00Z", "2026-06-01T10:00:00+2:00"}) {
        EXPECT_FALSE(Date::fromISO8601(text)) << text;
    }
}

TEST(DateTest, NowFollowsTheVirtualMainLoop) {
    const Date start = *Date::fromISO8601("2026-01-01T00:00:00Z");
    {
        // While this loop exists it supplies the time, which moves only by advance(). The inner
        // scope ends it, so that the check after it sees the real clock.
        VirtualMainLoop loop(start);
        EXPECT_EQ(Date::now(), start);
        loop.advance(1.5);
        EXPECT_EQ(Date::now(), start + 1.5);
    }
    EXPECT_GT(Date::now(), start);  // the real clock again, well past 2026-01-01
}

}  // namespace
}  // namespace pellucor::platform
