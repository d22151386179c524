/*
 * Counts the tokens of assistant replies in the `.jsonl` logs under a folder and sums them by
 * minute. The first `count` walks the whole folder; later ones may name the changed files, which
 * are read on from the offset kept in their mark. A line passes from `readFile` through
 * `parseLine` and `book` to `add`, which raises the minute's bucket and notes the booking in the
 * file's mark. Bookings of files that are gone or replaced move to `kept_`, so a reply that turns
 * up again replaces them instead of counting twice. The methods share this state and take no lock,
 * so calls must not overlap.
 */
#include "kit/usage/counters/ai_usage_claude_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"

namespace pellucor::kit {

using platform::Date;
using Separator = AIUsageJSONScanner::Separator;

namespace {

// Compared byte for byte, so a space after the colon would already keep it from matching.
constexpr std::string_view roleMarker = R"("role":"assistant")";
constexpr std::string_view timestampMarker = R"("timestamp":")";
constexpr std::size_t roleWindow = 4096;

// Whether `marker` (two bytes or more) stands in `window`. Candidates are
// found by the marker's first two bytes, sixteen positions at once: a quote
// and the letter after it are rare together where the C library's search
// walks every quote.
bool holdsMarker(std::string_view window, std::string_view marker) {
    const char* bytes = window.data();
    const std::size_t size = window.size(), length = marker.size();
    std::size_t index = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(marker[0]);
    const __m128i second = _mm_set1_epi8(marker[1]);
    // A round reads sixteen bytes at `index` and sixteen at `index + 1`, so it needs seventeen.
    // With a window of 40 bytes the rounds start at 0 and 16; 32 + 17 is too many, and the plain
    // loop takes over at 32.
    for (; index + 17 <= size; index += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index + 1));
        // Bit k is set when the bytes at `index + k` and the one after are the marker's first two.
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
        while (candidates != 0) {
            const std::size_t at = index + static_cast<unsigned>(__builtin_ctz(candidates));
            // A candidate near the end may have too few bytes left for the whole marker, so the
            // length is checked before the compare. A marker that starts in this block and runs
            // past it is still found here.
            if (at + length <= size && std::memcmp(bytes + at, marker.data(), length) == 0) return true;
            // Clears the lowest set bit, which moves on to the next candidate.
            candidates &= candidates - 1;
        }
    }
#endif
    // Takes the positions the blocks left over, or the whole window when the build has no SSE2.
    for (; index + length <= size; ++index)
        if (bytes[index] == marker[0] && std::memcmp(bytes + index, marker.data(), length) == 0) return true;
    return false;
}

bool relevantPath(std::string_view path) {
    return aiUsageEndsWith(path, ".jsonl") && path.find("/tool-results/") == std::string_view::npos;
}

// The usage object's four token counts added up; none when it is no object
// or a member cannot be read. `broken` tells a scanner left mid-value.
std::optional<std::int64_t> usageTotal(AIUsageJSONScanner& scanner, bool& broken) {
    // Leaves `broken` false: a usage that is no object costs the line its total but lets the
    // caller walk on.
    if (!scanner.enterObject()) return std::nullopt;
    std::int64_t total = 0;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) {
            broken = true;
            return std::nullopt;
        }
        const auto size = key->size();
        // The length is compared first, so most other keys are turned away without looking at
        // their text. A new key needs its exact length here.
        const bool counted = (size == 12 && scanner.keyIs(*key, "input_tokens")) ||
                             (size == 13 && scanner.keyIs(*key, "output_tokens")) ||
                             (size == 23 && scanner.keyIs(*key, "cache_read_input_tokens")) ||
                             (size == 27 && scanner.keyIs(*key, "cache_creation_input_tokens"));
        if (counted) {
            const auto value = scanner.readLeadingDigits();
            if (!value) {
                broken = true;
                return std::nullopt;
            }
            total = aiUsageSaturatingAdd(total, *value);
        } else if (!scanner.skipValue()) {
            broken = true;
            return std::nullopt;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::closed) return total;
        if (separator != Separator::comma) {
            broken = true;
            return std::nullopt;
        }
    }
}

}  // namespace

AIUsageClaudeCounter::AIUsageClaudeCounter(const std::string& folder)
    : folder_(aiUsageResolvedFolder(folder)), queue_("app.ostermere.ai-usage.claude") {}

bool AIUsageClaudeCounter::isRelevant(const std::string& path) const { return relevantPath(path); }

// Also clears `hasCounted_`, so the next `count` walks the whole folder even when it is given
// changed paths. The largest integer in `oldestBooked_` stands for no bookings.
void AIUsageClaudeCounter::reset() {
    marks_.clear();
    minutes_.clear();
    kept_.clear();
    oldestBooked_ = std::numeric_limits<std::int64_t>::max();
    hasCounted_ = false;
    reader_.release();
}

// Does nothing outside `count` or when pacing is off, because `pace_` is empty then.
void AIUsageClaudeCounter::pause() const {
    if (pace_) pace_->pause();
}

AIUsageTokenUse AIUsageClaudeCounter::count(const std::optional<Paths>& changed, Date now) {
    pace_.reset();
    if (paces_) pace_ = AIUsagePace::begin();
    const Date weekStart = AIUsageTokenUse::startOfWeek(now);
    const double horizon = AIUsageTokenUse::countingHorizon(now);
    if (changed && hasCounted_) {
        for (const auto& path : *changed) {
            if (relevantPath(path)) readFile(path, horizon);
        }
    } else {
        countAll(horizon);
    }
    const std::int64_t horizonMinute = aiUsageUnixMinute(horizon);
    // The horizon's own minute stays; the ones before it go.
    minutes_.erase(minutes_.begin(), minutes_.lower_bound(horizonMinute));
    // The bookings are walked only once the horizon has passed the oldest.
    if (horizonMinute > oldestBooked_) {
        // Worked out afresh during the walk: the test below lowers it to the smallest minute that
        // stays. With bookings at 990, 1005 and 1010 and a horizon of 1000, the first is erased
        // and the value becomes 1005, so no further walk is needed until the horizon reaches 1006.
        oldestBooked_ = std::numeric_limits<std::int64_t>::max();
        const auto beforeHorizon = [&](const Booking& booking) {
            if (booking.minute < horizonMinute) return true;
            oldestBooked_ = std::min(oldestBooked_, booking.minute);
            return false;
        };
        for (auto& [path, mark] : marks_)
            std::erase_if(mark.booked, beforeHorizon);
        std::erase_if(kept_, [&](const auto& entry) { return beforeHorizon(entry.second); });
    }
    hasCounted_ = true;
    pace_.reset();
    return AIUsageTokenUse::fromMinutes(minutes_, weekStart, now);
}

void AIUsageClaudeCounter::countAll(double horizon) {
    std::set<std::string> seen;
    aiUsageWalkFolder(folder_, [&](const std::string& path, bool isFolder) {
        pause();
        if (!isFolder && aiUsageEndsWith(path, ".jsonl")) {
            // Noted before the reading, so a file that `readFile` skips as too old still counts as
            // present and keeps its mark.
            seen.insert(path);
            readFile(path, horizon);
            return AIUsageWalk::descend;
        }
        const auto slash = path.rfind('/');
        // Cuts off the whole subtree, in keeping with `relevantPath`, which refuses paths through
        // such a folder. Without a slash `rfind` gives `npos`, and adding 1 wraps to 0, so the
        // whole path is compared.
        if (path.compare(slash + 1, std::string::npos, "tool-results") == 0) return AIUsageWalk::skipDescendants;
        return AIUsageWalk::descend;
    });
    // Files gone keep what they booked: those tokens were spent.
    for (auto mark = marks_.begin(); mark != marks_.end();) {
        if (seen.contains(mark->first)) {
            ++mark;
            continue;
        }
        keepBookings(mark->second);
        mark = marks_.erase(mark);
    }
}

// Hands a file's bookings over to `kept_` by reply key. The minute buckets are left alone, so the
// totals do not change here.
void AIUsageClaudeCounter::keepBookings(Mark& mark) {
    for (const auto& booking : mark.booked) {
        const auto [kept, added] = kept_.try_emplace(booking.key, booking);
        // The same reply from two files in one minute is replaced as one;
        // in different minutes the earlier stays booked for good.
        if (!added && kept->second.minute == booking.minute) {
            kept->second.tokens = aiUsageSaturatingAdd(kept->second.tokens, booking.tokens);
        }
    }
    mark.booked.clear();
}

// Takes the kept tokens of a reply back out of their minute, just before the same reply is booked
// from another place. A bucket of 500 with 200 kept falls to 300; one that reaches zero is
// removed. The bucket may be missing, since `count` drops minutes before the horizon.
void AIUsageClaudeCounter::replaceKept(std::uint64_t key) {
    const auto kept = kept_.find(key);
    if (kept == kept_.end()) return;
    const auto bucket = minutes_.find(kept->second.minute);
    if (bucket != minutes_.end()) {
        bucket->second -= kept->second.tokens;
        if (bucket->second <= 0) minutes_.erase(bucket);
    }
    kept_.erase(kept);
}

void AIUsageClaudeCounter::readFile(const std::string& path, double horizon) {
    const auto info = AIUsageFileInfo::of(path);
    // A file last written before the horizon can hold no line that still matters, so it is not
    // opened.
    if (!info || !info->isRegular || info->modified.unixTime() < horizon) return;
    auto found = marks_.find(path);
    Mark mark;
    if (found != marks_.end()) {
        // Moved out to spare a copy, which leaves the stored mark hollow. Each way out of the
        // function from here on has to put it back.
        mark = std::move(found->second);
    } else {
        mark.created = info->created;
        mark.inode = info->inode;
    }
    if (mark.modified == info->modified && mark.size == info->size && mark.inode == info->inode) {
        if (found != marks_.end()) found->second = std::move(mark);
        return;
    }
    // The file is taken to have merely grown when creation time and inode are the same and it is
    // not shorter than what was read. With an offset of 800, a size of 500 means it was cut, and
    // the old offset would point past its end.
    if (!(mark.created == info->created && mark.inode == info->inode && info->size >= mark.offset)) {
        // Replaced or cut: a new file, read from its start.
        keepBookings(mark);
        mark = Mark{};
        mark.created = info->created;
        mark.inode = info->inode;
    }
    // Pays off for a large file that is read from its start and is older than the horizon. The
    // search aims 3600 seconds before the horizon, which leaves room for lines slightly out of
    // order; `book` still drops the ones that are too old.
    if (mark.offset == 0 && seeksOldParts_ && info->size >= bisectionSize && horizon > info->created.unixTime()) {
        mark.offset = seekStart(path, info->size, horizon - 3600);
    }
    const int fd = aiUsageOpenLog(path);
    if (fd >= 0) {
        // Lines stamped more than three seconds before the file was created are not counted, as
        // `book` compares against this.
        const double floor = mark.created.unixTime() - 3;
        mark.offset = reader_.read(
            fd, mark.offset,
            [&](std::string_view bytes) {
                if (const auto line = parseLine(bytes)) book(mark, *line, floor, horizon);
            },
            [&] { pause(); });
        close(fd);
    }
    // These come from before the reading. If the file grew meanwhile, the next look finds a
    // different size or time and reads on from the offset.
    mark.size = info->size;
    mark.modified = info->modified;
    marks_[path] = std::move(mark);
}

// Puts the same amount into the minute's bucket and into the file's bookings, so that
// `replaceKept` can later take out what went in. Consecutive amounts for one reply and minute
// merge into one booking, which keeps the list short while a reply grows.
void AIUsageClaudeCounter::add(Mark& mark, std::int64_t minute, std::int64_t tokens) {
    auto& bucket = minutes_[minute];
    bucket = aiUsageSaturatingAdd(bucket, tokens);
    oldestBooked_ = std::min(oldestBooked_, minute);
    const std::uint64_t key = mark.lastKey.value_or(0);
    if (!mark.booked.empty() && mark.booked.back().key == key && mark.booked.back().minute == minute) {
        mark.booked.back().tokens = aiUsageSaturatingAdd(mark.booked.back().tokens, tokens);
    } else {
        mark.booked.push_back(Booking{key, minute, tokens});
    }
}

// A reply may stand on several lines in a row with a rising total, so the lines after the first
// add just the growth. Totals of 100, 100 and 250 add 100, nothing and 150, all in the minute of
// the first line. The comparison reaches back to the line booked last, no further.
void AIUsageClaudeCounter::book(Mark& mark, const Line& line, double floor, double horizon) {
    if (mark.lastKey && *mark.lastKey == line.key) {
        const std::int64_t growth = line.tokens - mark.lastTokens;
        if (growth <= 0) return;
        mark.lastTokens = line.tokens;
        // When the first line was too old to count, its growth is too; the new total is remembered
        // all the same.
        if (mark.lastCounted) add(mark, mark.lastMinute, growth);
        return;
    }
    mark.lastKey = line.key;
    mark.lastTokens = line.tokens;
    mark.lastMinute = aiUsageUnixMinute(line.time);
    mark.lastCounted = false;
    if (line.time >= floor) {
        mark.lastCounted = line.time >= horizon;
        if (mark.lastCounted) {
            // The reply may have been kept from a file that is gone or was rewritten; its old
            // tokens leave before the new ones enter.
            replaceKept(line.key);
            add(mark, mark.lastMinute, line.tokens);
        }
    }
}

// Gives a record for a complete assistant line with a readable time, a message id and a usage
// total, and nothing for other lines. The request id may be missing. The ids are views of text, so
// they are hashed before the function returns and the record holds no reference to the line.
std::optional<AIUsageClaudeCounter::Line> AIUsageClaudeCounter::parseLine(std::string_view line) {
    AIUsageJSONScanner scanner(line);
    if (!scanner.enterObject()) return std::nullopt;
    bool isAssistant = false;
    std::optional<double> time;
    std::optional<std::string_view> messageID;
    std::optional<std::string_view> requestID;
    std::optional<std::int64_t> usage;
    bool broken = false;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return std::nullopt;
        const auto size = key->size();
        if (size == 4 && scanner.keyIs(*key, "type")) {
            const auto value = scanner.readString();
            // Ends the walk at the first sign of another kind of line, before its remaining
            // members are read.
            if (!value || scanner.text(*value) != "assistant") return std::nullopt;
            isAssistant = true;
        } else if (size == 7 && scanner.keyIs(*key, "message")) {
            if (scanner.enterObject()) {
                while (true) {
                    const auto inner = scanner.nextKey();
                    if (!inner) return std::nullopt;
                    if (inner->size() == 2 && scanner.keyIs(*inner, "id")) {
                        if (const auto id = scanner.readString()) messageID = scanner.text(*id);
                    } else if (inner->size() == 5 && scanner.keyIs(*inner, "usage")) {
                        usage = usageTotal(scanner, broken);
                        // The scanner stands in the middle of a value here, so walking on would
                        // misread the rest of the line.
                        if (broken) return std::nullopt;
                    } else if (!scanner.skipValue()) {
                        return std::nullopt;
                    }
                    const auto separator = scanner.nextSeparator();
                    if (separator == Separator::closed) break;
                    if (separator != Separator::comma) return std::nullopt;
                }
            }
        } else if (size == 9 && scanner.keyIs(*key, "timestamp")) {
            if (const auto value = scanner.readString()) time = AIUsageJSON::fastISODate(scanner.text(*value));
        } else if (size == 9 && scanner.keyIs(*key, "requestId")) {
            if (const auto value = scanner.readString()) requestID = scanner.text(*value);
        } else if (!scanner.skipValue()) {
            return std::nullopt;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::closed) break;
        // A line cut off before its closing brace is no complete record, so
        // the walk goes on to the end even once every member needed is known.
        if (separator != Separator::comma) return std::nullopt;
    }
    if (!isAssistant || !time || !messageID || !usage) return std::nullopt;
    // The role marker within the line's first bytes is looked for last: the
    // walk above turns other lines (the user's above all) away sooner.
    const std::size_t window = std::min(line.size(), roleWindow);
    if (!holdsMarker(line.substr(0, window), roleMarker)) return std::nullopt;
    return Line{aiUsageHashPair(*messageID, requestID), *usage, *time};
}

// Finds by bisection an offset from which a log can be read without missing lines at or after
// `target`, provided the times rise through the file. `low` is either 0 or the start of a line
// stamped before `target`. When the file cannot be opened or there is no buffer, 0 makes the
// caller read from the start. The reader's buffer is borrowed, so this must not run during a read.
std::uint64_t AIUsageClaudeCounter::seekStart(const std::string& path, std::uint64_t size, double target) {
    const int fd = aiUsageOpenLog(path);
    if (fd < 0) return 0;
    char* bytes = reader_.buffer();
    if (bytes == nullptr) {
        close(fd);
        return 0;
    }
    std::uint64_t low = 0, high = size;
    // If `mid` is 500 and the first stamped line after it starts at 520, `low` becomes 520 when
    // that line is older than the target; otherwise `high` becomes 500. The search stops once the
    // span is small enough to read through.
    while (high - low > bisectionSpan) {
        const std::uint64_t mid = low + (high - low) / 2;
        const ssize_t got = pread(fd, bytes, AIUsageLineReader::chunkSize, static_cast<off_t>(mid));
        // The first whole line after the one `mid` cuts that has a time stamp.
        std::optional<std::pair<std::uint64_t, double>> first;
        if (got > 0) {
            const std::string_view chunk(bytes, static_cast<std::size_t>(got));
            // `mid` mostly falls inside a line, so everything up to the first line break is passed
            // over.
            std::size_t feed = chunk.find('\n');
            while (feed != std::string_view::npos && !first) {
                const std::size_t lineStart = feed + 1;
                feed = chunk.find('\n', lineStart);
                // The last line in the chunk has no line break and may be cut, so its time is not
                // looked at.
                if (feed == std::string_view::npos) break;
                const std::string_view line = chunk.substr(lineStart, feed - lineStart);
                const std::size_t marker = line.find(timestampMarker);
                if (marker == std::string_view::npos) continue;
                const std::size_t from = marker + timestampMarker.size();
                const std::size_t quote = line.find('"', from);
                if (quote == std::string_view::npos) continue;
                if (const auto time = AIUsageJSON::fastISODate(line.substr(from, quote - from))) {
                    first.emplace(mid + lineStart, *time);
                }
            }
        }
        if (first && target > first->second) {
            low = first->first;
        } else {
            // Also taken when no time was found or the read failed. Moving `high` down can only
            // make the start earlier, which costs reading but loses no line.
            high = mid;
        }
    }
    close(fd);
    return low;
}

}  // namespace pellucor::kit
