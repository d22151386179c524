/*
 * Checks how a raw Wi-Fi interface state becomes a reading, and the texts made from its numbers.
 * Most readings come from states passed in directly; the end of the first test goes through the
 * platform client instead. The text tests name a locale, so that the separators they expect are
 * fixed.
 */
#include "kit/system/network/wifi_signal.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using State = WiFiSignalReading::State;
using platform::WiFiChannel;
using platform::WiFiInterfaceState;

TEST(WiFiSignalProbeTest, StatesAndFields) {
    EXPECT_EQ(WiFiSignalProbe::read(std::nullopt), WiFiSignalReading{});
    // The signal and channel here would pass as connected, so this shows that power is looked at
    // first.
    EXPECT_EQ(WiFiSignalProbe::read(WiFiInterfaceState{.powerOn = false, .rssi = -50, .channel = WiFiChannel{1, 1}}),
              WiFiSignalReading{.state = State::off});
    // Associated but reporting no signal, or signal without a channel.
    EXPECT_EQ(WiFiSignalProbe::read(WiFiInterfaceState{.rssi = 0, .channel = WiFiChannel{2, 3}}).state,
              State::notConnected);
    EXPECT_EQ(WiFiSignalProbe::read(WiFiInterfaceState{.rssi = -60}).state, State::notConnected);

    // Band code 3 and width code 4 give 6 GHz and a width of 160; mode 6 reads Wi-Fi 6E only
    // because of that band.
    EXPECT_EQ(WiFiSignalProbe::read(WiFiInterfaceState{
                  .rssi = -60, .noise = -92, .transmitRate = 866.7, .channel = WiFiChannel{3, 4}, .phyMode = 6}),
              (WiFiSignalReading{State::connected, -60, -92, 866.7, WiFiBand::ghz6, 160, "Wi-Fi 6E"}));
    // Nonsense from the interface is dropped field by field.
    EXPECT_EQ(WiFiSignalProbe::read(WiFiInterfaceState{
                  .rssi = -60, .noise = 0, .transmitRate = 0, .channel = WiFiChannel{0, 5}, .phyMode = 9}),
              (WiFiSignalReading{State::connected, -60}));

    // The read without arguments asks the client, so the state is planted there and then taken
    // away again, which also gives the none case.
    platform::WiFiClient::setInterface(WiFiInterfaceState{.rssi = -70, .channel = WiFiChannel{2, 2}, .phyMode = 6});
    EXPECT_EQ(WiFiSignalProbe::read().standard, "Wi-Fi 6");
    platform::WiFiClient::setInterface(std::nullopt);
    EXPECT_EQ(WiFiSignalProbe::read().state, State::none);
}

TEST(WiFiSignalTextTest, Tables) {
    // Each grade with a limit is tried at its weakest signal, and the next one begins one below:
    // -55 is Excellent, -56 is Good.
    const std::tuple<std::int64_t, int, const char*, bool> grades[] = {
        {-30, 4, "Excellent", false}, {-55, 4, "Excellent", false}, {-56, 3, "Good", false},
        {-65, 3, "Good", false},      {-66, 2, "Fair", false},      {-75, 2, "Fair", false},
        {-76, 1, "Weak", true},       {INT64_MIN, 1, "Weak", true},
    };
    for (const auto& [rssi, bars, quality, weak] : grades) {
        EXPECT_EQ(WiFiSignalText::bars(rssi), bars) << rssi;
        EXPECT_EQ(WiFiSignalText::quality(rssi), quality) << rssi;
        EXPECT_EQ(WiFiSignalText::isWeak(rssi), weak) << rssi;
    }
    EXPECT_EQ(WiFiSignalText::channelWidth(0), std::nullopt);
    EXPECT_EQ(WiFiSignalText::channelWidth(5), std::nullopt);
    EXPECT_EQ(WiFiSignalText::channelWidth(3), 80);
    EXPECT_EQ(WiFiSignalText::standard(6, WiFiBand::ghz5), "Wi-Fi 6");
    EXPECT_EQ(WiFiSignalText::standard(6, std::nullopt), "Wi-Fi 6");
    EXPECT_EQ(WiFiSignalText::standard(4, WiFiBand::ghz2), "Wi-Fi 4");
    EXPECT_EQ(WiFiSignalText::standard(0, WiFiBand::ghz2), std::nullopt);
    EXPECT_EQ(wifiBand(0), std::nullopt);
    EXPECT_EQ(title(WiFiBand::ghz2), "2.4 GHz");
}

TEST(WiFiSignalTextTest, Texts) {
    EXPECT_EQ(WiFiSignalText::dBm(-60, "en_US"), "-60 dBm");
    EXPECT_EQ(WiFiSignalText::signalToNoise(-60, -92, "en_US"), "32 dB");
    // A signal below the noise reads 0, not -10.
    EXPECT_EQ(WiFiSignalText::signalToNoise(-90, -80, "en_US"), "0 dB");
    EXPECT_EQ(WiFiSignalText::signalToNoise(INT64_MAX, INT64_MIN, "en_US").back(), 'B');
    // The unit is chosen before rounding, so 999.6 stays in Mbps and reads 1,000.
    const std::pair<double, const char*> speeds[] = {
        {866.7, "867 Mbps"}, {1200, "1.2 Gbps"}, {2000, "2 Gbps"}, {999.6, "1,000 Mbps"}, {0.4, "0 Mbps"}};
    for (const auto& [rate, text] : speeds)
        EXPECT_EQ(WiFiSignalText::linkSpeed(rate, "en_US"), text) << rate;
    EXPECT_EQ(WiFiSignalText::linkSpeed(1200, "de_DE"), "1,2 Gbps");
}

}  // namespace
}  // namespace pellucor::kit
