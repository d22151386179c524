/*
 * Reduces a parsed status, and an operation in progress if there is one, to a single verdict and
 * then words it. The constructor's chain of tests picks the kind and copies the counts its
 * sentence needs; the text is built later from those copies alone, so the status need not outlive
 * the verdict. Symbols and case names come from a table indexed by the kind.
 */
#include "kit/dev/git/repository_standing.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace pellucor::kit {

namespace {

using Kind = RepositoryStanding::Kind;

struct KindColumns {
    std::string_view caseName;
    std::string_view symbol;
};

// Indexed by the numeric value of `Kind`, so the rows must keep the order of its enumerators:
// `Kind::behind` is 4 and finds the fifth row.
constexpr KindColumns kindColumns[] = {
    {"operation", "arrow.triangle.merge"}, {"conflicts", "exclamationmark.triangle"},
    {"changes", "pencil.circle"},          {"diverged", "arrow.up.arrow.down.circle"},
    {"behind", "arrow.down.circle"},       {"ahead", "arrow.up.circle"},
    {"detached", "arrow.triangle.branch"}, {"gone", "arrow.triangle.branch"},
    {"unpublished", "arrow.up.circle"},    {"noCommits", "arrow.triangle.branch"},
    {"committed", "checkmark.circle"},     {"upToDate", "checkmark.circle"},
};

// Groups digits the way the locale does, 1234 becoming "1,234" for "en". Both ICU steps share one
// error code, and a failure in either gives plain ungrouped digits instead.
std::string grouped(std::int64_t value, const char* locale) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Locale chosen = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    auto formatted = icu::number::NumberFormatter::withLocale(chosen).formatInt(value, error);
    std::string text;
    if (U_SUCCESS(error)) formatted.toString(error).toUTF8String(text);
    return U_SUCCESS(error) ? text : std::to_string(value);
}

// Only exactly 1 takes the singular; 0 and everything above go through the plural.
std::string countPhrase(std::int64_t n, std::string_view singular, std::string_view plural, const char* locale) {
    if (n == 1) return "1 " + std::string(singular);
    return grouped(n, locale) + " " + std::string(plural);
}

}  // namespace

// The first test that holds wins, so the order of the branches is the precedence. A detached HEAD
// is tested before changes, so a detached copy with edited files reads as detached.
RepositoryStanding::RepositoryStanding(const RepositoryStatus& status, std::optional<RepositoryOperation> inProgress) {
    if (inProgress) {
        kind = Kind::operation;
        operation = inProgress;
        // Kept so that `text` can ask for the conflicts to be fixed before it falls back to the
        // operation's title.
        count = status.conflictCount;
    } else if (status.conflictCount > 0) {
        kind = Kind::conflicts;
        count = status.conflictCount;
    } else if (!status.branch && status.head) {
        kind = Kind::detached;
    } else if (status.changeCount > 0) {
        kind = Kind::changes;
        count = status.changeCount;
    } else if (!status.head) {
        kind = Kind::noCommits;
    } else if (!status.upstream) {
        // An unfilled list of remotes looks the same as having none, so the remotes must be in the
        // status before this runs, or an unpublished branch reads as committed.
        kind = status.remotes.empty() ? Kind::committed : Kind::unpublished;
    } else if (!status.compared) {
        // An upstream is configured, but git gave no counts against it.
        kind = Kind::gone;
    } else if (status.ahead > 0 && status.behind > 0) {
        kind = Kind::diverged;
        count = status.ahead;
        behind = status.behind;
    } else if (status.behind > 0) {
        kind = Kind::behind;
        count = status.behind;
    } else if (status.ahead > 0) {
        kind = Kind::ahead;
        count = status.ahead;
    } else {
        kind = Kind::upToDate;
    }
}

std::optional<RepositoryStanding> RepositoryStanding::of(const RepositoryState& state) {
    if (state.problem || !state.status) return std::nullopt;
    return RepositoryStanding(*state.status, state.operation);
}

std::string RepositoryStanding::text(const std::optional<std::string>& remote, const char* locale) const {
    switch (kind) {
        case Kind::operation:
            if (count > 0) return countPhrase(count, "conflict", "conflicts", locale) + " to fix";
            // The dereference relies on the constructor setting `operation` together with this
            // kind.
            return std::string(operation->title());
        case Kind::conflicts:
            return countPhrase(count, "conflict", "conflicts", locale) + " to fix";
        case Kind::changes:
            return countPhrase(count, "change", "changes", locale) + " to commit";
        case Kind::diverged:
            return grouped(count, locale) + " to push, " + grouped(behind, locale) + " to pull";
        case Kind::behind:
            return countPhrase(count, "commit", "commits", locale) + " to pull";
        case Kind::ahead:
            return countPhrase(count, "commit", "commits", locale) + " to push";
        case Kind::detached:
            return "Not on a branch";
        case Kind::gone:
            // A local upstream branch that was deleted has no remote to name.
            return remote ? "Gone from " + *remote : "Upstream branch gone";
        case Kind::unpublished:
            return "Not pushed yet";
        case Kind::noCommits:
            return "No commits yet";
        case Kind::committed:
            return "All committed";
        case Kind::upToDate:
            return "Up to date";
    }
    return {};
}

std::string_view RepositoryStanding::symbol() const { return kindColumns[static_cast<int>(kind)].symbol; }
std::string_view RepositoryStanding::caseName() const { return kindColumns[static_cast<int>(kind)].caseName; }

}  // namespace pellucor::kit
