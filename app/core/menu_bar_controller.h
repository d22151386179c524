#pragma once

// The menu-bar item, as much as the launch needs (a stand-in): installed
// once, it follows the controller's published state for its tooltip.

#include <string>

#include "platform/foundation/published.h"

namespace pellucor {

class MenuBarController {
  public:
    static MenuBarController& shared();

    void install();
    bool isInstalled() const { return installed_; }
    const std::string& tooltip() const { return tooltip_; }
    void reset();

  private:
    bool installed_ = false;
    std::string tooltip_;
    platform::Subscription subscription_;
};

}  // namespace pellucor
