#include "kit/almanac/local_day.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

// Stepping day by day takes each next day from the last one found; asking
// for another zone in between makes a lookup start afresh. Both give the
// same days through the changes of offset, the skipped and repeated
// midnights and the skipped date of these zones.
TEST(LocalDay, SteppingThroughDaysFindsWhatAFreshLookupFinds) {
    for (const char* zone : {"Europe/London", "America/Havana", "America/Sao_Paulo", "Asia/Tehran", "Pacific/Apia",
                             "Atlantic/Azores", "Australia/Lord_Howe"}) {
        const platform::Date first = at("2011-01-01T12:00:00Z");
        std::vector<platform::Date> instants;
        std::vector<LocalDay> stepped;
        for (int index = 0; index < 3 * 365; ++index) {
            instants.push_back(first + index * 86400.0 + (index % 7) * 3000.0);
            const auto day = LocalDay::containing(instants.back(), zone);
            ASSERT_TRUE(day) << zone << " day " << index;
            stepped.push_back(*day);
        }
        for (size_t index = 0; index < instants.size(); ++index) {
            ASSERT_TRUE(LocalDay::containing(instants[index], "UTC"));
            const auto fresh = LocalDay::containing(instants[index], zone);
            ASSERT_TRUE(fresh);
            EXPECT_EQ(stepped[index].start, fresh->start) << zone << " day " << index;
            EXPECT_EQ(stepped[index].end, fresh->end) << zone << " day " << index;
        }
    }
}

}  // namespace
}  // namespace pellucor
