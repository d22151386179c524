/*
 * Keeps a bounded list of recent colours, latest first, and builds a first list from the
 * preferences of two sibling applications. Colour text from each source passes through
 * normalizedHex, so equal colours are equal strings and duplicates can be found by plain
 * comparison. For the import, readLegacy locates the siblings' preferences, the `vesk` and
 * `talmir` readers turn them into lists of valid colours, and importLegacy interleaves these into
 * one.
 */
#include "kit/shared/shared_colors.h"

#include "kit/shared/text_rules.h"

#include <algorithm>

namespace pellucor::kit {

namespace {

constexpr std::string_view makerPrefix = "app.ostermere.";

// Order and duplicates are kept; removing duplicates is left to `normalized`.
std::vector<std::string> validColors(const std::vector<std::string>& pieces) {
    std::vector<std::string> colors;
    for (const auto& piece : pieces)
        if (auto color = SharedColors::normalizedHex(piece)) colors.push_back(*color);
    return colors;
}

}  // namespace

// Spaces and tabs around the text and one leading "#" are optional: " ff8800" and "#FF8800" both
// give "#FF8800". Short forms such as "#abc" and a doubled "#" fail the length check.
std::optional<std::string> SharedColors::normalizedHex(std::string_view text) {
    std::string digits = trimmedSpacesAndTabs(text);
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    // ASCII digits only: fullwidth ones would break the colour form.
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    return "#" + digits;
}

// The first occurrence of a colour wins. The limit counts accepted colours, so invalid entries and
// duplicates take up no place.
std::vector<std::string> SharedColors::normalized(const std::vector<std::string>& colors) {
    std::vector<std::string> taken;
    for (const auto& entry : colors) {
        if (taken.size() == maxRecent) break;
        auto color = normalizedHex(entry);
        if (color && std::find(taken.begin(), taken.end(), *color) == taken.end()) taken.push_back(*color);
    }
    return taken;
}

std::vector<std::string> SharedColors::splitList(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        // A missing comma gives npos, the largest size_t, which `min` turns into the end of the
        // text; `start` then passes the end and stops the loop. Empty pieces are dropped, so
        // "a,,b" gives a and b.
        size_t end = std::min(text.find(',', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// None is returned just for a value that is no object. The list may be an array or one
// comma-separated string; another type leaves it empty, and array elements that are no strings are
// skipped.
std::optional<SharedColors> SharedColors::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedColors value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    const Json& recent = member(json, "recent");
    if (recent.is_array()) {
        std::vector<std::string> texts;
        for (const auto& element : recent)
            if (element.is_string()) texts.push_back(element.get<std::string>());
        value.recent = normalized(texts);
    } else if (recent.is_string()) {
        value.recent = normalized(splitList(recent.get<std::string>()));
    }
    return value;
}

Json SharedColors::toJson() const { return {{"version", version}, {"recent", recent}}; }

void SharedColors::record(std::string_view text) {
    auto color = normalizedHex(text);
    if (!color) return;
    // Erasing first makes a repeated colour move to the front instead of appearing twice.
    // Recording C into A, B, C gives C, A, B, and a new colour in a full list pushes out the last
    // one.
    std::erase(recent, *color);
    recent.insert(recent.begin(), *color);
    if (recent.size() > maxRecent) recent.resize(maxRecent);
}

std::vector<std::string> SharedColors::talmirColors(const std::optional<std::string>& text) {
    return validColors(splitList(text.value_or("")));
}

std::optional<std::vector<std::string>> SharedColors::veskColors(const Json& widget) {
    if (member(widget, "kind") != "colorPicker") return std::nullopt;
    const Json& colors = member(member(widget, "options"), "colors");
    if (!colors.is_string()) return std::nullopt;
    auto valid = validColors(splitList(colors.get<std::string>()));
    // None in place of an empty list keeps widgets without a valid colour out of veskColorLists.
    if (valid.empty()) return std::nullopt;
    return valid;
}

std::vector<std::vector<std::string>> SharedColors::veskColorLists(const std::optional<std::string>& data) {
    std::vector<std::vector<std::string>> lists;
    auto widgets = data ? parseSharedJson(*data) : std::nullopt;
    // Stricter than fromJson: a single element that is no object discards the whole data.
    if (!widgets || !widgets->is_array() ||
        !std::all_of(widgets->begin(), widgets->end(), [](const Json& w) { return w.is_object(); }))
        return lists;
    for (const auto& widget : *widgets)
        if (auto colors = veskColors(widget)) lists.push_back(std::move(*colors));
    return lists;
}

// Takes the first colour of each list, then each second one, and so on, so one long list cannot
// crowd out the others. A, B, C with D and E, F gives A, D, E, B, F, C before duplicates are
// removed and the limit applies. Invalid entries go first, so they do not use up a list's turn.
std::vector<std::string> SharedColors::interleaved(const std::vector<std::vector<std::string>>& lists) {
    std::vector<std::vector<std::string>> valid;
    size_t longest = 0;
    for (const auto& list : lists) {
        valid.push_back(validColors(list));
        longest = std::max(longest, valid.back().size());
    }
    std::vector<std::string> sequence;
    for (size_t k = 0; k < longest; ++k)
        for (const auto& list : valid)
            if (k < list.size()) sequence.push_back(list[k]);
    return normalized(sequence);
}

std::optional<SharedColors> SharedColors::importLegacy(const std::optional<std::string>& veskData,
                                                       const std::optional<std::string>& talmirText) {
    // The `talmir` list comes first and so leads each round of the interleaving.
    std::vector<std::vector<std::string>> lists = {talmirColors(talmirText)};
    for (auto& list : veskColorLists(veskData))
        lists.push_back(std::move(list));
    auto merged = interleaved(lists);
    if (merged.empty()) return std::nullopt;
    return SharedColors(merged);
}

// Swaps the application's word in the bundle identifier and keeps what follows it, so variants
// find siblings of the same variant: after the prefix, "talmir.beta" with the word "vesk" becomes
// "vesk.beta". An identifier without the prefix has no siblings.
std::optional<platform::UserDefaults> SharedColors::siblingDefaults(
    std::string_view word, std::string_view bundleIdentifier, std::shared_ptr<platform::PreferencesStorage> storage) {
    if (!bundleIdentifier.starts_with(makerPrefix)) return std::nullopt;
    const std::string_view rest = bundleIdentifier.substr(makerPrefix.size());
    const size_t dot = rest.find('.');
    const std::string_view ownWord = rest.substr(0, dot);
    const std::string_view tail = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
    const std::string domain = ownWord == word ? std::string(bundleIdentifier)
                                               : std::string(makerPrefix) + std::string(word) + std::string(tail);
    return platform::UserDefaults::suite(domain, std::move(storage));
}

// Each source is optional. With neither present, importLegacy receives two empty values and
// returns none.
std::optional<SharedColors> SharedColors::readLegacy(std::string_view bundleIdentifier,
                                                     std::shared_ptr<platform::PreferencesStorage> storage) {
    std::optional<std::string> veskData, talmirText;
    if (auto vesk = siblingDefaults("vesk", bundleIdentifier, storage)) {
        if (auto data = vesk->data("widgets")) veskData = std::string(data->begin(), data->end());
    }
    if (auto talmir = siblingDefaults("talmir", bundleIdentifier, storage))
        talmirText = talmir->string("talmir.colorpicker.recent");
    return importLegacy(veskData, talmirText);
}

}  // namespace pellucor::kit
