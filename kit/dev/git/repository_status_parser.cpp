#include "kit/dev/git/repository_status_parser.h"

#include <unicode/utf8.h>

#include <charconv>

#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {

namespace {

// Splits at single spaces into exactly `count` fields, the last taking the
// rest; none for any other number of fields.
std::optional<std::vector<std::string_view>> fields(std::string_view record, size_t count) {
    std::vector<std::string_view> parts;
    parts.reserve(count);
    size_t start = 0;
    while (parts.size() + 1 < count) {
        size_t space = record.find(' ', start);
        if (space == std::string_view::npos) return std::nullopt;
        parts.push_back(record.substr(start, space - start));
        start = space + 1;
    }
    parts.push_back(record.substr(start));
    return parts;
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
    std::string_view digits = piece.substr(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '-') return 0;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return negative ? -value : value;
}

// The text after its first two characters (the record's kind and a space).
std::string withoutTwoCharacters(const std::string& record) {
    const auto* s = reinterpret_cast<const uint8_t*>(record.data());
    const int32_t length = static_cast<int32_t>(record.size());
    int32_t at = 0;
    U8_FWD_N(s, at, length, 2);
    return record.substr(static_cast<size_t>(at));
}

struct Collected {
    std::vector<RepositoryChange> conflicts;
    std::vector<RepositoryChange> others;
};

void keep(std::optional<RepositoryChange> change, RepositoryStatus& status, Collected& collected) {
    if (!change || change->path.empty()) return;
    ++status.changeCount;
    if (change->kind == RepositoryChangeKind::conflicted) {
        ++status.conflictCount;
        collected.conflicts.push_back(std::move(*change));
        return;
    }
    if (change->kind == RepositoryChangeKind::untracked) ++status.untrackedCount;
    if (collected.others.size() < RepositoryStatusParser::changeLimit) collected.others.push_back(std::move(*change));
}

}  // namespace

RepositoryChange RepositoryStatusParser::makeChange(std::string_view code, std::string path) {
    const char x = code.empty() ? '.' : code[0];
    const char y = code.size() < 2 ? '.' : code[1];
    auto has = [&](char c) { return x == c || y == c; };
    RepositoryChangeKind kind = has('R')               ? RepositoryChangeKind::renamed
                                : has('A') || has('C') ? RepositoryChangeKind::added
                                : has('D')             ? RepositoryChangeKind::deleted
                                                       : RepositoryChangeKind::modified;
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
        status.head = value == "(initial)" ? std::nullopt : std::optional(value);
    } else if (key == "branch.head") {
        status.branch = value == "(detached)" ? std::nullopt : std::optional(value);
    } else if (key == "branch.upstream") {
        status.upstream = value;
    } else if (key == "branch.ab") {
        auto counts = pieces(value, 3);
        if (counts.size() != 2) return;
        status.ahead = count(counts[0]);
        status.behind = count(counts[1]);
        status.compared = true;
    }
    // Anything else (the stash count, …) is not shown.
}

RepositoryStatus RepositoryStatusParser::parse(std::string_view output) {
    std::vector<std::string> records;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        if (end > start) records.push_back(decodedUtf8(output.substr(start, end - start)));
        start = end + 1;
    }

    RepositoryStatus status;
    Collected collected;
    for (size_t index = 0; index < records.size(); ++index) {
        const std::string& record = records[index];
        if (record.starts_with("# ")) {
            parseHeader(record, status);
            continue;
        }
        switch (record.empty() ? '\0' : record.front()) {
            case '1':
                if (auto f = fields(record, 9)) keep(makeChange((*f)[1], std::string((*f)[8])), status, collected);
                break;
            case '2': {
                // The next record is this entry's former path.
                std::optional<std::string> original;
                if (index + 1 < records.size()) original = records[index + 1];
                ++index;
                if (auto f = fields(record, 10)) {
                    auto change = makeChange((*f)[1], std::string((*f)[9]));
                    change.original = original;
                    keep(std::move(change), status, collected);
                }
                break;
            }
            case 'u':
                if (auto f = fields(record, 11))
                    keep(RepositoryChange{std::string((*f)[10]), RepositoryChangeKind::conflicted,
                                          RepositoryChange::Staging::none, std::nullopt},
                         status, collected);
                break;
            case '?':
                keep(RepositoryChange{withoutTwoCharacters(record), RepositoryChangeKind::untracked,
                                      RepositoryChange::Staging::none, std::nullopt},
                     status, collected);
                break;
            default:
                break;  // ignored paths ("!") and anything unknown
        }
    }
    status.changes = std::move(collected.conflicts);
    for (auto& change : collected.others) {
        if (status.changes.size() >= changeLimit) break;
        status.changes.push_back(std::move(change));
    }
    return status;
}

}  // namespace pellucor::kit
