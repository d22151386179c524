#pragma once

// The one place zones and calendars are made: every zone follows the
// system's zoneinfo (TZDIR when set, else /usr/share/zoneinfo), kept current
// by the system's time zone package, never the rules compiled into ICU.
// Each zone is read once per process; callers get cheap copies that share
// its transitions. Calendars made here start a day at its first midnight
// when midnight happens twice.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace pellucor::platform {

class TimeZoneFactory {
  public:
    // TZDIR when set, else /usr/share/zoneinfo.
    static std::string zoneInfoFolder();
    // The zone of that IANA name, or, when the name is what TZ holds, of
    // the zone file TZ names by path or of the rule TZ may give
    // ("EST5EDT,M3.2.0,M11.1.0", read as the C library reads it when no
    // zoneinfo file has the name); also of /etc/localtime, the system's zone
    // file. Null for a name the system's zoneinfo does not hold that is not
    // such a file or rule. A zone keeps its last rule for every year.
    static std::unique_ptr<icu::TimeZone> zone(std::string_view name);
    static bool isKnown(std::string_view name);
    // Whether a zone made here keeps one offset from `from` to `to` (ICU's
    // milliseconds, both included); false for any other zone.
    static bool keepsOneOffset(const icu::TimeZone& zone, UDate from, UDate to);

    // The machine's zone name: TZ when it names a zone or is a rule (the
    // rule is the name), else the zone /etc/localtime is a link to or a copy
    // of (by /etc/timezone), else /etc/localtime itself; "UTC" when none is
    // known. A TZ that gives a file by path is that file's zoneinfo name, or
    // the path when the file is no zoneinfo's. A TZ that is none of these is
    // said once on standard error.
    static std::string hostZoneName();
    // The zone of that name, the host's when the name is empty, UTC when the
    // name is unknown.
    static std::unique_ptr<icu::TimeZone> zoneOrHost(std::string_view name);
    // Makes the host's zone ICU's default, for whatever ICU makes without a
    // zone; called once at start, before any thread.
    static void installHostZoneAsDefault();

    // Calendars in zoneOrHost(zoneName): the locale's own kind, or Gregorian.
    static std::unique_ptr<icu::Calendar> calendar(std::string_view zoneName, const icu::Locale& locale);
    static std::unique_ptr<icu::GregorianCalendar> gregorian(std::string_view zoneName,
                                                             const icu::Locale& locale = icu::Locale::getDefault());
};

}  // namespace pellucor::platform
