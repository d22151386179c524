#pragma once

// What the backup service says: its current status and destinations from the
// backup tool's property lists, the latest backup from its preferences, the
// one situation a view shows for them, and the texts of a reading. The
// parsers are pure and take any bytes: what does not read is absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/property_value.h"

namespace pellucor::kit {

struct TimeMachineStatus {
    bool running = false;
    std::optional<std::string> phase;
    std::optional<double> progress;
    std::optional<std::int64_t> bytesCopied;
    std::optional<std::int64_t> bytesTotal;
    std::optional<double> timeRemaining;
    std::optional<std::string> destinationID;
    bool operator==(const TimeMachineStatus&) const = default;
};

struct TimeMachineDestination {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> kind;
    bool isLast = false;
    bool operator==(const TimeMachineDestination&) const = default;
};

struct TimeMachineReading {
    enum class Situation { running, backedUp, notSetUp, noBackupsYet, needsAccess };

    std::optional<TimeMachineStatus> status;
    // None: the list could not be read; empty: there are none.
    std::optional<std::vector<TimeMachineDestination>> destinations;
    std::optional<platform::Date> lastBackup;
    bool canReadPreferences = false;
    bool operator==(const TimeMachineReading&) const = default;

    Situation situation() const;
    std::optional<std::string> diskName() const;
};

namespace TimeMachineParse {
std::optional<TimeMachineStatus> status(std::string_view bytes);
std::optional<std::vector<TimeMachineDestination>> destinations(std::string_view bytes);
TimeMachineDestination destination(const platform::PropertyDictionary& dictionary);
std::optional<platform::Date> lastBackup(const platform::PropertyDictionary& preferences);

std::optional<bool> flag(const platform::PropertyValue* value);
std::optional<double> number(const platform::PropertyValue* value);
std::optional<double> fraction(const platform::PropertyValue* value);
// A byte count: the number without its fraction, none when it is not a
// finite number inside the 64-bit range.
std::optional<std::int64_t> byteCount(const platform::PropertyValue* value);

std::string phaseTitle(const std::optional<std::string>& phase);
}  // namespace TimeMachineParse

}  // namespace pellucor::kit
