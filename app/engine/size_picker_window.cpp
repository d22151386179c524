/*
 * Sets the panel up once at construction, then steps in at two points: a key down goes to the
 * panel's own handling only if onKey is unset or declines it, and loss of key status is handled by
 * the panel before onResign runs.
 */
#include "app/engine/size_picker_window.h"

namespace pellucor {

namespace WindowStyle = platform::render::WindowStyle;

SizePickerWindow::SizePickerWindow() : Panel(Rect({0, 0}, contentSize), WindowStyle::nonactivatingPanel) {
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    setHasShadow(false);
    setLevel(platform::WindowLevel::popUpMenu);
    setHidesOnDeactivate(false);
    setCanHide(false);
    setReleasedWhenClosed(false);
    setAnimationBehavior(platform::render::WindowAnimationBehavior::none);
    setCollectionBehavior(collectionBehaviorBits);
}

void SizePickerWindow::sendEvent(const platform::DesktopEvent& event) {
    using Type = platform::DesktopEvent::Type;
    // Of the modifiers only shift is passed on.
    if (event.type == Type::keyDown && onKey &&
        onKey(event.keyCode, (event.modifierFlags & platform::DesktopEvent::shiftFlag) != 0))
        return;
    Panel::sendEvent(event);
}

void SizePickerWindow::resignedKey() {
    Panel::resignedKey();
    // The handler may clear itself while it runs.
    if (auto handler = onResign) handler();
}

}  // namespace pellucor
