#pragma once

// A short tap on the trackpad when something snaps into place or changes
// level: through the trackpad's actuator when the private multitouch library
// and a device are there, else through the platform's haptic performer.
// Silent for a tenth of a second after a mouse button or key event. Safe to
// call from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop/haptic_feedback.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/clock.h"

namespace pellucor {

using platform::HapticPattern;

// The library's three entry points, all present or none.
struct MultitouchActuatorFunctions {
    using Actuator = void*;
    std::function<Actuator(std::uint64_t deviceID)> createFromDeviceID;
    std::function<std::int32_t(Actuator)> open;
    std::function<std::int32_t(Actuator, std::int32_t actuation, std::uint32_t, float, float)> actuate;
    std::function<void(Actuator)> release;
};

// What the haptics reach of the platform: the library and the device registry.
class HapticsLoader {
  public:
    virtual ~HapticsLoader() = default;
    // Called at most once per `PellucorHaptics`.
    virtual std::optional<MultitouchActuatorFunctions> loadActuators() = 0;
    virtual std::vector<std::uint64_t> multitouchDeviceIDs() = 0;
};

// The real thing: the library opened by path, the registry's multitouch
// devices (there is no registry here, so none).
class SystemHapticsLoader : public HapticsLoader {
  public:
    static constexpr const char* libraryPath =
        "/System/Library/PrivateFrameworks/MultitouchSupport.framework/MultitouchSupport";
    std::optional<MultitouchActuatorFunctions> loadActuators() override;
    std::vector<std::uint64_t> multitouchDeviceIDs() override;
};

class PellucorHaptics {
  public:
    // The event being handled now, if any.
    using CurrentEventSource = std::function<std::optional<platform::DesktopEvent>()>;

    PellucorHaptics(std::unique_ptr<HapticsLoader> loader, platform::HapticPerformer& performer,
                    const platform::Clock& clock, CurrentEventSource currentEvent);

    // The process's haptics: the system loader, the platform's performer,
    // the real clock and the application's current event.
    static PellucorHaptics& shared();

    static constexpr double clickSuppression = 0.1;
    static constexpr double rescanInterval = 5;
    static std::int32_t actuationFor(HapticPattern pattern);

    void perform(HapticPattern pattern);
    bool clickJustHappened() const;
    // True when at least one actuator accepted the actuation.
    bool actuate(std::int32_t actuation);
    std::vector<std::uint64_t> multitouchDeviceIDs();

  private:
    std::unique_ptr<HapticsLoader> loader_;
    platform::HapticPerformer& performer_;
    const platform::Clock& clock_;
    CurrentEventSource currentEvent_;

    // The actuators, the last scan and the library, shared by every caller.
    std::mutex lock_;
    bool loaded_ = false;
    std::optional<MultitouchActuatorFunctions> functions_;
    std::vector<MultitouchActuatorFunctions::Actuator> actuators_;
    std::optional<double> lastScan_;
};

}  // namespace pellucor
