#pragma once

// A stand-in for the settings router's places until the router is merged:
// the raw values of its sections and of its General topics, as a relaunch
// stores and restores them ("shortcuts", "general.access").

#include <algorithm>
#include <array>
#include <string_view>

namespace pellucor::MosaqSettingsPlaces {

inline constexpr std::string_view general = "general";
inline constexpr std::array<std::string_view, 7> sections = {"general", "shortcuts", "snapAreas", "layouts",
                                                             "apps",    "look",      "about"};
inline constexpr std::array<std::string_view, 9> generalTopics = {
    "access", "stageManager", "macTiling", "repeats", "anywhere", "todo", "startup", "menuBar", "welcome"};

inline bool isSection(std::string_view text) {
    return std::find(sections.begin(), sections.end(), text) != sections.end();
}
inline bool isGeneralTopic(std::string_view text) {
    return std::find(generalTopics.begin(), generalTopics.end(), text) != generalTopics.end();
}

}  // namespace pellucor::MosaqSettingsPlaces
