#pragma once

// The settings window itself: 820 × 700 of content, titled, closable,
// miniaturisable and resizable, its content running under a see-through
// title bar with the title hidden, and its zoom button disabled.

#include "platform/render/document_window.h"

namespace pellucor {

class MosaqSettingsWindow : public platform::render::DocumentWindow {
  public:
    static constexpr unsigned settingsStyleMask =
        platform::render::WindowStyle::titled | platform::render::WindowStyle::closable |
        platform::render::WindowStyle::miniaturizable | platform::render::WindowStyle::resizable |
        platform::render::WindowStyle::fullSizeContentView;
    static_assert(settingsStyleMask == 0x800F);

    MosaqSettingsWindow();
};

}  // namespace pellucor
