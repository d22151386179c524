/*
 * Mirrors the stored keep-awake session in one process and ends it when its time is up. Starting,
 * stopping and changing the mode write to the document first; sync then reads it back, drops a
 * session that is over or from another boot, sets the end timer and publishes what is left.
 * Document changes, wakes, clock changes and the end timer lead to the same sync, and a repeat
 * with nothing new reports nothing. KeepAwakeHold stands apart: its owner passes it the mode, and
 * it keeps at most one assertion.
 */
#include "kit/timers/keep_awake.h"

#include "kit/timers/bounded_seconds.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/boot_identity.h"
#include "platform/foundation/system_clock_watch.h"

#include <unistd.h>
#include <cmath>

namespace pellucor::kit {

using platform::Date;
using Session = SharedKeepAwake::Session;

// The end is counted from the start, so 90 minutes give startedAt plus 5400 seconds, and no
// minutes give a session without an end. Zero or fewer minutes are not refused but yield a session
// that isLive already reads as over.
std::optional<Session> Session::make(std::optional<std::int64_t> minutes, Mode mode, Date startedAt, Date bootTime) {
    Session session{mode, minutes, std::nullopt, startedAt, bootTime};
    if (minutes) {
        // Checked: a count of minutes past any clock is refused, not wrapped.
        const auto seconds = checkedProduct(*minutes, 60);
        if (!seconds) return std::nullopt;
        session.until = startedAt + static_cast<double>(*seconds);
        // An end no calendar can write is past any clock too.
        if (session.until->iso8601().empty()) return std::nullopt;
    }
    return session;
}

// The end itself no longer counts as live. Boot times 45 seconds apart pass as the same boot, 61
// seconds apart do not; with no current boot to compare, only the end decides.
bool Session::isLive(Date now, std::optional<Date> currentBoot) const {
    if (until && !(*until > now)) return false;
    if (!currentBoot) return true;
    return !(std::fabs(*currentBoot - bootTime) > SharedKeepAwake::bootTolerance);
}

std::optional<SharedKeepAwake> SharedKeepAwake::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedKeepAwake value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    const Json& stored = member(json, "session");
    if (stored.is_object()) {
        Session session;
        session.mode = stringFromJson(member(stored, "mode")) == "system" ? Mode::system : Mode::display;
        session.minutes = integerFromJson(member(stored, "minutes"));
        session.until = dateFromJson(member(stored, "until"));
        session.startedAt = dateFromJson(member(stored, "startedAt")).value_or(Date::distantPast());
        // A missing boot time becomes the distant past, which matches no readable boot, so isLive
        // drops such a session.
        session.bootTime = dateFromJson(member(stored, "bootTime")).value_or(Date::distantPast());
        value.session = session;
    }
    return value;
}

Json SharedKeepAwake::toJson() const {
    Json json{{"version", version}};
    if (session) {
        Json stored{{"mode", std::string(session->mode.rawValue())},
                    {"startedAt", dateJson(session->startedAt)},
                    {"bootTime", dateJson(session->bootTime)}};
        if (session->minutes) stored["minutes"] = *session->minutes;
        if (session->until) stored["until"] = dateJson(*session->until);
        json["session"] = std::move(stored);
    }
    return json;
}

std::optional<Date> KeepAwakeShare::currentBootTime() {
    auto seconds = platform::BootIdentityReader::current()->bootTimeSeconds();
    // Without a reading, isLive skips the boot comparison and start stores the current time in its
    // place.
    if (!seconds || *seconds <= 0) return std::nullopt;
    return Date::fromUnixTime(static_cast<double>(*seconds));
}

bool KeepAwakeShare::isFamilyRunning() {
    for (const auto& application : platform::Workspace::shared().runningApplications()) {
        const auto& bundle = application->bundleIdentifier();
        if (application->processIdentifier() != ::getpid() && bundle && bundle->starts_with("app.ostermere.") &&
            !application->isTerminated())
            return true;
    }
    return false;
}

std::shared_ptr<KeepAwakeShare> KeepAwakeShare::make() { return make(Dependencies{}); }

std::shared_ptr<KeepAwakeShare> KeepAwakeShare::make(Dependencies dependencies) {
    std::shared_ptr<KeepAwakeShare> share(new KeepAwakeShare(std::move(dependencies)));
    // Not in the constructor: weak_from_this gives a usable pointer only once a shared_ptr owns
    // the share.
    share->open();
    return share;
}

void KeepAwakeShare::open() {
    document_ = SharedDocument<SharedKeepAwake>::create(std::string(SharedKeepAwake::documentName), {});
    std::weak_ptr<KeepAwakeShare> weak = weak_from_this();
    // Weak, because the share owns the document and a strong capture in its handler would keep
    // both alive.
    document_->onChange = [weak](const SharedKeepAwake&, const SharedKeepAwake&) {
        if (auto share = weak.lock()) share->sync();
    };
    sync();
    PellucorActivity& activity = dependencies_.activity ? *dependencies_.activity : PellucorActivity::shared();
    activity.onWake([weak] {
        if (auto share = weak.lock()) share->sync();
    });
    clockObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::systemClockDidChangeNotification, nullptr, [weak](const platform::Notification&) {
            if (auto share = weak.lock()) share->clockChanged();
        });
}

KeepAwakeShare::~KeepAwakeShare() {
    endTimer_.invalidate();
    if (clockObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*clockObserver_);
}

bool KeepAwakeShare::isLive(const Session& session) const {
    return session.isLive(dependencies_.now(), dependencies_.bootTime());
}

std::optional<SharedDocumentOutcome> KeepAwakeShare::start(std::optional<std::int64_t> minutes,
                                                           SharedKeepAwake::Mode mode) {
    const Date now = dependencies_.now();
    auto session = Session::make(minutes, mode, now, dependencies_.bootTime().value_or(now));
    if (!session) return std::nullopt;
    auto outcome = document_->update([&](SharedKeepAwake& value) { value.session = session; });
    sync();
    return outcome;
}

void KeepAwakeShare::setMode(SharedKeepAwake::Mode mode) {
    if (!session_.value() || session_.value()->mode == mode) return;
    const Date startedAt = session_.value()->startedAt;
    document_->update([&](SharedKeepAwake& value) {
        // The start time identifies the session, so one stored meanwhile with another start keeps
        // its own mode.
        if (value.session && value.session->startedAt == startedAt) value.session->mode = mode;
    });
    sync();
}

SharedDocumentOutcome KeepAwakeShare::stop() {
    auto outcome = document_->update([](SharedKeepAwake& value) { value.session.reset(); });
    sync();
    return outcome;
}

void KeepAwakeShare::stopUnlessFamilyRunning() {
    if (dependencies_.familyRunning() || !session_.value()) return;
    stop();
}

void KeepAwakeShare::sync() {
    auto candidate = document_->value().session;
    if (candidate && !isLive(*candidate)) {
        const Date startedAt = candidate->startedAt;
        document_->update([&](SharedKeepAwake& value) {
            if (value.session && value.session->startedAt == startedAt) value.session.reset();
        });
        // Read again, since the update may have left another session there; one that is still over
        // is hidden here even if it stays stored.
        candidate = document_->value().session;
        if (candidate && !isLive(*candidate)) candidate.reset();
    }
    // Before the comparison, because an unchanged session may still need its timer, as after
    // clockChanged.
    scheduleEnd(candidate ? candidate->until : std::nullopt);
    if (candidate == session_.value()) return;
    session_.set(candidate);
    if (onChange) onChange(candidate);
}

void KeepAwakeShare::scheduleEnd(std::optional<Date> end) {
    if (end == endsAt_ && (!end || endTimer_.isValid())) return;
    endTimer_.invalidate();
    endsAt_ = end;
    if (!end) return;
    // An end 30 seconds off gives 30.1, one already past 0.1: the delay lets the timer fire after
    // the end, when isLive is false. The interval is added to the run loop's own clock, which need
    // not agree with now().
    const double interval = std::max(*end - dependencies_.now(), 0.0) + endDelay;
    std::weak_ptr<KeepAwakeShare> weak = weak_from_this();
    endTimer_ = platform::RunLoop::main().at(platform::RunLoop::main().clock().now() + interval, endTolerance, [weak] {
        if (auto share = weak.lock()) share->sync();
    });
}

// The interval was measured by the old clock, so timer and remembered end are both dropped and
// sync measures again.
void KeepAwakeShare::clockChanged() {
    endTimer_.invalidate();
    endsAt_.reset();
    sync();
}

bool KeepAwakeHold::hold(std::optional<SharedKeepAwake::Mode> mode) {
    if ((!mode && !held_) || mode == held_) return true;
    // Released before the new one is asked for, so a refused change of mode leaves nothing held.
    if (held_) release();
    if (!mode) return true;
    if (pretends_) {
        held_ = mode;
        return true;
    }
    const char* type = *mode == SharedKeepAwake::Mode::display ? platform::preventUserIdleDisplaySleep
                                                               : platform::preventUserIdleSystemSleep;
    auto identifier = assertions_.create(type, level, name_);
    if (!identifier) return false;
    assertion_ = *identifier;
    isReal_ = true;
    held_ = mode;
    return true;
}

void KeepAwakeHold::release() {
    if (!held_) return;
    if (isReal_) (void)assertions_.release(assertion_);
    assertion_ = 0;
    held_.reset();
    isReal_ = false;
}

void KeepAwakeHold::setPretends(bool pretends) {
    const bool changed = pretends != pretends_;
    pretends_ = pretends;
    if (!changed || !held_) return;
    const auto mode = held_;
    // hold returns early for the mode already held, so the release has to come first to swap a
    // real assertion for a pretended one or back. It goes by isReal_, since pretends_ has already
    // changed.
    release();
    (void)hold(mode);
}

}  // namespace pellucor::kit
