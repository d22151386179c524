/*
 * Writes a settings place as "section" or "section.topic" and reads it back, accepting a slash as
 * well as a dot.
 */
#include "app/core/settings_place.h"

#include <vector>

namespace pellucor {

std::string MosaqSettingsPlace::text() const {
    std::string place(section.rawValue());
    if (topic) place += "." + std::string(topic->rawValue());
    return place;
}

std::optional<MosaqSettingsPlace> MosaqSettingsPlace::fromText(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of("./", start), text.size());
        // Empty pieces are dropped, so "/general//" yields just "general".
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.empty()) return std::nullopt;
    const auto section = MosaqSettingsSection::fromRawValue(pieces.front());
    if (!section) return std::nullopt;
    MosaqSettingsPlace place{*section, std::nullopt};
    // Only the general section takes a topic. An unknown topic does not reject the place, and
    // pieces after the second are ignored.
    if (*section == MosaqSettingsSection::general && pieces.size() > 1)
        place.topic = MosaqGeneralTopic::fromRawValue(pieces[1]);
    return place;
}

}  // namespace pellucor
