#pragma once

// How the seven sections of the settings sidebar look, in sidebar order: the
// title, symbol and badge colour each row shows and the words the sidebar's
// search matches. The sections themselves are the core's (`settings_place.h`).

#include <string>
#include <string_view>
#include <vector>

#include "app/core/settings_place.h"
#include "platform/ui/color.h"

namespace pellucor {

std::string_view sectionTitle(MosaqSettingsSection section);
std::string_view sectionSymbol(MosaqSettingsSection section);
// One opaque colour in both appearances.
const platform::ui::Color& sectionTint(MosaqSettingsSection section);
// The words the sidebar search matches besides the title, in order.
std::vector<std::string> sectionSearchTerms(MosaqSettingsSection section);

}  // namespace pellucor
