/*
 * Turns git's NUL-separated status records into one `RepositoryStatus`. `parse` cuts the output
 * into records, sends headers to `parseHeader` and splits each entry by its leading character into
 * a fixed number of fields. `keep` then counts the entry and stores it with conflicts apart from
 * the rest, and the two lists are joined at the end. Until an entry is stored its texts are views
 * into the output, so nothing is copied or decoded for those beyond the limit.
 */
#include "kit/dev/git/repository_status_parser.h"

#include <unicode/utf8.h>

#include <array>
#include <charconv>

#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {

namespace {

// The fields of an entry, split at single spaces, the last taking the rest.
struct Fields {
    // Eleven is the most any caller asks for, by the conflict record; a larger `count` would write
    // past the end.
    std::array<std::string_view, 11> parts;
};

// Exactly `count` fields, or none for any other number.
std::optional<Fields> fields(std::string_view record, size_t count) {
    Fields found;
    size_t start = 0;
    // Splits off all but the last field, so spaces inside a path, which comes last, survive.
    for (size_t index = 0; index + 1 < count; ++index) {
        size_t space = record.find(' ', start);
        if (space == std::string_view::npos) return std::nullopt;
        found.parts[index] = record.substr(start, space - start);
        start = space + 1;
    }
    found.parts[count - 1] = record.substr(start);
    return found;
}

// Splits at spaces into at most `limit` pieces, empty pieces dropped, the
// last taking the rest.
std::vector<std::string_view> pieces(std::string_view text, size_t limit) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < text.size()) {
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        // With a limit of 3, "# branch.head a b" gives "#", "branch.head" and "a b".
        if (parts.size() + 1 == limit) {
            parts.push_back(text.substr(start));
            break;
        }
        size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        parts.push_back(text.substr(start, space - start));
        start = space;
    }
    return parts;
}

// A count after its one-character sign ("+3", "-12"): the rest read as a
// decimal integer, itself with an optional sign; 0 when it is not one.
std::int64_t count(std::string_view piece) {
    if (piece.empty()) return 0;
    // The first character is dropped whatever it is, so the "-12" git writes for the commits
    // behind becomes 12.
    std::string_view digits = piece.substr(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // `from_chars` takes a minus sign of its own, so a second one has to be refused here.
    if (digits.empty() || digits.front() == '-') return 0;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Trailing characters, as in "+12x", and values too large for 64 bits both count as 0.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return negative ? -value : value;
}

// The bytes after the first two characters (the record's kind and a
// space), an ill-formed sequence counting as the one character it becomes.
std::string_view withoutTwoCharacters(std::string_view record) {
    const auto* s = reinterpret_cast<const uint8_t*>(record.data());
    const int32_t length = static_cast<int32_t>(record.size());
    int32_t at = 0;
    // A record shorter than two characters leaves an empty path, which `keep` then ignores.
    for (int step = 0; step < 2 && at < length; ++step) {
        UChar32 c;
        U8_NEXT(s, at, length, c);
    }
    return record.substr(static_cast<size_t>(at));
}

// One entry as git wrote it; its texts are decoded only when it is kept.
struct Entry {
    // Points into the output given to `parse`, as `original` does, so an entry must not outlive
    // that buffer.
    std::string_view path;
    RepositoryChangeKind kind = RepositoryChangeKind::modified;
    RepositoryChange::Staging staging = RepositoryChange::Staging::none;
    std::optional<std::string_view> original;
};

// Held apart so that conflicts come first in the result wherever git listed them.
struct Collected {
    std::vector<RepositoryChange> conflicts;
    std::vector<RepositoryChange> others;
};

RepositoryChange made(const Entry& entry) {
    RepositoryChange change{decodedUtf8(entry.path), entry.kind, entry.staging, std::nullopt};
    if (entry.original) change.original = decodedUtf8(*entry.original);
    return change;
}

// Counting comes before the limit, so the totals stay true when the list is cut: 500 modified
// files give a `changeCount` of 500 and 200 stored changes.
void keep(const Entry& entry, RepositoryStatus& status, Collected& collected) {
    if (entry.path.empty()) return;
    ++status.changeCount;
    if (entry.kind == RepositoryChangeKind::conflicted) {
        ++status.conflictCount;
        collected.conflicts.push_back(made(entry));
        return;
    }
    if (entry.kind == RepositoryChangeKind::untracked) ++status.untrackedCount;
    if (collected.others.size() < RepositoryStatusParser::changeLimit) collected.others.push_back(made(entry));
}

// Uses `makeChange` for the kind and staging only; the empty path avoids a decoded copy that might
// be thrown away.
Entry changed(std::string_view code, std::string_view path) {
    RepositoryChange change = RepositoryStatusParser::makeChange(code, {});
    return {path, change.kind, change.staging, std::nullopt};
}

}  // namespace

// The code is git's pair of letters, the index first and the working tree second, with "." for
// unchanged; a missing letter reads as ".". The kind is the first match in order, so "AD" is
// added, not deleted.
RepositoryChange RepositoryStatusParser::makeChange(std::string_view code, std::string path) {
    const char x = code.empty() ? '.' : code[0];
    const char y = code.size() < 2 ? '.' : code[1];
    auto has = [&](char c) { return x == c || y == c; };
    RepositoryChangeKind kind = has('R')               ? RepositoryChangeKind::renamed
                                : has('A') || has('C') ? RepositoryChangeKind::added
                                : has('D')             ? RepositoryChangeKind::deleted
                                                       : RepositoryChangeKind::modified;
    // "M." is fully staged, ".M" not at all, and "MM" partly, as the file changed again after it
    // was staged.
    auto staging = x == '.'   ? RepositoryChange::Staging::none
                   : y == '.' ? RepositoryChange::Staging::fully
                              : RepositoryChange::Staging::partly;
    return {std::move(path), kind, staging, std::nullopt};
}

void RepositoryStatusParser::parseHeader(std::string_view record, RepositoryStatus& status) {
    auto parts = pieces(record, 3);
    if (parts.size() != 3) return;
    const std::string_view key = parts[1];
    const std::string value(parts[2]);
    if (key == "branch.oid") {
        // Git writes "(initial)" in place of a commit id before the first commit.
        status.head = value == "(initial)" ? std::nullopt : std::optional(value);
    } else if (key == "branch.head") {
        status.branch = value == "(detached)" ? std::nullopt : std::optional(value);
    } else if (key == "branch.upstream") {
        status.upstream = value;
    } else if (key == "branch.ab") {
        // The limit of 3 lets a surplus third piece show up and be refused. `compared` is set only
        // once both counts are there, which is how a gone upstream is told from an even one.
        auto counts = pieces(value, 3);
        if (counts.size() != 2) return;
        status.ahead = count(counts[0]);
        status.behind = count(counts[1]);
        status.compared = true;
    }
    // Anything else (the stash count, …) is not shown.
}

RepositoryStatus RepositoryStatusParser::parse(std::string_view output) {
    std::vector<std::string_view> records;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        // Empty records are dropped, so `record.front()` below always has a character to read. A
        // last record without its NUL is still taken.
        if (end > start) records.push_back(output.substr(start, end - start));
        start = end + 1;
    }

    RepositoryStatus status;
    Collected collected;
    using Staging = RepositoryChange::Staging;
    for (size_t index = 0; index < records.size(); ++index) {
        const std::string_view record = records[index];
        if (record.starts_with("# ")) {
            // The decoded text is a temporary that lives until the call returns, so `parseHeader`
            // must copy what it keeps.
            parseHeader(decodedUtf8(record), status);
            continue;
        }
        switch (record.front()) {
            case '1':
                // The letter code is the second of nine fields and the path the last.
                if (auto f = fields(record, 9)) keep(changed(f->parts[1], f->parts[8]), status, collected);
                break;
            case '2': {
                // The next record is this entry's former path.
                std::optional<std::string_view> original;
                if (index + 1 < records.size()) original = records[index + 1];
                // The former path is skipped even when the entry itself is malformed; otherwise a
                // path such as "1 notes" would be read as an entry of its own.
                ++index;
                // One field more than an ordinary change: the similarity score before the path.
                if (auto f = fields(record, 10)) {
                    Entry entry = changed(f->parts[1], f->parts[9]);
                    entry.original = original;
                    keep(entry, status, collected);
                }
                break;
            }
            case 'u':
                // The letter code is not consulted here, as the record type alone marks a
                // conflict.
                if (auto f = fields(record, 11))
                    keep({f->parts[10], RepositoryChangeKind::conflicted, Staging::none, std::nullopt}, status,
                         collected);
                break;
            case '?':
                keep({withoutTwoCharacters(record), RepositoryChangeKind::untracked, Staging::none, std::nullopt},
                     status, collected);
                break;
            default:
                break;  // ignored paths ("!") and anything unknown
        }
    }
    status.changes = std::move(collected.conflicts);
    for (auto& change : collected.others) {
        // Conflicts use up the limit first: 3 conflicts and 200 others leave room for 197 of the
        // others.
        if (status.changes.size() >= changeLimit) break;
        status.changes.push_back(std::move(change));
    }
    return status;
}

}  // namespace pellucor::kit
