/*
 * Plays a haptic tap, first through multitouch actuators and, if none accepts it, through the
 * platform's performer. `perform` drops the tap when a click or key event has just happened, then
 * maps the pattern to an actuation number and hands it to `actuate`. The library is loaded on the
 * first actuation and devices are scanned for when no actuator is open; both results are kept
 * under one lock for later calls.
 */
#include "kit/ui/pellucor_haptics.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>

#include "platform/desktop/current_event.h"

namespace pellucor {

using platform::DesktopEvent;

std::optional<MultitouchActuatorFunctions> SystemHapticsLoader::loadActuators() {
    // Never closed: the entry points live as long as the process.
    void* library = dlopen(libraryPath, RTLD_NOW);
    // A missing library or entry point is an ordinary outcome: the caller gets nothing and
    // `perform` falls back to the performer.
    if (!library) return std::nullopt;
    using Create = void* (*)(std::uint64_t);
    using Open = std::int32_t (*)(void*);
    using Actuate = std::int32_t (*)(void*, std::int32_t, std::uint32_t, float, float);
    auto create = reinterpret_cast<Create>(dlsym(library, "MTActuatorCreateFromDeviceID"));
    auto open = reinterpret_cast<Open>(dlsym(library, "MTActuatorOpen"));
    auto actuate = reinterpret_cast<Actuate>(dlsym(library, "MTActuatorActuate"));
    if (!create || !open || !actuate) return std::nullopt;
    using Release = void (*)(const void*);
    // Looked up among the images already loaded in the process, and optional: if it is absent the
    // three entry points are still returned and releasing does nothing.
    auto release = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "CFRelease"));
    return MultitouchActuatorFunctions{create, open, actuate, [release](void* actuator) {
                                           if (release) release(actuator);
                                       }};
}

std::vector<std::uint64_t> SystemHapticsLoader::multitouchDeviceIDs() { return {}; }

PellucorHaptics::PellucorHaptics(std::unique_ptr<HapticsLoader> loader, platform::HapticPerformer& performer,
                                 const platform::Clock& clock, CurrentEventSource currentEvent)
    : loader_(std::move(loader)), performer_(performer), clock_(clock), currentEvent_(std::move(currentEvent)) {}

PellucorHaptics& PellucorHaptics::shared() {
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static PellucorHaptics haptics(std::make_unique<SystemHapticsLoader>(),
                                   platform::HapticFeedbackManager::defaultPerformer(), platform::Clock::real(),
                                   [] { return platform::CurrentEvent::get(); });
    return haptics;
}

std::int32_t PellucorHaptics::actuationFor(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::alignment:
            return 3;
        case HapticPattern::levelChange:
            return 4;
        default:
            return 6;
    }
}

void PellucorHaptics::perform(HapticPattern pattern) {
    // The check comes before both routes, so a suppressed tap reaches neither the actuators nor
    // the performer.
    if (clickJustHappened()) return;
    if (actuate(actuationFor(pattern))) return;
    performer_.perform(pattern, platform::HapticPerformanceTime::now);
}

bool PellucorHaptics::clickJustHappened() const {
    if (!currentEvent_) return false;
    auto event = currentEvent_();
    if (!event) return false;
    using T = DesktopEvent::Type;
    // Compared as plain integers because two of the entries are given as raw numbers.
    static constexpr std::array<int, 8> clicks = {
        int(T::leftMouseDown), int(T::leftMouseUp), int(T::rightMouseDown), int(T::rightMouseUp), 25, 26,
        int(T::keyDown),       int(T::keyUp)};
    if (std::find(clicks.begin(), clicks.end(), int(event->type)) == clicks.end()) return false;
    // The age is in seconds and the bound is strict: an event 0.05 old silences the tap, one 0.25
    // old does not.
    return clock_.uptime() - event->timestamp < clickSuppression;
}

bool PellucorHaptics::actuate(std::int32_t actuation) {
    // Held to the end, so loading, scanning and playing by different threads never overlap.
    std::lock_guard lock(lock_);
    if (!loaded_) {
        // Set before the call, so a failed load is remembered too and the loader is not asked
        // again.
        loaded_ = true;
        functions_ = loader_->loadActuators();
    }
    if (!functions_) return false;
    double now = clock_.uptime();
    // Scans at once the first time, then only while no actuator is open and more than five seconds
    // have passed: after an empty scan at 100, a call at 103 skips it and one at 106 scans again.
    if (actuators_.empty() && (!lastScan_ || now - *lastScan_ > rescanInterval)) {
        lastScan_ = now;
        std::vector<MultitouchActuatorFunctions::Actuator> opened;
        for (std::uint64_t id : loader_->multitouchDeviceIDs()) {
            auto actuator = functions_->createFromDeviceID(id);
            if (!actuator) continue;
            // Zero means opened. An actuator that was created but would not open is released here,
            // as it never enters the list.
            if (functions_->open(actuator) != 0) {
                if (functions_->release) functions_->release(actuator);
                continue;
            }
            opened.push_back(actuator);
        }
        actuators_ = std::move(opened);
    }
    // Stays false with no actuators, which sends `perform` to its fallback. In the loop the call
    // stands left of `||`; on the right, short-circuiting would skip it after the first success.
    bool accepted = false;
    // Every actuator plays, also after one has accepted.
    for (auto actuator : actuators_)
        accepted = functions_->actuate(actuator, actuation, 0, 0.0f, 0.0f) == 0 || accepted;
    return accepted;
}

std::vector<std::uint64_t> PellucorHaptics::multitouchDeviceIDs() { return loader_->multitouchDeviceIDs(); }

}  // namespace pellucor
