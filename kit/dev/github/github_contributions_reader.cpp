/*
 * Turns one gh GraphQL call into a contribution calendar or an account state. `read` makes the
 * call and hands its output to `parse`, which walks the JSON down to the calendar, builds each
 * week through `readWeek` and picks a profile address through `acceptedProfile`. A member of the
 * wrong type is thrown as `Unreadable` and ends the whole parse without a result, while a day that
 * is merely unusable is skipped. There is no state between calls beyond the constant query text.
 */
#include "kit/dev/github/github_contributions_reader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/dev/github/github_answer.h"
#include "kit/dev/github/github_links.h"
#include "platform/calendar/url.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
using Answer = GitHubAnswer;

// A level name that is absent or not in the table falls back on the count: an unlisted name with 7
// contributions gives 1, with 0 contributions 0. A listed name wins over the count.
std::int64_t levelOf(const std::optional<std::string>& text, std::int64_t count) {
    static constexpr std::pair<const char*, std::int64_t> levels[] = {
        {"NONE", 0}, {"FIRST_QUARTILE", 1}, {"SECOND_QUARTILE", 2}, {"THIRD_QUARTILE", 3}, {"FOURTH_QUARTILE", 4}};
    if (text)
        for (const auto& [name, level] : levels)
            if (*text == name) return level;
    return count > 0 ? 1 : 0;
}

// Every day of the answer checked for its members' types, kept or not.
std::vector<GitHubContributionDay> readWeek(const Json* week) {
    std::vector<GitHubContributionDay> days;
    // A null week or one without a day list gives an empty result, which `parse` then drops.
    const Json* list = week ? Answer::list(*week, "contributionDays") : nullptr;
    if (!list) return days;
    for (const auto& element : *list) {
        const Json* day = Answer::objectElement(element);
        if (!day) continue;
        // The four members are read before the first check that can skip the day, so a wrong type
        // in a skipped day still throws.
        auto date = Answer::text(*day, "date");
        auto weekday = Answer::integer(*day, "weekday");
        auto count = Answer::integer(*day, "contributionCount");
        auto level = Answer::text(*day, "contributionLevel");
        if (!date || !GitHubContributionDay::isDateText(*date)) continue;
        // The weekday must be present and from 0 to 6; a missing count or level, by contrast,
        // doesn't cost the day its place.
        if (!weekday || *weekday < 0 || *weekday > 6) continue;
        // A missing or negative count becomes 0 before it is stored and before the level is
        // derived from it.
        const std::int64_t counted = std::max<std::int64_t>(count.value_or(0), 0);
        days.push_back({std::move(*date), *weekday, counted, levelOf(level, counted)});
    }
    // Dates are compared as text, and days with equal dates keep the order of the answer.
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return days;
}

}  // namespace

// Built once on first use, so the returned reference stays valid. "query=" is the field name that
// gh's `-f` option expects before the value.
const std::string& GitHubContributionsReader::queryArgument() {
    static const std::string text =
        "query=query {\n"
        "  viewer {\n"
        "    login\n"
        "    url\n"
        "    contributionsCollection {\n"
        "      contributionCalendar {\n"
        "        totalContributions\n"
        "        weeks { contributionDays { date weekday contributionCount contributionLevel } }\n"
        "      }\n"
        "    }\n"
        "  }\n"
        "}";
    return text;
}

std::vector<std::string> GitHubContributionsReader::arguments() { return {"api", "graphql", "-f", queryArgument()}; }

GitHubContributionsReading GitHubContributionsReader::read(const GitHubCLISetup& setup) {
    auto call = GitHubCLI::call(arguments(), setup);
    // A state in place of a run is passed on as it is, with no calendar.
    if (auto* state = std::get_if<GitHubAccountState>(&call)) return {*state, std::nullopt};
    const auto& run = std::get<DevToolRun>(call);
    // The output is tried before the exit status is looked at, so a usable calendar counts even
    // when gh reported an error or timed out. `classify` is reached when parsing gave nothing.
    if (auto contributions = parse(run.output)) return {GitHubAccountState::ready(), std::move(contributions)};
    return {GitHubCLI::classify(run.status, run.errors, run.timedOut), std::nullopt};
}

std::optional<GitHubContributions> GitHubContributionsReader::parse(std::string_view bytes) {
    auto answer = Answer::parse(bytes);
    if (!answer) return std::nullopt;
    try {
        Answer::requireObject(*answer);
        const Json* data = Answer::object(*answer, "data");
        const Json* viewer = data ? Answer::object(*data, "viewer") : nullptr;
        if (!viewer) return std::nullopt;
        auto login = Answer::text(*viewer, "login");
        auto url = Answer::text(*viewer, "url");
        const Json* collection = Answer::object(*viewer, "contributionsCollection");
        const Json* calendar = collection ? Answer::object(*collection, "contributionCalendar") : nullptr;
        GitHubContributions contributions;
        std::optional<std::int64_t> total;
        if (calendar) {
            total = Answer::integer(*calendar, "totalContributions");
            if (const Json* weeks = Answer::list(*calendar, "weeks"))
                for (const auto& element : *weeks) {
                    // Null weeks and weeks left without a usable day are dropped here; the weeks
                    // themselves keep the answer's order.
                    auto days = readWeek(Answer::objectElement(element));
                    if (!days.empty()) contributions.weeks.push_back(std::move(days));
                }
        }
        // Login and calendar are required. A missing total isn't fatal and becomes 0 below, as
        // does a negative one.
        if (!login || !calendar) return std::nullopt;
        contributions.login = std::move(*login);
        contributions.total = std::max<std::int64_t>(total.value_or(0), 0);
        if (auto profile = url ? acceptedProfile(*url) : std::nullopt) {
            contributions.profile = std::move(profile);
        } else if (auto fallback =
                       platform::Url::parse(std::string(GitHubService::webAddress) + "/" + contributions.login)) {
            contributions.profile = fallback->absoluteString();
        }
        return contributions;
    } catch (const Answer::Unreadable&) {
        return std::nullopt;
    }
}

std::optional<std::string> GitHubContributionsReader::acceptedProfile(std::string_view address) {
    auto url = Answer::httpsPage(address);
    if (!url) return std::nullopt;
    const std::string& host = *url->host();
    const std::string service = GitHubService::webHost;
    // The dot in front of the service's host matters: "gist.github.com" passes, but
    // "notgithub.com" doesn't.
    if (host != service && !host.ends_with("." + service)) return std::nullopt;
    return url->absoluteString();
}

}  // namespace pellucor::kit
