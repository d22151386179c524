/*
 * Models one countdown as a small state machine over running, paused and finished. A running or
 * finished timer is anchored to an end date, a paused one holds its leftover seconds instead, and
 * each transition swaps one for the other while keeping the rule that isValid() tests. Reading
 * from JSON is tolerant and fills gaps, so a caller has to ask isValid() before using the result.
 * The readings for display are computed from the stored fields and the time passed in, and change
 * nothing.
 */
#include "kit/timers/shared_timer.h"

#include "kit/timers/bounded_seconds.h"
#include "kit/timers/shared_timers.h"
#include "kit/timers/time_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellucor::kit {

using platform::Date;

SharedTimer::SharedTimer(std::optional<std::string> label, double duration, Date now,
                         std::optional<platform::UUID> ownerWidget, platform::UUID id)
    : id(id),
      label(std::move(label)),
      initialDuration(duration),
      duration(duration),
      phase(Phase::running),
      endDate(now + duration),
      createdAt(now),
      ownerWidget(ownerWidget) {}

std::optional<SharedTimer> SharedTimer::fromJson(const Json& json) {
    auto id = uuidFromJson(member(json, "id"));
    if (!json.is_object() || !id) return std::nullopt;
    SharedTimer timer;
    timer.id = *id;
    timer.label = stringFromJson(member(json, "label"));
    const auto initial = numberFromJson(member(json, "initialDuration"));
    const auto total = numberFromJson(member(json, "duration"));
    // Either length stands in for the other: a record with only "duration" 300 gets 300 for both.
    // With neither, both are 0, which isValid() refuses.
    timer.initialDuration = initial.value_or(total.value_or(0));
    timer.duration = total.value_or(initial.value_or(0));
    const auto phaseText = stringFromJson(member(json, "phase"));
    const auto phase = phaseText ? Phase::fromRawValue(*phaseText) : std::nullopt;
    timer.endDate = dateFromJson(member(json, "endDate"));
    timer.pausedRemaining = numberFromJson(member(json, "pausedRemaining"));
    const auto created = dateFromJson(member(json, "createdAt"));
    timer.finishedAt = dateFromJson(member(json, "finishedAt"));
    timer.ownerWidget = uuidFromJson(member(json, "ownerWidget"));
    timer.ringer = stringFromJson(member(json, "ringer"));
    // A missing or unknown phase is inferred from the dates. No end date means paused; with an end
    // date, the presence of finishedAt decides between finished and running.
    if (phase) {
        timer.phase = *phase;
    } else if (!timer.endDate) {
        timer.phase = Phase::paused;
    } else {
        timer.phase = timer.finishedAt ? Phase::finished : Phase::running;
        // isValid() refuses leftover seconds beside an end date, so a stray value must go or the
        // whole timer would be dropped.
        timer.pausedRemaining.reset();
    }
    // Without a stored creation date the start is worked back from the end: an end at 1000 with
    // duration 300 gives 700. A timer with no end date has nothing to work from and counts as the
    // oldest.
    timer.createdAt = created.value_or(timer.endDate ? *timer.endDate - timer.duration : Date::distantPast());
    return timer;
}

// Unset optional fields are left out rather than written as null.
Json SharedTimer::toJson() const {
    Json json = Json::object();
    json["id"] = id.uuidString();
    json["initialDuration"] = initialDuration;
    json["duration"] = duration;
    json["phase"] = std::string(phase.rawValue());
    json["createdAt"] = dateJson(createdAt);
    if (label) json["label"] = *label;
    if (endDate) json["endDate"] = dateJson(*endDate);
    if (pausedRemaining) json["pausedRemaining"] = *pausedRemaining;
    if (finishedAt) json["finishedAt"] = dateJson(*finishedAt);
    if (ownerWidget) json["ownerWidget"] = ownerWidget->uuidString();
    if (ringer) json["ringer"] = *ringer;
    return json;
}

// The two ways of storing time exclude each other: paused needs leftover seconds and no end date,
// the other phases need an end date and no leftover. A leftover of 0 is allowed, a length of 0 is
// not, and NaN or infinity fails.
bool SharedTimer::isValid() const {
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(initialDuration) || initialDuration <= 0)
        return false;
    if (phase == Phase::paused)
        return !endDate && pausedRemaining && std::isfinite(*pausedRemaining) && *pausedRemaining >= 0;
    return endDate && !pausedRemaining;
}

// Age counts from the end date, not from finishedAt, so a finish noticed late does not prolong the
// stay. At exactly finishedRetention the timer is not yet stale.
bool SharedTimer::isStale(Date now) const {
    if (phase != Phase::finished || !endDate) return false;
    return std::max(now - *endDate, 0.0) > SharedTimers::finishedRetention;
}

bool SharedTimer::isDue(Date now) const { return phase == Phase::running && endDate && *endDate - now <= dueTolerance; }

bool SharedTimer::displayOrder(const SharedTimer& lhs, const SharedTimer& rhs) {
    // Indexed by the phase's ordinal, so the entries must stay in the order of the enum cases.
    static constexpr int rank[] = {1, 2, 0};  // running, paused, finished
    const int left = rank[lhs.phase.ordinal()];
    const int right = rank[rhs.phase.ordinal()];
    if (left != right) return left < right;
    if (lhs.phase == Phase::paused) {
        if (lhs.createdAt != rhs.createdAt) return lhs.createdAt > rhs.createdAt;
    } else {
        // A missing end date sorts after every real one within the same phase.
        const Date leftEnd = lhs.endDate.value_or(Date::distantFuture());
        const Date rightEnd = rhs.endDate.value_or(Date::distantFuture());
        if (leftEnd != rightEnd) return leftEnd < rightEnd;
    }
    // The id text settles ties, so the order does not depend on where timers stand in the list.
    return lhs.id.uuidString() < rhs.id.uuidString();
}

bool SharedTimer::pause(Date now) {
    if (phase != Phase::running) return false;
    // Must be read first: remaining() depends on both the phase and the end date, which change
    // below. An overdue timer pauses with 0 left.
    pausedRemaining = remaining(now);
    endDate.reset();
    phase = Phase::paused;
    return true;
}

bool SharedTimer::resume(Date now) {
    if (phase != Phase::paused) return false;
    // The end moves by the length of the pause: 90 seconds left, resumed at 1000, ends at 1090.
    // With 0 left the timer is due at once.
    endDate = now + pausedRemaining.value_or(0);
    pausedRemaining.reset();
    phase = Phase::running;
    return true;
}

// Works from any phase and goes back to the first length, so 300 extended to 360 restarts at 300.
// Creation date, label and owner stay.
bool SharedTimer::restart(Date now) {
    duration = initialDuration;
    endDate = now + initialDuration;
    phase = Phase::running;
    pausedRemaining.reset();
    finishedAt.reset();
    ringer.reset();
    return true;
}

// The end date is kept, since overrun() and isStale() measure from it. For an end at 1000 noticed
// at 1500, finishedAt is 1500 and the overrun is already 500.
bool SharedTimer::finishIfDue(Date now, std::optional<std::string> ringerText) {
    if (!isDue(now)) return false;
    phase = Phase::finished;
    finishedAt = now;
    ringer = std::move(ringerText);
    return true;
}

bool SharedTimer::extend(double amount, Date now, double cap) {
    if (!std::isfinite(amount) || amount <= 0) return false;
    switch (phase) {
        case Phase::running: {
            if (!endDate) return false;
            const double left = *endDate - now;
            // Only the room below the cap is added: with cap 3600 and 3500 left, a request for 300
            // adds 100. An overdue timer has the whole cap as room.
            const double add = std::min(left < 0 ? cap : cap - left, amount);
            // Written as a negation so that NaN is refused along with zero and negative room.
            if (!(add > 0)) return false;
            // An overdue timer gets the whole amount from now, not from its
            // past end.
            endDate = left < 0 ? now + add : *endDate + add;
            // The length grows with the end because progress() divides by it: 60 left of 300 plus
            // 60 becomes 120 of 360.
            duration += add;
            return true;
        }
        case Phase::paused: {
            double add = 0;
            if (pausedRemaining) {
                add = std::min(cap - *pausedRemaining, amount);
                if (!(add > 0)) return false;
                pausedRemaining = *pausedRemaining + add;
            } else {
                if (amount <= cap)
                    add = amount;
                else if (cap > 0)
                    add = cap;
                else
                    return false;
                pausedRemaining = add;
            }
            duration += add;
            return true;
        }
        // A finished timer starts a new run of just the added time instead of growing the old one.
        // initialDuration stays, so a later restart() returns to the first length.
        case Phase::finished: {
            const double length = std::min(cap, amount);
            duration = length;
            endDate = now + length;
            phase = Phase::running;
            finishedAt.reset();
            ringer.reset();
            return true;
        }
    }
    return false;
}

// Refuses instead of trimming the amount: with 90 left and a minimum of 60, taking off 60 changes
// nothing, while taking off 30 works.
bool SharedTimer::shorten(double amount, Date now, double minimum) {
    if (!std::isfinite(amount) || amount <= 0) return false;
    switch (phase) {
        case Phase::running: {
            if (!endDate) return false;
            const double left = std::max(*endDate - now, 0.0);
            // The second test keeps the length above zero, as isValid() demands.
            if (left - amount < minimum || duration - amount <= 0) return false;
            endDate = *endDate - amount;
            duration -= amount;
            return true;
        }
        case Phase::paused: {
            const double left = pausedRemaining.value_or(0);
            if (left - amount < minimum || duration - amount <= 0) return false;
            pausedRemaining = left - amount;
            duration -= amount;
            return true;
        }
        case Phase::finished:
            return false;
    }
    return false;
}

double SharedTimer::remaining(Date now) const {
    switch (phase) {
        case Phase::running:
            return endDate ? std::max(*endDate - now, 0.0) : 0.0;
        case Phase::paused:
            return pausedRemaining && *pausedRemaining > 0 ? *pausedRemaining : 0.0;
        case Phase::finished:
            return 0.0;
    }
    return 0.0;
}

double SharedTimer::overrun(Date now) const {
    if (phase != Phase::finished || !endDate) return 0.0;
    return std::max(now - *endDate, 0.0);
}

double SharedTimer::progress(Date now) const {
    // Catches NaN as well as zero and negative lengths before the division.
    if (!(duration > 0)) return 1.0;
    // With 75 of 300 seconds left this gives 0.75; a finished timer has nothing left and gives 1.
    const double part = 1.0 - remaining(now) / duration;
    if (std::isnan(part)) return 1.0;  // an infinite length with infinite time left
    return std::clamp(part, 0.0, 1.0);
}

std::int64_t SharedTimer::remainingSeconds(Date now) const {
    // Rounds up, so 299.4 left reads 300 and a fresh timer shows its full length. Taking the
    // tolerance off first makes 4.005 read 4 instead of 5, and makes a running timer read 0
    // exactly when isDue() holds.
    return std::max<std::int64_t>(saturatedInteger(std::ceil(remaining(now) - dueTolerance)), 0);
}

std::int64_t SharedTimer::overrunSeconds(Date now) const {
    // Rounds down, the opposite of the time left, so half a second past the end reads 0. The
    // tolerance lets 11.995 already read 12.
    return std::max<std::int64_t>(saturatedInteger(std::floor(overrun(now) + dueTolerance)), 0);
}

std::string SharedTimer::format(std::int64_t seconds) {
    // Negative input prints as 0:00. Hours appear from 3600 on: 3599 gives 59:59 and 3725 gives
    // 1:02:05.
    const std::int64_t s = std::max<std::int64_t>(seconds, 0);
    char text[64];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return text;
}

std::string SharedTimer::text(Date now) const {
    if (phase == Phase::finished) return "+" + format(overrunSeconds(now));
    return format(remainingSeconds(now));
}

}  // namespace pellucor::kit
