/*
 * Reads the plan name and the cached usage report out of the account file. The bytes are walked
 * with a scanner that skips unwanted values, so only the cached usage is decoded as a JSON tree.
 * The scan collects two plan strings and the byte range of the cache; after it ends, the range
 * becomes a report and the strings become a short name. A break in the scan does not discard what
 * was gathered before it. Nothing is kept between calls.
 */
#include "kit/usage/limits/ai_usage_claude_config.h"

#include <algorithm>
#include <array>

#include "kit/usage/limits/ai_usage_text.h"
#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"
#include "platform/foundation/files.h"

namespace pellucor::kit::AIUsageClaudeConfig {

namespace {

// The account file can be several megabytes; past this it is not read.
constexpr std::size_t largestAccountFile = 256 << 20;

// A row matches when part occurs anywhere in the lowercased tier; plan is the name shown for it.
struct TierPlan {
    std::string_view part;
    std::string_view plan;
};

// Order matters, as the first match wins: a tier containing "max_5x" also contains "max", so the
// longer parts must stand before the plain one.
constexpr std::array<TierPlan, 6> tierPlans{{
    {"max_20x", "Max 20\u00d7"},
    {"max_5x", "Max 5\u00d7"},
    {"max", "Max"},
    {"pro", "Pro"},
    {"team", "Team"},
    {"enterprise", "Enterprise"},
}};

// Makes a limit from one of the older-style window objects. Without a numeric "utilization" there
// is no limit, whereas a missing reset date merely leaves resetsAt unset.
std::optional<AIUsageLimit> fallbackWindow(const nlohmann::json* window, std::int64_t minutes) {
    if (window == nullptr || !window->is_object()) return std::nullopt;
    const auto used = AIUsageJSON::number(AIUsageJSON::member(*window, "utilization"));
    if (!used) return std::nullopt;
    AIUsageLimit limit;
    limit.used = *used;
    limit.windowMinutes = minutes;
    limit.resetsAt = AIUsageJSON::date(AIUsageJSON::member(*window, "resets_at"));
    return limit;
}

}  // namespace

std::optional<Result> read(const AIUsageHome& home) {
    // The limit of 256 << 20 is 268435456 bytes.
    const auto bytes = platform::readFile(home / ".claude.json", largestAccountFile);
    if (!bytes || bytes->empty()) return std::nullopt;
    return parse(*bytes);
}

// Never fails outright: input that does not open as an object gives an empty Result, and a scan
// that stops midway still goes on to the decoding and naming at the end.
Result parse(std::string_view bytes) {
    Result result;
    AIUsageJSONScanner scanner(bytes);
    if (!scanner.enterObject()) return result;
    std::optional<std::string> organizationType, rateLimitTier;
    std::optional<AIUsageJSONRange> cached;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) break;
        if (scanner.keyIs(*key, "oauthAccount")) {
            scanner.skipWhitespace();
            // Looks at the first byte before entering, so that an account of another type, such as
            // null, is skipped like any other value.
            if (!scanner.atEnd() && scanner.bytes()[scanner.position()] == '{') {
                if (scanner.enterObject()) {
                    // Tells the two ways out of the inner loop apart: cleared, it ends the outer
                    // scan as well, since the position in the text can no longer be relied on.
                    bool readable = true;
                    while (readable) {
                        const auto inner = scanner.nextKey();
                        if (!inner) {
                            readable = false;
                            break;
                        }
                        const bool wanted =
                            scanner.keyIs(*inner, "organizationType") || scanner.keyIs(*inner, "userRateLimitTier");
                        if (wanted) {
                            scanner.skipWhitespace();
                            // Only a string is taken; a wanted key with another type of value is
                            // skipped and sets nothing.
                            if (!scanner.atEnd() && scanner.bytes()[scanner.position()] == '"') {
                                const auto value = scanner.scanString();
                                if (!value) break;
                                auto text = aiUsageValidText(scanner.text(*value));
                                if (scanner.keyIs(*inner, "organizationType")) {
                                    organizationType = std::move(text);
                                } else {
                                    rateLimitTier = std::move(text);
                                }
                            } else if (!scanner.skipValue()) {
                                readable = false;
                            }
                        } else if (!scanner.skipValue()) {
                            readable = false;
                        }
                        // No further comma means the nested object is done; readable stays set and
                        // the outer loop goes on to the next key.
                        if (readable && !scanner.nextComma()) break;
                    }
                    if (!readable) break;
                }
            } else if (!scanner.skipValue()) {
                break;
            }
        } else if (scanner.keyIs(*key, "cachedUsageUtilization")) {
            scanner.skipWhitespace();
            // Taken after the whitespace, so the range covers just the value. Only the range is
            // noted here, and if the key occurs twice the later one is decoded.
            const std::int64_t start = scanner.position();
            if (!scanner.skipValue()) break;
            cached = AIUsageJSONRange{start, scanner.position()};
        } else if (!scanner.skipValue()) {
            break;
        }
        if (!scanner.nextComma()) break;
    }
    if (cached) {
        // With exceptions turned off, bad JSON gives a discarded value, which is no object, so the
        // cache stays empty and the plan is still told.
        const auto decoded = nlohmann::json::parse(scanner.text(*cached), nullptr, false);
        if (decoded.is_object()) result.cache = cachedReport(decoded);
    }
    result.plan = planName(organizationType, rateLimitTier);
    return result;
}

// Builds a report from the "limits" list, or from the two fixed windows when the list yields
// nothing. Only a missing or mistyped "utilization" gives none; a report may come back without any
// limits.
std::optional<AIUsageReport> cachedReport(const nlohmann::json& cached) {
    const nlohmann::json* utilization = AIUsageJSON::member(cached, "utilization");
    if (utilization == nullptr || !utilization->is_object()) return std::nullopt;
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
    report.source = AIUsageReport::Source::cache;
    if (const auto fetched = AIUsageJSON::number(AIUsageJSON::member(cached, "fetchedAtMs"))) {
        // Milliseconds to seconds: 1500 becomes 1.5.
        report.asOf = platform::Date::fromUnixTime(*fetched / 1000);
    }
    if (const auto* limits = AIUsageJSON::member(*utilization, "limits"); limits && limits->is_array()) {
        for (const auto& element : *limits) {
            if (!element.is_object()) continue;
            // Only an explicit false drops the entry; a missing or non-boolean flag keeps it.
            if (const auto* active = AIUsageJSON::member(element, "is_active");
                active && active->is_boolean() && !active->get<bool>()) {
                continue;
            }
            const auto used = AIUsageJSON::number(AIUsageJSON::member(element, "percent"));
            if (!used) continue;
            AIUsageLimit limit;
            limit.used = *used;
            const auto* group = AIUsageJSON::member(element, "group");
            const std::string groupName = group && group->is_string() ? group->get<std::string>() : "";
            // 300 minutes are 5 hours, and 10080 are 7 days of 1440. Any other group leaves the
            // length unset.
            if (groupName == "session") limit.windowMinutes = 300;
            if (groupName == "weekly") limit.windowMinutes = 10080;
            const auto* scope = AIUsageJSON::member(element, "scope");
            const auto* model = scope ? AIUsageJSON::member(*scope, "model") : nullptr;
            const auto* name = model ? AIUsageJSON::member(*model, "display_name") : nullptr;
            if (name && name->is_string()) {
                // A model called "X" in the weekly group becomes "X this week"; in another group
                // it stays "X".
                limit.name = name->get<std::string>() + (groupName == "weekly" ? " this week" : "");
            }
            limit.resetsAt = AIUsageJSON::date(AIUsageJSON::member(element, "resets_at"));
            report.limits.push_back(std::move(limit));
        }
    }
    // Also reached when the list exists but each entry was inactive or had no percentage. Using
    // both sources at once could show the same window twice.
    if (report.limits.empty()) {
        for (const auto& [key, minutes] : {std::pair{"five_hour", 300}, std::pair{"seven_day", 10080}}) {
            if (auto limit = fallbackWindow(AIUsageJSON::member(*utilization, key), minutes)) {
                report.limits.push_back(std::move(*limit));
            }
        }
    }
    return report;
}

// The organization type is compared whole and goes first; any type but the two below falls through
// to the tier, which is searched for a known part.
std::optional<std::string> planName(const std::optional<std::string>& organizationType,
                                    const std::optional<std::string>& rateLimitTier) {
    if (organizationType) {
        const std::string type = aiUsageLowercased(*organizationType);
        if (type == "claude_team") return "Team";
        if (type == "claude_enterprise") return "Enterprise";
    }
    if (!rateLimitTier) return std::nullopt;
    const std::string tier = aiUsageLowercased(*rateLimitTier);
    for (const auto& row : tierPlans) {
        if (tier.find(row.part) != std::string::npos) return std::string(row.plan);
    }
    return std::nullopt;
}

// Either one is enough, and neither is opened.
bool isInstalled(const AIUsageHome& home) {
    return aiUsageExists(home / ".claude") || aiUsageExists(home / ".claude.json");
}

}  // namespace pellucor::kit::AIUsageClaudeConfig
