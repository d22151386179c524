/*
 * Sizes the window through its base constructor, then adjusts the title bar and zoom button on the
 * window that exists.
 */
#include "app/settings/mosaq_settings_window.h"

namespace pellucor {

using namespace platform::render;

MosaqSettingsWindow::MosaqSettingsWindow() : DocumentWindow(Rect(0, 0, 820, 700), settingsStyleMask) {
    setTitlebarAppearsTransparent(true);
    setTitleVisibility(TitleVisibility::hidden);
    setStandardButtonEnabled(StandardWindowButton::zoom, false);
}

}  // namespace pellucor
