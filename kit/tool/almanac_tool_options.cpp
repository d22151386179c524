/*
 * Turns a command's options into a zone, an instant and an optional place, and writes instants as
 * text in that zone. Parsing refuses stray words, reads the options one by one, then checks what
 * depends on more than one of them: the pair of coordinates, the zone, and last the date, which
 * needs the zone. A refusal puts its sentence in problem and returns nothing, so a caller has
 * either complete options or a message. The formatting methods read the zone alone and build their
 * calendar anew on each call.
 */
#include "kit/tool/almanac_tool_options.h"

#include <charconv>
#include <cmath>

#include <unicode/gregocal.h>

#include <cstdio>

#include "kit/almanac/calendar_text.h"
#include "kit/shared/day_stamp.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor::kit {

namespace {

std::optional<double> number(const std::string& text) {
    // "-0" is the equator, not south of it.
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" gives 12 with end at the
    // "a"; comparing end refuses it. It also reads "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value + 0.0;
}

}  // namespace

std::string AlmanacToolOptions::quoted(std::string_view text) { return outsideField(text); }

std::optional<AlmanacToolOptions> AlmanacToolOptions::parse(const ToolOptionValues& given,
                                                            const ToolCommand::Arguments& words, bool place,
                                                            std::string& problem) {
    AlmanacToolOptions options;
    std::optional<std::string> date;
    if (!words.empty()) {
        problem = "unexpected argument \"" + quoted(words.front()) + "\"";
        return std::nullopt;
    }
    for (const auto& [option, value] : given) {
        const std::string name = "--" + option;
        if (name == "--zone") {
            if (value.empty()) {
                problem = "--zone needs a zone name";
                return std::nullopt;
            }
            options.zone = value;
        } else if (name == "--date") {
            date = value;
        } else if (place && (name == "--lat" || name == "--lon")) {
            const auto degrees = number(value);
            const double limit = name == "--lat" ? 90 : 180;
            if (!degrees || std::abs(*degrees) > limit) {
                problem = name + " takes degrees from -" + std::to_string(int(limit)) + " to " +
                          std::to_string(int(limit)) + ", not \"" + quoted(value) + "\"";
                return std::nullopt;
            }
            (name == "--lat" ? options.latitude : options.longitude) = degrees;
        } else {
            // Without place, --lat and --lon end up here as well.
            problem = "unknown option \"" + quoted(name) + "\"";
            return std::nullopt;
        }
    }
    if (options.latitude.has_value() != options.longitude.has_value()) {
        problem = "--lat and --lon go together";
        return std::nullopt;
    }
    // Settled after the loop, so --date is read in the final zone whichever option came first.
    if (options.zone.empty()) options.zone = platform::TimeZoneFactory::hostZoneName();
    if (!platform::TimeZoneFactory::isKnown(options.zone)) {
        problem = "unknown time zone \"" + quoted(options.zone) + "\"";
        return std::nullopt;
    }
    options.instant = platform::Date::now();
    if (date) {
        // The length is tested first, which keeps the indexes 4 and 7 within the text.
        const bool shaped = date->size() == 10 && (*date)[4] == '-' && (*date)[7] == '-';
        auto start = shaped ? DayStamp::date(*date, DayCalendar{options.zone}) : std::nullopt;
        // The day must write back as the same text. Were 2025-02-30 read as 2 March, it would come
        // back as 2025-03-02 and be refused.
        if (!start || DayStamp::string(*start, DayCalendar{options.zone}) != *date) {
            problem = "--date takes a day as YYYY-MM-DD, not \"" + quoted(*date) + "\"";
            return std::nullopt;
        }
        options.instant = *start;
        options.dateGiven = true;
    }
    return options;
}

std::unique_ptr<icu::Calendar> AlmanacToolOptions::calendar() const {
    return platform::TimeZoneFactory::gregorian(zone, icu::Locale::getDefault());
}

namespace {

std::string formatted(const std::string& zone, platform::Date date, const char* skeleton) {
    auto calendar = platform::TimeZoneFactory::gregorian(zone, icu::Locale("en_US_POSIX"));
    // An empty text stands for a zone that gives no calendar.
    if (!calendar) return {};
    return CalendarText::format(*calendar, date, skeleton);
}

}  // namespace

std::string AlmanacToolOptions::time(platform::Date date) const { return time(zone, date); }
std::string AlmanacToolOptions::time(const std::string& zone, platform::Date date) {
    return formatted(zone, date, "HHmm");
}
std::string AlmanacToolOptions::day(platform::Date date) const { return DayStamp::string(date, DayCalendar{zone}); }
std::string AlmanacToolOptions::dayAndTime(platform::Date date) const { return day(date) + " " + time(date); }

}  // namespace pellucor::kit
