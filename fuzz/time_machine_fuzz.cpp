// The backup tool's status and destination lists, the backup preferences and
// the hardware report on any bytes: each reads as a record or nothing, and
// what it gives keeps its own rules (progress a fraction while running, time
// left above zero, the situation and disk name defined, a trimmed model).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/system/health/mac_about.h"
#include "kit/system/health/time_machine.h"

using namespace pellucor::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TimeMachineReading reading;
    reading.status = TimeMachineParse::status(bytes);
    if (const auto& status = reading.status) {
        if (status->progress && (!status->running || !(*status->progress >= 0 && *status->progress <= 1))) std::abort();
        if (status->timeRemaining && !(*status->timeRemaining > 0)) std::abort();
        TimeMachineParse::phaseTitle(status->phase);
    }
    reading.destinations = TimeMachineParse::destinations(bytes);
    if (const auto preferences = pellucor::platform::decodePropertyList(bytes)) {
        reading.lastBackup = TimeMachineParse::lastBackup(*preferences);
        reading.canReadPreferences = true;
    }
    reading.situation();
    reading.diskName();

    const auto [model, chip] = MacAbout::parseHardware(bytes);
    for (const auto& text : {model, chip}) {
        if (text && (text->empty() || text->front() == ' ' || text->back() == ' ' || text->front() == '\t' ||
                     text->back() == '\t'))
            std::abort();
    }
    return 0;
}
