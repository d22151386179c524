#pragma once

// The shared "colors" document: the twelve most recently used colours, most
// recent first, each "#" and six upper-case hexadecimal digits, no colour
// twice. Also the one-time import from the siblings' recent colours.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_json.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {

class SharedColors {
  public:
    static constexpr std::string_view documentName = "colors";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr size_t maxRecent = 12;

    std::int64_t version = currentVersion;
    std::vector<std::string> recent;

    SharedColors() = default;
    explicit SharedColors(const std::vector<std::string>& colors) : recent(normalized(colors)) {}

    static std::optional<SharedColors> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedColors&, const SharedColors&) = default;

    // Spaces and tabs trimmed, one "#" optional, then six ASCII hex digits.
    static std::optional<std::string> normalizedHex(std::string_view text);
    static std::vector<std::string> normalized(const std::vector<std::string>& colors);
    static std::vector<std::string> splitList(std::string_view text);

    void record(std::string_view color);
    void setRecent(const std::vector<std::string>& colors) { recent = normalized(colors); }
    void clear() { recent.clear(); }

    static std::vector<std::string> talmirColors(const std::optional<std::string>& text);
    static std::vector<std::vector<std::string>> veskColorLists(const std::optional<std::string>& data);
    static std::optional<std::vector<std::string>> veskColors(const Json& widget);
    static std::vector<std::string> interleaved(const std::vector<std::vector<std::string>>& lists);
    static std::optional<SharedColors> importLegacy(const std::optional<std::string>& veskData,
                                                    const std::optional<std::string>& talmirText);
    // The legacy producer over the siblings' real defaults, as seen from the
    // application `bundleIdentifier`.
    static std::optional<SharedColors> readLegacy(
        std::string_view bundleIdentifier = platform::UserDefaults::standardDomain,
        std::shared_ptr<platform::PreferencesStorage> storage = platform::PreferencesStorage::shared());
    static std::optional<platform::UserDefaults> siblingDefaults(
        std::string_view word, std::string_view bundleIdentifier = platform::UserDefaults::standardDomain,
        std::shared_ptr<platform::PreferencesStorage> storage = platform::PreferencesStorage::shared());
};

}  // namespace pellucor::kit
