#pragma once

// Owns the one welcome window: makes it on first show and fades it in,
// fits it to each page's measured size (centred on the menu-bar screen the
// first time, then about its top edge), follows the try-it step's moves, and
// fades it out when the flow ends. While it shows the application is regular
// with its main menu; afterwards it hands activation back to the application
// the user came from (or the file viewer) and turns accessory again, unless
// the settings window still needs it regular.

#include <functional>
#include <memory>
#include <optional>

#include "kit/lifecycle/house_welcome_resizer.h"
#include "kit/lifecycle/house_welcome_window.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/running_application.h"
#include "platform/foundation/published.h"
#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace pellucor {

class MosaqWelcomeWindowController : public std::enable_shared_from_this<MosaqWelcomeWindowController> {
  public:
    static constexpr const char* windowTitle = "Welcome to Pellucor Mosaq";
    static constexpr double fadeInDuration = 0.28;
    static constexpr double fadeOutDuration = 0.2;
    static constexpr Size accessorySize{96, 44};

    // What the window reaches above the lifecycle: the program points these
    // at the menu bar, the settings window and the welcome's views. Without
    // them the window is bare and nothing else is touched.
    struct Surroundings {
        std::function<void()> closePanel;
        // The settings window is visible or miniaturised.
        std::function<bool()> settingsWindowIsUp;
        std::function<std::shared_ptr<platform::Menu>()> mainMenu;
        // The welcome's root view and the card behind it.
        std::function<platform::ui::View()> content;
        std::function<platform::ui::View()> card;
    };

    static MosaqWelcomeWindowController& shared();
    static std::shared_ptr<MosaqWelcomeWindowController> make(Surroundings surroundings = {});
    void setSurroundings(Surroundings surroundings) { surroundings_ = std::move(surroundings); }

    // Makes or reuses the window, brings it to the front and activates the application.
    void show();
    // Fades the window out, drops it and hands activation back.
    void close();
    // The measured size of the current page; the window follows it.
    void contentSizeChanged(double width, double height);
    // How much taller than the window's room the shown page stands at its
    // full size; the page gives that much way (the hello step's picture
    // first), so its dots and buttons stay whole.
    platform::Published<double>& squeezePublisher() { return squeeze_; }
    // The close button: the flow finishes instead (which closes the window).
    bool windowShouldClose();

    HouseWelcomeWindow* window() const { return window_.get(); }
    HouseWelcomeResizer* mover() const { return mover_.get(); }
    // Where the try-it step last sent the window.
    std::optional<Rect> sentTo;
    Size contentSize() const { return contentSize_; }
    const platform::RunningApplicationPtr& lastOtherApp() const { return lastOtherApp_; }
    // Given to the window when it is made; none follows the system.
    std::optional<platform::ui::Appearance> debugAppearance;

    int timesShown() const { return timesShown_; }
    // Drops the window at once and forgets everything (tests).
    void reset();

  private:
    explicit MosaqWelcomeWindowController(Surroundings surroundings) : surroundings_(std::move(surroundings)) {}

    std::shared_ptr<HouseWelcomeWindow> makeWindow();
    void place(bool first);
    Rect frameFor(bool initial, Size size);
    void becomeRegular();
    void handBack();

    Surroundings surroundings_;
    std::shared_ptr<HouseWelcomeWindow> window_;
    std::unique_ptr<HouseWelcomeResizer> mover_;
    Size contentSize_{0, 0};
    platform::Published<double> squeeze_{0};
    platform::RunningApplicationPtr lastOtherApp_;
    int timesShown_ = 0;
};

}  // namespace pellucor
