/*
 * Gives each settings section its title, symbol, badge colour and search words. The first three
 * come from one constant table indexed by the section's ordinal, with the colours converted once
 * and then shared. Search words come from a switch, where the general section borrows its topics'
 * titles from the topic table.
 */
#include "app/settings/mosaq_settings_section.h"

#include <array>

#include "app/settings/mosaq_settings_topics.h"

namespace pellucor {

namespace {

// A row has no key of its own: its position in the table ties it to a section.
struct SectionLook {
    std::string_view title;
    std::string_view symbol;
    unsigned badge;  // 0xRRGGBB
};

// In case order.
constexpr std::array<SectionLook, 7> sectionLooks{{
    {"General", "gearshape.fill", 0x8E8E93},
    {"Shortcuts", "keyboard", 0x30A6C6},
    {"Snap Areas", "rectangle.dashed", 0x0A6CF0},
    {"Layouts", "rectangle.3.group", 0xFF9500},
    {"Apps", "square.grid.2x2.fill", 0x5E5CE6},
    {"Look", "paintbrush.pointed.fill", 0xFF2D55},
    {"About", "info", 0x8E8E93},
}};
// Compares the counts only. Two rows in the wrong order would still compile and swap the looks of
// their sections.
static_assert(sectionLooks.size() == MosaqSettingsSection::rawValues.size());

}  // namespace

std::string_view sectionTitle(MosaqSettingsSection section) { return sectionLooks[section.ordinal()].title; }

std::string_view sectionSymbol(MosaqSettingsSection section) { return sectionLooks[section.ordinal()].symbol; }

const platform::ui::Color& sectionTint(MosaqSettingsSection section) {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const auto tints = [] {
        std::array<platform::ui::Color, sectionLooks.size()> colors;
        for (std::size_t index = 0; index < colors.size(); ++index)
            colors[index] = platform::ui::Color::hex(sectionLooks[index].badge);
        return colors;
    }();
    return tints[section.ordinal()];
}

std::vector<std::string> sectionSearchTerms(MosaqSettingsSection section) {
    using enum MosaqSettingsSectionCase;
    switch (section.value()) {
        case general: {
            // Follows the topic titles.
            std::vector<std::string> terms;
            // A topic added to the enum becomes searchable here without another edit.
            for (MosaqGeneralTopic topic : MosaqGeneralTopic::allCases())
                terms.emplace_back(topicTitle(topic));
            terms.insert(terms.end(), {"login", "quit", "menu bar"});
            return terms;
        }
        case shortcuts:
            return {"keys", "halves", "thirds", "corners", "size picker", "todo"};
        case snapAreas:
            return {"drag", "edge", "corner", "landscape", "portrait"};
        case layouts:
            return {"save", "restore", "display"};
        case apps:
            return {"ignore", "exclude"};
        case look:
            return {"moves", "animation", "preview", "gaps"};
        case about:
            return {"version", "updates", "privacy", "licenses", "open-source", "pellucor"};
    }
    // Reached only by a value that matches no case; such a section has no extra words.
    return {};
}

}  // namespace pellucor
