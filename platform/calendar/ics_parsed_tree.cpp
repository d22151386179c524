/*
 * Reworks the component tree libical has parsed: it drops a component that was cut short, joins
 * several calendar objects into the first, and tells from libical's error notes which parts of an
 * event were lost. Joining makes clashing zone names distinct first and moves the components
 * after. Dropping finds a calendar by its place among the parsed ones, so it has to come before
 * joining, which empties all but the first.
 */
#include "platform/calendar/ics_parsed_tree.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/time_zone_factory.h"

namespace pellucor::platform {

namespace {

// The zone names of a file's later calendar objects that an earlier one
// defines otherwise are made their own ("Office (2)") before the objects
// are joined, each object's times read in its own zones; a zone defined
// again alike (invitations of one sender put end to end) is dropped, the
// first one serving all; a name the platform knows is the platform's zone
// in every object, and keeps its name. `defined` holds each name's text.
void renameClashingZones(icalcomponent* calendar, std::map<std::string, std::string>& defined, size_t index) {
    std::map<std::string, std::string> own;
    // Collected here and removed after the loop, as removing a component during the walk would
    // disturb libical's iterator.
    std::vector<icalcomponent*> repeated;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        const char* text = id ? icalproperty_get_tzid(id) : nullptr;
        if (!text) continue;
        // The `_r` form returns memory the caller owns, hence the free below.
        char* written = icalcomponent_as_ical_string_r(c);
        std::string definition = written ? written : "";
        std::free(written);
        if (const auto found = defined.find(text); found != defined.end() && found->second == definition)
            repeated.push_back(c);
        else
            own.emplace(text, std::move(definition));
    }
    for (icalcomponent* c : repeated) {
        icalcomponent_remove_component(calendar, c);
        icalcomponent_free(c);
    }
    std::map<std::string, std::string> renamed;
    for (const auto& [tzid, definition] : own) {
        // Zones whose text matched went to `repeated`, so a name found in both maps here stands
        // for two different definitions.
        if (!defined.count(tzid) || TimeZoneFactory::isKnown(tzid)) continue;
        // `index` counts from 0, so a clashing "Office" in the second object (index 1) becomes
        // "Office (2)".
        std::string name = tzid + " (" + std::to_string(index + 1) + ")";
        // The object's own names are not in `defined` yet, so both maps are searched for a name
        // already taken.
        while (defined.count(name) || own.count(name))
            name += "'";
        defined.emplace(name, definition);
        renamed.emplace(tzid, name);
    }
    // `insert` keeps entries that exist, so later objects are compared with the first definition
    // of a name.
    defined.insert(own.begin(), own.end());
    if (renamed.empty()) return;
    // Every TZID of the object's components, their alarms' and zones' too.
    std::vector<icalcomponent*> pending{calendar};
    while (!pending.empty()) {
        icalcomponent* component = pending.back();
        pending.pop_back();
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            // A zone's own TZID and the TZID parameters that refer to it change together;
            // otherwise the object's times would be read in the earlier object's zone of that
            // name.
            if (icalproperty_isa(p) == ICAL_TZID_PROPERTY) {
                const char* tzid = icalproperty_get_tzid(p);
                if (auto found = renamed.find(tzid ? tzid : ""); found != renamed.end())
                    icalproperty_set_tzid(p, found->second.c_str());
            }
            for (icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER); parameter;
                 parameter = icalproperty_get_next_parameter(p, ICAL_TZID_PARAMETER)) {
                const char* tzid = icalparameter_get_tzid(parameter);
                if (auto found = renamed.find(tzid ? tzid : ""); found != renamed.end())
                    icalparameter_set_tzid(parameter, found->second.c_str());
            }
        }
        for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            pending.push_back(c);
    }
}

}  // namespace

// libical leaves an X-LIC-ERROR property in a component for a property it could not parse, and its
// message names that property. The flags add up over all the event's messages; those inside its
// alarms are not looked at.
IcsParsedTree::Lost IcsParsedTree::lost(icalcomponent* event) {
    Lost lost;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string_view message = text ? text : "";
        const auto names = [&](std::initializer_list<std::string_view> properties) {
            return std::any_of(properties.begin(), properties.end(),
                               [&](std::string_view name) { return message.find(name) != std::string_view::npos; });
        };
        // The leading space makes the whole name match: "X-RRULE property" does not count as
        // RRULE.
        lost.repeats = lost.repeats ||
                       names({" RRULE property", " RDATE property", " EXDATE property", " RECURRENCE-ID property"});
        lost.start = lost.start || names({" DTSTART property"});
        lost.end = lost.end || names({" DTEND property", " DURATION property"});
    }
    return lost;
}

// Gives null when there is no calendar. The result is `parsed` itself or still a child of it, so
// `parsed` goes on owning the tree and must outlive the result.
icalcomponent* IcsParsedTree::joined(icalcomponent* parsed) {
    if (!parsed || icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT) return parsed;
    std::vector<icalcomponent*> calendars;
    for (icalcomponent* c = icalcomponent_get_first_component(parsed, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(parsed, ICAL_VCALENDAR_COMPONENT))
        calendars.push_back(c);
    if (calendars.empty()) return nullptr;
    std::map<std::string, std::string> definedZones;
    // Runs over every object before anything moves: once the components share one calendar,
    // nothing tells which object a zone name came from.
    for (size_t k = 0; k < calendars.size(); ++k)
        renameClashingZones(calendars[k], definedZones, k);
    for (size_t k = 1; k < calendars.size(); ++k) {
        // Listed first, because moving a child changes the list being walked. Only components
        // move; the later calendars' own properties, such as a name, stay behind.
        std::vector<icalcomponent*> children;
        for (icalcomponent* c = icalcomponent_get_first_component(calendars[k], ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendars[k], ICAL_ANY_COMPONENT))
            children.push_back(c);
        for (icalcomponent* child : children) {
            // A component has one parent at a time, so it is detached before it is added to the
            // first calendar.
            icalcomponent_remove_component(calendars[k], child);
            icalcomponent_add_component(calendars.front(), child);
        }
    }
    return calendars.front();
}

// `index` counts the calendar objects from 0 and plays no part when `parsed` is itself the
// calendar. An index past the last object, or a calendar without components, changes nothing.
void IcsParsedTree::dropLastComponent(icalcomponent* parsed, size_t index) {
    if (!parsed) return;
    icalcomponent* calendar = parsed;
    if (icalcomponent_isa(parsed) != ICAL_VCALENDAR_COMPONENT) {
        calendar = icalcomponent_get_first_component(parsed, ICAL_VCALENDAR_COMPONENT);
        for (size_t k = 0; calendar && k < index; ++k)
            calendar = icalcomponent_get_next_component(parsed, ICAL_VCALENDAR_COMPONENT);
    }
    if (!calendar) return;
    icalcomponent* last = nullptr;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        last = c;
    if (!last) return;
    // Removing only detaches the component; it is freed after that, so the calendar keeps no
    // pointer to freed memory.
    icalcomponent_remove_component(calendar, last);
    icalcomponent_free(last);
}

}  // namespace pellucor::platform
