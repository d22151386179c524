#pragma once

// Where the settings window stands, as the core and the lifecycle name it:
// the sidebar's seven sections and the General section's topics (raw values
// only; their titles, symbols and colours belong to the settings window),
// and a place made of a section and, in General, a topic. Its text form,
// "general.access" or "shortcuts", is what a relaunch stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layout/raw_value_enum.h"

namespace pellucor {

enum class MosaqSettingsSectionCase : std::uint8_t { general, shortcuts, snapAreas, layouts, apps, look, about };

class MosaqSettingsSection : public RawValueEnum<MosaqSettingsSection, MosaqSettingsSectionCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqSettingsSectionCase;
    static constexpr auto rawValues = rawValueTable<MosaqSettingsSectionCase>({
        {general, "general"},
        {shortcuts, "shortcuts"},
        {snapAreas, "snapAreas"},
        {layouts, "layouts"},
        {apps, "apps"},
        {look, "look"},
        {about, "about"},
    });
};

enum class MosaqGeneralTopicCase : std::uint8_t {
    mosaq,
    access,
    stageManager,
    macTiling,
    repeats,
    anywhere,
    todo,
    startup,
    menuBar,
    welcome,
};

class MosaqGeneralTopic : public RawValueEnum<MosaqGeneralTopic, MosaqGeneralTopicCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqGeneralTopicCase;
    static constexpr auto rawValues = rawValueTable<MosaqGeneralTopicCase>({
        {mosaq, "mosaq"},
        {access, "access"},
        {stageManager, "stageManager"},
        {macTiling, "macTiling"},
        {repeats, "repeats"},
        {anywhere, "anywhere"},
        {todo, "todo"},
        {startup, "startup"},
        {menuBar, "menuBar"},
        {welcome, "welcome"},
    });
};

struct MosaqSettingsPlace {
    MosaqSettingsSection section = MosaqSettingsSection::general;
    // Only in General; none there is the topic last shown.
    std::optional<MosaqGeneralTopic> topic;

    // The section's raw value, then "." and the topic's in General.
    std::string text() const;
    // Reads that form leniently, as stored text may be damaged: pieces
    // between dots (or a slash after the section), empty ones skipped; a
    // topic that is not one leaves the section alone; none when the first
    // piece names no section.
    static std::optional<MosaqSettingsPlace> fromText(std::string_view text);

    friend bool operator==(const MosaqSettingsPlace&, const MosaqSettingsPlace&) = default;
};

}  // namespace pellucor
