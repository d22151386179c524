#pragma once

// The few number conventions of a locale that the time texts read, from
// ICU's data for a locale name such as "de_DE" (empty: the process's
// default locale).

#include <string>
#include <string_view>

namespace pellucor::kit {

struct NumberLocale {
    std::string name;

    // "." when the locale gives none.
    std::string decimalSeparator() const;
};

}  // namespace pellucor::kit
