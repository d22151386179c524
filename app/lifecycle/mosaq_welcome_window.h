#pragma once

// The application's welcome window: the kit's, with a corner radius of 22.

#include <string>

#include "kit/lifecycle/house_welcome_window.h"

namespace pellucor {

class MosaqWelcomeWindow : public HouseWelcomeWindow {
  public:
    static constexpr double cornerRadius = 22;

    explicit MosaqWelcomeWindow(std::string title) : HouseWelcomeWindow(std::move(title)) {}
    double _cornerRadius() const override { return cornerRadius; }
};

}  // namespace pellucor
