/*
 * Builds the rows shown for a tool from a usage snapshot, then offers choices over finished
 * summaries. The constructor fills the short and the long window separately, each from the first
 * source that has something to say: a limit in force, token counts, a notice that counting is
 * under way, or a limit no longer in force. If both stay empty, a single row of the kind "other"
 * takes their place. The remaining methods read just the stored rows, where a missing fraction
 * marks a row without a percentage. The current time is passed in, so the caller decides which
 * moment the texts describe.
 */
#include "kit/usage/model/ai_usage_tool_summary.h"

#include <algorithm>

#include "kit/usage/model/ai_usage_words.h"

namespace pellucor::kit {

using platform::Date;
using Row = AIUsageToolSummary::Row;
using Window = Row::Window;

namespace {

// Written by the constructor and searched for by valueParts and hasFigures, so all three must
// share this one text, leading space included.
const std::string tokensSuffix = " tokens";
const std::string dash = "\u2013";
const std::string onThisMac = " \u00b7 on this Mac";
const std::string countingCaption = "Counting its sessions\u2026";
const std::string startedOver = "Started over since it last said";

bool endsWith(const std::string& text, const std::string& suffix) {
    // The length test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Row limitRow(Window window, const AIUsageLimit& limit, Date now) {
    Row row;
    row.window = window;
    row.title = limit.windowName();
    // The text keeps the real percentage while the fraction is held to 0 to 1: 150 reads "150%"
    // with a fraction of 1.
    row.value = AIUsageWords::percent(limit.used);
    row.fraction = std::clamp(limit.used / 100, 0.0, 1.0);
    // The negated test also holds for NaN, which turns into 0 here, so mostUsedRow can compare
    // fractions safely by size.
    if (!(limit.used / 100 > 0)) row.fraction = 0;
    row.level = limit.level();
    if (limit.notStarted) {
        row.caption = "Nothing used yet";
    } else {
        row.resetsAt = limit.resetsAt;
        row.caption = AIUsageWords::resets(limit.resetsAt, now, false);
    }
    return row;
}

// Leaves fraction, level and resetsAt empty, which is how mostUsedRow and featured know to pass
// over such a row.
Row plainRow(Window window, std::string title, std::string value, std::string caption) {
    Row row;
    row.window = window;
    row.title = std::move(title);
    row.value = std::move(value);
    row.caption = std::move(caption);
    return row;
}

}  // namespace

std::pair<std::string, std::string> Row::valueParts() const {
    if (value.size() > 1 && value.back() == '%') return {value.substr(0, value.size() - 1), "%"};
    // Strictly longer than the suffix, so the first part of the split is never empty.
    if (value.size() > tokensSuffix.size() && endsWith(value, tokensSuffix)) {
        return {value.substr(0, value.size() - tokensSuffix.size()), tokensSuffix};
    }
    return {value, ""};
}

AIUsageToolSummary::AIUsageToolSummary(AIUsageTool tool, const AIUsageSnapshot& snapshot, Date now) : tool(tool) {
    const auto found = snapshot.reports.find(tool);
    const AIUsageReport* report = found == snapshot.reports.end() ? nullptr : &found->second;
    // A named const vector lets limits bind to either arm without a copy. It has to live as long
    // as that reference, which is searched further down.
    const std::vector<AIUsageLimit> noLimits;
    const auto& limits = report ? report->limits : noLimits;
    const auto current = report ? report->limitsInForce(now) : noLimits;
    if (report) plan = report->plan;

    std::optional<AIUsageTokenUse> use;
    // Token counts stand in for limits for Claude alone. For another tool use stays empty, and its
    // rows come from its limits.
    if (tool == AIUsageTool::claude && report && report->tokens) use = report->tokens->current(now);
    const bool counting = tool == AIUsageTool::claude && !use && snapshot.counting.contains(AIUsageTool::claude);

    const auto shortLimit = report ? report->shortLimit(now) : std::nullopt;
    const auto firstShort = std::find_if(limits.begin(), limits.end(), [](auto& l) { return l.isShortWindow(); });
    // The order of these branches is the priority. Counts with a window start show a figure,
    // counts without one mean no session is running, and the last branch names a short window
    // whose limit is listed but was not chosen as current.
    if (shortLimit) {
        rows.push_back(limitRow(Window::short_, *shortLimit, now));
    } else if (use && use->windowStart) {
        rows.push_back(plainRow(Window::short_, "This session", AIUsageWords::tokens(use->window) + tokensSuffix,
                                "Since " + AIUsageWords::clockTime(*use->windowStart) + onThisMac));
    } else if (use) {
        rows.push_back(plainRow(Window::short_, "5 hours", "Not started", "Starts with your next message"));
    } else if (counting) {
        rows.push_back(plainRow(Window::short_, "5 hours", dash, countingCaption));
    } else if (firstShort != limits.end()) {
        rows.push_back(plainRow(Window::short_, firstShort->windowName(), dash, startedOver));
    }

    const auto longLimit = report ? report->longLimit(now) : std::nullopt;
    const auto firstLong = std::find_if(limits.begin(), limits.end(), [](auto& l) { return l.isLongWindow(); });
    // Same priority as for the short window, but the token counts need a single branch, because a
    // week has a start whether or not a session is running.
    if (longLimit) {
        rows.push_back(limitRow(Window::long_, *longLimit, now));
    } else if (use) {
        rows.push_back(plainRow(Window::long_, "This week", AIUsageWords::tokens(use->week) + tokensSuffix,
                                "Since " + AIUsageWords::fullWeekday(use->weekStart) + onThisMac));
    } else if (counting) {
        rows.push_back(plainRow(Window::long_, "This week", dash, countingCaption));
    } else if (firstLong != limits.end()) {
        rows.push_back(plainRow(Window::long_, firstLong->windowName(), dash, startedOver));
    }

    if (rows.empty()) {
        // A limit in force can belong to neither window, and then the first one in the list is
        // shown.
        if (!current.empty()) {
            rows.push_back(limitRow(Window::other, current.front(), now));
        } else {
            std::string caption = "No figures yet";
            if (tool == AIUsageTool::codex) {
                caption = snapshot.codexChecked ? "Its limits come with its next turn" : "Asking Codex\u2026";
            }
            rows.push_back(plainRow(Window::other, "Limits", dash, caption));
        }
    }

    // Age describes limits, so a summary whose rows rest on token counts alone gets no freshness.
    if (report && !current.empty() && report->asOf) {
        freshness = report->source == AIUsageReport::Source::live ? "Now" : AIUsageWords::age(*report->asOf, now);
    }
}

std::optional<Row> AIUsageToolSummary::mostUsedRow() const {
    std::optional<Row> best;
    for (const auto& row : rows) {
        // The strict comparison keeps the earlier row on a tie, so the short window wins over a
        // long one that is equally full.
        if (row.fraction && (!best || *row.fraction > *best->fraction)) best = row;
    }
    return best;
}

// A fraction of 0 still counts as a figure; a dash or "Not started" does not.
bool AIUsageToolSummary::hasFigures() const {
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& row) { return row.fraction || endsWith(row.value, tokensSuffix); });
}

// The result follows the order of tools, not the order in which they are listed as installed.
std::vector<AIUsageTool> AIUsageToolSummary::shownTools(const std::vector<AIUsageTool>& tools,
                                                        const AIUsageSnapshot& snapshot) {
    std::vector<AIUsageTool> shown;
    for (const auto tool : tools) {
        if (std::find(snapshot.installed.begin(), snapshot.installed.end(), tool) != snapshot.installed.end()) {
            shown.push_back(tool);
        }
    }
    return shown;
}

// Looks first for a tool that is running low. With summaries at 72%, 95% and 40%, the third is
// skipped as plenty and the second replaces the first. If none is low, the first summary with
// figures is taken, then simply the first one, and an empty list gives none.
std::optional<AIUsageToolSummary> AIUsageToolSummary::featured(const std::vector<AIUsageToolSummary>& summaries) {
    const AIUsageToolSummary* best = nullptr;
    double bestFraction = 0;
    for (const auto& summary : summaries) {
        const auto row = summary.mostUsedRow();
        if (!row || !row->level || *row->level == AIUsageLevel::plenty) continue;
        const double fraction = row->fraction.value_or(0);
        // Fractions stop at 1, so tools at 100% and 150% tie and the earlier one stays.
        if (!best || fraction > bestFraction) {
            best = &summary;
            bestFraction = fraction;
        }
    }
    if (best) return *best;
    for (const auto& summary : summaries) {
        if (summary.hasFigures()) return summary;
    }
    if (summaries.empty()) return std::nullopt;
    return summaries.front();
}

}  // namespace pellucor::kit
