/*
 * Turns a script's duration into seconds by taking off its unit, admitting only digits and points,
 * and then letting the standard parser judge the number.
 */
#include "app/program/script/script_duration.h"

#include <cctype>
#include <cmath>
#include <string>

namespace pellucor {

std::optional<double> parseDuration(std::string_view text) {
    std::string number(text);
    double scale = 1;
    // Tested before the plain "s", which "300ms" also ends in; 300 × 0.001 gives 0.3.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
        scale = 0.001;
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    }
    if (number.empty()) return std::nullopt;
    // Keeps out what `stod` would accept: signs, leading space, exponents, hex, "inf".
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return std::nullopt;
    try {
        std::size_t used = 0;
        double value = std::stod(number, &used);
        // "1.2.3" stops after three characters of five.
        if (used != number.size() || !std::isfinite(value)) return std::nullopt;
        return value * scale;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace pellucor
