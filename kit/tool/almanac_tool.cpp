// `pellucor almanac [--date YYYY-MM-DD] [--zone Z] [--city QUERY]`: the
// calendar models for a day: how far the year, month, week and day have run,
// the year in dots, the weekend countdown, the flip clock and the word of
// the day with its meaning from the system dictionary (WordNet's files);
// and the world cities that match the query, each with its local time.

#include <cstdio>
#include <variant>

#include "kit/almanac/calendar_progress.h"
#include "kit/almanac/flip_clock_digits.h"
#include "kit/almanac/weekend_countdown.h"
#include "kit/almanac/word_net_dictionary.h"
#include "kit/almanac/word_of_the_day.h"
#include "kit/almanac/world_city.h"
#include "kit/almanac/year_dots.h"
#include "kit/tool/almanac_tool_options.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

// Parts that are zero are still shown and nothing is padded: 0 days, 4 hours and 5 minutes give
// "0d 4h 5m".
std::string countdownText(const WeekendCountdown::Countdown& countdown) {
    return std::to_string(countdown.days) + "d " + std::to_string(countdown.hours) + "h " +
           std::to_string(countdown.minutes) + "m";
}

}  // namespace

// Each section adds to the text and to its own JSON value, and both are printed once at the end.
// The failures all return before that, so a failed command prints no partial result.
int almanacCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    // Begins with a semicolon because it is joined directly to the problem text.
    constexpr const char* usage = "; usage: pellucor almanac [--date YYYY-MM-DD] [--zone Z] [--city QUERY]";
    const std::optional<std::string> cityQuery = session.options.value("city");
    ToolOptionValues given = session.options.given;
    // The city option is handled here, so it is taken out of the copy before the shared parser
    // sees it. Leaving it in would hand the parser an option that its result does not cover. The
    // session's own options stay as they were.
    std::erase_if(given, [](const auto& option) { return option.first == "city"; });
    std::string problem;
    auto options = AlmanacToolOptions::parse(given, arguments, false, problem);
    if (!options) return session.fail(problem + usage, exitUsage);
    // The calendar can be missing for the given zone, and everything below dereferences it, so
    // this check has to come first.
    auto calendar = options->calendar();
    if (!calendar) return session.fail("no calendar for " + options->zone, exitFailure);
    // Every section uses this one instant, so the progress, the clock, the word and the city times
    // all describe the same moment.
    const platform::Date now = options->instant;

    std::string text;
    nlohmann::json progress = nlohmann::json::array();
    for (const auto& period : CalendarProgress::all(now, *calendar)) {
        // A tab separates the heading from the rest of the line, as in each of the sections below.
        text += std::string(CalendarProgress::title(period.period)) + "\t" + period.summaryText() + "; " +
                period.positionText() + ", " + period.remainingText() + "\n";
        progress.push_back({{"period", CalendarProgress::rawValue(period.period)},
                            {"name", period.name},
                            {"fraction", period.fraction},
                            {"ordinal", period.ordinal},
                            {"count", period.count},
                            {"remaining", period.remaining}});
    }

    const YearDots dots(now, *calendar);
    text += "Dots\t" + dots.year + ": " + dots.dayText() + ", " + dots.leftText() + " (" +
            std::to_string(dots.percent()) + "%)\n";

    const WeekendCountdown weekend(WeekendCountdown::standardDays);
    const auto phase = weekend.phase(now, *calendar);
    // Stays null unless one of the two phases below fills it in.
    nlohmann::json weekendJson;
    // get_if gives a null pointer when the variant holds another type, so each branch runs just
    // for its own phase.
    if (const auto* weekdays = std::get_if<WeekendCountdown::Weekdays>(&phase)) {
        // Before the weekend the countdown runs to its start; during the weekend, in the other
        // branch, it runs to its end.
        const auto left = WeekendCountdown::countdown(now, weekdays->next.start, *calendar);
        text += "Weekend\tin " + countdownText(left) + ", on " + options->dayAndTime(weekdays->next.start) + "\n";
        weekendJson = {{"phase", "weekdays"},
                       {"since", weekdays->since.iso8601()},
                       {"start", weekdays->next.start.iso8601()},
                       {"end", weekdays->next.end.iso8601()},
                       {"progress", weekend.progress(now, *calendar).value_or(0)}};
    } else if (const auto* current = std::get_if<WeekendCountdown::Weekend>(&phase)) {
        const auto left = WeekendCountdown::countdown(now, current->interval.end, *calendar);
        text += "Weekend\tnow, " + countdownText(left) + " left\n";
        weekendJson = {{"phase", "weekend"},
                       {"start", current->interval.start.iso8601()},
                       {"end", current->interval.end.iso8601()}};
    }

    const FlipClockDigits clock(now, *calendar, icu::Locale::getDefault());
    // The period is optional: when present it follows the minutes after a space, and otherwise the
    // line ends with the minutes.
    text += "Clock\t" + clock.hours + ":" + clock.minutes + (clock.period ? " " + *clock.period : "") + "\n";

    const std::string word(WordOfTheDay::word(now, *calendar));
    // The same dictionary serves the lookup and the availability check, so the two missing-word
    // messages can tell a word it lacks from having no dictionary at all.
    const auto dictionary = WordNetDictionary().dictionary();
    const auto meaning = WordOfTheDay::meaning(word, dictionary);
    // A word with no meaning: with no dictionary, or one that lacks it.
    nlohmann::json wordJson{{"word", word},
                            {"partOfSpeech", nullptr},
                            {"definition", nullptr},
                            {"hasDictionary", WordOfTheDay::isDictionaryAvailable(dictionary)}};
    if (meaning) {
        // The comma is added just when there is a part of speech, so a meaning without one starts
        // directly with its definition.
        text += "Word\t" + word + ": " + meaning->partOfSpeech.value_or("") + (meaning->partOfSpeech ? ", " : "") +
                meaning->definition + "\n";
        wordJson["partOfSpeech"] = meaning->partOfSpeech ? nlohmann::json(*meaning->partOfSpeech) : nullptr;
        wordJson["definition"] = meaning->definition;
    } else {
        text += "Word\t" + word +
                (WordOfTheDay::isDictionaryAvailable(dictionary) ? ", not in the dictionary\n" : ", no dictionary\n");
    }

    nlohmann::json cities = nlohmann::json::array();
    // Without a query the text gives the size of the table. The JSON array is empty then, just as
    // it is for a query that matches nothing; the text tells the two apart.
    if (cityQuery) {
        const auto found = WorldCities::search(*cityQuery);
        for (const auto& city : found) {
            const auto local = AlmanacToolOptions::time(city.zone, now);
            char place[64];
            // The longest pair of valid coordinates, "-90.000, -180.000", takes 17 characters,
            // well within the buffer, and snprintf would cut a longer one instead of writing past
            // the end.
            std::snprintf(place, sizeof place, "%.3f, %.3f", city.latitude, city.longitude);
            text += "City\t" + city.id() + " (" + city.zone + ") " + place + ", " + local + "\n";
            // Going through text gives a plain nlohmann object whatever JSON type the city
            // returns, and the id and the local time are then added to it.
            auto json = nlohmann::json::parse(city.json().dump());
            json["id"] = city.id();
            json["time"] = local;
            cities.push_back(std::move(json));
        }
        // Says outright that nothing matched; otherwise the text would show no line for the query.
        if (found.empty()) text += "City\tnone for " + AlmanacToolOptions::quoted(*cityQuery) + "\n";
    } else {
        text += "Cities\t" + std::to_string(WorldCities::all().size()) + " in the table\n";
    }

    // The months are given as a count, not as a list, and a clock without a period is written as
    // null so that the key is still there.
    nlohmann::json json{{"zone", options->zone},
                        {"cities", cities},
                        {"progress", progress},
                        {"yearDots",
                         {{"year", dots.year},
                          {"days", dots.days},
                          {"today", dots.today},
                          {"percent", dots.percent()},
                          {"months", dots.months.size()}}},
                        {"weekend", weekendJson},
                        {"word", wordJson},
                        {"clock",
                         {{"hours", clock.hours},
                          {"minutes", clock.minutes},
                          {"period", clock.period ? nlohmann::json(*clock.period) : nlohmann::json(nullptr)}}}};
    session.print(json, text);
    return 0;
}

}  // namespace pellucor::kit
