/*
 * Builds a Wi-Fi reading from the platform's interface state and turns its numbers into bars,
 * words and units. A reading passes three checks, for an interface, for power and for a link, and
 * leaves at the first that fails with its other fields empty. Past them the fields are filled one
 * by one, and raw codes outside the known ranges leave theirs empty. Bars, quality and the weak
 * flag share one set of grades, so they cannot disagree.
 */
#include "kit/system/network/wifi_signal.h"

#include <algorithm>
#include <array>

#include "platform/calendar/date_formats.h"

namespace pellucor::kit {
namespace {

struct Grade {
    std::int64_t least;  // the weakest signal of the grade
    int bars;
    const char* quality;
};
// Must stay ordered from strong to weak, because gradeOf takes the first limit the signal reaches:
// -60 misses -55, reaches -65 and is Good with 3 bars.
constexpr std::array<Grade, 3> grades{{{-55, 4, "Excellent"}, {-65, 3, "Good"}, {-75, 2, "Fair"}}};
// Kept out of the table as the fallback, so gradeOf has an answer for a signal below the last
// limit.
constexpr Grade weakest{INT64_MIN, 1, "Weak"};

const Grade& gradeOf(std::int64_t rssi) {
    for (const auto& grade : grades)
        if (rssi >= grade.least) return grade;
    return weakest;
}

}  // namespace

std::string_view title(WiFiBand band) {
    return band == WiFiBand::ghz6 ? "6 GHz" : band == WiFiBand::ghz5 ? "5 GHz" : "2.4 GHz";
}

std::optional<WiFiBand> wifiBand(std::int64_t channelBand) {
    switch (channelBand) {
        case 1:
            return WiFiBand::ghz2;
        case 2:
            return WiFiBand::ghz5;
        case 3:
            return WiFiBand::ghz6;
        default:
            return std::nullopt;
    }
}

std::string_view rawValue(WiFiSignalReading::State state) {
    using State = WiFiSignalReading::State;
    return state == State::connected      ? "connected"
           : state == State::notConnected ? "notConnected"
           : state == State::off          ? "off"
                                          : "none";
}

WiFiSignalReading WiFiSignalProbe::read() { return read(platform::WiFiClient::interface()); }

WiFiSignalReading WiFiSignalProbe::read(const std::optional<platform::WiFiInterfaceState>& interface) {
    using State = WiFiSignalReading::State;
    WiFiSignalReading reading;
    if (!interface) return reading;
    if (!interface->powerOn) {
        reading.state = State::off;
        return reading;
    }
    // A signal of 0 or more counts as no signal, since the dBm figures graded here are negative;
    // without a channel there is no link either.
    if (interface->rssi >= 0 || !interface->channel) {
        reading.state = State::notConnected;
        return reading;
    }
    reading.state = State::connected;
    reading.rssi = interface->rssi;
    if (interface->noise < 0) reading.noise = interface->noise;
    if (interface->transmitRate > 0) reading.transmitRate = interface->transmitRate;
    reading.band = wifiBand(interface->channel->band);
    reading.channelWidth = WiFiSignalText::channelWidth(interface->channel->width);
    // Needs reading.band, set above: mode 6 is Wi-Fi 6E on 6 GHz and Wi-Fi 6 otherwise, also when
    // the band is unknown.
    reading.standard = WiFiSignalText::standard(interface->phyMode, reading.band);
    return reading;
}

std::optional<std::int64_t> WiFiSignalText::channelWidth(std::int64_t raw) {
    constexpr std::array<std::int64_t, 4> widths{20, 40, 80, 160};
    // Codes start at 1, so 3 picks index 2, which is 80; the check keeps the index inside the
    // table.
    if (raw < 1 || raw > 4) return std::nullopt;
    return widths[static_cast<std::size_t>(raw - 1)];
}

std::optional<std::string> WiFiSignalText::standard(std::int64_t phyMode, std::optional<WiFiBand> band) {
    switch (phyMode) {
        case 1:
            return "802.11a";
        case 2:
            return "802.11b";
        case 3:
            return "802.11g";
        case 4:
            return "Wi-Fi 4";
        case 5:
            return "Wi-Fi 5";
        case 6:
            return band == WiFiBand::ghz6 ? "Wi-Fi 6E" : "Wi-Fi 6";
        case 7:
            return "Wi-Fi 7";
        default:
            return std::nullopt;
    }
}

int WiFiSignalText::bars(std::int64_t rssi) { return gradeOf(rssi).bars; }

std::string WiFiSignalText::quality(std::int64_t rssi) { return gradeOf(rssi).quality; }

// Only the fallback grade has one bar, so this is true below -75.
bool WiFiSignalText::isWeak(std::int64_t rssi) { return gradeOf(rssi).bars == 1; }

std::string WiFiSignalText::dBm(std::int64_t rssi, const std::string& locale) {
    return platform::DateFormats::groupedInteger(rssi, locale) + " dBm";
}

// Gives the signal's margin over the noise: -60 against -92 is 32 dB, and a signal at or below the
// noise is 0.
std::string WiFiSignalText::signalToNoise(std::int64_t rssi, std::int64_t noise, const std::string& locale) {
    // Both are small dBm figures; the difference cannot overflow for any
    // value an interface reports, but is kept in range anyway.
    const auto ratio = rssi > noise ? static_cast<std::int64_t>(std::min<long double>(
                                          static_cast<long double>(rssi) - static_cast<long double>(noise), INT64_MAX))
                                    : 0;
    return platform::DateFormats::groupedInteger(ratio, locale) + " dB";
}

std::string WiFiSignalText::linkSpeed(double megabitsPerSecond, const std::string& locale) {
    // The unit follows the unrounded rate. Gbps shows at most one decimal, so 2000 reads 2 and
    // 1200 reads 1.2 in an English locale.
    if (megabitsPerSecond >= 1000)
        return platform::DateFormats::decimal(megabitsPerSecond / 1000, 0, 1, locale) + " Gbps";
    return platform::DateFormats::decimal(megabitsPerSecond, 0, 0, locale) + " Mbps";
}

}  // namespace pellucor::kit
