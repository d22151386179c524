/*
 * Dresses a titled window as a see-through panel and fills it with a shared stage. A new stage is
 * sized to the content rectangle and hooked before its view goes in; later layout changes of the
 * stage invalidate the host and lay it out at once. The hook holds a bare pointer to the window,
 * so it must be cleared when the stage is replaced and when the window is destroyed.
 */
#include "kit/lifecycle/house_welcome_window.h"

#include "kit/ui/house.h"

namespace pellucor {

namespace render = platform::render;

HouseWelcomeWindow::HouseWelcomeWindow(std::string title)
    : Window(Rect(0, 0, HouseWelcomeMetrics::width, initialContentHeight), welcomeStyleMask) {
    setTitlebarAppearsTransparent(true);
    setTitleVisibility(render::TitleVisibility::hidden);
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    setMovableByWindowBackground(true);
    setReleasedWhenClosed(false);
    setTabbingMode(render::WindowTabbingMode::disallowed);
    setAnimationBehavior(render::WindowAnimationBehavior::none);
    setCollectionBehavior(render::WindowCollectionBehavior::moveToActiveSpace |
                          render::WindowCollectionBehavior::fullScreenNone);
    setTitle(std::move(title));
    setZoomButtonEnabled(false);
}

double HouseWelcomeWindow::_cornerRadius() const { return HouseWelcomeMetrics::cornerRadius; }

Rect HouseWelcomeWindow::constrainFrameRect(Rect frame, const platform::Screen* screen) const {
    if (takesFrameAsGiven) return frame;
    return Window::constrainFrameRect(frame, screen);
}

HouseWelcomeWindow::~HouseWelcomeWindow() {
    if (stage_) stage_->onLayoutChange = nullptr;
}

void HouseWelcomeWindow::setContentStage(std::shared_ptr<HouseWelcomeStage> stage) {
    // Clearing comes before the new hook is set, so passing the stage already in place leaves it
    // hooked.
    if (stage_) stage_->onLayoutChange = nullptr;
    stage_ = std::move(stage);
    if (!stage_) {
        setContentView(platform::ui::EmptyView(), false);
        return;
    }
    stage_->setFrameSize(contentRect().size);
    // A hold changes the layout at the same size: lay the content out again.
    stage_->onLayoutChange = [this] {
        // The stage may report a change while the window has no host to invalidate.
        if (!host()) return;
        host()->invalidate();
        layoutIfNeeded();
    };
    setContentView(stage_->view(), false);
}

}  // namespace pellucor
