#pragma once

// A stand-in for the floating guide that rides on System Settings while the
// user grants the permission: it keeps what it was asked to show, and whether
// it shows its granted state, until the guide itself is built.

#include <optional>
#include <string>

namespace pellucor {

class SystemSettingsGuide {
  public:
    static constexpr const char* defaultGrantedDetail = "Taking you back…";

    struct Texts {
        std::string appName;
        std::string title;
        std::string detail;
        std::string grantedTitle;
        std::string grantedDetail;
    };

    static SystemSettingsGuide& shared();

    void show(const std::string& appName, const std::string& title, const std::string& detail,
              const std::string& grantedTitle, const std::string& grantedDetail);
    void markGranted();
    void hide();
    // Shown and following the System Settings window.
    bool isFollowing() const { return texts_.has_value(); }
    bool isGranted() const { return granted_; }
    const std::optional<Texts>& texts() const { return texts_; }
    void reset() { *this = SystemSettingsGuide(); }

  private:
    std::optional<Texts> texts_;
    bool granted_ = false;
};

}  // namespace pellucor
