#pragma once

// The update channel the maker's applications follow.

#include <string_view>

namespace pellucor::UpdateChannel {

inline constexpr std::string_view name = "pellucor";

}  // namespace pellucor::UpdateChannel
