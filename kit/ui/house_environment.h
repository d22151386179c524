#pragma once

// Environment entries shared by the kit's settings views and the pages built
// from them: the spacing of the stack of modules around a view (so labels
// and notes can undo it), and a tint for setting controls.

#include <optional>

#include "platform/ui/color.h"
#include "platform/ui/environment.h"

namespace pellucor {

inline const platform::ui::EnvironmentKey<double> moduleStackSpacing{"moduleStackSpacing", 0};
inline const platform::ui::EnvironmentKey<std::optional<platform::ui::Color>> settingTint{"settingTint", std::nullopt};

}  // namespace pellucor
