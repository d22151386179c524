#pragma once

// One occurrence of an event as the platform's calendar store gives it:
// repeating events come already expanded, one value per occurrence.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace pellucor::platform {

// A calendar colour as the store keeps it; a colour given in a form the
// store cannot read (a name, a pattern) does not convert to sRGB.
struct StoreColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool convertsToSRGB = true;

    std::optional<StoreColor> inSRGB() const { return convertsToSRGB ? std::optional(*this) : std::nullopt; }
    friend bool operator==(const StoreColor&, const StoreColor&) = default;
};

struct StoreCalendar {
    std::string title;
    std::optional<StoreColor> color;
};

// The store's participant states; only `declined` matters to the kit.
enum class ParticipantStatus { unknown = 0, pending = 1, accepted = 2, declined = 3, tentative = 4, delegated = 5 };
// The store's event states.
enum class EventStatus { none = 0, confirmed = 1, tentative = 2, canceled = 3 };

struct StoreAttendee {
    std::string address;
    bool isCurrentUser = false;
    ParticipantStatus participantStatus = ParticipantStatus::unknown;
};

// The texts of an event, one immutable copy that all its occurrences share.
struct StoreEventTexts {
    std::optional<std::string> title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    // The event's URL field, as an absolute string.
    std::optional<std::string> url;
    std::vector<StoreAttendee> attendees;
};

struct StoreEvent {
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::shared_ptr<const StoreCalendar> calendar;
    // Never null in what the store gives.
    std::shared_ptr<const StoreEventTexts> texts = std::make_shared<const StoreEventTexts>();
    std::string calendarItemIdentifier;
    std::optional<std::string> eventIdentifier;
    bool isAllDay = false;
    EventStatus status = EventStatus::none;

    const std::optional<std::string>& title() const { return texts->title; }
    const std::optional<std::string>& location() const { return texts->location; }
    const std::optional<std::string>& notes() const { return texts->notes; }
    const std::optional<std::string>& url() const { return texts->url; }
    const std::vector<StoreAttendee>& attendees() const { return texts->attendees; }
    // The texts to change, as a test or a simulation builds an event: a copy
    // of this event's own from then on.
    StoreEventTexts& editTexts() {
        auto own = std::make_shared<StoreEventTexts>(*texts);
        StoreEventTexts& editable = *own;
        texts = std::move(own);
        return editable;
    }
};

// A series, or the events of a time zone, that a bound of one read cut,
// named so that what is missing can be told.
struct StoreLeftOutSeries {
    enum class Reason {
        // Its repeats took more than its share of one read's steps or
        // occurrences.
        repeatsTooOften,
        // A rule of its repeats more often than daily on some days only,
        // which is not followed.
        ruleNotFollowed,
        // Its repeats ran past the last guard of one read's time.
        tooSlow,
        // An event that does not repeat, past the occurrences one read
        // shows (more events than that in the span).
        pastOccurrenceCap,
        // The events in a time zone of the file's own whose rules one read
        // cannot follow (`title` is the zone's name).
        zoneRules,
        // The events in a zone of the file's own past the count one read
        // makes (`title` is the zone's name).
        tooManyZones,
        // A repeat rule, or a date it adds, leaves out or moves, that does
        // not read: its occurrences are those the rest of it gives.
        unreadableRepeats,
        // Its start does not read: it is not shown.
        unreadableStart,
        // Its end or duration does not read: it is shown as a moment, or
        // as its one day.
        unreadableEnd,
    };
    std::string title;
    // The calendar's file name ("work.ics"), or its title when it was not
    // read from a file.
    std::string file;
    Reason reason = Reason::repeatsTooOften;
    // Its occurrences from this moment on are missing.
    std::optional<Date> from;
    // Seconds between repeats of the rule that was cut (1, 60, 3600), 0
    // when it repeats daily or less often.
    long long period = 0;
    friend bool operator==(const StoreLeftOutSeries&, const StoreLeftOutSeries&) = default;
};

// A calendar file that was not read, or read only in part.
struct StoreFileProblem {
    enum class Kind {
        // Larger than one file may be.
        tooLarge,
        // Could not be opened or read (`detail` says why).
        unreadable,
        // Holds no calendar.
        notCalendar,
        // Ends inside an event, as a write cut short leaves it: the whole
        // events before it are read.
        cutOff,
        // An event that is not ended before the next begins, or an end with
        // no beginning: the whole events around it are read.
        damaged,
        // A repeat rule or date that does not read: the rest of its event
        // is read.
        unreadableRepeats,
        // An event's start, end or duration that does not read: the rest of
        // the file is read.
        unreadableDates,
        // Its parse ran past the last guard of its time: the whole events
        // parsed by then are read.
        slowToParse,
        // A line of more parameters than a read takes, left out: the rest
        // is read.
        manyParameters,
        // More lines than a read parses, of the file or of one event: the
        // whole events before, and those after an event cut short, are read.
        manyLines,
        // Not read: the files before it in the folder took the bytes one
        // read of a folder parses, or ran past its last guard of time.
        pastFolderBytes,
        pastFolderTime,
        // Not read: the files before it took the lines one read of a folder
        // parses.
        pastFolderLines,
    };
    std::string file;
    Kind kind = Kind::notCalendar;
    std::string detail;
    // Read in part: its whole events are kept.
    bool partlyRead() const {
        return kind == Kind::cutOff || kind == Kind::damaged || kind == Kind::unreadableRepeats ||
               kind == Kind::unreadableDates || kind == Kind::slowToParse || kind == Kind::manyParameters ||
               kind == Kind::manyLines;
    }
    friend bool operator==(const StoreFileProblem&, const StoreFileProblem&) = default;
};

// What a read left out where one of its bounds cut it.
struct StoreOmissions {
    // Named series are kept up to this count; the rest are counted.
    static constexpr size_t maxNamedSeries = 32;

    // Occurrences from this moment on are missing: a calendar held more
    // occurrences, or rule steps, than one read takes.
    std::optional<Date> eventsFrom;
    // Calendar files not read at all: past the count of files read, too
    // large, unreadable or no calendar.
    size_t filesNotRead = 0;
    // The series cut, by name, and how many more were.
    std::vector<StoreLeftOutSeries> series;
    size_t moreSeries = 0;
    // The files among those read that were not read, or read in part.
    std::vector<StoreFileProblem> files;

    bool any() const { return eventsFrom || filesNotRead > 0 || !series.empty() || moreSeries > 0 || !files.empty(); }
    // The earlier cut of the two, the sum of the files, both lists.
    void add(const StoreOmissions& other) {
        if (other.eventsFrom && (!eventsFrom || *other.eventsFrom < *eventsFrom)) eventsFrom = other.eventsFrom;
        filesNotRead += other.filesNotRead;
        for (const auto& one : other.series)
            addSeries(one);
        moreSeries += other.moreSeries;
        files.insert(files.end(), other.files.begin(), other.files.end());
    }
    // One named the same, in the same file, for the same reason, as one
    // named already is one with it, missing from the earlier moment.
    void addSeries(StoreLeftOutSeries one) {
        if (one.from && (!eventsFrom || *one.from < *eventsFrom)) eventsFrom = one.from;
        for (auto& named : series)
            if (named.title == one.title && named.file == one.file && named.reason == one.reason &&
                named.period == one.period) {
                if (one.from && (!named.from || *one.from < *named.from)) named.from = one.from;
                return;
            }
        if (series.size() < maxNamedSeries)
            series.push_back(std::move(one));
        else
            ++moreSeries;
    }
};

}  // namespace pellucor::platform
