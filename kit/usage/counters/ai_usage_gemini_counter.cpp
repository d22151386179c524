/*
 * Turns chat files into token totals per minute. A count takes the changed paths or walks the
 * whole root, readChat decides from a file's mark whether and from where to read, and readLine or
 * readDocument scans the bytes into Message values that book stores in the replies. Scanning goes
 * member by member, value first and then separator, and a false return ends that line or document.
 * The replies outlive a single count, and the totals are summed from them afresh each time.
 */
#include "kit/usage/counters/ai_usage_gemini_counter.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include <unistd.h>

#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

using platform::Date;
using Separator = AIUsageJSONScanner::Separator;

namespace {

constexpr std::string_view tokensMarker = R"("tokens")";
constexpr std::size_t largestDocument = std::size_t(1) << 30;

// The one test for both the watcher's paths and the walk. Both suffixes are needed, since ".jsonl"
// does not end with ".json".
bool isChat(std::string_view path) {
    return path.find("/chats/") != std::string_view::npos &&
           (aiUsageEndsWith(path, ".jsonl") || aiUsageEndsWith(path, ".json"));
}

// Gathers one message while its members arrive in whatever order. The optionals tell an absent
// member from a zero one, and the id is a range that must be resolved through the scanner that
// read it.
struct Message {
    bool isModel = false;
    std::optional<AIUsageJSONRange> id;
    std::optional<double> time;
    std::optional<std::int64_t> tokens;
};

// The reply's count: "total" when above 0, else the sum of its parts. False
// for a syntax error.
bool readTokens(AIUsageJSONScanner& scanner, std::optional<std::int64_t>& count) {
    // A value that opens no object is not a syntax error: the count stays unset, and book then
    // drops the message.
    if (!scanner.enterObject()) return true;
    std::int64_t total = 0, sum = 0;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return false;
        const auto name = scanner.text(*key);
        if (name == "total" || name == "input" || name == "output" || name == "thoughts" || name == "tool") {
            const auto value = scanner.readLeadingDigits();
            if (!value) return false;
            if (name == "total") {
                total = *value;
            } else {
                sum = aiUsageSaturatingAdd(sum, *value);
            }
        } else if (!scanner.skipValue()) {
            return false;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::closed) break;
        if (separator != Separator::comma) return false;
    }
    // With input 100, output 20 and total 0 the count is 120; with total 150 it is 150, whatever
    // the parts add up to.
    count = total > 0 ? total : sum;
    return true;
}

// One member of a message; false for a syntax error.
bool readMessageMember(AIUsageJSONScanner& scanner, AIUsageJSONRange key, Message& message) {
    const auto name = scanner.text(key);
    if (name == "id") {
        if (const auto id = scanner.readString()) message.id = id;
        return true;
    }
    if (name == "type") {
        const auto type = scanner.readString();
        // A type that is not a string makes this false, so such a message is not booked.
        message.isModel = type && scanner.text(*type) == "gemini";
        return true;
    }
    if (name == "timestamp") {
        if (const auto time = scanner.readString()) message.time = AIUsageJSON::fastISODate(scanner.text(*time));
        return true;
    }
    if (name == "tokens") return readTokens(scanner, message.tokens);
    return scanner.skipValue();
}

// Runs only after the message's braces close, because "type" or "timestamp" may follow "tokens". A
// time equal to the horizon still counts.
void book(const AIUsageJSONScanner& scanner, const Message& message, double horizon, AIUsageReplies& replies) {
    if (!message.isModel || !message.id || !message.time || !message.tokens) return;
    if (*message.tokens < 1 || *message.time < horizon) return;
    replies.book(scanner.text(*message.id), aiUsageUnixMinute(*message.time), *message.tokens);
}

// Every object of a "messages" array, each booked once its braces close.
// False for a syntax error.
bool readMessages(AIUsageJSONScanner& scanner, double horizon, AIUsageReplies& replies) {
    if (!scanner.enterArray()) return true;
    while (true) {
        scanner.skipWhitespace();
        // The end is tested before the byte is looked at, which keeps the index inside the text.
        // Elements that are not objects are skipped, and the array goes on.
        if (!scanner.atEnd() && scanner.bytes()[scanner.position()] == '{') {
            Message message;
            if (scanner.enterObject()) {
                while (true) {
                    const auto key = scanner.nextKey();
                    // A break here loses the message being read, while those booked earlier from
                    // the same array stay booked.
                    if (!key || !readMessageMember(scanner, *key, message)) return false;
                    const auto separator = scanner.nextSeparator();
                    if (separator == Separator::closed) break;
                    if (separator != Separator::comma) return false;
                }
                book(scanner, message, horizon, replies);
            }
        } else if (!scanner.skipValue()) {
            return false;
        }
        const auto separator = scanner.nextSeparator();
        if (separator == Separator::closed) return true;
        if (separator != Separator::comma) return false;
    }
}

}  // namespace

AIUsageGeminiCounter::AIUsageGeminiCounter(const std::string& root)
    : root_(aiUsageResolvedFolder(root)), queue_("app.ostermere.ai-usage.gemini") {}

bool AIUsageGeminiCounter::isRelevant(const std::string& path) const { return isChat(path); }

// Marks and replies have to go together: a mark kept without its replies would make readChat pass
// over tokens that are no longer held. Clearing hasCounted_ makes the next count a full walk even
// when it is given paths.
void AIUsageGeminiCounter::reset() {
    marks_.clear();
    replies_.replies.clear();
    hasCounted_ = false;
}

// Does nothing while no pace is set, which is the case outside a count and after setPaces(false).
void AIUsageGeminiCounter::pause() const {
    if (pace_) pace_->pause();
}

// A line is either a message itself or carries messages inside "$set". The members at the top
// level collect in `own`, while the nested ones are booked as they are read, so they stay booked
// even if the rest of the line turns out broken.
void AIUsageGeminiCounter::readLine(std::string_view line, double horizon, AIUsageReplies& replies) {
    AIUsageJSONScanner scanner(line);
    if (!scanner.enterObject()) return;
    Message own;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return;
        if (scanner.keyIs(*key, "$set")) {
            scanner.skipWhitespace();
            if (!scanner.atEnd() && scanner.bytes()[scanner.position()] == '{') {
                if (scanner.enterObject()) {
                    while (true) {
                        const auto inner = scanner.nextKey();
                        if (!inner) return;
                        if (scanner.keyIs(*inner, "messages")) {
                            if (!readMessages(scanner, horizon, replies)) return;
                        } else if (!scanner.skipValue()) {
                            return;
                        }
                        const auto separator = scanner.nextSeparator();
                        if (separator == Separator::closed) break;
                        if (separator != Separator::comma) return;
                    }
                }
            } else if (!scanner.skipValue()) {
                return;
            }
        } else if (!readMessageMember(scanner, *key, own)) {
            return;
        }
        const auto separator = scanner.nextSeparator();
        // Only a line whose braces close is a whole record.
        if (separator == Separator::closed) break;
        if (separator != Separator::comma) return;
    }
    book(scanner, own, horizon, replies);
}

// Reads the messages of a whole document. One that breaks off keeps what was booked up to the
// break.
void AIUsageGeminiCounter::readDocument(std::string_view document, double horizon, AIUsageReplies& replies) {
    AIUsageJSONScanner scanner(document);
    if (!scanner.enterObject()) return;
    while (true) {
        const auto key = scanner.nextKey();
        if (!key) return;
        if (scanner.keyIs(*key, "messages")) {
            if (!readMessages(scanner, horizon, replies)) return;
        } else if (!scanner.skipValue()) {
            return;
        }
        // The closing brace and a syntax error end the reading alike, as nothing is left to book
        // at this point.
        if (scanner.nextSeparator() != Separator::comma) return;
    }
}

AIUsageTokenUse AIUsageGeminiCounter::count(const std::optional<Paths>& changed, Date now) {
    // Each count starts with a new budget, so idle time between counts earns no processor time.
    pace_.reset();
    if (paces_) pace_ = AIUsagePace::begin();
    const double horizon = AIUsageTokenUse::countingHorizon(now);
    // Changed paths are enough only once a full walk has run; before that, files that did not
    // change would be missed.
    if (changed && hasCounted_) {
        for (const auto& path : *changed) {
            if (isChat(path)) readChat(path, horizon);
        }
    } else {
        std::set<std::string> seen;
        aiUsageWalkFolder(root_, [&](const std::string& path, bool isFolder) {
            // Pausing for each entry, not just each chat, also paces a walk through folders that
            // hold few chats.
            pause();
            if (!isFolder && isChat(path)) {
                seen.insert(path);
                readChat(path, horizon);
            }
            return AIUsageWalk::descend;
        });
        // Forgets the marks of files that are gone, but not their replies, which count until they
        // fall behind the horizon.
        std::erase_if(marks_, [&](const auto& entry) { return !seen.contains(entry.first); });
    }
    hasCounted_ = true;
    pace_.reset();
    return AIUsageTokenUse::fromMinutes(replies_.minutes(aiUsageUnixMinute(horizon)), AIUsageTokenUse::startOfWeek(now),
                                        now);
}

// Reads one chat if it changed since its mark, then stores the new mark. Files last modified
// before the horizon are left alone.
void AIUsageGeminiCounter::readChat(const std::string& path, double horizon) {
    const auto info = AIUsageFileInfo::of(path);
    if (!info || !info->isRegular || info->modified.unixTime() < horizon) return;
    const auto found = marks_.find(path);
    // A new mark has no modified time, so it cannot equal the file's and the first visit goes on
    // to read.
    Mark mark;
    if (found != marks_.end()) {
        mark = found->second;
    } else {
        mark.created = info->created;
        mark.inode = info->inode;
    }
    // Time stamps are coarse: a file replaced within the same tick shows
    // itself by its inode.
    if (mark.modified == info->modified && mark.size == info->size && mark.inode == info->inode) return;
    if (aiUsageEndsWith(path, ".jsonl")) {
        // A different file, or one shorter than the offset, is read from the start. Reading lines
        // twice does no harm, because book replaces a reply with the same id.
        if (mark.created != info->created || mark.inode != info->inode || info->size < mark.offset) {
            mark = Mark{};
            mark.created = info->created;
        }
        mark.inode = info->inode;
        const int fd = aiUsageOpenLog(path);
        if (fd >= 0) {
            mark.offset = reader_.read(
                fd, mark.offset,
                [&](std::string_view line) {
                    // Only a message with a "tokens" member can be booked, so a cheap byte search
                    // spares the other lines the parser.
                    if (memmem(line.data(), line.size(), tokensMarker.data(), tokensMarker.size()) != nullptr) {
                        readLine(line, horizon, replies_);
                    }
                },
                [&] { pause(); });
            close(fd);
            reader_.release();
        }
    } else if (auto document = platform::readFile(path, largestDocument)) {
        readDocument(*document, horizon, replies_);
    }
    // Size and time were taken before the reading, so bytes appended meanwhile make the file
    // differ from its mark at the next count.
    mark.size = info->size;
    mark.modified = info->modified;
    marks_[path] = mark;
}

}  // namespace pellucor::kit
