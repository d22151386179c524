// gh prints what GitHub answers, and a server or a proxy in between can make
// it print anything: the pull requests, workflow runs, repositories and
// contribution calendar readers take any bytes without fault, and what they
// read keeps the rules they promise (https pages only, totals never below
// the lists, at most 12 runs with the ones under way first, levels 0 to 4).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/github_contributions_reader.h"
#include "kit/dev/github/github_pulls_reader.h"

using namespace pellucor;
using namespace pellucor::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto reading = GitHubPullsReader::decode(bytes)) {
        if (!reading->state.is(GitHubAccountState::Kind::ready)) __builtin_trap();
        if (reading->reviewTotal < static_cast<std::int64_t>(reading->reviews.size())) __builtin_trap();
        if (reading->mineTotal < static_cast<std::int64_t>(reading->mine.size())) __builtin_trap();
        for (const auto* list : {&reading->reviews, &reading->mine})
            for (size_t index = 0; index < list->size(); ++index) {
                if (!(*list)[index].url.starts_with("https://")) __builtin_trap();
                if (index > 0 && (*list)[index - 1].updated < (*list)[index].updated) __builtin_trap();
            }
    }
    if (auto runs = GitHubActionsReader::decodeRuns(bytes)) {
        for (const auto& run : *runs)
            if (!run.url.starts_with("https://") || run.repository.empty()) __builtin_trap();
        auto merged = GitHubActionsReader::merge(*runs, GitHubActionsReader::runLimit);
        if (merged.size() > GitHubActionsReader::runLimit) __builtin_trap();
        bool active = true;
        for (const auto& run : merged) {
            if (run.status.isActive() && !active) __builtin_trap();
            active = run.status.isActive();
        }
    }
    if (auto recent = GitHubActionsReader::recentRepositories(bytes, platform::Date(0), 6)) {
        if (recent->size() > 6) __builtin_trap();
        for (const auto& name : *recent)
            if (!GitHubActionsReader::isValidRepository(name)) __builtin_trap();
    }
    if (auto calendar = GitHubContributionsReader::parse(bytes)) {
        if (calendar->total < 0) __builtin_trap();
        for (const auto& week : calendar->weeks) {
            if (week.empty()) __builtin_trap();
            for (const auto& day : week)
                if (day.weekday < 0 || day.weekday > 6 || day.count < 0 || day.level < 0 || day.level > 4)
                    __builtin_trap();
        }
        if (calendar->currentStreak() > calendar->longestStreak() + 1) __builtin_trap();
        if (calendar->profile && !GitHubContributionsReader::acceptedProfile(*calendar->profile)) __builtin_trap();
    }
    return 0;
}
