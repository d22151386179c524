/*
 * Drives the sensors reader with a fake backend and hand-picked times, so searches, holds and fan
 * checks run without hardware or waiting. Each test fills the backend's maps, reads at chosen
 * seconds and checks the reading, the chosen sources or how often the backend was asked. The order
 * of reads matters within a test, since the reader remembers its sources, its last search and its
 * last good values between calls. Fan figures, averaging, warning levels and gauge positions are
 * also checked directly.
 */
#include "kit/system/sensors/mac_sensors_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace pellucor::kit {
namespace {

using Tier = MacChip::Tier;

class FakeBackend : public MacSensorsBackend {
  public:
    std::map<std::string, double> smc;
    std::map<std::string, double> hid;  // in name order
    std::map<std::string, int> smcAsked;
    int hidAsked = 0;
    int closed = 0;

    std::optional<double> smcValue(const std::string& key) override {
        // Counted before the lookup, so questions about absent keys show up too.
        ++smcAsked[key];
        const auto found = smc.find(key);
        return found == smc.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<HIDTemperatureSensors::Temperature> hidTemperatures(const std::vector<std::string>& prefixes) override {
        ++hidAsked;
        std::vector<HIDTemperatureSensors::Temperature> out;
        for (const auto& [name, celsius] : hid)
            for (const auto& prefix : prefixes)
                if (name.starts_with(prefix)) {
                    out.push_back({name, celsius});
                    // A name that fits two prefixes is listed once.
                    break;
                }
        return out;
    }
    void close() override { ++closed; }
};

// The reader owns the backend; the raw pointer, taken before the move, lets a test change values
// and read counters while the reader lives.
struct ReaderWorld {
    explicit ReaderWorld(MacChip chip) {
        auto made = std::make_unique<FakeBackend>();
        backend = made.get();
        reader = std::make_unique<MacSensorsReader>(chip, std::move(made));
    }
    FakeBackend* backend;
    std::unique_ptr<MacSensorsReader> reader;
};

// The CPU is (40 + 42) / 2 = 41. Tf04 answers 200, which is outside the sane range, so it is left
// out of the average but stays in the chosen source.
TEST(MacSensorsReaderTest, ChosenSourcesSkipTheSoCWhenTheCoresAreKnown) {
    ReaderWorld world(MacChip::m(3, Tier::pro));
    world.backend->smc = {{"Te05", 40}, {"Te0L", 42}, {"Tf04", 200}, {"Tf14", 50}, {"TB0T", 30}};
    world.backend->hid = {{"SOC MTR Temp Sensor", 55}};
    const auto reading = world.reader->read(0);
    EXPECT_EQ(reading.cpu, 41);
    EXPECT_EQ(reading.soc, std::nullopt);
    EXPECT_EQ(reading.gpu, 50);
    EXPECT_EQ(reading.battery, 30);
    EXPECT_EQ(world.reader->sources().at(MacSensorPart::cpu), MacSensorSource::smc({"Te05", "Te0L", "Tf04"}));
    EXPECT_FALSE(world.reader->sources().contains(MacSensorPart::soc));
    // Each part was found through sensor keys, and the SoC was not looked for, so the HID sensor
    // went unasked.
    EXPECT_EQ(world.backend->hidAsked, 0);
    // Later reads ask the chosen keys only, once each.
    world.backend->smcAsked.clear();
    world.reader->read(1);
    EXPECT_EQ(world.backend->smcAsked["Te05"], 1);
    // Te0P gave nothing in the search, so it was dropped from the chosen keys.
    EXPECT_EQ(world.backend->smcAsked.count("Te0P"), 0u);
}

// Without core sensors the SoC temperature is shown in place of the CPU's.
TEST(MacSensorsReaderTest, TheSoCStandsInAndTheSearchRepeatsEachMinute) {
    ReaderWorld world(MacChip::of(MacChip::Kind::otherAppleSilicon));
    world.backend->hid = {{"SOC MTR Temp Sensor", 55}, {"gas gauge battery", 31}};
    auto reading = world.reader->read(0);
    EXPECT_EQ(reading.cpu, std::nullopt);
    EXPECT_EQ(reading.soc, 55);
    const int asked = world.backend->hidAsked;
    world.reader->read(59.9);
    // At 59.9 s no search is due, so this is the cost of a plain read. The read at 60 s must cost
    // more than that, which shows the limit itself already counts as due.
    const int perRead = world.backend->hidAsked - asked;
    world.reader->read(60);
    EXPECT_GT(world.backend->hidAsked - asked - perRead, perRead) << "the search ran again";

    // The cores turn up: from now on the SoC is not shown.
    world.backend->hid["pACC MTR Temp Sensor"] = 60;
    // The last search was at 60 s, so this is the first read due to find the new sensor.
    world.reader->read(120);
    reading = world.reader->read(121);
    EXPECT_EQ(reading.cpu, 60);
    EXPECT_EQ(reading.soc, std::nullopt);
    const auto lines = world.reader->describe(122);
    // The SoC source stays chosen and its raw value is still listed, though the reading hides it.
    EXPECT_EQ(lines[2], "soc none from HID SOC MTR Temp Sensor=55.00");
}

// TC0C and TC1C answer, but above the CPU's limit of 125, so that source has no believable value
// and the search goes on to TC0D.
TEST(MacSensorsReaderTest, ImplausibleCandidatesAreSkipped) {
    ReaderWorld world(MacChip::of(MacChip::Kind::intel));
    world.backend->smc = {{"TC0C", 130}, {"TC1C", 131}, {"TC0D", 61}};
    EXPECT_EQ(world.reader->read(0).cpu, 61);
    EXPECT_EQ(world.reader->sources().at(MacSensorPart::cpu), MacSensorSource::smc({"TC0D"}));
}

TEST(MacSensorsReaderTest, AGoodValueIsHeldForTenSeconds) {
    ReaderWorld world(MacChip::of(MacChip::Kind::intel));
    world.backend->smc = {{"TC0P", 50}};
    // A start far from zero shows that the hold depends on time differences.
    const double noon = 43200;
    EXPECT_EQ(world.reader->read(noon).cpu, 50);
    // The key still answers, but with NaN, which counts as a gap.
    world.backend->smc["TC0P"] = std::nan("");
    EXPECT_EQ(world.reader->read(noon + 5).cpu, 50);
    // Exactly ten seconds is still held.
    EXPECT_EQ(world.reader->read(noon + 10).cpu, 50);
    // The held read at 5 s did not renew the hold; if it had, the value would last until 15 s.
    EXPECT_EQ(world.reader->read(noon + 10.5).cpu, std::nullopt);
    world.backend->smc["TC0P"] = 52;
    EXPECT_EQ(world.reader->read(noon + 11).cpu, 52);
}

TEST(MacSensorsReaderTest, FanCountsAndFigures) {
    struct Case {
        std::optional<double> count;
        std::size_t fans;
    };
    // Both fans have figures in each case, so the count alone decides. 2.9 is cut to 2, while 11
    // and 1e30 are refused outright, not reduced to a limit. A value such as 1e30 has to be
    // refused before conversion, as it does not fit an integer.
    const Case cases[] = {{0, 0}, {11, 0}, {std::nullopt, 0}, {2, 2}, {2.9, 2}, {1e30, 0}, {-1, 0}};
    for (const auto& entry : cases) {
        ReaderWorld world(MacChip::of(MacChip::Kind::intel));
        if (entry.count) world.backend->smc["FNum"] = *entry.count;
        for (const auto* prefix : {"F0", "F1"}) {
            world.backend->smc[std::string(prefix) + "Ac"] = 1500;
            world.backend->smc[std::string(prefix) + "Mx"] = 6000;
        }
        EXPECT_EQ(world.reader->read(0).fans.size(), entry.fans) << entry.count.value_or(-99);
    }

    struct Fan {
        std::optional<double> rpm, minimum, maximum;
        bool kept;
        std::optional<double> shownMaximum;
    };
    // A fan shows whatever its speed; past a Mac's range, with its speed alone.
    const Fan fans[] = {
        {1000, 0, 499, true, std::nullopt},
        {1000, 0, 12001, true, std::nullopt},
        {625, 0, 500, true, 500},
        {1000, 0, 12000, true, 12000},
        {7500, 0, 6000, true, 6000},
        {7501, 0, 6000, true, std::nullopt},
        {22000, 0, 25000, true, std::nullopt},  // a server's fan
        {-1, 0, 6000, false, std::nullopt},
        {1000, 6000, 6000, true, std::nullopt},
        {1000, std::nullopt, 6000, true, 6000},
        {1000, -1, 6000, false, std::nullopt},
        {1000, 0, std::nan(""), true, std::nullopt},
        {std::nullopt, 0, 6000, false, std::nullopt},
        {std::nan(""), 0, 6000, false, std::nullopt},
        {1000, 0, std::nullopt, true, std::nullopt},
        {15001, 0, std::nullopt, true, std::nullopt},
        {100000, 0, std::nullopt, true, std::nullopt},
        {100001, 0, std::nullopt, false, std::nullopt},
        {1000, 2000, std::nullopt, true, std::nullopt},
        {std::nan(""), 0, std::nullopt, false, std::nullopt},
    };
    // The margin includes its edge: 500 * 1.25 = 625 and 6000 * 1.25 = 7500 keep their maximum,
    // while 7501 loses it. The same holds for a maximum of 12000 and a speed of 100000. A bad
    // maximum costs just the share, but a missing, negative or NaN speed, or a negative minimum,
    // drops the fan.
    for (const auto& fan : fans) {
        const auto made = MacFanReading::make(0, fan.rpm, fan.minimum, fan.maximum);
        EXPECT_EQ(made.has_value(), fan.kept) << fan.rpm.value_or(-99) << " " << fan.maximum.value_or(-99);
        if (made) {
            EXPECT_EQ(made->maximum, fan.shownMaximum) << fan.rpm.value_or(-99);
        }
    }
    // A missing minimum is taken as 0.
    EXPECT_EQ(MacFanReading::make(3, 1000, std::nullopt, 6000), (MacFanReading{3, 1000, 0, 6000}));
    // A minimum not below the maximum is no range: the speed shows alone.
    EXPECT_EQ(MacFanReading::make(1, 2400, 3000, 3000), (MacFanReading{1, 2400, 0, std::nullopt}));
    EXPECT_EQ(MacFanReading::make(1, 2400, 6000, 1200), (MacFanReading{1, 2400, 0, std::nullopt}));
    // Here the maximum alone is beyond belief, so the minimum is kept, unlike in the two cases
    // above.
    EXPECT_EQ(MacFanReading::make(1, 2400, 1200, 25000), (MacFanReading{1, 2400, 1200, std::nullopt}));
    EXPECT_EQ((MacFanReading{0, 1500, 0, 6000}.share()), 0.25);
    // 7000 / 6000 is above one, so the share is capped.
    EXPECT_EQ((MacFanReading{0, 7000, 0, 6000}.share()), 1);
    EXPECT_TRUE((MacFanReading{0, 0.5, 0, 6000}.isStopped()));
    EXPECT_EQ((MacFanReading{0, 1500, 0, std::nullopt}.share()), std::nullopt);
}

// Closing forgets the sources and the fan count along with the last search time, so a read one
// second later searches at once instead of waiting out the minute.
TEST(MacSensorsReaderTest, CloseSearchesAgain) {
    ReaderWorld world(MacChip::of(MacChip::Kind::intel));
    world.backend->smc = {{"TC0P", 50}, {"FNum", 1}, {"F0Ac", 1200}, {"F0Mx", 6000}};
    world.reader->read(0);
    world.reader->close();
    EXPECT_EQ(world.backend->closed, 1);
    EXPECT_TRUE(world.reader->sources().empty());
    world.backend->smcAsked.clear();
    world.reader->read(1);
    EXPECT_EQ(world.backend->smcAsked["FNum"], 1);
    // The CPU is the one part with a key here; fans are not among the sources.
    EXPECT_EQ(world.reader->sources().size(), 1u);
}

// Called without an earlier read, describe finds the sources itself. TC0E is listed with its raw
// 130 although the average ignores it, and the share is 2471 / 5600, about 0.44.
TEST(MacSensorsReaderTest, DiagnosticLines) {
    ReaderWorld world(MacChip::of(MacChip::Kind::intel));
    world.backend->smc = {{"TC0D", 61},   {"TC0E", 130},  {"TB0T", 31.5}, {"FNum", 1},
                          {"F0Ac", 2471}, {"F0Mn", 1200}, {"F0Mx", 5600}};
    EXPECT_EQ(world.reader->describe(0), (std::vector<std::string>{
                                             "chip intel",
                                             "cpu 61.00 from sensor keys TC0D=61.00 TC0E=130.00",
                                             "soc none (not needed: the cores are known)",
                                             "gpu none (no source on this computer)",
                                             "battery 31.50 from sensor keys TB0T=31.50",
                                             "fans 1 (FNum 1.00)",
                                             "fan 0 2471.00 rpm, min 1200.00, max 5600.00, share 0.44",
                                         }));
    ReaderWorld apple(MacChip::m(2, Tier::pro));
    EXPECT_EQ(apple.reader->describe(0)[0], "chip m 2 pro");
    // With an empty backend the cores are not known either, so the reason given for the missing
    // SoC differs from the Intel case.
    EXPECT_EQ(apple.reader->describe(0)[2], "soc none (no source on this computer)");
}

// Each threshold belongs to the higher level: 90 is already warm and 100 hot for the CPU, 40 and
// 45 for the battery.
TEST(MacSensorsTest, MathAndLevels) {
    EXPECT_EQ(MacSensorMath::average({40, 42, 200}, saneRange(MacSensorPart::cpu)), 41);
    // With no value left in range there is no average, which avoids dividing by zero.
    EXPECT_EQ(MacSensorMath::average({126, std::nan("")}, saneRange(MacSensorPart::cpu)), std::nullopt);

    using Level = MacTemperatureLevel;
    using MacTemperatureLevels::of;
    EXPECT_EQ(of(89.9, MacSensorPart::cpu), Level::normal);
    EXPECT_EQ(of(90, MacSensorPart::cpu), Level::warm);
    EXPECT_EQ(of(100, MacSensorPart::cpu), Level::hot);
    EXPECT_EQ(of(40, MacSensorPart::battery), Level::warm);
    EXPECT_EQ(of(45, MacSensorPart::battery), Level::hot);
    // NaN compares false with both thresholds, so it must not raise a warning.
    EXPECT_EQ(of(std::nan(""), MacSensorPart::gpu), Level::normal);
    EXPECT_EQ(macTemperatureLevel("warm"), Level::warm);
    EXPECT_EQ(macTemperatureLevel("Warm"), std::nullopt);

    using MacTemperatureLevels::gaugeFraction;
    // Temperatures beyond the gauge's ends stay within 0 and 1.
    EXPECT_EQ(gaugeFraction(20, MacSensorPart::gpu), 0);
    EXPECT_EQ(gaugeFraction(62.5, MacSensorPart::gpu), 0.5);
    EXPECT_EQ(gaugeFraction(120, MacSensorPart::gpu), 1);
    EXPECT_EQ(gaugeFraction(30, MacSensorPart::battery), 0.5);
}

}  // namespace
}  // namespace pellucor::kit
