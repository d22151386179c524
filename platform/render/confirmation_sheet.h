#pragma once

// A confirmation shown as the platform's alert sheet: hung from its parent
// window, with the title, the message and the buttons stacked, a
// destructive one in red and the default one (the first that is neither
// destructive nor Cancel, else Cancel) tinted. It is an alert of the
// simulated desktop, so `Alert::answerSheet` (the script's `answer`) chooses
// its buttons by number, as a click or Return and Escape do.

#include <memory>

#include "platform/render/window.h"
#include "platform/ui/window_presenter.h"

namespace pellucor::platform::render {

class ConfirmationSheet : public Window {
  public:
    explicit ConfirmationSheet(ui::ConfirmationPresentation confirmation);
    ~ConfirmationSheet() override;

    // Hangs the sheet from `parent` and waits for its answer; false when the
    // parent has a sheet already.
    static bool show(Window& parent, ui::ConfirmationPresentation confirmation);

    const ui::ConfirmationPresentation& confirmation() const { return confirmation_; }
    // The button Return chooses, and the one Escape does.
    std::size_t defaultButton() const;
    std::size_t cancelButton() const;
    // Ends the sheet, then runs the button's action.
    void choose(std::size_t index);

    bool canBecomeKeyWindow() const override { return true; }
    double _cornerRadius() const override { return 12; }
    void sendEvent(const DesktopEvent& event) override;

  private:
    ui::ConfirmationPresentation confirmation_;
    int alertSheet_ = 0;
    bool answered_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellucor::platform::render
