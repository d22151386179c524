// gh's answers as GitHub gives them, parsed: a workflow runs answer of
// 10,000 runs (decoded, converted and merged) and a full year's
// contribution calendar with its figures.
//
//     build/bench/github_answers_bench

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/github_contributions_reader.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

using Json = nlohmann::json;

// Builds the answer as a JSON tree and dumps it to text, so the benchmark starts from a string as
// the reader does. The fields vary with the index alone, which makes every run of the benchmark
// parse the same bytes.
std::string runsAnswer(int count) {
    static const char* statuses[] = {"completed", "in_progress", "queued", "completed"};
    static const char* conclusions[] = {"success", "failure", "cancelled", "skipped"};
    Json runs = Json::array();
    for (int index = 0; index < count; ++index) {
        // Days stay within 10 to 27, so they need no zero padding and are valid in May: index 17
        // gives 27 and index 18 gives 10 again.
        const std::string day = std::to_string(10 + index % 18);
        // The ids start above the 32-bit range and are all different. Nested objects such as actor
        // need the double braces: with a single pair, the key and value would become an array of
        // two strings.
        runs.push_back({{"id", 9000000000 + index},
                        {"name", "CI"},
                        {"display_title", "Change number " + std::to_string(index)},
                        {"head_branch", "main"},
                        {"status", statuses[index % 4]},
                        {"conclusion", index % 4 == 0 ? Json(conclusions[index % 4]) : Json(nullptr)},
                        {"html_url", "https://github.com/orbit/lantern/actions/runs/" + std::to_string(index)},
                        {"created_at", "2026-05-" + day + "T10:00:00Z"},
                        {"updated_at", "2026-05-" + day + "T10:05:00Z"},
                        {"run_started_at", "2026-05-" + day + "T10:00:30Z"},
                        {"actor", {{"login", "ada"}}},
                        {"repository", {{"full_name", "orbit/lantern"}}}});
    }
    return Json({{"total_count", count}, {"workflow_runs", runs}}).dump();
}

// The serial runs on across the weeks, 0 to 370 for 53 weeks of 7 days, and every field but the
// weekday is derived from it. Each ninth day has a count of 0, which breaks up the runs of active
// days.
std::string yearCalendar() {
    static const char* levels[] = {"NONE", "FIRST_QUARTILE", "SECOND_QUARTILE", "THIRD_QUARTILE", "FOURTH_QUARTILE"};
    Json weeks = Json::array();
    int serial = 0;
    for (int week = 0; week < 53; ++week) {
        Json days = Json::array();
        for (int weekday = 0; weekday < 7; ++weekday, ++serial) {
            // Division and remainder go left to right, so the month moves on every 31 days: serial
            // 31 gives month 2, and the last, 370, gives 12.
            const int month = 1 + serial / 31 % 12;
            // Staying within 1 to 28 keeps the day valid in every month, February included; serial
            // 31 gives 2026-02-04.
            const int day = 1 + serial % 28;
            char date[16];
            std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
            days.push_back({{"date", date},
                            {"weekday", weekday},
                            {"contributionCount", serial % 9},
                            {"contributionLevel", levels[serial % 5]}});
        }
        weeks.push_back({{"contributionDays", days}});
    }
    return Json({{"data",
                  {{"viewer",
                    {{"login", "ada"},
                     {"url", "https://github.com/ada"},
                     {"contributionsCollection",
                      {{"contributionCalendar", {{"totalContributions", 1460}, {"weeks", weeks}}}}}}}}}})
        .dump();
}

void RunsAnswerOf10000(benchmark::State& state) {
    const std::string answer = runsAnswer(10000);
    for (auto _ : state) {
        auto runs = GitHubActionsReader::decodeRuns(answer);
        // The decoded runs are moved into the merge, so each round has to decode the text again.
        // Dereferencing the result relies on the answer built above being one that decodes.
        auto merged = GitHubActionsReader::merge(std::move(*runs), GitHubActionsReader::runLimit);
        benchmark::DoNotOptimize(merged);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    // A rate counter is divided by the measured time: 5 rounds in half a second show as 100,000
    // runs a second.
    state.counters["runs"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000, benchmark::Counter::kIsRate);
}
BENCHMARK(RunsAnswerOf10000)->Unit(benchmark::kMillisecond);

void ContributionYear(benchmark::State& state) {
    const std::string answer = yearCalendar();
    for (auto _ : state) {
        auto calendar = GitHubContributionsReader::parse(answer);
        // Adding the three figures uses each of them, so none of the calls can be dropped as
        // unused.
        benchmark::DoNotOptimize(calendar->currentStreak() + calendar->longestStreak() + calendar->latestWeekTotal());
        benchmark::DoNotOptimize(calendar->monthStarts());
        // 53 matches the number of weeks built above, so the request spans the whole calendar.
        benchmark::DoNotOptimize(calendar->columns(53));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(ContributionYear)->Unit(benchmark::kMicrosecond);

}  // namespace
