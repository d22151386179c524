#pragma once

// Counts the tokens of Claude Code's model replies per minute from its
// session logs (JSON Lines under ".claude/projects"). Every file keeps a mark
// of how far it was read, so a count reads only what was appended; large old
// files are entered by bisection on their time stamps; a reply written on
// several lines with growing totals is booked once, by its growth; counts run
// paced at a small share of one processor.
//
// A file that shrank below its mark, got another inode or another birth time
// is a new file, read from its start: what the old one booked stays booked
// (those tokens were spent), and a reply booked again from the new file
// replaces its earlier booking, so it is never booked twice. Where the file
// system keeps no birth time, the inode and the size tell a replaced file
// apart.

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/usage/counters/ai_usage_files.h"
#include "kit/usage/counters/ai_usage_pace.h"
#include "kit/usage/model/ai_usage_token_counter.h"

namespace pellucor::kit {

class AIUsageClaudeCounter final : public AIUsageTokenCounter {
  public:
    // Tokens of one reply booked in one minute.
    struct Booking {
        std::uint64_t key = 0;
        std::int64_t minute = 0;
        std::int64_t tokens = 0;
    };

    struct Mark {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::optional<platform::Date> modified;
        platform::Date created = platform::Date::distantPast();
        std::uint64_t inode = 0;
        std::optional<std::uint64_t> lastKey;
        std::int64_t lastTokens = 0;
        std::int64_t lastMinute = 0;
        bool lastCounted = false;
        // What this file put into the buckets, reply by reply, in file order
        // (a deque: it grows without copying).
        std::deque<Booking> booked;
    };

    struct Line {
        std::uint64_t key;
        std::int64_t tokens;
        double time;  // seconds since 1970
    };

    static constexpr std::uint64_t bisectionSize = 8 << 20;
    static constexpr std::uint64_t bisectionSpan = 2 << 20;

    explicit AIUsageClaudeCounter(const std::string& folder);

    AIUsageTool tool() const override { return AIUsageTool::claude; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override { return {folder_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) override;
    void reset() override;

    // Tests and benchmarks turn these off.
    void setPaces(bool paces) { paces_ = paces; }
    void setSeeksOldParts(bool seeks) { seeksOldParts_ = seeks; }

    const std::string& folder() const { return folder_; }
    const std::map<std::string, Mark>& marks() const { return marks_; }
    const AIUsageMinutes& minutes() const { return minutes_; }

    static std::optional<Line> parseLine(std::string_view line);
    // Where a file's lines reach `target` (seconds since 1970): the start of
    // a line, or 0.
    std::uint64_t seekStart(const std::string& path, std::uint64_t size, double target);

  private:
    void countAll(double horizon);
    void readFile(const std::string& path, double horizon);
    void book(Mark& mark, const Line& line, double floor, double horizon);
    void add(Mark& mark, std::int64_t minute, std::int64_t tokens);
    // Keeps a file's bookings once the file is gone or replaced.
    void keepBookings(Mark& mark);
    // Takes a kept booking of the reply out of the buckets: it is booked anew.
    void replaceKept(std::uint64_t key);
    void pause() const;

    std::string folder_;
    platform::SerialQueue queue_;
    std::map<std::string, Mark> marks_;
    AIUsageMinutes minutes_;
    // Bookings of files replaced or gone, by reply.
    std::unordered_map<std::uint64_t, Booking> kept_;
    std::int64_t oldestBooked_ = std::numeric_limits<std::int64_t>::max();
    AIUsageLineReader reader_;
    bool hasCounted_ = false;
    bool seeksOldParts_ = true;
    bool paces_ = true;
    std::optional<AIUsagePace> pace_;
};

}  // namespace pellucor::kit
