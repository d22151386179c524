// `pellucor stats`, `storage`, `drives`, `topapps` and `screentime` on
// this machine, run as the user would run them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/system/screentime/tests/knowledge_fixture.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/date.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using ::testing::MatchesRegex;

class SystemToolTest : public ::testing::Test {
  protected:
    // Runs the tool with HOME and XDG_RUNTIME_DIR in this test's own temporary folder. The tests
    // of MacToolTest below inherit it.
    DevToolRun run(const std::vector<std::string>& arguments) const {
        return runPellucor(arguments, {{"HOME", temporary.path()}, {"XDG_RUNTIME_DIR", temporary.path()}}, 30);
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    platform::testing::TemporaryFolder temporary;
};

TEST_F(SystemToolTest, PrintsThisMachinesFigures) {
    const auto output = run({"stats", "--interval", "0.5"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    EXPECT_THAT(output.output,
                MatchesRegex("cpu: [0-9.]+% \\(user [0-9.]+%, system [0-9.]+%, [0-9]+ cores\\)\n"
                             "memory: .+ of .+ used \\([0-9.]+%\\), pressure (normal|warning|critical), swap .+\n"
                             "network: down .+/s, up .+/s\n"
                             "(gpu: .+\n)?"
                             "disk: read .+/s, write .+/s(, startup disk .+ free of .+)?\n"));

    // A second run takes a new sample, so its figures are held to their ranges and not compared
    // with the text above.
    const auto json = nlohmann::json::parse(run({"--json", "stats", "--interval", "0.5"}).output);
    EXPECT_GE(json["cpu"].get<double>(), 0);
    EXPECT_LE(json["cpu"].get<double>(), 1);
    EXPECT_GT(json["memoryTotal"].get<std::uint64_t>(), json["memoryUsed"].get<std::uint64_t>());
    EXPECT_GE(json["down"].get<double>(), 0);
    // None on a processor of one kind.
    EXPECT_GE(json["performanceCores"].get<std::int64_t>(), 0);
    EXPECT_GE(json["efficiencyCores"].get<std::int64_t>(), 0);
}

TEST_F(SystemToolTest, RefusesAnIntervalOutOfBounds) {
    // "nan" is the subtle one: it parses as a number, yet a check for "below the least or above
    // the most" is false for it.
    for (const auto& interval : {"0.1", "61", "soon", "nan"}) {
        const auto output = run({"stats", "--interval", interval});
        EXPECT_EQ(output.status, exitUsage) << interval;
        EXPECT_EQ(output.output, "");
    }
}

TEST_F(SystemToolTest, StoragePrintsTheStartupDisk) {
    const auto output = run({"storage"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // The free space may be in plain bytes, as on a full disk, but the total must carry a larger
    // unit.
    EXPECT_THAT(
        output.output,
        MatchesRegex(
            ".+: [0-9.]+ [KMGTPE]?B free of [0-9.]+ [KMGTPE]B \\([0-9.]+% used, (roomy|nearly full|full)\\)\n"));
    const auto json = nlohmann::json::parse(run({"--json", "storage"}).output);
    EXPECT_LE(json["free"].get<std::int64_t>(), json["total"].get<std::int64_t>());
    // The command takes no words of its own, so a stray one is a usage error and is not ignored.
    EXPECT_EQ(run({"storage", "extra"}).status, exitUsage);
}

TEST_F(SystemToolTest, DrivesListsTheExternalDrives) {
    const auto output = run({"drives"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // Either answer is right, depending on what is plugged in. A drive's line gives its mount
    // path, which starts with a slash.
    EXPECT_THAT(output.output, MatchesRegex("no external drives\n|(.+ \\(/.*\\): .+ free of .+\n)+"));
    // The list is an array even when there are no drives, so a reader of the JSON needs no special
    // case.
    EXPECT_TRUE(nlohmann::json::parse(run({"--json", "drives"}).output)["drives"].is_array());
    EXPECT_EQ(run({"drives", "now"}).status, exitUsage);
}

TEST_F(SystemToolTest, TopAppsRanksThisMachinesApplications) {
    const auto output = run({"topapps", "--sort", "memory", "--count", "3"});
    EXPECT_TRUE(output.succeeded()) << output.errors;
    // --count is an upper bound: a machine with fewer applications may print one or two lines, but
    // never a fourth.
    EXPECT_THAT(output.output, MatchesRegex("by Memory, [0-9]+ processes\n"
                                            "(  .+: [0-9.]+% CPU, .+ [KMGT]?B, [0-9]+ process(es)?\n){1,3}"));
    const auto json = nlohmann::json::parse(run({"--json", "topapps"}).output);
    EXPECT_TRUE(json["hasCPU"].get<bool>());
    EXPECT_GT(json["processCount"].get<std::int64_t>(), 0);
    EXPECT_FALSE(json["apps"].empty());
    // An unknown sort key, a count of zero and a stray word are each refused.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"topapps", "--sort", "name"}, {"topapps", "--count", "0"}, {"topapps", "now"}}) {
        EXPECT_EQ(run(arguments).status, exitUsage);
    }
}

TEST_F(SystemToolTest, ScreenTimeReadsAUsageDatabase) {
    const std::string path = temporary / "knowledgeC.db";
    // The sessions are placed relative to the present, so they fall within the week that the tool
    // reports whenever the test runs.
    const double now = platform::Date::now().timeIntervalSinceReferenceDate();
    {
        testing::KnowledgeFixture fixture(path);
        // The two sessions overlap: together they cover from 7200 to 3600 seconds ago, which is
        // 3600 seconds. Adding their lengths, 1800 and 2400, would give 4200. The login window's
        // 3540 seconds must not count as use at all.
        fixture.add("test.editor", now - 7200, now - 5400);
        fixture.add("test.editor", now - 6000, now - 3600);
        fixture.add("com.apple.loginwindow", now - 3600, now - 60);
    }
    const auto week = run({"screentime", "--db", path, "week"});
    EXPECT_TRUE(week.succeeded()) << week.errors;
    EXPECT_THAT(week.output, ::testing::HasSubstr("  test.editor (Other): "));
    // Near midnight the hour may fall on two days.
    EXPECT_THAT(week.output, MatchesRegex("(.|\n)*\ndaily average: (1 hr|[0-9]+ min)\n"));
    const auto json = nlohmann::json::parse(run({"--json", "screentime", "--db", path, "week"}).output);
    ASSERT_EQ(json["days"].size(), 7u);
    // Summed over the days, because a session that crosses midnight is split between two of them.
    double total = 0;
    for (const auto& day : json["days"])
        total += day["totalSeconds"].get<double>();
    // The union of the overlapping sessions, without the login window.
    EXPECT_NEAR(total, 3600, 1e-6);

    const auto today = run({"screentime", "--db", path});
    EXPECT_TRUE(today.succeeded()) << today.errors;
    // "last at" is optional: the last use ended an hour ago, so shortly after midnight today has
    // none.
    EXPECT_THAT(today.output, MatchesRegex("[A-Z][a-z]+ [0-9-]+: .+ in use(, last at [0-9:]+)?\n(.|\n)*"));

    // What is at the path, or why it does not read.
    std::ofstream(temporary / "random.db") << std::string(4096, '\x5a');
    const std::string locked = temporary / "locked.db";
    // Holds an exclusive transaction open on this database while the tool tries to read it. The
    // lock lasts until the COMMIT after the loop, so `writer` has to outlive every run in it.
    testing::KnowledgeFixture writer(locked);
    writer.exec("BEGIN EXCLUSIVE");
    writer.add("test.editor", now - 60, now - 30);
    const std::pair<std::string, std::string> failures[] = {
        {temporary / "none.db", "no usage database at " + temporary / "none.db"},
        {"/dev/zero", "/dev/zero is not a file"},
        {temporary / "random.db", temporary / "random.db" + " is not an SQLite database"},
        {locked, "the usage database " + locked + " could not be read: its writer holds it locked"},
    };
    // Each failure must name its own cause and path, so that a missing file, a device, a file of
    // another format and a locked database can be told apart.
    for (const auto& [database, error] : failures) {
        const auto failed = run({"screentime", "--db", database});
        EXPECT_EQ(failed.status, exitFailure) << database;
        EXPECT_THAT(failed.errors, ::testing::HasSubstr(error)) << database;
    }
    // Releases the lock, and may come only after the loop has run the locked case.
    writer.exec("COMMIT");
    EXPECT_EQ(run({"screentime", "month"}).status, exitUsage);
}

}  // namespace
}  // namespace pellucor::kit

namespace pellucor::kit {
namespace {

using ::testing::MatchesRegex;

// Adds nothing to the fixture: it reuses its `run` and temporary folder and gives these tests a
// suite name of their own.
class MacToolTest : public SystemToolTest {};

// The macro has to be a string literal, since the path is joined to it by the compiler.
const std::string sensorFixture = PELLUCOR_SYSTEM_FIXTURES "/sensors/tests/fixtures/intel-laptop";

TEST_F(MacToolTest, SensorsReadTheHardwareMonitors) {
    // This machine's, whatever it shows.
    const auto here = run({"sensors"});
    EXPECT_TRUE(here.succeeded()) << here.errors;
    EXPECT_THAT(here.output, MatchesRegex("cpu: .+\nsoc: .+\ngpu: .+\nbattery: .+\n(fans: none\n|(fan .+\n)+)"));

    // The processor is the mean of its two sensors: (58.00 + 60.50) / 2 = 59.25, printed as 59.2.
    // A fan's share is its speed over its maximum, 2471 / 5600 = 44%, not its place between
    // minimum and maximum, which would be 29%. Fan 1 has no maximum, so it shows neither range nor
    // share.
    EXPECT_EQ(run({"sensors", "--hwmon", sensorFixture, "--brand", "Intel Core i7"}).output,
              "cpu: 59.2 °C (normal)\nsoc: none\ngpu: 47.0 °C (normal)\nbattery: 31.2 °C (normal)\n"
              "fan 0: 2471 rpm (1200 to 5600, 44%)\nfan 1: 0 rpm\n");
    // The same fixture with its working shown: which sensors went into each figure, before
    // rounding, and why one is absent.
    EXPECT_EQ(run({"sensors", "--describe", "--hwmon", sensorFixture, "--brand", "Intel Core i7"}).output,
              "chip intel\n"
              "cpu 59.25 from sensor keys TC0C=58.00 TC1C=60.50\n"
              "soc none (not needed: the cores are known)\n"
              "gpu 47.00 from sensor keys TG0D=47.00\n"
              "battery 31.20 from sensor keys TB0T=31.20\n"
              "fans 2 (FNum 2.00)\n"
              "fan 0 2471.00 rpm, min 1200.00, max 5600.00, share 0.44\n"
              "fan 1 0.00 rpm, min 0.00, max none, share none\n");
    // The hwmon folder itself reads the same; a folder that is not there is an error.
    EXPECT_EQ(run({"sensors", "--hwmon", sensorFixture + "/sys/class/hwmon", "--brand", "Intel Core i7"}).output,
              "cpu: 59.2 °C (normal)\nsoc: none\ngpu: 47.0 °C (normal)\nbattery: 31.2 °C (normal)\n"
              "fan 0: 2471 rpm (1200 to 5600, 44%)\nfan 1: 0 rpm\n");
    // A server's fan at 22,000 rpm shows its speed alone; one reading -1 is none.
    const std::filesystem::path server = temporary / "server";
    // Works on a copy, because the next lines overwrite readings and the fixture is shared by the
    // runs above.
    std::filesystem::copy(sensorFixture, server, std::filesystem::copy_options::recursive);
    std::ofstream(server / "sys/class/hwmon/hwmon2/fan1_input") << "22000\n";
    std::ofstream(server / "sys/class/hwmon/hwmon2/fan2_input") << "-1\n";
    // 22000 is far above the fixture's maximum of 5600, so the maximum and the share are dropped
    // and the minimum stays. The files count fans from 1 and the output from 0, so the -1 in
    // fan2_input removes "fan 1". EndsWith proves that no line follows.
    EXPECT_THAT(run({"sensors", "--hwmon", server.string(), "--brand", "Intel Core i7"}).output,
                ::testing::EndsWith("battery: 31.2 °C (normal)\nfan 0: 22000 rpm (from 1200)\n"));
    const auto missing = run({"sensors", "--hwmon", temporary / "none"});
    EXPECT_EQ(missing.status, exitFailure);
    EXPECT_THAT(missing.errors, ::testing::HasSubstr("no hardware monitors folder at "));
    // An option without its value is a usage error, unlike a folder that is missing, which is a
    // failure at run time.
    EXPECT_EQ(run({"sensors", "--hwmon"}).status, exitUsage);
}

TEST_F(MacToolTest, NetworkAndHealthOfThisMachine) {
    const auto network = run({"network"});
    EXPECT_TRUE(network.succeeded()) << network.errors;
    // The kind of connection is left open, but the second line is fixed: the test expects a
    // machine on which the tool finds no Wi-Fi interface.
    EXPECT_THAT(network.output, MatchesRegex("(Offline|Online|Ethernet|Wi-Fi|Cellular|Personal Hotspot)(, [^(\n]+)?\n"
                                             "Wi-Fi: no Wi-Fi interface\n"));
    // A laptop's link, from its /sys and /proc.
    EXPECT_THAT(
        run({"network", "--wifi-root", PELLUCOR_SYSTEM_FIXTURES "/../../platform/desktop/tests/wireless/laptop"})
            .output,
        ::testing::EndsWith("\nWi-Fi: -56 dBm (Good, 3 bars)\n"));
    EXPECT_EQ(run({"network", "--wifi-root"}).status, exitUsage);
    // A root that does not exist must be reported as such, and not pass for a machine without
    // Wi-Fi.
    const auto nowhere = run({"network", "--wifi-root", "/nonexistent"});
    EXPECT_EQ(nowhere.status, exitFailure);
    EXPECT_EQ(nowhere.errors, "pellucor: no folder at /nonexistent to read Wi-Fi from\n");
    const auto health = run({"health"});
    EXPECT_TRUE(health.succeeded()) << health.errors;
    // The machine's state is not known beforehand, so any headline may stand with any level. The
    // pattern checks the wording and not whether the two agree.
    EXPECT_THAT(
        health.output,
        MatchesRegex("(Running smoothly|Memory is tight|Swapping a lot|Out of memory) \\((calm|raised|high)\\)\n"
                     "heat: Normal\n"
                     "memory: [0-9.]+ of [0-9]+ GB, pressure (Normal|Elevated|Critical)\n"
                     "swap: .+\n"
                     "up .+, since .+\n"));
}

TEST_F(MacToolTest, AboutAndBackupsFallBackWithoutTheirTools) {
    // This machine, as Linux knows it.
    EXPECT_THAT(run({"about"}).output, MatchesRegex("[^\n]+\n[^\n]+\n"));
    // Guards the fallback: on Linux the system's name must come from Linux itself.
    EXPECT_THAT(run({"about"}).output, ::testing::Not(::testing::HasSubstr("macOS")));
    // With --root the answer comes from the fixture's files, so it can be compared in full: the
    // model and processor on one line, the system on the next.
    EXPECT_EQ(run({"about", "--root", PELLUCOR_SYSTEM_FIXTURES "/health/tests/fixtures/linux-laptop"}).output,
              "LENOVO 21AH00BPUS, 12th Gen Intel(R) Core(TM) i7-1260P\nDebian GNU/Linux 12 (bookworm)\n");
    // Without a working backup tool the command still prints a situation, one that says the
    // settings cannot be read and does not claim that there are no backups.
    EXPECT_EQ(run({"backups"}).output, "situation: the backup settings cannot be read\n");

    const auto profiler = temporary / "system_profiler";
    // Stands in for the real program by printing a recorded answer. The unnamed stream closes at
    // the end of the statement, which matters because Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream(profiler) << "#!/bin/sh\ncat '" PELLUCOR_SYSTEM_FIXTURES
                               "/health/tests/fixtures/system_profiler-hardware.json'\n";
    const auto tmutil = temporary / "tmutil";
    // Answers by its first argument, as the tool asks for the status and the destination
    // separately. The closing "exit 0" is needed: after "status" the last test is false, and the
    // script would otherwise end with 1.
    std::ofstream(tmutil) << "#!/bin/sh\n[ \"$1\" = status ] && cat '" PELLUCOR_SYSTEM_FIXTURES
                             "/health/tests/fixtures/tmutil-status-running.plist'\n"
                             "[ \"$1\" = destinationinfo ] && cat '" PELLUCOR_SYSTEM_FIXTURES
                             "/health/tests/fixtures/tmutil-destinationinfo.plist'\nexit 0\n";
    // A file made by a stream has no execute permission, so neither script could be started
    // without this.
    std::filesystem::permissions(profiler, std::filesystem::perms::owner_all);
    std::filesystem::permissions(tmutil, std::filesystem::perms::owner_all);
    EXPECT_EQ(run({"about", "--profiler", profiler}).output, "MacBook Pro, Apple M2 Pro\nmacOS 15.0\n");
    // Joins both recorded answers: the disk's name comes from the destinations, the progress from
    // the status. The figures agree with each other, as 42% of 52.4 GB is 22 GB.
    EXPECT_EQ(run({"backups", "--tmutil", tmutil}).output,
              "situation: backing up\ndisk: Backups of Studio\nBacking up 42%, 22 GB of 52.4 GB, About 26 min left\n");
    EXPECT_EQ(run({"backups", "--tmutil"}).status, exitUsage);
}

}  // namespace
}  // namespace pellucor::kit
