#pragma once

// A release number of the maker's applications: dot-separated numbers and
// an optional pre-release label, ordered the way releases follow each other.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor {

struct AppVersion {
    // Most significant first; a parsed version has at least one.
    std::vector<std::int64_t> numbers;
    // The text after the first hyphen; never empty once parsed.
    std::optional<std::string> prerelease;

    // Accepts surrounding white space and a leading "v" or "V"; none for
    // anything that is not a version.
    static std::optional<AppVersion> parse(std::string_view text);

    std::string text() const;

    // Missing numbers read as 0; a labelled version comes before the same
    // numbers without one; labels compare runs of digits by their value.
    // Two versions are equal exactly when neither comes first, so "beta.02"
    // and "beta.2" are the same label.
    friend std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b);
    friend bool operator==(const AppVersion& a, const AppVersion& b) { return (a <=> b) == 0; }
};

// Labels as release labels compare: runs of ASCII digits by their numeric
// value, every other character by its code point, case-sensitive.
std::weak_ordering compareLabels(std::string_view a, std::string_view b);

}  // namespace pellucor
