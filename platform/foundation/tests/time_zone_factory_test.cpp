#include "platform/foundation/time_zone_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/foundation/logger.h"
#include "platform/foundation/tests/environment_variable.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/tests/zoneinfo_fixture.h"

namespace pellucor::platform {
namespace {

int offsetSeconds(const icu::TimeZone& zone, double unixTime) {
    int32_t raw = 0, daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(unixTime * 1000.0, false, raw, daylight, status);
    EXPECT_TRUE(U_SUCCESS(status));
    return (raw + daylight) / 1000;
}

// The local midnight that starts a day, as a Unix time.
double midnight(std::string_view zone, int year, int month, int day) {
    auto calendar = TimeZoneFactory::gregorian(zone);
    EXPECT_NE(calendar, nullptr);
    if (!calendar) return 0;
    calendar->clear();
    calendar->set(year, month - 1, day);
    UErrorCode status = U_ZERO_ERROR;
    const double time = calendar->getTime(status) / 1000.0;
    EXPECT_TRUE(U_SUCCESS(status));
    return time;
}

TEST(TimeZoneFactoryTest, FollowsTheZoneinfoFolderNotICUsOwnRules) {
    testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    std::unique_ptr<icu::TimeZone> icuOwn(icu::TimeZone::createTimeZone("Fixture/Town"));
    ASSERT_EQ(*icuOwn, icu::TimeZone::getUnknown());

    auto town = TimeZoneFactory::zone("Fixture/Town");
    ASSERT_NE(town, nullptr);
    icu::UnicodeString id;
    EXPECT_EQ(town->getID(id), icu::UnicodeString(u"Fixture/Town"));
    struct Case {
        double unixTime;
        int offset;
    };
    for (const Case& each : {Case{1736942400, 11700},     // 2025-01-15 12:00 UTC
                             Case{1751328000, 15300},     // 2025-07-01 00:00 UTC
                             Case{1743892800, 11700},     // 2025-04-05 22:40 UTC, 01:55 local, before the change
                             Case{1743893100, 15300},     // 22:45 UTC: 02:00 local became 03:00
                             Case{4086115200, 15300},     // 2099-06-26: the footer's rule, still applied
                             Case{5695920000, 15300},     // 2150-07-01, and on to any year
                             Case{5681491200, 11700},     // 2150-01-15
                             Case{253386403200, 15300}})  // 9999-07-01
        EXPECT_EQ(offsetSeconds(*town, each.unixTime), each.offset) << each.unixTime;
    EXPECT_EQ(midnight("Fixture/Town", 2025, 7, 1), 1751312700);   // 2025-06-30 19:45 UTC
    EXPECT_EQ(midnight("Fixture/Town", 2025, 1, 15), 1736887500);  // 2025-01-14 20:45 UTC

    // TZDIR is the whole zoneinfo: a zone outside it is unknown.
    EXPECT_FALSE(TimeZoneFactory::isKnown("Europe/London"));
    const testing::EnvironmentVariable variable("TZ");
    ::setenv("TZ", "Fixture/Town", 1);
    EXPECT_EQ(TimeZoneFactory::hostZoneName(), "Fixture/Town");
    // What ICU makes without a zone follows too, once installed.
    std::unique_ptr<icu::TimeZone> icuDefault(icu::TimeZone::createDefault());
    TimeZoneFactory::installHostZoneAsDefault();
    EXPECT_EQ(offsetSeconds(*std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault()), 1751328000), 15300);
    icu::TimeZone::adoptDefault(icuDefault.release());
}

TEST(TimeZoneFactoryTest, RefusesWhatIsNotAZoneOfTheSystem) {
    testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    for (const char* name : {"", "Fixture/Nowhere", "Fixture", "Fixture/Town/", "/etc/passwd", "../town.zi",
                             "Fixture/../Fixture/Town", "Fixture//Town", "Fixture/Town\n", "Mars/Olympus"}) {
        EXPECT_FALSE(TimeZoneFactory::isKnown(name)) << name;
        EXPECT_EQ(TimeZoneFactory::zone(name), nullptr) << name;
    }
    // An unknown name, asked for with a fallback, is UTC.
    EXPECT_EQ(offsetSeconds(*TimeZoneFactory::zoneOrHost("Fixture/Nowhere"), 1751328000), 0);
}

// Each answer is the C library's for the same TZ.
TEST(TimeZoneFactoryTest, ARuleReadsAsTheCLibraryReadsIt) {
    struct Case {
        const char* rule;
        double unixTime;
        int offset;
    };
    const Case cases[] = {
        {"<+0330>-3:30", 1751328000, 12600},
        {"JST-9", 1751328000, 32400},
        {"EST5EDT,M3.2.0,M11.1.0", 1741503599, -18000},  // 2025-03-09 01:59:59 local
        {"EST5EDT,M3.2.0,M11.1.0", 1741503600, -14400},
        {"EST5EDT,M3.2.0,M11.1.0", 1762063199, -14400},  // 2025-11-02 01:59:59 daylight time
        {"EST5EDT,M3.2.0,M11.1.0", 1762063200, -18000},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1736942400, 39600},  // daylight time across the new year
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1743868799, 39600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1743868800, 36000},
        {"XXX3YYY,J60/0,J300", 1709261999, -10800},  // J60 is March 1, in 2024 too
        {"XXX3YYY,J60/0,J300", 1709262000, -7200},
        {"XXX3YYY,59/0,300", 1709175599, -10800},  // day 59 is February 29 in 2024
        {"XXX3YYY,59/0,300", 1709175600, -7200},
        {"XXX3YYY,59/0,300", 1740797999, -10800},  // and March 1 in 2025
        {"XXX3YYY,59/0,300", 1740798000, -7200},
        {"XXX0YYY,M3.5.0/-1,M10.5.0/25", 1743289199, 0},  // 23:00 the day before, and 25:00
        {"XXX0YYY,M3.5.0/-1,M10.5.0/25", 1743289200, 3600},
        {"XXX0YYY,M3.5.0/-1,M10.5.0/25", 1761523199, 3600},
        {"XXX0YYY,M3.5.0/-1,M10.5.0/25", 1761523200, 0},
        {"EST5EDT4,0/0,J365/25", 1736942400, -14400},  // daylight time all year
        {"EST5EDT4,0/0,J365/25", 1751328000, -14400},
        {"ABC4DEF", 1736942400, -14400},  // no changes given: the United States'
        {"ABC4DEF", 1751328000, -10800},
        {"ABC4DEF,", 1736942400, -14400},  // a comma and no changes: the same
        {"ABC4DEF,", 1751328000, -10800},
    };
    const testing::EnvironmentVariable variable("TZ");
    for (const Case& c : cases) {
        ::setenv("TZ", c.rule, 1);
        const auto zone = TimeZoneFactory::zone(c.rule);
        ASSERT_NE(zone, nullptr) << c.rule;
        EXPECT_EQ(offsetSeconds(*zone, c.unixTime), c.offset) << c.rule << " " << c.unixTime;
    }
    // Only as the host's TZ: a calendar's zone named like a rule is none.
    ::setenv("TZ", "UTC", 1);
    EXPECT_EQ(TimeZoneFactory::zone("EST5EDT,M3.2.0,M11.1.0"), nullptr);
    EXPECT_EQ(TimeZoneFactory::zone("UTC+3"), nullptr);
    for (const char* text : {"ABC", "AB1", "<+03", "<+3>-3", "EST5EDT,M3.2.0,M11.1.0junk", "EST5EDT,M13.1.0,M11.1.0",
                             "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,,M11.1.0", "EST5EDT,M3.2.0/,M11.1.0", "Europe/Londn",
                             "EST5EDT,J0,J365", "EST5EDT,366,1"})
        EXPECT_EQ(TimeZoneFactory::zone(text), nullptr) << text;
}

// The C library's own answer for each rule, through this process's TZ, each
// hour of 2024 to 2026 and of 2150, and at each change and a second before.
TEST(TimeZoneFactoryTest, EveryChangeOfARuleIsTheCLibrarys) {
    const char* rules[] = {
        "ABC5DEF,M3.2.0",              // the end left out: the United States'
        "ABC5DEF,M3.2.0/168,M11.1.0",  // any count of hours
        "ABC5DEF,M3.2.0/-100:75,M11.1.0/30:00:90",
        "ABC25",    // offsets are cut to 24 hours
        "ABC5:75",  // and to 59 minutes
        "<-0530>5:30<+0630>-6:30,J60/0,300/26",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",
        "EST5EDT4,0/0,J365/25",  // daylight time all year but a moment
        "XXX0YYY,M3.5.0/-1,M10.5.0/25",
    };
    const auto cLibraryOffset = [](std::time_t time) {
        std::tm local{};
        ::localtime_r(&time, &local);
        return static_cast<int>(local.tm_gmtoff);
    };
    struct Span {
        std::time_t from, to;
    };
    const Span spans[] = {{1704067200, 1798761600},   // 2024-01-01 to 2027-01-01
                          {5680281600, 5711817600}};  // 2150-01-01 to 2151-01-01
    {
        const testing::EnvironmentVariable variable("TZ");
        for (const char* rule : rules) {
            ::setenv("TZ", rule, 1);
            ::tzset();
            const auto zone = TimeZoneFactory::zone(rule);
            ASSERT_NE(zone, nullptr) << rule;
            int changes = 0;
            for (const Span& span : spans) {
                int offset = cLibraryOffset(span.from);
                for (std::time_t hour = span.from; hour < span.to; hour += 3600) {
                    const int previous = offset;
                    offset = cLibraryOffset(hour + 3600);
                    if (offsetSeconds(*zone, static_cast<double>(hour)) != previous) {
                        ADD_FAILURE() << rule << " at " << hour;
                        break;
                    }
                    if (offset == previous) continue;
                    // The second the offset changes at.
                    std::time_t before = hour, after = hour + 3600;
                    while (after - before > 1) {
                        const std::time_t middle = before + (after - before) / 2;
                        (cLibraryOffset(middle) == cLibraryOffset(before) ? before : after) = middle;
                    }
                    ++changes;
                    for (const std::time_t time : {before, after})
                        EXPECT_EQ(offsetSeconds(*zone, static_cast<double>(time)), cLibraryOffset(time))
                            << rule << " at " << time;
                }
            }
            EXPECT_EQ(changes > 0, std::string_view(rule).find(',') != std::string_view::npos) << rule;
        }
    }
    ::tzset();
}

TEST(TimeZoneFactoryTest, TheHostsRuleIsItsZoneAndATZOfNeitherIsSaidOnce) {
    const testing::EnvironmentVariable variable("TZ");
    ::setenv("TZ", "<+0330>-3:30", 1);
    EXPECT_EQ(TimeZoneFactory::hostZoneName(), "<+0330>-3:30");
    EXPECT_EQ(offsetSeconds(*TimeZoneFactory::zoneOrHost(""), 1751328000), 12600);
    ::setenv("TZ", "Europe/Londn\n", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TimeZoneFactory::hostZoneName(), "UTC");
    EXPECT_EQ(TimeZoneFactory::hostZoneName(), "UTC");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::EndsWith(": TZ \"Europe/Londn\\n\" is neither a time zone nor a zone rule: times are in "
                                    "UTC\n"));
}

TEST(TimeZoneFactoryTest, ATZThatNamesAFileByPathReadsThatFile) {
    testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    const testing::TemporaryFolder folder;
    const std::string town = fixture.folder() + "/Fixture/Town";
    ASSERT_EQ(::symlink(town.c_str(), (folder / "link").c_str()), 0);
    ASSERT_EQ(std::system(("cp '" + town + "' '" + (folder / "copy") + "'").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::ofstream(folder / "text") << "Fixture/Town\n";
    const testing::EnvironmentVariable variable("TZ");
    struct Case {
        std::string tz, hostZone;
    };
    const Case cases[] = {
        {":" + town, "Fixture/Town"},
        {":" + (folder / "link"), "Fixture/Town"},   // a link into the zoneinfo is its zone
        {":" + (folder / "copy"), folder / "copy"},  // a copy is read from where it is
        {folder / "copy", folder / "copy"},
        {":" + (folder / "fifo"), "UTC"},
        {":" + (folder / "text"), "UTC"},
        {":" + (folder / "missing"), "UTC"},
    };
    ::testing::internal::CaptureStderr();
    for (const Case& each : cases) {
        ::setenv("TZ", each.tz.c_str(), 1);
        EXPECT_EQ(TimeZoneFactory::hostZoneName(), each.hostZone) << each.tz;
        const int summer = each.hostZone == "UTC" ? 0 : 15300;
        EXPECT_EQ(offsetSeconds(*TimeZoneFactory::zoneOrHost(""), 1751328000), summer) << each.tz;
        EXPECT_EQ(offsetSeconds(*TimeZoneFactory::zoneOrHost(""), 5695920000), summer) << each.tz;  // 2150
    }
    ::testing::internal::GetCapturedStderr();
    // A path is a zone only as the host's: a calendar's cannot have a file read.
    ::setenv("TZ", "UTC", 1);
    EXPECT_FALSE(TimeZoneFactory::isKnown(folder / "copy"));
}

// Every transition of a zone file is followed, one of leap seconds is the
// zone it counts them in, and what libcctz says of a file goes to the log.
TEST(TimeZoneFactoryTest, AZoneFileIsReadWhole) {
    testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    // Two hours ahead on the 1st and 15th of every month to 2047, back on
    // the 8th and 22nd: 2,304 transitions.
    std::string weeks;
    for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
        for (const auto& [day, saving] : {std::pair{1, "2:00 D"}, {8, "0 S"}, {15, "2:00 D"}, {22, "0 S"}})
            weeks +=
                "Rule Weeks 2000 2047 - " + std::string(month) + " " + std::to_string(day) + " 0:00 " + saving + "\n";
    ASSERT_TRUE(fixture.compile(weeks + "Zone Fixture/Weeks 0:00 Weeks WK%s\n"));
    const testing::TemporaryFolder folder;
    std::ofstream(folder / "leapseconds") << "Leap 2016 Dec 31 23:59:60 + S\n";
    ASSERT_TRUE(fixture.compile(testing::ZoneinfoFixture::townZone, "right", "-L '" + (folder / "leapseconds") + "'"));
    // A footer that is not the last transition's offset, which libcctz
    // remarks on.
    std::string town;
    {
        std::ifstream file(fixture.folder() + "/Fixture/Town", std::ios::binary);
        town.assign(std::istreambuf_iterator<char>(file), {});
    }
    const auto footer = town.rfind('\n', town.size() - 2);
    ASSERT_NE(footer, std::string::npos);
    std::ofstream(fixture.folder() + "/Fixture/Odd", std::ios::binary) << town.substr(0, footer + 1) << "<+05>-5\n";

    struct Case {
        const char* zone;
        double instant;
        int offset;
    };
    const Case cases[] = {
        {"Fixture/Weeks", 1751328000, 7200},  // 2025-07-01
        {"Fixture/Weeks", 2459548800, 0},     // 2047-12-10, past the 2,000th
        {"Fixture/Weeks", 2460412800, 7200},  // 2047-12-20
        {"right/Fixture/Town", 1751328000, 15300}, {"right/Fixture/Town", 1735689600, 11700},  // 2025-01-01
        {"Fixture/Odd", 1751328000, 15300},
    };
    ::testing::internal::CaptureStderr();
    for (const Case& each : cases) {
        const auto zone = TimeZoneFactory::zone(each.zone);
        EXPECT_NE(zone, nullptr) << each.zone;
        if (zone) {
            EXPECT_EQ(offsetSeconds(*zone, each.instant), each.offset) << each.zone << " " << each.instant;
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto logged = LogStore::shared().entries("app.ostermere.foundation", "zones");
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const LogEntry& entry) {
        return entry.message.starts_with("Fixture/Odd: ") && entry.message.find("<+05>-5") != std::string::npos;
    }));
}

TEST(TimeZoneFactoryTest, MexicoCityKeepsStandardTimeAllOf2025) {
    if (!TimeZoneFactory::isKnown("America/Mexico_City")) GTEST_SKIP() << "no system zoneinfo";
    auto mexico = TimeZoneFactory::zone("America/Mexico_City");
    // The country left daylight time in October 2022.
    EXPECT_EQ(offsetSeconds(*mexico, 1751371320), -6 * 3600);  // 2025-07-01 12:02 UTC is 06:02
    EXPECT_EQ(offsetSeconds(*mexico, 1641038400), -6 * 3600);  // 2022-01-01
    EXPECT_EQ(offsetSeconds(*mexico, 1656676800), -5 * 3600);  // 2022-07-01, still daylight time
    EXPECT_EQ(midnight("America/Mexico_City", 2025, 7, 1), 1751349600);
}

TEST(TimeZoneFactoryTest, CopiesOfAZoneShareItsRules) {
    if (!TimeZoneFactory::isKnown("Europe/London")) GTEST_SKIP() << "no system zoneinfo";
    auto first = TimeZoneFactory::zone("Europe/London");
    auto second = TimeZoneFactory::zone("Europe/London");
    std::unique_ptr<icu::TimeZone> copy(first->clone());
    EXPECT_TRUE(*first == *second);
    EXPECT_TRUE(*copy == *first);
    EXPECT_FALSE(*first == *TimeZoneFactory::zone("Europe/Paris"));
    EXPECT_TRUE(first->useDaylightTime());
}

TEST(TimeZoneFactoryTest, KeepsOneOffsetUntilTheNextShift) {
    if (!TimeZoneFactory::isKnown("Europe/London")) GTEST_SKIP() << "no system zoneinfo";
    auto london = TimeZoneFactory::zone("Europe/London");
    const UDate shift = 1743296400000.0;  // 2025-03-30 01:00 UTC, to summer time
    struct Case {
        UDate from, to;
        bool kept;
    };
    const Case cases[] = {
        {shift - 86400000.0, shift - 1, true},     {shift - 86400000.0, shift, false},
        {shift, shift + 86400000.0, false},        {shift + 1, shift + 150 * 86400000.0, true},
        {shift - 86400000.0, shift + 1000, false}, {shift + 1000, shift, false},
    };
    const UDate later = 5687802000000.0;  // 2150-03-29 01:00 UTC, the footer's rule
    const Case laterCases[] = {
        {later - 86400000.0, later - 1, true},
        {later - 86400000.0, later, false},
        {later + 1, later + 150 * 86400000.0, true},
        {later - 160 * 86400000.0, later - 140 * 86400000.0, false},  // over 2149-10-26, back to winter time
        {later - 3 * 365 * 86400000.0, later - 1, false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TimeZoneFactory::keepsOneOffset(*london, each.from, each.to), each.kept)
            << each.from << " to " << each.to;
    for (const auto& each : laterCases)
        EXPECT_EQ(TimeZoneFactory::keepsOneOffset(*london, each.from, each.to), each.kept)
            << each.from << " to " << each.to;
    // A zone made elsewhere tells nothing.
    EXPECT_FALSE(TimeZoneFactory::keepsOneOffset(*icu::TimeZone::getGMT(), 0, 1000));
}

}  // namespace
}  // namespace pellucor::platform
