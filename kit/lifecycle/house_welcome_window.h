#pragma once

// The kit's first-run welcome window: a titled window whose content fills it
// under a see-through, hidden title bar, rounded like its stage, moved by its
// background, kept when closed. While `takesFrameAsGiven` is set (during a
// resizer's animated move) it takes any frame as it is, instead of keeping its
// title bar below the top of the screen.

#include <memory>
#include <string>

#include "kit/lifecycle/house_welcome_stage.h"
#include "platform/render/window.h"

namespace pellucor {

class HouseWelcomeWindow : public platform::render::Window {
  public:
    static constexpr unsigned welcomeStyleMask =
        platform::render::WindowStyle::titled | platform::render::WindowStyle::closable |
        platform::render::WindowStyle::miniaturizable | platform::render::WindowStyle::fullSizeContentView;
    // The content rectangle before the first placement.
    static constexpr double initialContentHeight = 560;

    explicit HouseWelcomeWindow(std::string title);
    ~HouseWelcomeWindow() override;

    bool takesFrameAsGiven = false;

    double _cornerRadius() const override;
    Rect constrainFrameRect(Rect frame, const platform::Screen* screen) const override;

    // The stage becomes the window's content, laid out in its content size.
    void setContentStage(std::shared_ptr<HouseWelcomeStage> stage);
    const std::shared_ptr<HouseWelcomeStage>& contentStage() const { return stage_; }

  private:
    std::shared_ptr<HouseWelcomeStage> stage_;
};

}  // namespace pellucor
