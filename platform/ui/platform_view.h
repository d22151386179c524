#pragma once

// A view object of the platform kept in the view tree by a view value of its
// own (made once per place, updated on every evaluation). It knows the
// appearance it is drawn in and describes itself as a renderer node.

#include "platform/ui/view.h"

namespace pellucor::platform::ui {

class PlatformView {
  public:
    virtual ~PlatformView() = default;

    // What the renderer draws for the view now.
    virtual View content() const = 0;

    const Appearance& effectiveAppearance() const { return appearance_; }
    // Tells the view when the appearance it is drawn in changes.
    void setEffectiveAppearance(const Appearance& appearance) {
        if (appearance == appearance_) return;
        appearance_ = appearance;
        viewDidChangeEffectiveAppearance();
    }

  protected:
    virtual void viewDidChangeEffectiveAppearance() {}

  private:
    Appearance appearance_ = Appearance::aqua();
};

}  // namespace pellucor::platform::ui
