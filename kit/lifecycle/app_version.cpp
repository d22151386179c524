/*
 * Reads version text into numbers and an optional prerelease label, writes it back, and orders
 * versions. `parse` accepts all of the text or nothing, while the ordering compares numbers first
 * and turns to `compareLabels` only when they tie and both sides have a label.
 */
#include "kit/lifecycle/app_version.h"

#include <charconv>

#include "kit/shared/text_rules.h"

namespace pellucor {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with one optional leading plus sign, and a value that fits.
std::optional<std::int64_t> component(std::string_view text) {
    // from_chars takes no plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!isDigit(c)) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 9223372036854775807 passes, one more is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "010" against "9" becomes "10" against "9", and the longer run wins. One zero is kept, so "000"
// equals "0".
std::weak_ordering digitRuns(std::string_view a, std::string_view b) {
    // By value, however long: leading zeros go, then the longer run is larger.
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::size_t runEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

}  // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view given) {
    // `text` and `release` are views into this string, so it must outlive them.
    const std::string trimmed = kit::trimmedWhitespaceAndNewlines(given);
    std::string_view text = trimmed;
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Only the first hyphen splits: "1.0-rc-2" has the label "rc-2".
    auto hyphen = text.find('-');
    std::string_view release = text.substr(0, hyphen);
    if (release.empty()) return std::nullopt;

    AppVersion version;
    for (std::size_t start = 0;;) {
        auto dot = release.find('.', start);
        auto value = component(release.substr(start, dot == std::string_view::npos ? dot : dot - start));
        // An empty piece fails too, so "1..2" and "1." are refused.
        if (!value) return std::nullopt;
        version.numbers.push_back(*value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A hyphen with nothing after it leaves the label unset.
    if (hyphen != std::string_view::npos && hyphen + 1 < text.size())
        version.prerelease = std::string(text.substr(hyphen + 1));
    return version;
}

// Gives the normal form, not the input: "v01.2" comes back as "1.2".
std::string AppVersion::text() const {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += '.';
        out += std::to_string(numbers[i]);
    }
    if (prerelease) out += "-" + *prerelease;
    return out;
}

std::weak_ordering compareLabels(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs compare as whole numbers, which puts "beta2" before "beta10".
        if (isDigit(a[i]) && isDigit(b[j])) {
            auto aEnd = runEnd(a, i), bEnd = runEnd(b, j);
            if (auto order = digitRuns(a.substr(i, aEnd - i), b.substr(j, bEnd - j)); order != 0) return order;
            i = aEnd;
            j = bEnd;
            continue;
        }
        // UTF-8 bytes order as their code points do.
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x <=> y;
        ++i;
        ++j;
    }
    // What is left over decides, not the total length, since "01" and "1" tie at different
    // positions. "beta" comes before "beta1".
    return (a.size() - i) <=> (b.size() - j);
}

std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b) {
    auto length = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < length; ++i) {
        // Missing numbers count as 0, so 1.2 and 1.2.0 are equivalent.
        std::int64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
        std::int64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) return x <=> y;
    }
    // The sides are swapped on purpose: for 1.0-beta against 1.0 this compares false with true, so
    // the prerelease comes first.
    if (!a.prerelease || !b.prerelease) return b.prerelease.has_value() <=> a.prerelease.has_value();
    return compareLabels(*a.prerelease, *b.prerelease);
}

}  // namespace pellucor
