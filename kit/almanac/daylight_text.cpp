/*
 * Words a length in whole minutes and a difference in whole seconds, with change() passing
 * differences of an hour or more to duration().
 */
#include "kit/almanac/daylight_text.h"

#include <cmath>

namespace pellucor {

std::string DaylightText::duration(double seconds) {
    if (!std::isfinite(seconds)) return {};
    // Rounding comes before the split into hours: 45045 seconds are 750.75 minutes, rounded to
    // 751, or "12h 31m".
    const long long n = std::llround(seconds / 60);
    const long long hours = n / 60, minutes = n % 60;
    if (std::llabs(n) >= 60) {
        if (minutes != 0) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
        return std::to_string(hours) + "h";
    }
    return std::to_string(minutes) + "m";
}

std::string DaylightText::change(double today, double yesterday) {
    const double d = today - yesterday;
    if (!std::isfinite(d)) return {};
    // The unit is chosen after rounding, so 3599.6 becomes 3600 and reads "1h".
    const long long n = static_cast<long long>(std::floor(std::abs(d) + 0.5));
    if (n < 1) return "Same as yesterday";
    std::string amount;
    if (n < 60)
        amount = std::to_string(n) + "s";
    else if (n < 3600)
        amount = std::to_string(n / 60) + "m" + (n % 60 ? " " + std::to_string(n % 60) + "s" : std::string());
    else
        amount = duration(std::abs(d));
    return amount + (d > 0 ? " longer" : " shorter") + " than yesterday";
}

}  // namespace pellucor
