#pragma once

// The look of a button whose place sets no `buttonStyle`: its label padded on
// a rounded, faintly tinted plate that darkens while pressed.

#include <memory>

#include "platform/ui/view.h"

namespace pellucor::platform::ui::detail {

struct DefaultButtonStyle : ButtonStyle {
    View makeBody(const ButtonStyleConfiguration& configuration) const override;
    static const std::shared_ptr<const ButtonStyle>& shared();
};

}  // namespace pellucor::platform::ui::detail
