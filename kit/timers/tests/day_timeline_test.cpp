/*
 * Checks which instants DayTimeline samples and which it keeps. moments asks a callback for a
 * value at the start and at each step before the end, and leaves out samples that bring no change;
 * dayStarts lists the coming midnights of a calendar. Counting the callbacks shows how often a
 * value is asked for, beside what is returned.
 */
#include "kit/timers/day_timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using Moment = DayTimeline::Moment<int>;

// 2026-01-01 10:00:00 UTC.
const Date tenOClock = Date::fromUnixTime(1767261600);

TEST(DayTimelineTest, StepsThatCannotAdvanceGiveTheStartAlone) {
    for (double step :
         {0.0, -60.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        int calls = 0;
        auto moments = DayTimeline::moments<int>(tenOClock, tenOClock + 600, 10, step, [&](Date) { return ++calls; });
        EXPECT_EQ(moments.size(), 1u) << step;
        EXPECT_EQ(calls, 1);
    }
    // A step too small to move the seconds stops instead of spinning.
    auto tiny = DayTimeline::moments<int>(tenOClock, tenOClock + 1, 10, 1e-300, [](Date) { return 0; });
    EXPECT_EQ(tiny.size(), 1u);
}

TEST(DayTimelineTest, SamplesAlignedMultiplesBeforeTheEndKeepingChanges) {
    std::vector<Date> asked;
    // The start is sampled as it is, then whole multiples of 60 s: from +30 that is +60 and +120.
    // +180 is the end and is left out.
    auto moments = DayTimeline::moments<int>(tenOClock + 30, tenOClock + 180, 10, 60, [&](Date date) {
        asked.push_back(date);
        return static_cast<int>(asked.size());
    });
    EXPECT_THAT(asked, ::testing::ElementsAre(tenOClock + 30, tenOClock + 60, tenOClock + 120));
    EXPECT_EQ(moments.size(), 3u);

    const int values[] = {0, 1, 0, 0};
    int index = 0;
    moments = DayTimeline::moments<int>(tenOClock, tenOClock + 1000, 10, 60,
                                        [&](Date) { return index < 4 ? values[index++] : 0; });
    // The values 0, 1, 0, 0 and the zeros after them collapse to three moments, as a sample is
    // kept when it differs from the one before.
    EXPECT_THAT(moments,
                ::testing::ElementsAre(Moment(tenOClock, 0), Moment(tenOClock + 60, 1), Moment(tenOClock + 120, 0)));

    for (std::int64_t limit : {0, 1, -5})
        EXPECT_EQ(
            DayTimeline::moments<int>(tenOClock, tenOClock + 600, limit, 60, [&](Date d) { return int(d - tenOClock); })
                .size(),
            1u);
    // Each value differs, so the limit of 3 is what ends the sampling, after three calls out of a
    // possible hundred.
    int calls = 0;
    EXPECT_EQ(DayTimeline::moments<int>(tenOClock, tenOClock + 6000, 3, 60, [&](Date) { return ++calls; }).size(), 3u);
    EXPECT_EQ(calls, 3);
}

TEST(DayTimelineTest, DayStartsFollowTheCalendar) {
    const DayCalendar paris{"Europe/Paris"};
    EXPECT_TRUE(DayTimeline::dayStarts(tenOClock, 0, paris).empty());
    EXPECT_TRUE(DayTimeline::dayStarts(tenOClock, -1, paris).empty());
    // Midnight in Paris on 2 January is 23:00 UTC on the 1st.
    const Date midnight = Date::fromUnixTime(1767308400);
    // A midnight equal to the given instant is not listed; asked a minute earlier, it comes first.
    EXPECT_THAT(DayTimeline::dayStarts(midnight, 2, paris),
                ::testing::ElementsAre(midnight + 86400, midnight + 2 * 86400));
    EXPECT_THAT(DayTimeline::dayStarts(midnight - 60, 1, paris), ::testing::ElementsAre(midnight));
    // Across the spring change the day is 23 hours long.
    const Date march28 = Date::fromUnixTime(1774652400);  // 2026-03-28 00:00 Paris (UTC+1)
    EXPECT_THAT(DayTimeline::dayStarts(march28, 2, paris),
                ::testing::ElementsAre(march28 + 86400, march28 + 2 * 86400 - 3600));
}

}  // namespace
}  // namespace pellucor::kit
