/*
 * Strips a window of its title and background so that views can paint its body instead. The glass
 * and rim default to the same 30-point radius that the window reports through `_cornerRadius`;
 * change them together, or the painted outline no longer follows the window's corners.
 */
#include "kit/ui/house_settings_window.h"

namespace pellucor {

using namespace platform::ui;
using platform::render::TitlebarSeparatorStyle;
using platform::render::TitleVisibility;
using platform::render::Toolbar;
using platform::render::ToolbarStyle;

HouseSettingsWindow::HouseSettingsWindow(double contentWidth, double contentHeight, std::string toolbarIdentifier)
    : Window(Rect(0, 0, contentWidth, contentHeight), houseStyleMask) {
    setTitlebarAppearsTransparent(true);
    setTitleVisibility(TitleVisibility::hidden);
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    setMovableByWindowBackground(true);
    setToolbar(Toolbar{std::move(toolbarIdentifier)});
    setToolbarStyle(ToolbarStyle::unified);
    setTitlebarSeparatorStyle(TitlebarSeparatorStyle::none);
}

View HouseWindowGlass::body() const {
    // No frost, shadow or outer edge: the window is clear, so what lies
    // behind it shows through the two fills.
    Shape shape = RoundedRectangle(cornerRadius);
    return ZStack(Alignment::center(), {fill(shape, House::glassTint()), fill(shape, House::glassFill())});
}

// Drawn over the content, so it must take no hits, or it would keep clicks from the controls
// beneath.
View HouseWindowRim::body() const {
    Shape shape = RoundedRectangle(cornerRadius);
    return ZStack(Alignment::center(),
                  {TopEdgeHighlight{shape, House::highlight()}, strokeBorder(shape, House::glassRim(), 0.5)})
        .allowsHitTesting(false);
}

}  // namespace pellucor
