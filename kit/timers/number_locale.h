#pragma once

// The few number conventions of a locale that the time texts use, from
// ICU's data for a locale name such as "de_DE" (empty: the process's
// default locale).

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucor::kit {

struct NumberLocale {
    std::string name;

    // "." when the locale gives none.
    std::string decimalSeparator() const;
    // With the locale's grouping ("1,234"); plain digits when it has none.
    std::string groupedInteger(std::int64_t value) const;
};

}  // namespace pellucor::kit
