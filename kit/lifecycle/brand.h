#pragma once

// The maker's identity, shared by all of its applications.

#include <string_view>

namespace pellucor::Brand {

inline constexpr std::string_view name = "Pellucor";
inline constexpr std::string_view maker = "Pellucor";
// Every bundle identifier of the maker's applications starts so, dot included.
inline constexpr std::string_view bundlePrefix = "app.ostermere.";

}  // namespace pellucor::Brand
