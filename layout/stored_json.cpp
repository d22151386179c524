#include "layout/stored_json.h"

namespace pellucor {

namespace {

// Calls `visit` with each character of `text` outside its strings and its
// position, until `visit` answers false; escaped quotes stay inside.
template <typename Visit>
void forEachOutsideStrings(std::string_view text, Visit visit) {
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (!visit(c, i)) {
            return;
        }
    }
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmedJsonSpace(std::string_view text) {
    while (!text.empty() && isJsonSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isJsonSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool jsonNestsWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool within = true;
    forEachOutsideStrings(text, [&](char c, std::size_t) {
        if (c == '[' || c == '{') {
            if (++depth > maxDepth) within = false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Unbalanced closers are the parser's to refuse.
            --depth;
        }
        return within;
    });
    return within;
}

std::optional<std::vector<std::string_view>> storedJsonArrayElements(std::string_view text) {
    // The parser checks without recursing when it builds nothing; after it,
    // brackets and quotes are known to pair up.
    if (!nlohmann::json::accept(text.begin(), text.end())) return std::nullopt;
    text = trimmedJsonSpace(text);
    if (text.empty() || text.front() != '[') return std::nullopt;
    std::vector<std::string_view> elements;
    std::size_t depth = 0;
    std::size_t start = 1;
    bool closed = false;
    forEachOutsideStrings(text.substr(1), [&](char c, std::size_t offset) {
        const std::size_t i = offset + 1;
        if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            auto element = trimmedJsonSpace(text.substr(start, i - start));
            // Only "[]" has nothing between its brackets.
            if (!element.empty() || c == ',') elements.push_back(element);
            start = i + 1;
            closed = c == ']';
        }
        return !closed;
    });
    // The parser takes a NUL for the end of the text; whatever follows it
    // is no part of the list.
    if (!closed || !trimmedJsonSpace(text.substr(start)).empty()) return std::nullopt;
    return elements;
}

std::optional<nlohmann::json> parseStoredJson(std::string_view text) {
    if (!jsonNestsWithin(text)) return std::nullopt;
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<nlohmann::json> parseStoredJson(std::span<const std::uint8_t> bytes) {
    return parseStoredJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace pellucor
