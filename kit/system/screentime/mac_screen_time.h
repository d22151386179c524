#pragma once

// Screen time as its users ask for it: the access state (remembered 5 s),
// the usage records of a span and the census of streams (one at a time on
// the records queue), and day summaries (remembered 30 s; a miss reads the
// database once for all the days asked, on the summaries queue). Completions
// run on the queue that did the work, or at once on the caller's thread
// when the answer needs no database (no access, or all days fresh).
// `MacScreenTime::…` acts on the shared store over the user's database.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/system/screentime/knowledge_database.h"
#include "kit/system/screentime/screen_time_cache.h"
#include "kit/system/screentime/screen_time_days.h"
#include "platform/calendar/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class MacScreenTimeStore {
  public:
    static constexpr const char* queueLabel = "app.ostermere.kit.screen-time";
    static constexpr const char* recordsQueueLabel = "app.ostermere.kit.screen-time.records";
    static constexpr int mostDays = 28;

    using AccessTest = std::function<MacScreenTimeAccess(const std::string& location)>;
    template <typename T>
    using Completion = std::function<void(std::optional<T>)>;

    // `clock` stamps the cache and bounds the rows' ends; the calendar is
    // the user's current one at each request.
    MacScreenTimeStore(std::string location, platform::Clock& clock, AccessTest accessTest = defaultAccessTest);
    // The user's database, the real clock; never released.
    static MacScreenTimeStore& shared();

    const std::string& location() const { return location_; }
    ScreenTimeCache& cache() { return cache_; }

    // From the cache while younger than 5 s, else tested and stored. Any thread.
    MacScreenTimeAccess access();
    void records(platform::Date from, platform::Date to, Completion<std::vector<MacScreenTimeRecord>> completion);
    void streamCounts(Completion<std::vector<MacKnowledgeStream>> completion);

    // The calendar day holding the date.
    void summary(platform::Date date, Completion<MacScreenTimeDay> completion);
    // The last `count` days up to today (1 to 28), oldest first.
    void recentDays(int count, Completion<std::vector<MacScreenTimeDay>> completion);
    void today(Completion<MacScreenTimeDay> completion);
    // The worker behind both, on the summaries queue.
    std::optional<std::vector<MacScreenTimeDay>> summaries(const std::vector<platform::Date>& days,
                                                           const platform::Calendar& calendar);
    void invalidateCache() { cache_.invalidate(); }

  private:
    static MacScreenTimeAccess defaultAccessTest(const std::string& location);
    std::optional<std::vector<MacScreenTimeDay>> cachedDays(const std::vector<platform::Date>& days,
                                                            platform::Date now);

    std::string location_;
    platform::Clock& clock_;
    AccessTest accessTest_;
    ScreenTimeCache cache_;
    // Last, so their threads end (running what was handed over) first.
    platform::SerialQueue queue_;
    platform::SerialQueue recordsQueue_;
};

namespace MacScreenTime {

MacScreenTimeAccess access();
void records(platform::Date from, platform::Date to,
             MacScreenTimeStore::Completion<std::vector<MacScreenTimeRecord>> completion);
void streamCounts(MacScreenTimeStore::Completion<std::vector<MacKnowledgeStream>> completion);
void summary(platform::Date date, MacScreenTimeStore::Completion<MacScreenTimeDay> completion);
void recentDays(int count, MacScreenTimeStore::Completion<std::vector<MacScreenTimeDay>> completion);
void today(MacScreenTimeStore::Completion<MacScreenTimeDay> completion);
void invalidateCache();
// The shared store's cache, the one the process keeps.
ScreenTimeCache& cache();

inline constexpr const char* fullDiskAccessSettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
// Asks the workspace to open the pane, stopping at the first address it opens.
void openFullDiskAccessSettings();
void openSettings();

}  // namespace MacScreenTime

}  // namespace pellucor::kit
