#pragma once

// Joins texts into a list the way the user's locale writes one ("a, b, and
// c" or "a, b, or c" in English), in the standard width. An empty list gives
// an empty text; a text that cannot be formatted falls back to ", ".

#include <optional>
#include <string>
#include <vector>

namespace pellucor::platform {

struct ListFormatter {
    ListFormatter() = delete;

    enum class Kind { conjunction, disjunction };

    // `locale` none: the user's (the process's default) locale.
    static std::string format(const std::vector<std::string>& items, Kind kind,
                              const std::optional<std::string>& locale = std::nullopt);
    static std::string conjunction(const std::vector<std::string>& items) { return format(items, Kind::conjunction); }
    static std::string disjunction(const std::vector<std::string>& items) { return format(items, Kind::disjunction); }
};

}  // namespace pellucor::platform
