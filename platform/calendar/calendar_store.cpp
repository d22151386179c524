/*
 * Loads calendars from a folder or from text, keeps them with single added events, and answers
 * reads for a span of time by merging the occurrences of both. Loading lists the folder, parses
 * its files within shared bounds and then swaps the result in under mutex_. Reading first waits
 * until reads are not held, then keeps mutex_ while the calendars share one budget. What a load
 * left out is stored beside the calendars and handed out again with each read. Changes to the
 * contents post a notice once mutex_ has been released, and EventStore handles forward to the
 * store and count themselves.
 */
#include "platform/calendar/calendar_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/calendar/ics_read_zones.h"
#include "platform/foundation/files.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::platform {

namespace {

// Goes up and down with the handles, while madeStores only goes up. Both are atomic because
// handles may be made and dropped on different threads.
std::atomic<int> liveStores{0};
std::atomic<int> madeStores{0};

// Entries of a folder looked at, at most: a folder of a million files is
// listed in bounded time.
constexpr size_t maxFolderEntries = 65536;

// The folder's ".ics" files by path, with size and modification time: the
// first `maxFiles` in name order, and how many more there are.
struct FolderStamps {
    // Ordered by path, so comparing two listings does not depend on the order in which the file
    // system returns entries.
    std::map<std::string, std::pair<long long, long long>> files;
    size_t more = 0;
};

// A folder that cannot be opened sets the error at once, so the loop never runs and the result is
// empty, the same as for a folder without calendar files.
FolderStamps stampsOf(const std::string& folder) {
    FolderStamps stamps;
    std::error_code error;
    size_t seen = 0;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (++seen > maxFolderEntries) break;
        const auto& path = entry->path();
        if (path.extension() != ".ics" || !entry->is_regular_file(error)) continue;
        const auto size = entry->file_size(error);
        const auto time = entry->last_write_time(error);
        if (error) {
            error.clear();
            // The error is cleared before going on, or the file that vanished between listing and
            // asking would be left to trouble the loop's own test.
            continue;
        }
        stamps.files[path.string()] = {static_cast<long long>(size),
                                       static_cast<long long>(time.time_since_epoch().count())};
        if (stamps.files.size() > CalendarStore::maxFiles) {
            // The last path in order goes as soon as there is one too many, so the map never holds
            // more than maxFiles + 1. With 300 files, 256 stay and `more` ends at 44, whatever
            // order they came in.
            stamps.files.erase(std::prev(stamps.files.end()));
            ++stamps.more;
        }
    }
    return stamps;
}

// Why a file could not be read, in words.
std::string unreadableReason(const OSError& error) {
    // These codes come from readFile, and the words become the detail of an unreadable file's
    // problem.
    switch (error.code) {
        case EACCES:
        case EPERM:
            return "no read permission";
        case EINVAL:
            return "not a regular file";
        case ENOENT:
            return "gone while being read";
        default:
            return std::strerror(error.code);
    }
}

// The calendars read as one, under one budget of steps and one cap on
// occurrences: each in turn its share of what the ones before it left;
// then those their share cut, again, with what the others left over.
std::vector<IcsCalendar::Occurrences> readAsOne(const std::vector<const IcsCalendar*>& calendars, DateInterval span,
                                                IcsCalendar::Reading reading) {
    size_t stepsLeft = IcsLimits::maxSteps;
    size_t occurrencesLeft = IcsLimits::maxOccurrences;
    std::vector<IcsCalendar::Occurrences> results(calendars.size());
    struct Share {
        size_t steps;
        size_t occurrences;
    };
    std::vector<Share> shares(calendars.size());
    // What is left is split evenly among the calendars still to come, so anything one does not use
    // passes to the later ones. With 900 steps and three calendars the first gets 300; if it
    // spends 100, the second gets 800 / 2 = 400.
    auto shareOf = [&](size_t sharers) { return Share{stepsLeft / sharers, occurrencesLeft / sharers}; };
    auto readWith = [&](size_t k, Share share) {
        reading.steps = share.steps;
        reading.maxOccurrences = share.occurrences;
        // Remembered so that the second pass can tell whether a new share is really larger.
        shares[k] = share;
        results[k] = calendars[k]->occurrences(span, reading);
        // Clamped because these are unsigned: a calendar that spent more than was left would
        // otherwise wrap the budget round to a huge number.
        stepsLeft -= std::min(stepsLeft, results[k].stepsSpent);
        occurrencesLeft -= std::min(occurrencesLeft, results[k].events.size());
    };
    std::vector<size_t> cut;
    for (size_t k = 0; k < calendars.size(); ++k) {
        readWith(k, shareOf(calendars.size() - k));
        if (results[k].shareSpent) cut.push_back(k);
    }
    for (size_t i = 0; i < cut.size(); ++i) {
        const size_t k = cut[i];
        // A second reading replaces the first, so what the first used is handed back before the
        // new share is worked out. With 100 steps and two calendars, one cut at its 50 and the
        // other spending 10, 40 are left; 40 + 50 gives the cut one 90.
        occurrencesLeft += results[k].events.size();
        stepsLeft += results[k].stepsSpent;
        Share share = shareOf(cut.size() - i);
        // Dividing among several cut calendars can give less than this one has already used, so
        // the share is raised to at least that much.
        share.occurrences = std::max(share.occurrences, results[k].events.size());
        share.steps = std::max(share.steps, results[k].stepsSpent);
        // Read again only with more of one and no less of the other.
        const bool more = share.steps > shares[k].steps || share.occurrences > shares[k].occurrences;
        if (more && share.steps >= shares[k].steps && share.occurrences >= shares[k].occurrences) {
            readWith(k, share);
        } else {
            // The first result stands, so what it used is taken off again before the next cut
            // calendar's share is worked out.
            occurrencesLeft -= results[k].events.size();
            stepsLeft -= std::min(stepsLeft, results[k].stepsSpent);
        }
    }
    return results;
}

}  // namespace

// Made on the first call; the language guarantees that this happens once even when several threads
// call together.
CalendarStore& CalendarStore::shared() {
    static CalendarStore store;
    return store;
}

void CalendarStore::requestFullAccess(const std::function<void(bool granted)>& completion) {
    int expected = static_cast<int>(CalendarAuthorization::notDetermined);
    const int answer = answer_.load() ? static_cast<int>(CalendarAuthorization::fullAccess)
                                      : static_cast<int>(CalendarAuthorization::denied);
    // Succeeds only while the state is undetermined, so a decision already made, or one set
    // through setAuthorizationStatus, is not overwritten. The completion then reports the state as
    // it stands, not the answer just prepared.
    authorization_.compare_exchange_strong(expected, answer);
    if (completion) completion(authorization_.load() == static_cast<int>(CalendarAuthorization::fullAccess));
}

void CalendarStore::setReadsHeld(bool held) {
    {
        // The flag changes under the mutex the waiting read checks it with, so the wake-up cannot
        // fall between that check and the wait.
        std::lock_guard lock(holdMutex_);
        held_ = held;
    }
    released_.notify_all();
}

void CalendarStore::setTimeZone(std::string zone) {
    std::lock_guard lock(mutex_);
    timeZone_ = std::move(zone);
}

// The pointer is kept as given and not owned, so the clock must outlive its use here. It reaches
// files at the next load and occurrences at the next read.
void CalendarStore::setReadClock(const Clock* clock) {
    std::lock_guard lock(mutex_);
    readClock_ = clock;
}

const Clock* CalendarStore::readClock() const {
    std::lock_guard lock(mutex_);
    return readClock_;
}

void CalendarStore::setCurrentUserAddresses(std::vector<std::string> addresses) {
    std::lock_guard lock(mutex_);
    currentUserAddresses_ = std::move(addresses);
}

// Listing and parsing run without mutex_, so reads go on with the old calendars until the new set
// is swapped in whole. Bounds are checked from cheap to costly: listed size, time, size as read,
// then lines. A file that does not fit is skipped and charged nothing, so a smaller one later in
// name order may still be read.
size_t CalendarStore::loadFolder(const std::string& path) {
    const Clock* clock = readClock();
    const Clock& parseClock = clock ? *clock : icsThreadTimeClock();
    const double parseUntil = parseClock.uptime() + folderGuardSeconds;
    size_t bytesLeft = maxFolderBytes;
    size_t linesLeft = maxFolderLines;
    auto stamps = stampsOf(path);
    std::vector<std::shared_ptr<IcsCalendar>> calendars;
    std::vector<StoreFileProblem> problems;
    size_t notRead = stamps.more;
    for (const auto& [file, stamp] : stamps.files) {
        const std::filesystem::path name(file);
        auto problem = [&](StoreFileProblem::Kind kind, std::string detail = {}) {
            problems.push_back({name.filename().string(), kind, std::move(detail)});
            // A partly read file is named among the problems but not counted as unread, since its
            // calendar is kept.
            if (!problems.back().partlyRead()) ++notRead;
        };
        if (stamp.first > static_cast<long long>(IcsLimits::maxBytes)) {
            problem(StoreFileProblem::Kind::tooLarge);
            continue;
        }
        if (stamp.first > static_cast<long long>(bytesLeft)) {
            problem(StoreFileProblem::Kind::pastFolderBytes);
            continue;
        }
        if (parseClock.uptime() >= parseUntil) {
            problem(StoreFileProblem::Kind::pastFolderTime);
            continue;
        }
        // Regular files only, never blocking: a FIFO put in place after the
        // folder was listed is refused, not waited on.
        auto text = readFile(file, IcsLimits::maxBytes);
        if (!text) {
            if (text.error().code == EFBIG)
                problem(StoreFileProblem::Kind::tooLarge);
            else
                problem(StoreFileProblem::Kind::unreadable, unreadableReason(text.error()));
            continue;
        }
        // Its size as read: the file may have grown since it was listed.
        if (text->size() > bytesLeft) {
            problem(StoreFileProblem::Kind::pastFolderBytes);
            continue;
        }
        // Its lines, as far as the file's own bound parses them.
        size_t lines = 0;
        // Counting stops at maxLines, so no file is charged more than that. Two files at the bound
        // use up the folder's 2 * maxLines, and a third with any line break is refused.
        for (const char *at = text->data(), *end = at + text->size(); lines < IcsLimits::maxLines;) {
            const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
            if (!found) break;
            at = static_cast<const char*>(found) + 1;
            ++lines;
        }
        if (lines > linesLeft) {
            problem(StoreFileProblem::Kind::pastFolderLines);
            continue;
        }
        bytesLeft -= text->size();
        linesLeft -= lines;
        // For "work.ics" the title is "work" and the file name "work.ics".
        auto parsed = IcsCalendar::read(*text, name.stem().string(), name.filename().string(), clock);
        // A calendar may come with a problem: it is then both reported and kept. Without a
        // calendar the problem is notCalendar, whatever the parser said.
        if (parsed.problem || !parsed.calendar)
            problem(parsed.calendar ? *parsed.problem : StoreFileProblem::Kind::notCalendar);
        if (parsed.calendar) calendars.push_back(std::move(parsed.calendar));
    }
    const size_t count = calendars.size();
    {
        std::lock_guard lock(mutex_);
        folder_ = path;
        folderStamps_ = std::move(stamps.files);
        folderFilesNotRead_ = notRead;
        folderProblems_ = std::move(problems);
        folderMore_ = stamps.more;
        folderCalendars_ = std::move(calendars);
    }
    // Posted after the lock is released, since an observer that reads the store from within the
    // notice needs mutex_ itself.
    postChange();
    return count;
}

// Compares a new listing with the one stored by the last load. Past maxFiles only the number of
// files is compared.
bool CalendarStore::reloadFolderIfChanged() {
    std::string folder;
    {
        std::lock_guard lock(mutex_);
        folder = folder_;
        if (folder.empty()) return false;
        const auto stamps = stampsOf(folder);
        if (stamps.files == folderStamps_ && stamps.more == folderMore_) return false;
    }
    // Called outside the lock because loadFolder takes mutex_ itself, and a std::mutex cannot be
    // locked twice by one thread.
    loadFolder(folder);
    return true;
}

bool CalendarStore::addCalendar(std::string_view icsText, const std::string& title) {
    auto calendar = IcsCalendar::read(icsText, title, {}, readClock()).calendar;
    if (!calendar) return false;
    {
        std::lock_guard lock(mutex_);
        addedCalendars_.push_back(std::move(calendar));
    }
    postChange();
    return true;
}

void CalendarStore::addEvent(StoreEvent event) {
    {
        std::lock_guard lock(mutex_);
        addedEvents_.push_back(std::move(event));
    }
    postChange();
}

// Forgets the folder's path too, so reloadFolderIfChanged returns false until another load. The
// zone, addresses, clock and authorisation stay.
void CalendarStore::removeAll() {
    {
        std::lock_guard lock(mutex_);
        folder_.clear();
        folderStamps_.clear();
        folderFilesNotRead_ = 0;
        folderProblems_.clear();
        folderMore_ = 0;
        folderCalendars_.clear();
        addedCalendars_.clear();
        addedEvents_.clear();
    }
    postChange();
}

CalendarStore::Read CalendarStore::read(Date start, Date end) const {
    // libical walks a calendar with iterators kept in it, so reads take turns.
    {
        // Waits on a mutex of its own, so a held read does not block loading, adding or the
        // setters.
        std::unique_lock hold(holdMutex_);
        released_.wait(hold, [this] { return !held_; });
    }
    ++reads_;
    std::lock_guard lock(mutex_);
    // Steps and maxOccurrences are not set here; readAsOne fills them in for each calendar.
    const IcsCalendar::Reading reading{timeZone_, currentUserAddresses_, readClock_};
    Read out;
    out.omissions.filesNotRead = folderFilesNotRead_;
    out.omissions.files = folderProblems_;
    std::vector<const IcsCalendar*> calendars;
    for (const auto* list : {&folderCalendars_, &addedCalendars_})
        for (const auto& calendar : *list)
            calendars.push_back(calendar.get());
    for (auto& occurrences : readAsOne(calendars, {start, end}, reading)) {
        out.events.insert(out.events.end(), std::make_move_iterator(occurrences.events.begin()),
                          std::make_move_iterator(occurrences.events.end()));
        out.omissions.add(occurrences.leftOut);
    }
    for (const auto& event : addedEvents_) {
        // An event without a start or an end is let through for any span. For 9:00 to 10:00, an
        // event from 8:00 to 9:00 is out, one from 10:00 is out, and one of no length at 9:00 is
        // in through the last test.
        if (!event.startDate || !event.endDate ||
            (*event.startDate < end && (*event.endDate > start || *event.startDate >= start)))
            out.events.push_back(event);
    }
    return out;
}

void CalendarStore::postChange() const {
    NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification, this);
}

EventStore::EventStore(CalendarStore& store) : store_(store) {
    ++liveStores;
    ++madeStores;
}

EventStore::~EventStore() { --liveStores; }

int EventStore::liveCount() { return liveStores.load(); }
int EventStore::madeCount() { return madeStores.load(); }

}  // namespace pellucor::platform
