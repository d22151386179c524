/*
 * Checks MacAbout's parsers on literal texts and its readers on a small shell script and on
 * folders that take the place of the machine's root. The expected values are whole MacAbout
 * objects, so a field that should have stayed none is compared as well. The fixtures are found
 * through the HEALTH_FIXTURES path, which has to be a string literal because it is joined to
 * others at compile time.
 */
#include "kit/system/health/mac_about.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using Hardware = std::pair<std::optional<std::string>, std::optional<std::string>>;

// Wraps the text as the content of the report's list, so an empty argument gives an empty list and
// "a, b" gives two elements.
std::string report(const std::string& element) { return R"({"SPHardwareDataType": [)" + element + "]}"; }

TEST(MacAboutTest, TheReportGivesModelAndChip) {
    struct Case {
        std::string bytes;
        Hardware parsed;
    };
    // The cases run from usable reports to ones refused as a whole. A valid first element does not
    // help when a 3 follows it, and the last case opens 100000 arrays to go far past the parser's
    // depth limit.
    const Case cases[] = {
        {report(R"({"machine_name": "  MacBook Pro  ", "chip_type": "Apple M2 Pro", "cpu_type": "x"})"),
         {"MacBook Pro", "Apple M2 Pro"}},
        {report(R"({"machine_name": "Mac mini", "chip_type": " \t ", "cpu_type": "Intel Core i7"})"),
         {"Mac mini", "Intel Core i7"}},
        // Line breaks are not trimmed.
        {report(R"({"machine_name": "iMac\n"})"), {"iMac\n", std::nullopt}},
        {report(R"({"machine_name": "   ", "chip_type": 12})"), {std::nullopt, std::nullopt}},
        {report(""), {}},
        {report(R"("MacBook Air")"), {}},
        {report(R"({"machine_name": "MacBook Air"}, 3)"), {}},
        {R"({"SPHardwareDataType": {"machine_name": "iMac"}})", {}},
        {"[]", {}},
        {"not json", {}},
        {std::string(100000, '['), {}},
    };
    // The cut to 80 characters keeps a failure of the longest case readable.
    for (const auto& entry : cases)
        EXPECT_EQ(MacAbout::parseHardware(entry.bytes), entry.parsed) << entry.bytes.substr(0, 80);
}

TEST(MacAboutTest, VersionTextShowsAPatchOnlyFromOne) {
    EXPECT_EQ(MacAbout::systemText({14, 0, 0}), "macOS 14.0");
    EXPECT_EQ(MacAbout::systemText({14, 5, 1}), "macOS 14.5.1");
    // A negative patch must be left out, not printed with its sign.
    EXPECT_EQ(MacAbout::systemText({15, 2, -1}), "macOS 15.2");
}

TEST(MacAboutTest, SymbolsFollowTheModel) {
    const std::pair<const char*, const char*> cases[] = {
        {"MacBook Air", "laptopcomputer"}, {"Mac mini", "macmini"},           {"Mac Studio", "macstudio"},
        {"Mac Pro", "macpro.gen3"},        {"iMac", "desktopcomputer"},       {"", "desktopcomputer"},
        {"Mac", "desktopcomputer"},        {"MACBOOK PRO", "laptopcomputer"},
    };
    for (const auto& [model, symbol] : cases)
        EXPECT_EQ(MacAbout::symbol(model), symbol) << model;
}

TEST(MacAboutTest, ReadingRunsTheReportToolOrFallsBack) {
    platform::testing::TemporaryFolder folder;
    const auto tool = folder / "system_profiler";
    // Answers only when asked exactly as the reader asks.
    std::ofstream(tool) << "#!/bin/sh\n"
                           "[ \"$*\" = 'SPHardwareDataType -json -detailLevel mini' ] || exit 2\n"
                           "cat '" HEALTH_FIXTURES "/system_profiler-hardware.json'\n";
    ::chmod(tool.c_str(), 0755);
    // The version is set on the platform class and would outlast this test, so the last line puts
    // it back. The unnamed stream above is already closed here, so the script is complete before
    // it runs.
    platform::OperatingSystem::setVersion({14, 5, 0});

    const auto about = MacAbout::read(tool);
    EXPECT_EQ(about, (MacAbout{"MacBook Pro", "Apple M2 Pro", "macOS 14.5"}));
    EXPECT_EQ(about.symbol(), "laptopcomputer");
    // A tool that is there but does not answer: the Part's fallback.
    std::ofstream(tool) << "#!/bin/sh\nexit 1\n";
    // Rewriting the script keeps its mode, so it still runs without another chmod. The system text
    // remains because it does not come from the tool.
    EXPECT_EQ(MacAbout::read(tool), (MacAbout{"Mac", std::nullopt, "macOS 14.5"}));
    // No tool at all: the machine below the root, here one with nothing.
    EXPECT_EQ(MacAbout::read(folder / "absent", folder.path()),
              (MacAbout{"Computer", std::nullopt, "Linux", std::nullopt}));
    platform::OperatingSystem::setVersion({});
}

TEST(MacAboutTest, ALinuxMachineFromOSReleaseCPUInfoAndDMI) {
    const auto laptop = MacAbout::readMachine(HEALTH_FIXTURES "/linux-laptop");
    // Vendor and product are joined here since the product does not begin with the vendor; the
    // final true comes from the chassis type.
    EXPECT_EQ(laptop, (MacAbout{"LENOVO 21AH00BPUS", "12th Gen Intel(R) Core(TM) i7-1260P",
                                "Debian GNU/Linux 12 (bookworm)", true}));
    // The model contains no "macbook", so by name alone this would be a desktop; the portable flag
    // decides.
    EXPECT_EQ(laptop.symbol(), "laptopcomputer");
    // No DMI (a virtual machine): a neutral model, whatever the processor.
    const auto machine = MacAbout::readMachine(HEALTH_FIXTURES "/linux-vm");
    EXPECT_EQ(machine, (MacAbout{"Computer", "Raspberry Pi 4 Model B Rev 1.4", "Plain \\Linux", std::nullopt}));
    // With portable none the model is consulted, and "Computer" matches no rule.
    EXPECT_EQ(machine.symbol(), "desktopcomputer");
}

TEST(MacAboutTest, OSReleaseValuesAreUnquoted) {
    // The backslashes are doubled for C++: the third file text holds \" and \$, which must lose
    // their backslash. The fourth has an unclosed quote and falls back to NAME, and in the fifth
    // the empty value leaves nothing to return.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nPRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", "A \"quoted\" $name"},
        {"PRETTY_NAME=\"open\nNAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\nID=x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(MacAbout::parseOSRelease(text), name) << text;
}

}  // namespace
}  // namespace pellucor::kit
