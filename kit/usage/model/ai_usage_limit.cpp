/*
 * Turns a limit's window length into display text and compares limits by value, with names
 * compared as Unicode text rather than raw bytes.
 */
#include "kit/usage/model/ai_usage_limit.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace pellucor::kit {

std::string AIUsageLimit::windowName() const {
    if (name) return *name;
    if (!windowMinutes) return "Usage";
    const std::int64_t minutes = *windowMinutes;
    // The exact cases come before the divisions that would also match them: 10080 would otherwise
    // read "7 days", 1440 "1 days" and 60 "1 hours". A length of 4320 falls through to "3 days",
    // and 90 to "90 minutes".
    if (minutes == 300) return "5 hours";
    if (minutes == 1440) return "24 hours";
    if (minutes == 10080) return "This week";
    if (minutes % 1440 == 0) return std::to_string(minutes / 1440) + " days";
    if (minutes == 60) return "1 hour";
    if (minutes % 60 == 0) return std::to_string(minutes / 60) + " hours";
    return std::to_string(minutes) + " minutes";
}

bool aiUsageSameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a || *a == *b) return true;
    // The bytes differ, but an accented letter may be one code point or a base letter plus a
    // combining accent; NFC makes both the same. An ICU failure counts as unequal.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return false;
    const icu::UnicodeString left = nfc->normalize(icu::UnicodeString::fromUTF8(*a), status);
    const icu::UnicodeString right = nfc->normalize(icu::UnicodeString::fromUTF8(*b), status);
    return U_SUCCESS(status) && left == right;
}

bool operator==(const AIUsageLimit& a, const AIUsageLimit& b) {
    return a.used == b.used && a.windowMinutes == b.windowMinutes && a.resetsAt == b.resetsAt &&
           aiUsageSameText(a.name, b.name) && a.notStarted == b.notStarted;
}

}  // namespace pellucor::kit
