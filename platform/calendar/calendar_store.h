#pragma once

// The simulated Mac's calendar store: the authorisation the user gave, the
// calendars and their events, and a change notice. Calendars come from
// iCalendar files in a folder (the user's own exported calendars) or are
// added through the API. `EventStore` is the handle a program makes to read
// it; the store itself is one per process.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/calendar/ics_calendar.h"
#include "platform/calendar/store_event.h"

namespace pellucor::platform {

// Posted on the default notification centre when the store's contents change.
inline constexpr const char* EKEventStoreChangedNotification = "EKEventStoreChangedNotification";
inline constexpr const char* NSSystemClockDidChangeNotification = "NSSystemClockDidChangeNotification";
inline constexpr const char* NSSystemTimeZoneDidChangeNotification = "NSSystemTimeZoneDidChangeNotification";
inline constexpr const char* NSCalendarDayChangedNotification = "NSCalendarDayChangedNotification";

// The store's authorisation states for events, by raw value.
enum class CalendarAuthorization : int { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

class CalendarStore {
  public:
    static CalendarStore& shared();
    CalendarStore() = default;

    // A raw value: 0…4, or any other for a state this platform does not know.
    int authorizationStatus() const { return authorization_.load(); }
    void setAuthorizationStatus(int status) { authorization_.store(status); }
    // What the user answers to the next access request (yes by default).
    void setAccessAnswer(bool grants) { answer_.store(grants); }
    // Asks the user once: an undetermined state becomes full access or
    // denied; the completion runs on the caller's thread with the answer.
    void requestFullAccess(const std::function<void(bool granted)>& completion);

    // Floating times and all-day dates are read in this zone ("" for the
    // machine's).
    void setTimeZone(std::string zone);
    void setCurrentUserAddresses(std::vector<std::string> addresses);
    // The clock the last guards of each read and each parse of a file are
    // measured on; none for the reading thread's processor time.
    void setReadClock(const Clock* clock);

    // Reads the ".ics" files of the folder (not its subfolders), the first
    // `maxFiles` in name order, replacing what an earlier folder gave. Files
    // that cannot be read or hold no calendar are skipped, a damaged one
    // read for its whole events; each read's omissions name them, and count
    // those past the count. A folder not there gives no calendars
    // and is read again once it comes. Returns the number of calendars read.
    static constexpr size_t maxFiles = 256;
    // One read of a folder parses this many bytes of its files at most;
    // files past them, or past its lines, are not read. libical keeps some forty bytes for each
    // byte it parses. The seconds are a last guard far past what those bytes
    // take: files after it are not read.
    static constexpr size_t maxFolderBytes = 16 * 1024 * 1024;
    // And this many lines, each file at most its own IcsLimits::maxLines.
    static constexpr size_t maxFolderLines = 2 * IcsLimits::maxLines;
    static constexpr double folderGuardSeconds = 750.0;
    size_t loadFolder(const std::string& path);
    // Reads the folder again when one of its files changed, came or went;
    // true (and the change notice posted) when it did.
    bool reloadFolderIfChanged();
    // A calendar from iCalendar text; false when the text does not read.
    bool addCalendar(std::string_view icsText, const std::string& title);
    // A single occurrence, as a test or a simulation adds it.
    void addEvent(StoreEvent event);
    void removeAll();

    // Occurrences overlapping [start, end), calendar by calendar in the
    // order they were added, then the added events. The calendars are read
    // as one: one budget of IcsLimits::maxSteps and one cap of
    // IcsLimits::maxOccurrences over all of them, each its share.
    std::vector<StoreEvent> events(Date start, Date end) const { return read(start, end).events; }
    struct Read {
        std::vector<StoreEvent> events;
        StoreOmissions omissions;
    };
    // The same, with what the store's bounds left out.
    Read read(Date start, Date end) const;
    // A store that does not answer yet: reads wait until released.
    void setReadsHeld(bool held);
    // Reads of `events` so far.
    size_t readCount() const { return reads_.load(); }

  private:
    void postChange() const;
    const Clock* readClock() const;

    std::atomic<int> authorization_{static_cast<int>(CalendarAuthorization::notDetermined)};
    std::atomic<bool> answer_{true};
    mutable std::atomic<size_t> reads_{0};
    mutable std::mutex mutex_;
    mutable std::mutex holdMutex_;
    mutable std::condition_variable released_;
    bool held_ = false;
    std::string timeZone_;
    std::vector<std::string> currentUserAddresses_;
    std::string folder_;
    std::map<std::string, std::pair<long long, long long>> folderStamps_;
    size_t folderFilesNotRead_ = 0;
    std::vector<StoreFileProblem> folderProblems_;
    const Clock* readClock_ = nullptr;
    size_t folderMore_ = 0;
    std::vector<std::shared_ptr<IcsCalendar>> folderCalendars_;
    std::vector<std::shared_ptr<IcsCalendar>> addedCalendars_;
    std::vector<StoreEvent> addedEvents_;
};

// A program's handle on the store (made lazily, dropped when access goes).
class EventStore {
  public:
    explicit EventStore(CalendarStore& store = CalendarStore::shared());
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    std::vector<StoreEvent> events(Date start, Date end) const { return store_.events(start, end); }
    void requestFullAccess(const std::function<void(bool granted)>& completion) {
        store_.requestFullAccess(completion);
    }
    // Handles alive now, and made so far (for tests of their lifetimes).
    static int liveCount();
    static int madeCount();

  private:
    CalendarStore& store_;
};

}  // namespace pellucor::platform
