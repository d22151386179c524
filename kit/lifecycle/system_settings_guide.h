#pragma once

// A small floating panel that rides on the System Settings window while the
// user grants the application a permission: a glass capsule with the
// application's icon (which can be dragged into the permission list), a title
// and a hint, and an arrow that turns into a green check once the grant is
// known. The guide follows the window thirty times a second on the main run
// loop, stays out of sight while System Settings is not the front
// application, and follows until its caller hides it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/render/window.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

class SystemSettingsGuide {
  public:
    static constexpr const char* defaultGrantedDetail = "Taking you back…";
    static constexpr const char* systemSettingsBundleIdentifier = "com.apple.systempreferences";
    static constexpr Size panelSize{468, 112};
    // Centred in the panel, with this much clear margin on every side.
    static constexpr Size capsuleSize{420, 64};
    static constexpr double capsuleMargin = 24;
    static constexpr double followInterval = 1.0 / 30;
    static constexpr double followTolerance = 0.005;
    // Applied when the System Settings window is at least `sidebarMinWidth` wide.
    static constexpr double sidebarInset = 232;
    static constexpr double sidebarMinWidth = 640;
    // A window counts when it is larger than this in both directions.
    static constexpr Size leastWindowSize{300, 200};
    // The capsule rests this far above the window's bottom edge.
    static constexpr double restHeight = 18;

    // What the capsule shows; published as one value.
    struct Texts {
        std::string title;
        std::string detail;
        std::string grantedTitle;
        std::string grantedDetail = defaultGrantedDetail;
        bool granted = false;
        std::string appName;
        friend bool operator==(const Texts&, const Texts&) = default;
    };

    static SystemSettingsGuide& shared();
    // A guide of its own (tests); `shared()` is the application's one.
    static std::shared_ptr<SystemSettingsGuide> make();
    ~SystemSettingsGuide();

    void show(const std::string& appName, const std::string& title, const std::string& detail,
              const std::string& grantedTitle, const std::string& grantedDetail = defaultGrantedDetail);
    void markGranted();
    void hide();
    bool isFollowing() const { return follow_.has_value(); }

    const std::string& title() const { return texts_->title; }
    const std::string& detail() const { return texts_->detail; }
    const std::string& grantedTitle() const { return texts_->grantedTitle; }
    const std::string& grantedDetail() const { return texts_->grantedDetail; }
    bool granted() const { return texts_->granted; }
    const std::string& appName() const { return texts_->appName; }
    const platform::Published<Texts>& texts() const { return texts_; }

    platform::render::Panel* panel() const { return panel_.get(); }

    // One tick: the panel over the System Settings window, or out of sight.
    void followStep();
    // The largest System Settings window on the normal layer that counts, in
    // the screens' space (y up); none when there is none or no screen.
    static std::optional<Rect> findSystemSettingsWindow();
    // The panel's frame over a System Settings window frame.
    static Rect panelFrame(const Rect& settingsWindow);

  private:
    SystemSettingsGuide() = default;
    void makePanel();

    std::weak_ptr<SystemSettingsGuide> self_;
    platform::Published<Texts> texts_{Texts{}};
    std::unique_ptr<platform::render::Panel> panel_;
    std::optional<platform::Timer> follow_;
};

// The capsule the panel shows, redrawn whenever the guide's texts change. It
// holds the guide weakly: the guide owns the panel that hosts it.
struct SystemSettingsGuideView {
    std::weak_ptr<SystemSettingsGuide> guide;
    platform::ui::State<bool> dragging{false};
    platform::ui::View body() const;
};

// What a drag of the guide's icon carries: the application bundle's file URL,
// or nothing when the bundle has no path.
std::vector<std::string> applicationDragItems();

}  // namespace pellucor
