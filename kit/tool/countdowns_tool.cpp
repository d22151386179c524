// `pellucor countdowns [add DAY [TITLE] [--yearly] | remove ID]`: the shared
// countdowns to days, in the order and with the texts the applications show.

#include "kit/timers/shared_countdowns.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr const char* countdownsUsage = "usage: pellucor countdowns [add DAY [TITLE] [--yearly] | remove ID]";

void print(ToolSession& session, const SharedCountdowns& value) {
    // One moment and one calendar serve both the order and the labels, so the two cannot disagree
    // when midnight passes during the loop.
    const Date now = Date::now();
    const auto calendar = DayCalendar::current();
    nlohmann::json list = nlohmann::json::array();
    std::string text;
    for (const auto& countdown : value.ordered(now, calendar)) {
        // A countdown without a number of days left is labelled as one with 0 days.
        const std::string label = CountdownCalendar::label(countdown.daysLeft(now, calendar).value_or(0));
        list.push_back({{"id", countdown.id.uuidString()},
                        {"title", countdown.title},
                        {"day", countdown.day},
                        {"repeatsYearly", countdown.repeatsYearly},
                        {"label", label}});
        text += countdown.id.uuidString() + "\t" + outsideField(countdown.day) + "\t" + label + "\t" +
                outsideField(countdown.title) + "\n";
    }
    session.print({{"countdowns", list}}, text.empty() ? "no countdowns\n" : text);
}

// A day typed as YYYY-MM-DD that exists: the store's own reading would
// carry 2026-02-30 over into March and take "26" for a year.
std::optional<Date> typedDay(const std::string& text, const DayCalendar& calendar) {
    // Only the length and the two hyphens are checked here: "26" stops at this point, while
    // "2026-02-30" passes and is left to the comparison below.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    auto day = shaped ? DayStamp::date(text, calendar) : std::nullopt;
    // Writing the day back must give the typed text. 2026-02-30 carries over to 2 March, comes
    // back as "2026-03-02" and is refused.
    if (!day || DayStamp::string(*day, calendar) != text) return std::nullopt;
    return day;
}

}  // namespace

// An add or a remove changes the document and then falls through to the same display as a call
// without arguments, so the new list is printed and, under --watch, followed.
int countdownsCommand(ToolSession& session, const ToolCommand::Arguments& given) {
    auto document = openToolDocument<SharedCountdowns>(session, SharedCountdowns::documentName);
    const ToolCommand::Arguments& arguments = given;
    const bool yearly = session.options.has("yearly");
    if (!arguments.empty()) {
        const std::string& verb = arguments[0];
        // The title is a single argument, so one of several words has to be quoted; unquoted, it
        // makes too many arguments and gets the usage text.
        if (verb == "add" && (arguments.size() == 2 || arguments.size() == 3)) {
            const auto calendar = DayCalendar::current();
            auto day = typedDay(arguments[1], calendar);
            if (!day) return session.fail("\"" + arguments[1] + "\" is not a day (YYYY-MM-DD)", exitUsage);
            bool added = false;
            const auto failed = changeToolDocument<SharedCountdowns>(session, *document, [&](SharedCountdowns& value) {
                const Date now = Date::now();
                auto countdown = SharedCountdown::create(arguments.size() == 3 ? arguments[2] : "", *day, now, yearly,
                                                         now, calendar);
                value.upsert(countdown);
                // Looking the new id up after the upsert tells whether the list took it; a list
                // already at its maximum shows up as a missing id, not as a refusal of the store.
                added = value.countdown(countdown.id) != nullptr;
            });
            // The refusal is tested before the flag, which also stays false when the change was
            // never applied and would then blame the maximum.
            if (failed) return *failed;
            if (!added)
                return session.fail(
                    "there are already " + std::to_string(SharedCountdowns::maxCountdowns) + " countdowns",
                    exitFailure);
        } else if (verb == "remove" && arguments.size() == 2 && toolIdentifier(arguments[1])) {
            bool found = false;
            const auto failed = changeToolDocument<SharedCountdowns>(session, *document, [&](SharedCountdowns& value) {
                // Asked before the removal, since afterwards a removed id and an unknown one look
                // alike. The identifier can be dereferenced because the branch condition has
                // already parsed it.
                found = value.countdown(*toolIdentifier(arguments[1])) != nullptr;
                value.remove(*toolIdentifier(arguments[1]));
            });
            if (failed) return *failed;
            if (!found) return session.fail("no countdown " + arguments[1], exitFailure);
        } else {
            return session.fail(countdownsUsage, exitUsage);
        }
    }
    return showToolDocument<SharedCountdowns>(session, *document,
                                              [&](const SharedCountdowns& value) { print(session, value); });
}

}  // namespace pellucor::kit
