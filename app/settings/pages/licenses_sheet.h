#pragma once

// The window that carries the open-source notices as a sheet on the settings
// window. It is made afresh for every showing, reads the notices then, and
// goes with its notices once it has ended. Escape ends it, as "Done" does.

#include <memory>

#include "platform/render/window.h"

namespace pellucor {

class LicensesSheet : public platform::render::Window {
  public:
    static constexpr platform::Size contentSize{700, 500};
    static constexpr platform::Size minimumSize{560, 360};

    LicensesSheet();

    // Attaches a new sheet to `window`, unless it already has one.
    static void present(platform::render::Window& window);

    // Ends the sheet: through its parent when it has one, else by ordering out.
    void cancelOperation();
    void sendEvent(const platform::DesktopEvent& event) override;
};

}  // namespace pellucor
