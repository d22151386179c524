/*
 * Answers screen-time requests from a cache where it can and from the database otherwise. Public
 * calls check the cache or the access state on the caller's thread, then hand database work to one
 * of two serial queues: one for day summaries, one for records and stream counts, so a long
 * records read does not delay summaries. `summaries` is the step that fills the summary cache, and
 * both `summary` and `recentDays` end there on a miss. The free functions at the end forward to
 * one shared store.
 */
#include "kit/system/screentime/mac_screen_time.h"

#include <algorithm>
#include <memory>

#include "platform/desktop/workspace.h"

namespace pellucor::kit {

namespace {

// Later addresses are fallbacks, tried only while the workspace reports that it did not open the
// one before.
void openFirst(std::initializer_list<const char*> addresses) {
    for (const char* address : addresses)
        if (platform::Workspace::shared().openURL(address)) return;
}

}  // namespace

// The given clock serves the cache stamps and row limits, while the queues run on the real clock,
// so a substituted clock does not affect them.
MacScreenTimeStore::MacScreenTimeStore(std::string location, platform::Clock& clock, AccessTest accessTest)
    : location_(std::move(location)),
      clock_(clock),
      accessTest_(std::move(accessTest)),
      queue_(queueLabel, platform::Clock::real()),
      recordsQueue_(recordsQueueLabel, platform::Clock::real()) {}

// Kept on the heap and never deleted, so no destructor runs at exit while a queue may still be
// working with the store.
MacScreenTimeStore& MacScreenTimeStore::shared() {
    static MacScreenTimeStore* store = new MacScreenTimeStore(MacScreenTime::storeURL(), platform::Clock::real());
    return *store;
}

MacScreenTimeAccess MacScreenTimeStore::defaultAccessTest(const std::string& location) {
    return MacScreenTime::checkAccess(location);
}

// The time is taken before the test, so the remembered answer ages from when the test began, not
// from when it ended.
MacScreenTimeAccess MacScreenTimeStore::access() {
    const platform::Date now = clock_.now();
    if (const auto cached = cache_.cachedAccess(now)) return *cached;
    const MacScreenTimeAccess value = accessTest_(location_);
    cache_.storeAccess(value, now);
    return value;
}

// A refusal completes at once on the caller's thread, before anything is queued. Otherwise the job
// uses `this`, so the store must outlive it. `now` is read when the job runs, so time spent
// waiting in the queue does not make fresh rows look too far ahead.
void MacScreenTimeStore::records(platform::Date from, platform::Date to,
                                 Completion<std::vector<MacScreenTimeRecord>> completion) {
    if (access() != MacScreenTimeAccess::granted) return completion(std::nullopt);
    recordsQueue_.async([this, from, to, completion = std::move(completion)] {
        completion(MacScreenTime::readRecords(location_, from, to, clock_.now()));
    });
}

void MacScreenTimeStore::streamCounts(Completion<std::vector<MacKnowledgeStream>> completion) {
    if (access() != MacScreenTimeAccess::granted) return completion(std::nullopt);
    recordsQueue_.async(
        [this, completion = std::move(completion)] { completion(MacScreenTime::readStreamCounts(location_)); });
}

// All or nothing: a single stale or missing day gives none, and the caller then reads the whole
// list. The summaries come back in the order of `days`.
std::optional<std::vector<MacScreenTimeDay>> MacScreenTimeStore::cachedDays(const std::vector<platform::Date>& days,
                                                                            platform::Date now) {
    std::vector<MacScreenTimeDay> found;
    for (const platform::Date day : days) {
        auto summary = cache_.cachedSummary(day, now);
        if (!summary) return std::nullopt;
        found.push_back(std::move(*summary));
    }
    return found;
}

// Any instant of a day leads to the same cache key, the start of that day. The calendar is
// captured with the job, so the day is read with the calendar that set its start, even if the
// user's settings change in between.
void MacScreenTimeStore::summary(platform::Date date, Completion<MacScreenTimeDay> completion) {
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::Date day = calendar.startOfDay(date);
    if (auto cached = cache_.cachedSummary(day, clock_.now())) return completion(std::move(cached));
    queue_.async([this, day, calendar, completion = std::move(completion)] {
        const auto result = summaries({day}, calendar);
        completion(result && !result->empty() ? std::optional(result->front()) : std::nullopt);
    });
}

void MacScreenTimeStore::recentDays(int count, Completion<std::vector<MacScreenTimeDay>> completion) {
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::Date today = calendar.startOfDay(clock_.now());
    // A count of 0 or less becomes 1 and 100 becomes 28. For 7 the offsets run from -6 to 0, which
    // puts today last.
    const int days = std::clamp(count, 1, mostDays);
    std::vector<platform::Date> list;
    for (int offset = -(days - 1); offset <= 0; ++offset) {
        // Brought back to the start of the day after the shift, because a clock change can make a
        // day begin at another hour than today does. Cache keys have to be exact day starts.
        if (const auto date = calendar.adding(platform::CalendarUnit::day, offset, today))
            list.push_back(calendar.startOfDay(*date));
    }
    if (auto cached = cachedDays(list, clock_.now())) return completion(std::move(cached));
    queue_.async([this, list = std::move(list), calendar, completion = std::move(completion)] {
        completion(summaries(list, calendar));
    });
}

void MacScreenTimeStore::today(Completion<MacScreenTimeDay> completion) {
    summary(clock_.now(), std::move(completion));
}

// Runs on the summaries queue, so requests take turns. It returns none when access is refused or
// the database gave no answer, and then stores no summary, which leaves the next request free to
// try again.
std::optional<std::vector<MacScreenTimeDay>> MacScreenTimeStore::summaries(const std::vector<platform::Date>& days,
                                                                           const platform::Calendar& calendar) {
    // One instant stamps everything this request stores: the moment its work
    // began, before the database was read.
    const platform::Date now = clock_.now();
    // Checked again, since an earlier job in the queue may have stored these very days while this
    // one waited.
    if (auto cached = cachedDays(days, now)) return cached;
    // Calls the test directly and not `access()`, so a permission changed within the last seconds
    // counts now. Storing the state lets `access()` report the same answer.
    const MacScreenTimeAccess state = accessTest_(location_);
    cache_.storeAccess(state, now);
    if (state != MacScreenTimeAccess::granted) return std::nullopt;
    auto result = MacScreenTime::readSummaries(location_, days, now, calendar);
    if (!result) return std::nullopt;
    for (const MacScreenTimeDay& day : *result)
        cache_.storeSummary(day, now);
    return result;
}

// The first call that reaches the shared store, here or in the functions below, also creates it
// and fixes the database path for the life of the process.
MacScreenTimeAccess MacScreenTime::access() { return MacScreenTimeStore::shared().access(); }

void MacScreenTime::records(platform::Date from, platform::Date to,
                            MacScreenTimeStore::Completion<std::vector<MacScreenTimeRecord>> completion) {
    MacScreenTimeStore::shared().records(from, to, std::move(completion));
}

void MacScreenTime::streamCounts(MacScreenTimeStore::Completion<std::vector<MacKnowledgeStream>> completion) {
    MacScreenTimeStore::shared().streamCounts(std::move(completion));
}

void MacScreenTime::summary(platform::Date date, MacScreenTimeStore::Completion<MacScreenTimeDay> completion) {
    MacScreenTimeStore::shared().summary(date, std::move(completion));
}

void MacScreenTime::recentDays(int count, MacScreenTimeStore::Completion<std::vector<MacScreenTimeDay>> completion) {
    MacScreenTimeStore::shared().recentDays(count, std::move(completion));
}

void MacScreenTime::today(MacScreenTimeStore::Completion<MacScreenTimeDay> completion) {
    MacScreenTimeStore::shared().today(std::move(completion));
}

void MacScreenTime::invalidateCache() { MacScreenTimeStore::shared().invalidateCache(); }

ScreenTimeCache& MacScreenTime::cache() { return MacScreenTimeStore::shared().cache(); }

void MacScreenTime::openFullDiskAccessSettings() {
    openFirst({fullDiskAccessSettingsURL,
               "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles"});
}

void MacScreenTime::openSettings() {
    openFirst({"x-apple.systempreferences:com.apple.Screen-Time-Settings.extension",
               "x-apple.systempreferences:com.apple.preference.screentime"});
}

}  // namespace pellucor::kit
