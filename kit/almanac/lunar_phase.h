#pragma once

// The Moon's phase: the angle from new moon, the lit fraction, one of eight
// names with its symbol, and the instants of the new and full moons around
// a date. The hemisphere test reads the system's zone table on each call.

#include <optional>
#include <string>
#include <string_view>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

class LunarPhase {
  public:
    // The raw value is the event's place in a lunation.
    enum class Event { newMoon, fullMoon };
    static double rawValue(Event event) { return event == Event::newMoon ? 0.0 : 0.5; }
    static std::optional<Event> eventFromRawValue(double value);

    static constexpr double synodicMonth = 29.530588853;
    static const char* const phaseNames[8];
    static const char* const symbolNames[8];

    // From any angle in degrees, brought into [0, 360).
    explicit LunarPhase(double angle);
    // The phase at an instant; absent for an instant that is not finite.
    static std::optional<LunarPhase> at(platform::Date date);

    double angle() const { return angle_; }
    double illumination() const;
    int illuminationPercent() const;
    bool isWaxing() const { return angle_ < 180; }
    int phaseIndex() const;
    std::string_view name() const { return phaseNames[phaseIndex()]; }
    std::string_view symbolName() const { return symbolNames[phaseIndex()]; }

    // The first event strictly after, and the last at or before, a date.
    // Absent for an instant that is not finite.
    static std::optional<platform::Date> next(Event event, platform::Date after);
    static std::optional<platform::Date> previous(Event event, platform::Date before);
    // Whole calendar days from the date's day to the next event's day in the
    // calendar's time zone; 0 when the calendar cannot count them.
    static int daysUntil(Event event, platform::Date from, const icu::Calendar& calendar);

    // Whether the zone's reference point in the zone table lies south of the
    // equator; false whenever the table cannot say.
    static bool isSouthernHemisphere(std::string_view zone,
                                     const std::string& zoneTablePath = "/usr/share/zoneinfo/zone.tab");

    friend bool operator==(const LunarPhase&, const LunarPhase&) = default;

  private:
    double angle_ = 0;
};

}  // namespace pellucor
