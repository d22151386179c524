/*
 * Turns property lists from the backup tool and its preferences into plain values, and derives
 * from them the one situation and disk name to show. Bytes go through topDictionary, then member
 * lookups, then the coercions, where a missing member travels as a null pointer and ends as an
 * absent value. So one bad field costs only itself, while bytes without a dictionary at the top
 * give no result at all. The helpers hand out pointers into the parsed dictionary, which has to
 * outlive them.
 */
#include "kit/system/health/time_machine.h"

#include <locale.h>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kit/system/batteries/lower_cased.h"

namespace pellucor::kit {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

// The pointer leads into the dictionary and holds only as long as that is alive and unchanged.
const PropertyValue* member(const PropertyDictionary& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// Only real text counts: a number under the key gives none and is not converted.
std::optional<std::string> text(const PropertyDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

// A list whose every element is a dictionary, else none.
std::optional<std::vector<const PropertyDictionary*>> dictionaries(const PropertyValue* value) {
    if (!value || !value->asArray()) return std::nullopt;
    std::vector<const PropertyDictionary*> out;
    for (const auto& element : *value->asArray()) {
        // One stray element voids the list, so callers never see part of it.
        if (!element.asDictionary()) return std::nullopt;
        out.push_back(element.asDictionary());
    }
    return out;
}

std::optional<PropertyDictionary> topDictionary(std::string_view bytes) {
    auto parsed = platform::readPropertyList(bytes);
    if (!parsed || !parsed.value().asDictionary()) return std::nullopt;
    // Copied out because the parsed result ends with this function, while the callers keep
    // pointers into the dictionary.
    return *parsed.value().asDictionary();
}

// The whole text as a number in the C locale, whatever the process's.
std::optional<double> cNumber(const std::string& text) {
    // Without the check for empty text, "" would pass as 0: strtod_l would stop at the start,
    // which is also the end.
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    // Plain strtod follows the process locale and would stop at the point of "0.25" where a comma
    // is the separator. The locale object is made once and kept for the life of the process.
    static const locale_t cLocale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cLocale);
    // The number must reach the end of the text, which refuses "12 MB" and "0.25 ". Leading space
    // needs its own check because strtod_l skips it silently.
    if (end != text.c_str() + text.size() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    return value;
}

}  // namespace

TimeMachineReading::Situation TimeMachineReading::situation() const {
    // The order is the rule: a later line counts only when all earlier ones failed. The
    // destinations test is true only for a list that was read and is empty; an unread one falls
    // through to the question of access.
    if (status && status->running) return Situation::running;
    if (lastBackup) return Situation::backedUp;
    if (destinations && destinations->empty()) return Situation::notSetUp;
    if (canReadPreferences) return Situation::noBackupsYet;
    return Situation::needsAccess;
}

std::optional<std::string> TimeMachineReading::diskName() const {
    if (!destinations || destinations->empty()) return std::nullopt;
    // Asking for an id first matters: two absent optionals compare equal, so a destination without
    // an id would otherwise match a status without one. A match ends the search even when its name
    // is absent.
    if (status && status->destinationID) {
        for (const auto& destination : *destinations)
            if (destination.id == status->destinationID) return destination.name;
    }
    for (const auto& destination : *destinations)
        if (destination.isLast) return destination.name;
    return destinations->front().name;
}

std::optional<bool> TimeMachineParse::flag(const PropertyValue* value) {
    if (!value) return std::nullopt;
    if (const auto* boolean = value->asBool()) return *boolean;
    if (const auto* integer = value->asInteger()) return *integer != 0;
    if (const auto* real = value->asReal()) return *real != 0;
    // Any other text is a definite false, not an absent value, so "yes" is false.
    if (const auto* string = value->asString()) return *string == "1" || lowerCased(*string) == "true";
    return std::nullopt;
}

std::optional<double> TimeMachineParse::number(const PropertyValue* value) {
    if (!value) return std::nullopt;
    // Text takes the strict, locale-free path.
    if (const auto* string = value->asString()) return cNumber(*string);
    return value->readNumber();
}

std::optional<double> TimeMachineParse::fraction(const PropertyValue* value) {
    const auto read = number(value);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!read || !(*read >= 0 && *read <= 1)) return std::nullopt;
    return read;
}

std::optional<std::int64_t> TimeMachineParse::byteCount(const PropertyValue* value) {
    const auto read = number(value);
    // "inf", "nan" and "1e30" read as numbers but name no count; converting
    // them would be undefined.
    if (!read || !std::isfinite(*read) || *read >= 9223372036854775808.0 || *read < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(*read);
}

std::optional<TimeMachineStatus> TimeMachineParse::status(std::string_view bytes) {
    const auto top = topDictionary(bytes);
    if (!top) return std::nullopt;
    // Stands in for a missing or mistyped Progress, so the lookups below need no null checks. It
    // is static because progress is a reference to it.
    static const PropertyDictionary none;
    const auto* progressValue = member(*top, "Progress");
    const auto& progress = progressValue && progressValue->asDictionary() ? *progressValue->asDictionary() : none;

    TimeMachineStatus status;
    status.running = flag(member(*top, "Running")).value_or(false);
    status.phase = text(*top, "BackupPhase");
    if (status.running) {
        // An out-of-range nested value counts as missing, so the top one gets its turn.
        status.progress = fraction(member(progress, "Percent"));
        if (!status.progress) status.progress = fraction(member(*top, "Percent"));
    }
    status.bytesCopied = byteCount(member(progress, "bytes"));
    status.bytesTotal = byteCount(member(progress, "totalBytes"));
    // Zero, negative and NaN all fail this test and leave the time absent.
    if (const auto remaining = number(member(progress, "TimeRemaining")); remaining && *remaining > 0)
        status.timeRemaining = remaining;
    status.destinationID = text(*top, "DestinationID");
    return status;
}

std::optional<std::vector<TimeMachineDestination>> TimeMachineParse::destinations(std::string_view bytes) {
    const auto top = topDictionary(bytes);
    if (!top) return std::nullopt;
    std::vector<TimeMachineDestination> out;
    // The loop keeps the vector that value_or returns, while its pointers lead into top, which
    // lives to the end of the function. A missing or mixed list is treated as empty, so the answer
    // is then an empty vector and not none.
    for (const auto* element :
         dictionaries(member(*top, "Destinations")).value_or(std::vector<const PropertyDictionary*>{}))
        out.push_back(destination(*element));
    return out;
}

TimeMachineDestination TimeMachineParse::destination(const PropertyDictionary& dictionary) {
    return {text(dictionary, "ID"), text(dictionary, "Name"), text(dictionary, "Kind"),
            flag(member(dictionary, "LastDestination")).value_or(false)};
}

std::optional<platform::Date> TimeMachineParse::lastBackup(const PropertyDictionary& preferences) {
    std::optional<platform::Date> latest;
    for (const auto* destination :
         dictionaries(member(preferences, "Destinations")).value_or(std::vector<const PropertyDictionary*>{})) {
        const auto* dates = member(*destination, "SnapshotDates");
        if (!dates || !dates->asArray()) continue;
        // Dates are gathered first and compared only once the whole list has proved good, so a
        // list that fails halfway has no influence on the result.
        std::vector<platform::Date> found;
        bool allDates = true;
        for (const auto& element : *dates->asArray()) {
            if (!element.asDate()) {
                allDates = false;
                break;
            }
            found.push_back(*element.asDate());
        }
        if (!allDates) continue;
        // Lists need not be sorted, since every date is compared with the latest so far.
        for (const auto date : found)
            if (!latest || *latest < date) latest = date;
    }
    return latest;
}

// Comparison is exact, and names not listed here read as "Preparing", like no phase at all.
std::string TimeMachineParse::phaseTitle(const std::optional<std::string>& phase) {
    if (!phase) return "Preparing";
    if (*phase == "Copying") return "Backing up";
    if (*phase == "ThinningPostBackup" || *phase == "Finishing" || *phase == "DeletingOldBackups") return "Finishing";
    if (*phase == "Stopping") return "Stopping";
    return "Preparing";
}

}  // namespace pellucor::kit
