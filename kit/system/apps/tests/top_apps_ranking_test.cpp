/*
 * Checks how usages are ordered and cut to a limit, how values become bar lengths, and how shares
 * and memory are written for a locale. The functions are called directly on made-up values, so
 * neither a probe nor a process is involved.
 */
#include "kit/system/apps/top_apps_ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pellucor::kit {
namespace {

// The elements of a braced list are evaluated from left to right, so the key is built before the
// name is moved away.
TopAppsUsage usage(std::string name, double cpu, std::uint64_t memory) {
    return {"program:" + name, std::move(name), std::nullopt, cpu, memory, 1};
}

std::vector<std::string> names(const std::vector<TopAppsUsage>& usages) {
    std::vector<std::string> out;
    for (const auto& each : usages)
        out.push_back(each.name);
    return out;
}

TEST(TopAppsRanking, OrdersByTheMeasureThenTheOtherThenTheName) {
    // By CPU, Busy leads and three tie at 0.2. Memory then puts Small behind the two tools, and
    // the names put 2 before 10 as numbers, not as texts.
    const std::vector<TopAppsUsage> usages = {usage("Tool 10", 0.2, 100), usage("Tool 2", 0.2, 100),
                                              usage("Small", 0.2, 50), usage("Busy", 0.5, 10), usage("Big", 0.1, 900)};
    EXPECT_EQ(names(TopAppsRanking::top(usages, TopAppsSort::cpu, 10)),
              (std::vector<std::string>{"Busy", "Tool 2", "Tool 10", "Small", "Big"}));
    EXPECT_EQ(names(TopAppsRanking::top(usages, TopAppsSort::memory, 3)),
              (std::vector<std::string>{"Big", "Tool 2", "Tool 10"}));
    // A limit of zero or less gives an empty list.
    EXPECT_TRUE(TopAppsRanking::top(usages, TopAppsSort::cpu, 0).empty());
    EXPECT_TRUE(TopAppsRanking::top(usages, TopAppsSort::cpu, -1).empty());
    // Names that compare the same keep their order.
    const std::vector<TopAppsUsage> same = {usage("viewer", 0, 1), usage("Viewer", 0, 1)};
    EXPECT_EQ(names(TopAppsRanking::top(same, TopAppsSort::memory, 5)), (std::vector<std::string>{"viewer", "Viewer"}));
    EXPECT_EQ(TopAppsSort::fromRawValue("memory"), TopAppsSort::memory);
    EXPECT_EQ(TopAppsSort(TopAppsSort::cpu).title(), "CPU");
    EXPECT_EQ(TopAppsSort(TopAppsSort::memory).title(), "Memory");
}

// Values are divided by the largest one or by the floor, whichever is greater: with a floor of 4,
// the value 2 reaches 0.5. All zeros stay zero, and a negative value counts as zero.
TEST(TopAppsRanking, BarsReachTheEndOnlyFromTheFloor) {
    using Bars = std::vector<double>;
    EXPECT_EQ(TopAppsRanking::bars({2, 1}, 0), (Bars{1, 0.5}));
    EXPECT_EQ(TopAppsRanking::bars({2, 1}, 4), (Bars{0.5, 0.25}));
    EXPECT_EQ(TopAppsRanking::bars({}, 0), Bars{});
    EXPECT_EQ(TopAppsRanking::bars({0, 0}, 0), (Bars{0, 0}));
    EXPECT_EQ(TopAppsRanking::bars({-1, 2}, 0), (Bars{0, 1}));
}

// 0.0994 is 9.94 percent and shows as 9.9%. 0.0995 would round to 10.0 and so already drops its
// decimal. Negative values, NaN and what rounds to nothing show as 0%.
TEST(TopAppsText, SharesHaveOneDecimalBelowTenPercent) {
    const std::pair<double, const char*> cases[] = {
        {0, "0%"},        {-0.1, "0%"},   {0.0004, "0%"},   {std::numeric_limits<double>::quiet_NaN(), "0%"},
        {0.0006, "0.1%"}, {0.05, "5.0%"}, {0.0994, "9.9%"}, {0.0995, "10%"},
        {0.5, "50%"},     {1, "100%"},
    };
    for (const auto& [fraction, text] : cases)
        EXPECT_EQ(TopAppsText::share(fraction, "en_US"), text) << fraction;
    // German puts a comma in the number and a no-break space, the two escaped bytes, before the
    // sign.
    EXPECT_EQ(TopAppsText::share(0.05, "de_DE"), "5,0\xC2\xA0%");
}

TEST(TopAppsText, MemoryInUnitsOf1024) {
    EXPECT_EQ(TopAppsText::memory(0, "en_US"), "Zero KB");
    EXPECT_EQ(TopAppsText::memory(1536 * 1024, "en_US"), "1.5 MB");
    EXPECT_EQ(TopAppsText::memory(1536 * 1024, "de_DE"), "1,5 MB");
    // Amounts above the largest signed 64-bit value are shown as that value.
    EXPECT_EQ(TopAppsText::memory(std::numeric_limits<std::uint64_t>::max(), "en_US"),
              TopAppsText::memory(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), "en_US"));
}

}  // namespace
}  // namespace pellucor::kit
