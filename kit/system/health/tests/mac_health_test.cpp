/*
 * Pins down the wording and thresholds of MacHealthText and the heat and level helpers with fixed
 * tables, then runs MacHealthProbe against a temporary root folder holding small hand-written proc
 * files. The text tests pass all their inputs as arguments, including the locale or calendar, and
 * touch no files. The probe test also depends on ThermalState, which is set through a static call
 * rather than through the root folder, so it has to be set before the read and put back
 * afterwards.
 */
#include "kit/system/health/mac_health.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/thermal_state.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::Date;
using Pressure = SystemStatsPressure;

constexpr std::uint64_t gibibyte = 1ull << 30;

// Several causes can hold at once, so what matters here is which one names the status.
TEST(MacHealthTextTest, StatusRulesInOrder) {
    struct Case {
        MacHeat heat;
        Pressure pressure;
        MacHealthLevel swap;
        MacHealthText::Status status;
    };
    // Most rows leave a weaker cause switched on to prove the ranking: critical heat beats
    // critical pressure, critical pressure beats serious heat, and serious heat beats a pressure
    // warning with raised swap. Fair heat alone never shows.
    const Case cases[] = {
        {MacHeat::critical, Pressure::critical, MacHealthLevel::calm, {"Very hot", MacHealthLevel::high}},
        {MacHeat::serious, Pressure::critical, MacHealthLevel::calm, {"Out of memory", MacHealthLevel::high}},
        {MacHeat::serious, Pressure::warning, MacHealthLevel::raised, {"Running hot", MacHealthLevel::raised}},
        {MacHeat::fair, Pressure::warning, MacHealthLevel::raised, {"Memory is tight", MacHealthLevel::raised}},
        {MacHeat::fair, Pressure::normal, MacHealthLevel::raised, {"Swapping a lot", MacHealthLevel::raised}},
        {MacHeat::fair, Pressure::normal, MacHealthLevel::calm, {"Running smoothly", MacHealthLevel::calm}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(MacHealthText::status(entry.heat, entry.pressure, entry.swap), entry.status);
}

TEST(MacHealthTextTest, LevelsAndTitles) {
    // The limit is half the memory, inclusive: 8 of 16 GiB is raised, one byte less is calm.
    EXPECT_EQ(MacHealthText::swapLevel(8 * gibibyte, 16 * gibibyte), MacHealthLevel::raised);
    EXPECT_EQ(MacHealthText::swapLevel(8 * gibibyte - 1, 16 * gibibyte), MacHealthLevel::calm);
    EXPECT_EQ(MacHealthText::swapLevel(1, 1), MacHealthLevel::raised);
    // A total of zero gives calm even for the largest swap, so an unknown memory size raises no
    // alarm.
    EXPECT_EQ(MacHealthText::swapLevel(UINT64_MAX, 0), MacHealthLevel::calm);

    EXPECT_EQ(macHeat(2), MacHeat::serious);
    // Codes outside the known range, on either side, fall back to normal.
    EXPECT_EQ(macHeat(4), MacHeat::normal);
    EXPECT_EQ(macHeat(-1), MacHeat::normal);
    EXPECT_EQ(title(MacHeat::critical), "Critical");
    EXPECT_EQ(level(MacHeat::fair), MacHealthLevel::calm);
    EXPECT_EQ(level(MacHeat::serious), MacHealthLevel::raised);
    EXPECT_EQ(MacHealthText::pressureTitle(Pressure::warning), "Elevated");
    EXPECT_EQ(MacHealthText::pressureLevel(Pressure::critical), MacHealthLevel::high);

    EXPECT_EQ(encoded(MacHealthLevel::raised), 1);
    EXPECT_EQ(decodedHealthLevel(2), MacHealthLevel::high);
    // 3 is one past the highest level and decodes to none instead of being clamped to high.
    EXPECT_EQ(decodedHealthLevel(3), std::nullopt);
    EXPECT_LT(MacHealthLevel::calm, MacHealthLevel::high);
}

TEST(MacHealthTextTest, MemoryAndSwapTexts) {
    struct Case {
        std::uint64_t used, total;
        const char* locale;
        const char* text;
    };
    // Units are binary. 107320000000 bytes are about 99.95 GB, just short of it, and show as 99.9;
    // from 100 on the decimal goes. The total is whole, with halves rounded up: 17716740096 bytes
    // are exactly 16.5 GB and show as 17. The locale picks the decimal separator.
    const Case cases[] = {
        {107320000000, 17179869184, "en_US", "99.9 of 16 GB"},
        {107374182400, 17716740096, "en_US", "100 of 17 GB"},
        {1073741824, 8 * gibibyte, "de_DE", "1,0 of 8 GB"},
        {0, 0, "en_US", "0.0 of 0 GB"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(MacHealthText::memory(entry.used, entry.total, entry.locale), entry.text);

    EXPECT_EQ(MacHealthText::bytes(0, "en_US"), "None");
    EXPECT_EQ(MacHealthText::bytes(3 * gibibyte / 2, "en_US"), "1.5 GB");
    // Counts too large for a signed 64-bit integer read the same as the largest one that fits.
    EXPECT_EQ(MacHealthText::bytes(UINT64_MAX, "en_US"), MacHealthText::bytes(INT64_MAX, "en_US"));
}

TEST(MacHealthTextTest, UptimeAndBootTexts) {
    // At most two units appear, and the rest is cut off, not rounded: 1 day, 3 hours and 59
    // minutes stays "1 day, 3 hr". Zero units vanish unless nothing else is left, and a negative
    // time counts as zero.
    const std::pair<double, const char*> uptimes[] = {
        {59, "0 min"},
        {-5, "0 min"},
        {90 * 60, "1 hr, 30 min"},
        {3600 * 5, "5 hr"},
        {86400, "1 day"},
        {86400 + 3600 * 3 + 59 * 60, "1 day, 3 hr"},
        {86400 * 3 + 60, "3 days"},
    };
    for (const auto& [seconds, text] : uptimes)
        EXPECT_EQ(MacHealthText::uptime(seconds, "en_US"), text) << seconds;

    const platform::Calendar calendar(platform::Calendar::Identifier::gregorian, "UTC", "en_US");
    // Thursday 9 May 2024, 08:12 UTC.
    const auto boot = Date::fromUnixTime(1715242351);
    // 518400 seconds are six days. One second less still gives weekday and time, from six days on
    // the month and day. The space before AM is the narrow no-break U+202F.
    EXPECT_EQ(MacHealthText::since(boot, boot + 518399, calendar), "Thu 8:12\u202fAM");
    EXPECT_EQ(MacHealthText::since(boot, boot + 518400, calendar), "May 9");
}

TEST(MacHealthProbeTest, ReadsTheKernelOrFallsBack) {
    platform::testing::TemporaryFolder root;
    std::filesystem::create_directories(root / "proc/pressure");
    std::ofstream(root / "proc/stat") << "cpu  1 2 3 4\ncpu0 1 2 3 4\nbtime 1715242351\n";
    std::ofstream(root / "proc/meminfo") << "MemTotal: 16777216 kB\nMemAvailable: 4194304 kB\n"
                                            "SwapTotal: 2097152 kB\nSwapFree: 1048576 kB\n";
    std::ofstream(root / "proc/pressure/memory") << "some avg10=12.00 avg60=1 avg300=1 total=1\n"
                                                    "full avg10=0.00 avg60=0 avg300=0 total=0\n";
    platform::ThermalState::set(2);
    MacHealthProbe probe(root.path());
    // Used memory is total minus available, 16777216 - 4194304 = 12582912 kB, which is 12 GiB;
    // used swap is likewise 2097152 - 1048576 kB, or 1 GiB. The "some" average of 12.00 with a
    // "full" average of 0 makes a warning.
    EXPECT_EQ(probe.read(), (MacHealthReading{Date::fromUnixTime(1715242351), MacHeat::serious, Pressure::warning,
                                              12 * gibibyte, 16 * gibibyte, gibibyte}));
    platform::ThermalState::set(0);

    // The pressure file stays as it was, yet the pressure is expected to be normal once meminfo is
    // gone. A boot time of 0 counts as none, and the total must still come out above zero.
    std::filesystem::remove(root / "proc/meminfo");
    std::ofstream(root / "proc/stat") << "cpu  1 2 3 4\nbtime 0\n";
    const auto fallback = MacHealthProbe(root.path()).read();
    EXPECT_EQ(fallback.bootTime, std::nullopt);
    EXPECT_EQ(fallback.memoryUsed, std::nullopt);
    EXPECT_EQ(fallback.pressure, Pressure::normal);
    EXPECT_EQ(fallback.swapUsed, 0u);
    EXPECT_GT(fallback.memoryTotal, 0u);
}

}  // namespace
}  // namespace pellucor::kit
