#pragma once

// The seven sections of the settings sidebar, in sidebar order, with the
// title, symbol and badge colour each row shows and the words the sidebar's
// search matches.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"
#include "platform/ui/color.h"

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

    std::string_view title() const;
    std::string_view symbol() const;
    // One opaque colour in both appearances.
    const platform::ui::Color& tint() const;
    // The words the sidebar search matches besides the title, in order.
    std::vector<std::string> searchTerms() const;
};

}  // namespace pellucor
