#pragma once

// Repairs of the tree libical parses a calendar file into, before its events
// are read: the properties it dropped as unreadable, the calendar objects put
// end to end in one file joined into one with each keeping its own zones, and
// the component a cut parse left short. Stateless; internal to the calendar
// files' reading.

#include <libical/ical.h>

#include <cstddef>

namespace pellucor::platform {

struct IcsParsedTree {
    IcsParsedTree() = delete;

    // What of an event libical dropped as unreadable: it leaves an error
    // naming the property in its place.
    struct Lost {
        // A repeat rule, or a date it adds, leaves out or moves.
        bool repeats = false;
        bool start = false;
        // Its end or duration.
        bool end = false;

        bool any() const { return repeats || start || end; }
    };
    static Lost lost(icalcomponent* event);

    // The calendar of a parsed file. A file may hold several calendar
    // objects one after another (two files put end to end): the components
    // of every one are moved into the first, whose name and colour are the
    // file's, each object's zones kept its own.
    static icalcomponent* joined(icalcomponent* parsed);

    // Drops the last component of the file's calendar object `index`: the
    // one the parse cut short.
    static void dropLastComponent(icalcomponent* parsed, size_t index);
};

}  // namespace pellucor::platform
