#pragma once

// Letter case as the accessory readers ignore it: the plain Latin letters,
// which is all the names and categories they compare need.

#include <string>
#include <string_view>

namespace pellucor::kit {

inline std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace pellucor::kit
