/*
 * Runs TimeMachineProbe::read against a temporary folder in which a shell script plays the backup
 * tool and an encoded property list plays the preferences. Each source can be present, missing or
 * broken by itself, which shows that one failing leaves the others' fields intact. The last two
 * tests need no files and check the texts made from a reading.
 */
#include "kit/system/health/time_machine_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::PropertyArray;
using platform::PropertyDictionary;
using Situation = TimeMachineReading::Situation;

// The folder has to be declared before the sources, whose paths are built from it. The paths name
// nothing until installTool or writePreferences creates the files, so a fresh object stands for a
// Mac where neither source can be read.
struct FakeBackups {
    platform::testing::TemporaryFolder folder;
    TimeMachineProbe::Sources sources{folder / "tmutil", folder / "com.apple.TimeMachine.plist"};

    // A backup tool that prints the fixtures for the two commands it is asked.
    void installTool() const {
        // "$*" joins the arguments with spaces, so only the exact two command lines match;
        // anything else exits with 1 and gives no output. The stream is a temporary that closes at
        // the end of this statement, so the script is complete before it is made executable and
        // run.
        std::ofstream(sources.tool) << "#!/bin/sh\n"
                                       "case \"$*\" in\n"
                                       "'status -X') cat '" HEALTH_FIXTURES
                                       "/tmutil-status-running.plist' ;;\n"
                                       "'destinationinfo -X') cat '" HEALTH_FIXTURES
                                       "/tmutil-destinationinfo.plist' ;;\n"
                                       "*) exit 1 ;;\n"
                                       "esac\n";
        ::chmod(sources.tool.c_str(), 0755);
    }
    void writePreferences(const PropertyDictionary& preferences) const {
        std::ofstream(sources.preferences) << platform::encodePropertyList(preferences).value();
    }
};

TEST(TimeMachineProbeTest, WithoutTheToolThePreferencesStillCount) {
    FakeBackups backups;
    // With no tool and no file, each field keeps its default.
    EXPECT_EQ(TimeMachineProbe::read(backups.sources), TimeMachineReading{});
    EXPECT_EQ(TimeMachineProbe::read(backups.sources).situation(), Situation::needsAccess);

    // Empty preferences hold no backup date but do decode, and that alone moves the situation from
    // needsAccess to noBackupsYet.
    backups.writePreferences({});
    auto reading = TimeMachineProbe::read(backups.sources);
    EXPECT_EQ(reading.status, std::nullopt);
    EXPECT_EQ(reading.destinations, std::nullopt);
    EXPECT_TRUE(reading.canReadPreferences);
    EXPECT_EQ(reading.situation(), Situation::noBackupsYet);

    const auto backedUp = Date::fromUnixTime(1715242351);
    backups.writePreferences(
        {{"Destinations", PropertyArray{PropertyDictionary{{"SnapshotDates", PropertyArray{backedUp}}}}}});
    reading = TimeMachineProbe::read(backups.sources);
    EXPECT_EQ(reading.lastBackup, backedUp);
    EXPECT_EQ(reading.situation(), Situation::backedUp);

    // Not a property list: as unreadable.
    std::ofstream(backups.sources.preferences) << "garbage";
    EXPECT_FALSE(TimeMachineProbe::read(backups.sources).canReadPreferences);
}

TEST(TimeMachineProbeTest, TheToolsTwoAnswersAndTheDiskShown) {
    FakeBackups backups;
    backups.installTool();
    const auto reading = TimeMachineProbe::read(backups.sources);
    ASSERT_TRUE(reading.status);
    EXPECT_TRUE(reading.status->running);
    ASSERT_TRUE(reading.destinations);
    EXPECT_EQ(reading.destinations->size(), 2u);
    // This is not the first destination in the fixture, so the name was chosen by a rule and not
    // by position.
    EXPECT_EQ(reading.diskName(), "Backups of Studio");
    EXPECT_FALSE(reading.canReadPreferences);
    // Running wins although the preferences were never written.
    EXPECT_EQ(reading.situation(), Situation::running);
}

TEST(TimeMachineTextTest, Remaining) {
    // The unit is picked before rounding, so 3599 seconds become 60 minutes and not 1 hour. Halves
    // round up: 90 / 60 = 1.5 gives 2 min, 5400 / 3600 = 1.5 gives 2 hr. NaN and negative times
    // land in the shortest text.
    const std::pair<double, const char*> cases[] = {
        {59.9, "Less than a minute left"}, {std::nan(""), "Less than a minute left"},
        {-10, "Less than a minute left"},  {60, "About 1 min left"},
        {89, "About 1 min left"},          {90, "About 2 min left"},
        {3599, "About 60 min left"},       {5400, "About 2 hr left"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TimeMachineText::remaining(seconds, "en_US"), text) << seconds;
}

TEST(TimeMachineTextTest, CopiedAndWhen) {
    // Negative counts are raised to zero. The units are decimal here, unlike the binary ones for
    // memory: 22020096000 bytes are 22.02 GB.
    EXPECT_EQ(TimeMachineText::copied(-5, 0, "en_US"), "Zero KB of Zero KB");
    EXPECT_EQ(TimeMachineText::copied(22020096000, 52428800000, "en_US"), "22 GB of 52.4 GB");

    const platform::Calendar calendar(platform::Calendar::Identifier::gregorian, "UTC", "en_US");
    // Only the parts that matter are searched for, which leaves the joining words and spaces to
    // the formatter.
    const auto text = TimeMachineText::when(Date::fromUnixTime(1715242351), calendar);
    EXPECT_NE(text.find("May 9, 2024"), std::string::npos) << text;
    EXPECT_NE(text.find("8:12"), std::string::npos) << text;
    EXPECT_NE(TimeMachineText::when(Date::now(), calendar).find("Today"), std::string::npos);
}

}  // namespace
}  // namespace pellucor::kit
