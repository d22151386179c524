/*
 * Turns the growth of the token totals in settings files into tokens per minute. The first count
 * walks the whole root; later ones reread just the changed paths when these are given.
 * readSettings() gets a file's total from tokenTotal(), compares it with the last one kept for
 * that path, and adds a rise to the minute buckets. count() then drops the minutes before the
 * horizon and makes its result from the rest.
 */
#include "kit/usage/counters/ai_usage_droid_counter.h"

#include <climits>
#include <cstdlib>

#include "kit/usage/counters/ai_usage_files.h"
#include "kit/usage/model/ai_usage_json_scanner.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

using platform::Date;
using Separator = AIUsageJSONScanner::Separator;

namespace {

constexpr std::size_t largestSettings = 64 << 20;

bool isSettings(std::string_view path) { return aiUsageEndsWith(path, ".settings.json"); }

// Expects the scanner just behind the key and leaves it behind the value, so that tokenTotal() can
// go on with the next separator. None means the text broke off or could not be read, which is not
// the same as a total of 0.
std::optional<std::int64_t> usageTotal(AIUsageJSONScanner& scanner) {
    scanner.skipWhitespace();
    if (scanner.atEnd()) return std::nullopt;
    if (scanner.bytes()[scanner.position()] != '{')
        return scanner.skipValue() ? std::optional<std::int64_t>(0) : std::nullopt;
    if (!scanner.enterObject()) return 0;
    std::int64_t total = 0;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return std::nullopt;
        const auto name = scanner.text(*key);
        // Counts that are missing add nothing, and other keys are skipped with their values: 100
        // input, 20 output and 5 cache read tokens give 125.
        if (name == "inputTokens" || name == "outputTokens" || name == "cacheReadTokens" ||
            name == "cacheCreationTokens") {
            const auto value = scanner.readLeadingDigits();
            if (!value) return std::nullopt;
            total = aiUsageSaturatingAdd(total, *value);
        } else if (!scanner.skipValue()) {
            return std::nullopt;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::closed) return total;
        if (separator != Separator::comma) return std::nullopt;
    }
}

}  // namespace

// The root is resolved once, here. A folder that does not exist yet keeps the path as given for
// the counter's whole life.
AIUsageDroidCounter::AIUsageDroidCounter(const std::string& root)
    : root_(aiUsageResolvedFolder(root)), queue_("app.ostermere.ai-usage.droid") {}

bool AIUsageDroidCounter::isRelevant(const std::string& path) const { return isSettings(path); }

// Totals and minutes must go together: with the totals alone cleared, the next walk would book
// every file's full total on top of what the buckets still hold.
void AIUsageDroidCounter::reset() {
    totals_.clear();
    minutes_.clear();
    hasCounted_ = false;
}

std::optional<std::int64_t> AIUsageDroidCounter::tokenTotal(std::string_view document) {
    AIUsageJSONScanner scanner(document);
    if (!scanner.enterObject()) return std::nullopt;
    std::optional<std::int64_t> total;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return std::nullopt;
        // The first "tokenUsage" of the outer object decides; a later one is skipped like any
        // other value.
        if (!total && scanner.keyIs(*key, "tokenUsage")) {
            total = usageTotal(scanner);
            if (!total) return std::nullopt;
        } else if (!scanner.skipValue()) {
            return std::nullopt;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::comma) continue;
        // The total counts only once the outer object has closed.
        if (separator != Separator::closed) return std::nullopt;
        return total;
    }
}

AIUsageTokenUse AIUsageDroidCounter::count(const std::optional<Paths>& changed, Date now) {
    const double horizon = AIUsageTokenUse::countingHorizon(now);
    // The first count walks even when changed paths are given, since files not named there have no
    // total yet.
    if (changed && hasCounted_) {
        for (const auto& path : *changed) {
            if (isSettings(path)) readSettings(path, horizon);
        }
    } else {
        aiUsageWalkFolder(root_, [&](const std::string& path, bool isFolder) {
            if (!isFolder && isSettings(path)) readSettings(path, horizon);
            return AIUsageWalk::descend;
        });
    }
    hasCounted_ = true;
    // The horizon's own minute stays, as lower_bound() stops at the first key not below it.
    minutes_.erase(minutes_.begin(), minutes_.lower_bound(aiUsageUnixMinute(horizon)));
    return AIUsageTokenUse::fromMinutes(minutes_, AIUsageTokenUse::startOfWeek(now), now);
}

void AIUsageDroidCounter::readSettings(const std::string& path, double horizon) {
    const auto info = AIUsageFileInfo::of(path);
    if (!info || !info->isRegular) return;
    const auto document = platform::readFile(path, largestSettings);
    if (!document) return;
    const auto total = tokenTotal(*document);
    // Each early return leaves the kept total alone, so the next good read still measures from the
    // last good one.
    if (!total) return;
    // A path not seen before starts at 0. Totals of 1000, 1300, 200 and 250 book 1000, 300,
    // nothing and 50: a drop books nothing but becomes the new base. The base also moves for a
    // file older than the horizon, so a later change books its growth alone.
    auto& previous = totals_[path];
    const std::int64_t growth = *total - previous;
    previous = *total;
    if (growth > 0 && info->modified.unixTime() >= horizon) {
        auto& bucket = minutes_[aiUsageUnixMinute(info->modified.unixTime())];
        bucket = aiUsageSaturatingAdd(bucket, growth);
    }
}

}  // namespace pellucor::kit
