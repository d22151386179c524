/*
 * Finds the Moon's phase by two separate series. One, in Julian centuries, gives the angle at an
 * instant, from which the lit fraction and the phase index follow; the other, in lunations from a
 * fixed epoch, gives the moments of new and full moon. Searches for an event guess a lunation from
 * the mean month, then step through computed events past the date. Day counts put a calendar on
 * top of that search, and the hemisphere lookup stands apart, reading a text table.
 */
#include "kit/almanac/lunar_phase.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "kit/almanac/astronomy_math.h"
#include "kit/almanac/calendar_days.h"

namespace pellucor {

using astronomy::radians;
using platform::Date;

const char* const LunarPhase::phaseNames[8] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                               "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
const char* const LunarPhase::symbolNames[8] = {
    "moonphase.new.moon",  "moonphase.waxing.crescent", "moonphase.first.quarter", "moonphase.waxing.gibbous",
    "moonphase.full.moon", "moonphase.waning.gibbous",  "moonphase.last.quarter",  "moonphase.waning.crescent"};

namespace {

// The upper bounds of phases 0 to 6: each principal phase spans one day of
// mean motion either side of its angle.
constexpr double phaseBounds[7] = {12.190749117535045, 77.80925088246495,  102.19074911753505, 167.80925088246497,
                                   192.19074911753503, 257.80925088246494, 282.19074911753506};
// New moon straddles the wrap at 360, so it needs a lower bound too: 360 less 12.19 is 347.81, and
// angles from there up share phase 0 with those below 12.19.
constexpr double lastNewMoonBound = 347.80925088246494;

// One periodic correction to an event's mean time: an amplitude in days for each kind of event,
// and the multiples of four angles summed inside its sine. The eccentricity power equals the size
// of the m multiple, so m = -1 still takes one factor of E.
struct PhaseTerm {
    double newMoon, fullMoon;
    int eccentricityPower;
    double mPrime, m, f, omega;  // multiples of the arguments
};

constexpr PhaseTerm phaseTerms[] = {
    {-0.40720, -0.40614, 0, 1, 0, 0, 0},  {+0.17241, +0.17302, 1, 0, 1, 0, 0},  {+0.01608, +0.01614, 0, 2, 0, 0, 0},
    {+0.01039, +0.01043, 0, 0, 0, 2, 0},  {+0.00739, +0.00734, 1, 1, -1, 0, 0}, {-0.00514, -0.00515, 1, 1, 1, 0, 0},
    {+0.00208, +0.00209, 2, 0, 2, 0, 0},  {-0.00111, -0.00111, 0, 1, 0, -2, 0}, {-0.00057, -0.00057, 0, 1, 0, 2, 0},
    {+0.00056, +0.00056, 1, 2, 1, 0, 0},  {-0.00042, -0.00042, 0, 3, 0, 0, 0},  {+0.00042, +0.00042, 1, 0, 1, 2, 0},
    {+0.00038, +0.00038, 1, 0, 1, -2, 0}, {-0.00024, -0.00024, 1, 2, -1, 0, 0}, {-0.00017, -0.00017, 0, 0, 0, 0, 1},
};

// Julian Day of lunation k: whole for a new moon, half for a full moon.
double eventJulianDay(double k) {
    // Subtracting the floor also works before the epoch: k = -0.5 leaves 0.5, a full moon.
    const bool full = k - std::floor(k) > 0.25;
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    const double mean = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.000000150 * T3 + 0.00000000073 * T4;
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = radians(2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3);
    const double Mp = radians(201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4);
    const double F = radians(160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4);
    const double omega = radians(124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3);
    double sum = mean;
    for (const auto& term : phaseTerms) {
        const double factor = term.eccentricityPower == 0 ? 1 : term.eccentricityPower == 1 ? E : E * E;
        const double argument = term.mPrime * Mp + term.m * M + term.f * F + term.omega * omega;
        sum += (full ? term.fullMoon : term.newMoon) * factor * std::sin(argument);
    }
    return sum;
}

// Counts mean months only, so the computed event can fall to either side of this estimate; the
// callers start one lunation away and step back towards the date.
double firstLunation(double julianDay, LunarPhase::Event event) {
    return std::floor((julianDay - 2451550.259722) / 29.530588853) + LunarPhase::rawValue(event);
}

}  // namespace

std::optional<LunarPhase::Event> LunarPhase::eventFromRawValue(double value) {
    if (value == 0.0) return Event::newMoon;
    if (value == 0.5) return Event::fullMoon;
    return std::nullopt;
}

LunarPhase::LunarPhase(double angle) : angle_(astronomy::positiveRemainder(angle, 360.0)) {}

std::optional<LunarPhase> LunarPhase::at(Date date) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    const double T = astronomy::julianCenturies(date);
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    const double D = 297.8501921 + 445267.1114034 * T - 0.0018819 * T2 + T3 / 545868 - T4 / 113065000;
    const double M = 357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000;
    const double Mp = 134.9633964 + 477198.8675055 * T + 0.0087414 * T2 + T3 / 69699 - T4 / 14712000;
    // The sines correct the mean elongation D in degrees. At T = 0 they move it from 297.85 to
    // about 302.79, past the bound 282.19, so the phase index is 7.
    const double angle = D + 6.289 * std::sin(radians(Mp)) - 2.100 * std::sin(radians(M)) +
                         1.274 * std::sin(radians(2 * D - Mp)) + 0.658 * std::sin(radians(2 * D)) +
                         0.214 * std::sin(radians(2 * Mp)) + 0.110 * std::sin(radians(D));
    return LunarPhase(angle);
}

double LunarPhase::illumination() const { return (1 - std::cos(radians(angle_))) / 2; }

int LunarPhase::illuminationPercent() const { return static_cast<int>(std::lround(illumination() * 100)); }

int LunarPhase::phaseIndex() const {
    // The negated comparison also catches NaN, which fails both tests, and gives it index 7, so
    // the name arrays are never read out of range.
    if (angle_ < phaseBounds[0] || !(angle_ < lastNewMoonBound)) return std::isnan(angle_) ? 7 : 0;
    for (int index = 1; index < 7; ++index)
        if (angle_ < phaseBounds[index]) return index;
    return 7;
}

std::optional<Date> LunarPhase::next(Event event, Date after) {
    if (!std::isfinite(after.unixTime())) return std::nullopt;
    const double jd = astronomy::julianDay(after);
    // Starting early ensures no event after the date is stepped over. Ten days past the epoch in
    // firstLunation, a new moon search starts at k = -1, passes 0 and stops at 1.
    double k = firstLunation(jd, event) - 1;
    while (jd >= eventJulianDay(k))
        k += 1;
    return astronomy::dateOfJulianDay(eventJulianDay(k));
}

std::optional<Date> LunarPhase::previous(Event event, Date before) {
    if (!std::isfinite(before.unixTime())) return std::nullopt;
    const double jd = astronomy::julianDay(before);
    // The mirror of next: for that same date it starts at k = 1, finds that event still ahead and
    // stops at 0.
    double k = firstLunation(jd, event) + 1;
    while (eventJulianDay(k) > jd)
        k -= 1;
    return astronomy::dateOfJulianDay(eventJulianDay(k));
}

int LunarPhase::daysUntil(Event event, Date from, const icu::Calendar& calendar) {
    const auto target = next(event, from);
    if (!target) return 0;
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    if (!work) return 0;
    // Both instants are taken back to the start of their day, so an event at 01:00 tomorrow is 1
    // day away even from 23:00 today, and one later today is 0.
    const auto fromStart = CalendarDays::startOfDay(*work, from);
    const auto targetStart = CalendarDays::startOfDay(*work, *target);
    if (!fromStart || !targetStart) return 0;
    return CalendarDays::daysBetween(*work, *fromStart, *targetStart).value_or(0);
}

bool LunarPhase::isSouthernHemisphere(std::string_view zone, const std::string& zoneTablePath) {
    std::ifstream file(zoneTablePath);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> fields;
        std::string_view rest = line;
        while (!rest.empty()) {
            const auto tab = rest.find('\t');
            const auto field = rest.substr(0, tab);
            if (!field.empty()) fields.push_back(field);
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        // The second column holds the latitude first, with its sign, as in -3352+15113, so a
        // leading minus means south. The first row naming the zone decides.
        if (fields.size() > 2 && fields[2] == zone) return fields[1].starts_with('-');
    }
    return false;
}

}  // namespace pellucor
