// `pellucor sky [--lat L --lon L] [--date YYYY-MM-DD] [--zone Z]`: the Sun's
// and the Moon's day at a place, where they stand, and the Moon's phase.
// Without a place, the zone's own reference point in the zone table.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "kit/almanac/daylight_text.h"
#include "kit/almanac/lunar_calculator.h"
#include "kit/almanac/lunar_phase.h"
#include "kit/almanac/solar_calculator.h"
#include "kit/tool/almanac_tool_options.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/files.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor::kit {

namespace {

// "+5130-00008" or "+404251-0740023": degrees, minutes and maybe seconds.
std::optional<double> sexagesimal(std::string_view text, size_t degreeDigits) {
    // The sign, the degrees, then two digits of minutes or four of minutes and seconds: 5 or 7
    // characters for a latitude, 6 or 8 for a longitude. Settling the length here keeps the
    // indexing below within the text.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4) return std::nullopt;
    if (text[0] != '+' && text[0] != '-') return std::nullopt;
    double value = 0, scale = 1;
    size_t at = 1;
    // The scale goes 1, 60, 3600 as the parts go by. "+5130" is 51 + 30/60 = 51.5, and "-00008" is
    // 0 + 8/60, about 0.133, negated at the end.
    for (size_t width : {degreeDigits, size_t(2), size_t(2)}) {
        // The short form ends after its minutes, so the seconds' turn finds nothing left.
        if (at >= text.size()) break;
        double part = 0;
        for (size_t i = 0; i < width; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            part = part * 10 + (c - '0');
        }
        value += part / scale;
        scale *= 60;
        at += width;
    }
    // The sign comes from the character and covers the whole sum. Taken from the degrees it would
    // be lost for "-00008", whose degrees are zero.
    return text[0] == '-' ? -value : value;
}

// The zone table is the zoneinfo's own, read within a bound and never
// waited on (a FIFO in its place is refused). A link's name ("US/Eastern",
// "GB") has no row of its own: it takes the row of the zone whose file it is.
std::optional<std::pair<double, double>> zonePlace(const std::string& zone) {
    const std::string folder = platform::TimeZoneFactory::zoneInfoFolder();
    const auto table = platform::readFile(folder + "/zone.tab", 4u << 20);
    // An empty name must stop here, as `fileOf` looks at its first character.
    if (!table || zone.empty()) return std::nullopt;
    struct Row {
        std::string_view coordinates, zone;
    };
    // The rows are views into `table`'s text, so they may not outlive it; only plain numbers leave
    // this function.
    std::vector<Row> rows;
    std::string_view rest(*table);
    while (!rest.empty()) {
        // A last line without a newline gives npos, which the bound turns into the rest of the
        // text. The same care below keeps `remove_prefix` from going past the end, which would be
        // undefined.
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty() || line[0] == '#') continue;
        // With no tab at all, `first + 1` wraps round to 0 and the second search fails as well, so
        // the test below drops the line.
        const auto first = line.find('\t'), second = line.find('\t', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        // The column after the zone is optional; without it, npos as the length takes the zone to
        // the end of the line.
        const auto third = line.find('\t', second + 1);
        rows.push_back({line.substr(first + 1, second - first - 1),
                        line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1)});
    }
    // `stat` follows symbolic links, so the device and inode are those of the file a name ends at.
    // Two names are one zone when these agree, whether they are joined by a symbolic or a hard
    // link. An absolute name is used as it stands.
    const auto fileOf = [&](std::string_view name) {
        struct stat status {};
        const std::string path = name.front() == '/' ? std::string(name) : folder + "/" + std::string(name);
        return ::stat(path.c_str(), &status) == 0 ? std::optional(std::pair{status.st_dev, status.st_ino})
                                                  : std::nullopt;
    };
    // The exact name is tried first, so files are looked up only for a name the table lacks.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& each) { return each.zone == zone; });
    if (row == rows.end()) {
        const auto asked = fileOf(zone);
        // Without this return, a zone with no file would equal the first row that has no file
        // either, as two empty optionals compare equal, and would get that row's place.
        if (!asked) return std::nullopt;
        // The first row in the table's order wins when several share the file. Rows with an empty
        // zone are passed over before `fileOf` can look at their first character.
        row = std::find_if(rows.begin(), rows.end(),
                           [&](const Row& each) { return !each.zone.empty() && fileOf(each.zone) == asked; });
        if (row == rows.end()) return std::nullopt;
    }
    // The search starts at 1 to step over the latitude's own sign: "+5130-00008" splits at 5, into
    // "+5130" and "-00008".
    const auto split = row->coordinates.find_first_of("+-", 1);
    if (split == std::string_view::npos) return std::nullopt;
    auto latitude = sexagesimal(row->coordinates.substr(0, split), 2);
    auto longitude = sexagesimal(row->coordinates.substr(split), 3);
    if (!latitude || !longitude) return std::nullopt;
    return std::pair{*latitude, *longitude};
}

// Rounded first, so a value just below zero prints as 0, not -0.
std::string fixed(double value, int places, const char* unit = "") {
    const double scale = std::pow(10.0, places);
    char text[48];
    // Rounding alone can leave a negative zero: -0.04 to one place is round(-0.4) / 10, which is
    // -0. Adding 0.0 makes it a plain zero, so "0.0" is printed.
    std::snprintf(text, sizeof text, "%.*f%s", places, std::round(value * scale) / scale + 0.0, unit);
    return text;
}

std::string degrees(double value) { return fixed(value, 1, "°"); }

std::string coordinate(double value) { return fixed(value, 3); }

}  // namespace

// Settles the options and the place, then works out the days, the positions and the phase, and
// prints only when all of them are there, so a failure leaves no half-written answer. Bad options
// and a zone without a place end as usage errors, a failed calculation as a plain failure.
int skyCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::string problem;
    auto options = AlmanacToolOptions::parse(session.options.given, arguments, true, problem);
    if (!options)
        return session.fail(problem + "; usage: pellucor sky [--lat L --lon L] [--date YYYY-MM-DD] [--zone Z]",
                            exitUsage);
    // Only the latitude is tested, yet both are dereferenced below, so this relies on `parse`
    // giving the two together or neither.
    if (!options->latitude) {
        auto place = zonePlace(options->zone);
        if (!place)
            return session.fail(
                "no place is known for " + AlmanacToolOptions::quoted(options->zone) + "; give --lat and --lon",
                exitUsage);
        options->latitude = place->first;
        options->longitude = place->second;
    }
    const double latitude = *options->latitude, longitude = *options->longitude;
    const auto sun = SolarCalculator::day(options->instant, options->zone, latitude, longitude);
    // The day before is found from an instant just ahead of this day's start. Going back 24 hours
    // from some instant could miss it around a clock change, when a day lasts 23 or 25 hours.
    const auto yesterday =
        sun ? SolarCalculator::day(sun->start - 1, options->zone, latitude, longitude) : std::nullopt;
    const auto moon = LunarCalculator::day(options->instant, options->zone, latitude, longitude);
    if (!sun || !yesterday || !moon) return session.fail("the day could not be worked out", exitFailure);
    // Where they stand now, or at solar noon of the day asked for.
    const platform::Date at = options->dateGiven ? sun->solarNoon : options->instant;
    const auto sunPosition = SolarCalculator::position(at, latitude, longitude);
    const auto moonPosition = LunarCalculator::position(at, latitude, longitude);
    const auto phase = LunarPhase::at(at);
    // Both searches start from `at`, so with a date given they look on from that day's solar noon,
    // not from the present.
    const auto nextNew = LunarPhase::next(LunarPhase::Event::newMoon, at);
    const auto nextFull = LunarPhase::next(LunarPhase::Event::fullMoon, at);
    if (!sunPosition || !moonPosition || !phase || !nextNew || !nextFull)
        return session.fail("the sky could not be worked out", exitFailure);

    // A rise or set may be missing, as on a polar day: the text then says "none" and the JSON
    // holds null.
    auto time = [&](const std::optional<platform::Date>& date) { return date ? options->time(*date) : "none"; };
    auto jsonTime = [](const std::optional<platform::Date>& date) {
        return date ? nlohmann::json(date->iso8601()) : nlohmann::json(nullptr);
    };
    const auto kind = SolarDay::rawValue(sun->kind);
    std::string sunLine = sun->kind == SolarDay::Kind::normal     ? time(sun->sunrise) + " – " + time(sun->sunset)
                          : sun->kind == SolarDay::Kind::polarDay ? "up all day"
                                                                  : "down all day";
    // The Moon rises some 50 minutes later each day, so now and then a calendar day has no
    // moonrise or no moonset. Such a day still takes the last branch, with "none" for the missing
    // one.
    std::string moonLine = moon->isUpAllDay       ? "up all day"
                           : moon->isDownAllDay() ? "down all day"
                                                  : "rises " + time(moon->moonrise) + ", sets " + time(moon->moonset);
    std::string text;
    text += "Place       " + coordinate(latitude) + ", " + coordinate(longitude) + " (" + options->zone + ")\n";
    text += "Day         " + options->day(sun->start) + "\n";
    text += "Sun         " + sunLine + "\n";
    text += "Solar noon  " + options->time(sun->solarNoon) + "\n";
    text += "Day length  " + DaylightText::duration(sun->dayLength()) + ", " +
            DaylightText::change(sun->dayLength(), yesterday->dayLength()) + "\n";
    text += "Sun at " + options->time(at) + "  altitude " + degrees(sunPosition->altitude) + ", azimuth " +
            degrees(sunPosition->azimuth) + "\n";
    text += "Moon at " + options->time(at) + " altitude " + degrees(moonPosition->altitude) + ", azimuth " +
            degrees(moonPosition->azimuth) + "\n";
    text += "Moon        " + moonLine + "\n";
    text +=
        "Phase       " + std::string(phase->name()) + ", " + std::to_string(phase->illuminationPercent()) + "% lit\n";
    // These carry their day as well as the time, since either can be weeks away.
    text += "New moon    " + options->dayAndTime(*nextNew) + "\n";
    text += "Full moon   " + options->dayAndTime(*nextFull) + "\n";

    // The numbers go in unrounded and the times as ISO 8601, unlike the text. A braced list whose
    // items are all pairs led by a string becomes a JSON object, so an item of another shape would
    // turn its whole list into an array.
    nlohmann::json json{
        {"latitude", latitude},
        {"longitude", longitude},
        {"zone", options->zone},
        {"day", options->day(sun->start)},
        {"sun",
         {{"kind", kind},
          {"sunrise", jsonTime(sun->sunrise)},
          {"sunset", jsonTime(sun->sunset)},
          {"solarNoon", sun->solarNoon.iso8601()},
          {"dayLength", sun->dayLength()},
          {"at", at.iso8601()},
          {"altitude", sunPosition->altitude},
          {"azimuth", sunPosition->azimuth}}},
        {"moon",
         {{"moonrise", jsonTime(moon->moonrise)},
          {"moonset", jsonTime(moon->moonset)},
          {"isUpAllDay", moon->isUpAllDay},
          {"altitude", moonPosition->altitude},
          {"azimuth", moonPosition->azimuth},
          {"phase", phase->name()},
          {"illumination", phase->illumination()},
          {"nextNewMoon", nextNew->iso8601()},
          {"nextFullMoon", nextFull->iso8601()}}},
    };
    session.print(json, text);
    return 0;
}

}  // namespace pellucor::kit
