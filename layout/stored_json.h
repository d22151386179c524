#pragma once

// Reading JSON that was stored or came from outside, without exceptions.
// Text nested deeper than any stored value needs is refused before it is
// parsed: copying, comparing or writing a value recurses once per level, so
// a few thousand brackets would run off the stack.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellucor {

// The deepest stored value (a layout's rectangles) nests five levels.
inline constexpr std::size_t storedJsonMaxDepth = 64;

// Whether no array or object in `text` opens more than `maxDepth` levels
// deep; brackets inside strings, escaped quotes included, do not count.
bool jsonNestsWithin(std::string_view text, std::size_t maxDepth = storedJsonMaxDepth);

// The value in `text`, or none when it is not JSON or nests too deep.
std::optional<nlohmann::json> parseStoredJson(std::string_view text);
// The same for stored bytes, which are UTF-8 text.
std::optional<nlohmann::json> parseStoredJson(std::span<const std::uint8_t> bytes);

// The text of each element of the JSON array in `text`, as it stands, with
// the spaces around it left out; none when `text` is not one JSON array.
// Checked without building the value, so an element of any depth is found:
// a list whose elements are read one by one then loses only the ones too
// deep to read, and can write their text back unchanged.
std::optional<std::vector<std::string_view>> storedJsonArrayElements(std::string_view text);

// What a from_json hook of ours throws when a value has the right JSON type
// but names nothing we know, where the message is shown as it is.
class StoredJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// T as its from_json reads it, or none when any part does not read. The
// from_json hooks throw to fail the whole document; this is where that stops.
template <typename T>
std::optional<T> readJson(const nlohmann::json& j) {
    try {
        return j.get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const StoredJsonError&) {
        return std::nullopt;
    }
}

}  // namespace pellucor
