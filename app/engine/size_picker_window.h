#pragma once

// The size picker's floating panel: clear, shadowless and non-activating at
// pop-up-menu level, on every space, without window animation, kept when
// closed, always drawn in the active look. Key
// downs go to `onKey` first and are consumed when it handles them; losing key
// status is told to `onResign`.

#include <cstdint>
#include <functional>

#include "platform/render/window.h"

namespace pellucor {

class SizePickerWindow : public platform::render::Panel {
  public:
    static constexpr Size contentSize{400, 300};
    // Every space, transient, out of the window cycle, beside full-screen windows.
    static constexpr unsigned collectionBehaviorBits = 1 | 8 | 64 | 256;

    SizePickerWindow();

    bool takesKey = true;
    // Virtual key code and whether shift is held; answers whether it was handled.
    std::function<bool(std::uint16_t, bool)> onKey;
    std::function<void()> onResign;

    bool canBecomeKeyWindow() const override { return takesKey; }
    bool canBecomeMainWindow() const { return false; }
    bool _hasActiveAppearance() const { return true; }
    bool _hasActiveAppearanceIgnoringKeyFocus() const { return true; }

    void sendEvent(const platform::DesktopEvent& event) override;
    void resignedKey() override;
};

}  // namespace pellucor
