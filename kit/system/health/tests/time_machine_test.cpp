/*
 * Feeds TimeMachineParse with recorded tool output, hand-built property lists and broken bytes,
 * and checks that whatever does not read comes out absent instead of failing the whole parse. The
 * small coercions (flag, number, fraction, byteCount) are tested first by themselves and then
 * through status, which is built on them. The remaining tests build TimeMachineReading values
 * directly, without a tool or a file, to fix the order in which a situation and a disk name are
 * chosen.
 */
#include "kit/system/health/time_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// A fixture that cannot be opened gives an empty string, which then shows up as a failed parse in
// the test using it.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(HEALTH_FIXTURES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Encodes a dictionary to bytes so that the tests enter the parsers the way tool output does.
std::string plist(const PropertyDictionary& dictionary) { return platform::encodePropertyList(dictionary).value(); }

TEST(TimeMachineParseTest, TheToolsOutputReads) {
    const auto status = TimeMachineParse::status(fixture("tmutil-status-running.plist"));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (TimeMachineStatus{true, "Copying", 0.42, 22020096000, 52428800000, 1530,
                                          "6B1D3A52-8E2F-4C47-9D1E-0A7C3B5F2E91"}));

    const auto destinations = TimeMachineParse::destinations(fixture("tmutil-destinationinfo.plist"));
    ASSERT_TRUE(destinations);
    ASSERT_EQ(destinations->size(), 2u);
    EXPECT_EQ((*destinations)[0],
              (TimeMachineDestination{"0F4C8E21-7B3A-4D5E-A1C2-9E8F7D6C5B4A", "Office NAS", "Network", false}));
    EXPECT_TRUE((*destinations)[1].isLast);

    // Nothing at all, no property list, and a property list whose top is an array: each leaves no
    // dictionary to read, so the whole answer is none. A dictionary lacking the list is different
    // and gives an empty vector, as checked below.
    for (const auto* bytes : {"", "not a property list", "<plist><array/></plist>"}) {
        EXPECT_EQ(TimeMachineParse::status(bytes), std::nullopt) << bytes;
        EXPECT_EQ(TimeMachineParse::destinations(bytes), std::nullopt) << bytes;
    }
    // Without a usable list there are none.
    EXPECT_EQ(TimeMachineParse::destinations(plist({})), std::vector<TimeMachineDestination>{});
    // One element that is not a dictionary discards the whole list, including the dictionary
    // beside it.
    EXPECT_EQ(TimeMachineParse::destinations(plist({{"Destinations", PropertyArray{PropertyDictionary{}, 1}}})),
              std::vector<TimeMachineDestination>{});
}

TEST(TimeMachineParseTest, Coercions) {
    struct Case {
        std::optional<PropertyValue> value;
        std::optional<bool> flag;
        std::optional<double> number;
        std::optional<double> fraction;
    };
    // Text and typed values differ on purpose in the flag column: a real 0.25 is true because it
    // is not zero, while the text "0.25" is false because only "1" and "true" in any case count.
    // Numbers in text must fill the whole string, so a space on either side or a unit refuses
    // them. A fraction is a number from 0 to 1, which drops 2 and -1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {true, true, 1, 1},
        {std::int64_t{0}, false, 0, 0},
        {std::int64_t{2}, true, 2, std::nullopt},
        {0.25, true, 0.25, 0.25},
        {"1", true, 1, 1},
        {"TRUE", true, std::nullopt, std::nullopt},
        {"yes", false, std::nullopt, std::nullopt},
        {"0.25", false, 0.25, 0.25},
        {" 0.25", false, std::nullopt, std::nullopt},
        {"0.25 ", false, std::nullopt, std::nullopt},
        {"12 MB", false, std::nullopt, std::nullopt},
        {"-1", false, -1, std::nullopt},
        {Date(0), std::nullopt, std::nullopt, std::nullopt},
        {PropertyArray{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& entry : cases) {
        // A null pointer is how the parsers see a missing member.
        const auto* value = entry.value ? &*entry.value : nullptr;
        EXPECT_EQ(TimeMachineParse::flag(value), entry.flag);
        EXPECT_EQ(TimeMachineParse::number(value), entry.number);
        EXPECT_EQ(TimeMachineParse::fraction(value), entry.fraction);
    }
    // NaN equals nothing, itself included, so it can't go in the table. It reads as a number but
    // lies in no range, so it is no fraction.
    const PropertyValue nan("nan");
    EXPECT_TRUE(std::isnan(TimeMachineParse::number(&nan).value()));
    EXPECT_EQ(TimeMachineParse::fraction(&nan), std::nullopt);
}

TEST(TimeMachineParseTest, StatusRules) {
    struct Case {
        PropertyDictionary top;
        TimeMachineStatus status;
    };
    const auto progress = [](PropertyDictionary members) { return PropertyValue(std::move(members)); };
    // The nested Percent is preferred and the top one steps in when it is missing or out of range:
    // 1.5 inside and 0.3 outside gives 0.3, and 1.5 in both gives none. Byte counts are cut
    // towards zero, 1024.9 to 1024 and -7.9 to -7, and are kept even when nothing runs. A
    // remaining time of zero or less is absent, and so is a phase that is not text.
    const Case cases[] = {
        {{{"Running", std::int64_t{0}}, {"Percent", -1}}, {}},
        {{{"Running", true}, {"Percent", 0.5}, {"Progress", progress({})}}, {.running = true, .progress = 0.5}},
        {{{"Running", true}, {"Percent", 0.3}, {"Progress", progress({{"Percent", 1.5}})}},
         {.running = true, .progress = 0.3}},
        {{{"Running", true}, {"Percent", 1.5}, {"Progress", progress({{"Percent", 1.5}})}}, {.running = true}},
        {{{"Running", "TRUE"}, {"Progress", progress({{"Percent", "0.25"}})}}, {.running = true, .progress = 0.25}},
        // Progress only counts while running.
        {{{"Running", "yes"}, {"Progress", progress({{"Percent", 0.5}})}}, {}},
        {{{"Running", Date(0)}, {"BackupPhase", 3}, {"DestinationID", "D"}}, {.destinationID = "D"}},
        {{{"Progress", progress({{"bytes", "1024.9"}, {"totalBytes", "12 MB"}, {"TimeRemaining", 0}})}},
         {.bytesCopied = 1024}},
        {{{"Progress", progress({{"bytes", -7.9}, {"TimeRemaining", -5}})}}, {.bytesCopied = -7}},
        {{{"Progress", "not a dictionary"}, {"BackupPhase", "Copying"}}, {.phase = "Copying"}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TimeMachineParse::status(plist(entry.top)), entry.status);
}

TEST(TimeMachineParseTest, ByteCountsOutsideTheIntegersAreAbsent) {
    // 9223372036854775808 is 2^63, one more than the largest 64-bit integer, and -9.3e18 lies just
    // under the smallest. Each value is a valid number, so only the range check stops it.
    for (const PropertyValue& value :
         {PropertyValue("inf"), PropertyValue("-inf"), PropertyValue("nan"), PropertyValue("1e30"), PropertyValue(1e30),
          PropertyValue(9223372036854775808.0), PropertyValue("-9.3e18")}) {
        EXPECT_EQ(TimeMachineParse::byteCount(&value), std::nullopt);
        const auto status = TimeMachineParse::status(plist({{"Progress", PropertyDictionary{{"bytes", value}}}}));
        // A bad count costs only its own field; the status around it still reads.
        ASSERT_TRUE(status);
        EXPECT_EQ(status->bytesCopied, std::nullopt);
    }
    // This is 2^63 - 1024, the largest double below 2^63, since doubles of that size are 1024
    // apart.
    const PropertyValue largest(9223372036854774784.0);
    EXPECT_EQ(TimeMachineParse::byteCount(&largest), 9223372036854774784);
}

TEST(TimeMachineParseTest, TheLatestSnapshotDateOfAnyDestination) {
    // 1714694400 is midnight UTC on 3 May 2024, so may(9) adds six days and gives 1715212800.
    const auto may = [](int day) { return Date::fromUnixTime(1714694400 + (day - 3) * 86400.0); };
    // The expected date, the 9th, comes first in its own list and not in the first destination, so
    // taking the last entry or the first disk would fail. The 20th is later still but shares its
    // list with a text, which rules the list out.
    const PropertyDictionary preferences{
        {"Destinations",
         PropertyArray{PropertyDictionary{{"SnapshotDates", PropertyArray{may(1), may(3)}}},
                       PropertyDictionary{{"SnapshotDates", PropertyArray{may(9), may(4)}}},
                       // Not a list of dates: left out.
                       PropertyDictionary{{"SnapshotDates", PropertyArray{may(20), "x"}}}, PropertyDictionary{}}}};
    EXPECT_EQ(TimeMachineParse::lastBackup(preferences), may(9));
    EXPECT_EQ(TimeMachineParse::lastBackup({}), std::nullopt);
    EXPECT_EQ(TimeMachineParse::lastBackup({{"Destinations", PropertyArray{PropertyDictionary{}, "x"}}}), std::nullopt);
}

TEST(TimeMachineReadingTest, Situations) {
    using Situation = TimeMachineReading::Situation;
    const TimeMachineStatus running{.running = true};
    const std::vector<TimeMachineDestination> one{{"A", "Disk", "Local", false}};
    const std::vector<TimeMachineDestination> none;
    struct Case {
        TimeMachineReading reading;
        Situation situation;
    };
    // The rows follow the order of the rules. A run beats a known backup, a known backup counts
    // even without access to the preferences, and an empty destination list means notSetUp either
    // way. Only when none of these holds does access decide between noBackupsYet and needsAccess;
    // an unread list, unlike an empty one, gets that far.
    const Case cases[] = {
        {{running, one, Date(5), true}, Situation::running},
        {{TimeMachineStatus{}, one, Date(5), false}, Situation::backedUp},
        {{std::nullopt, none, std::nullopt, true}, Situation::notSetUp},
        {{std::nullopt, none, std::nullopt, false}, Situation::notSetUp},
        {{TimeMachineStatus{}, one, std::nullopt, true}, Situation::noBackupsYet},
        {{TimeMachineStatus{}, one, std::nullopt, false}, Situation::needsAccess},
        {{std::nullopt, std::nullopt, std::nullopt, true}, Situation::noBackupsYet},
        {{std::nullopt, std::nullopt, std::nullopt, false}, Situation::needsAccess},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.reading.situation(), entry.situation);
}

TEST(TimeMachineReadingTest, TheDiskShown) {
    // C carries the mark for the last one used while A comes first, so each rule of the choice
    // gives a different name. B has no name, to tell a match without a name from no match.
    const std::vector<TimeMachineDestination> destinations{{"A", "First", std::nullopt, false},
                                                           {"B", std::nullopt, std::nullopt, false},
                                                           {"C", "Last", std::nullopt, true}};
    const auto shown = [&](std::optional<std::string> id, std::vector<TimeMachineDestination> list) {
        TimeMachineReading reading;
        reading.status = TimeMachineStatus{.destinationID = std::move(id)};
        reading.destinations = std::move(list);
        return reading.diskName();
    };
    EXPECT_EQ(shown("A", destinations), "First");
    // The one backed up to, even without a name.
    EXPECT_EQ(shown("B", destinations), std::nullopt);
    // An id that matches nothing falls back to the destination marked as last.
    EXPECT_EQ(shown("Z", destinations), "Last");
    // With neither an id nor a mark, the first in the list is shown.
    EXPECT_EQ(shown(std::nullopt, {destinations[0], destinations[1]}), "First");
    EXPECT_EQ(shown("A", {}), std::nullopt);
    EXPECT_EQ(TimeMachineReading{}.diskName(), std::nullopt);
}

TEST(TimeMachineParseTest, PhaseTitles) {
    // Phases match exactly, case included, so "copying" is as unknown as any other word. Unknown
    // and absent phases share one title, so a new phase name still gives a sensible text.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "Preparing"}, {"Copying", "Backing up"},
        {"copying", "Preparing"},    {"ThinningPostBackup", "Finishing"},
        {"Finishing", "Finishing"},  {"DeletingOldBackups", "Finishing"},
        {"Stopping", "Stopping"},    {"MountingBackupVol", "Preparing"},
    };
    for (const auto& [phase, title] : cases)
        EXPECT_EQ(TimeMachineParse::phaseTitle(phase), title);
}

}  // namespace
}  // namespace pellucor::kit
