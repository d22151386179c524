/*
 * Builds the view of a confirmation and brings its possible answers (a click, a key, the simulated
 * desktop's alert) together in `choose`, which acts on the first valid one only. `show` first
 * hangs the sheet from its parent and then begins an alert with the same buttons in the same
 * order, so a button's index means the same in both. The callbacks hold a raw pointer to the sheet
 * and check the shared `alive_` flag before they use it.
 */
#include "platform/render/confirmation_sheet.h"

#include "platform/desktop/alert.h"

namespace pellucor::platform::render {

namespace {

using namespace ui;

struct ConfirmationContent {
    ConfirmationPresentation confirmation;
    std::size_t defaultButton = 0;
    std::function<void(std::size_t)> choose;

    View button(std::size_t index) const {
        const DialogButton& b = confirmation.buttons[index];
        const bool isDefault = index == defaultButton;
        // The role is asked before the default, so a destructive button keeps its red ink even
        // when it is the default.
        const Color ink = b.role == ButtonRole::destructive ? Color::hex(0xFF3B30)
                          : isDefault                       ? Color::white()
                                                            : Color::black();
        const Color plate = isDefault ? Color::hex(0x0A64D2) : Color::black().opacity(0.07);
        // Copied to a local so that the button's action holds the function itself and not a
        // pointer to this content value.
        auto choose = this->choose;
        return Button(
                   Text(b.title)
                       .font(Font::system(13, isDefault ? Font::Weight::semibold : Font::Weight::regular))
                       .foregroundStyle(ink)
                       .lineLimit(1)
                       .frame(Frame().minHeight(28).maxWidth(infinity))
                       .background(fill(RoundedRectangle(6), plate))
                       .contentShape(Shape::rectangle()),
                   [choose, index] { choose(index); }, b.role)
            .buttonStyle(PlainButtonStyle());
    }

    View body() const {
        std::vector<View> rows{Text(confirmation.title)
                                   .font(Font::system(13, Font::Weight::bold))
                                   .multilineTextAlignment(TextAlignment::center)
                                   .fixedSize(false, true)};
        // An empty message adds no row, which would otherwise take up the stack's spacing.
        if (!confirmation.message.empty())
            rows.push_back(Text(confirmation.message)
                               .font(Font::system(11))
                               .foregroundStyle(Color::black().opacity(0.7))
                               .multilineTextAlignment(TextAlignment::center)
                               .fixedSize(false, true));
        std::vector<View> buttons;
        for (std::size_t i = 0; i < confirmation.buttons.size(); ++i)
            buttons.push_back(button(i));
        rows.push_back(VStack(HorizontalAlignment::center, 6, std::move(buttons)).padding(EdgeInsets{.top = 8}));
        return VStack(HorizontalAlignment::center, 6, std::move(rows))
            .padding(EdgeInsets{20, 16, 16, 16})
            .frame(260, std::nullopt)
            .accessibilityElement(AccessibilityChildBehavior::contain);
    }
};

}  // namespace

ConfirmationSheet::ConfirmationSheet(ConfirmationPresentation confirmation)
    : Window(Rect(0, 0, 260, 120), WindowStyle::borderless), confirmation_(std::move(confirmation)) {
    setBackgroundColor(RGBA{0.98, 0.98, 0.98, 1});
    // Held weakly: the view's callback neither prolongs the sheet's life nor reaches it once the
    // destructor has run.
    std::weak_ptr<bool> alive = alive_;
    auto* self = this;
    setContentView(ConfirmationContent{confirmation_, defaultButton(), [self, alive](std::size_t index) {
                                           if (auto ok = alive.lock(); ok && *ok) self->choose(index);
                                       }});
}

ConfirmationSheet::~ConfirmationSheet() {
    *alive_ = false;
    Alert::endSheet(alertSheet_);
}

bool ConfirmationSheet::show(Window& parent, ConfirmationPresentation confirmation) {
    auto sheet = std::make_shared<ConfirmationSheet>(std::move(confirmation));
    // A refused sheet returns before any alert is begun, so none is left waiting for an answer.
    if (!parent.beginSheet(sheet)) return false;
    Alert alert;
    alert.messageText = sheet->confirmation_.title;
    alert.informativeText = sheet->confirmation_.message;
    for (const DialogButton& button : sheet->confirmation_.buttons)
        alert.addButton(button.title);
    std::weak_ptr<bool> alive = sheet->alive_;
    ConfirmationSheet* raw = sheet.get();
    // The first button's code gives index 0, the next 1. A code below the first wraps to a huge
    // index, which `choose` ignores.
    sheet->alertSheet_ = alert.beginSheet([raw, alive](int code) {
        if (auto ok = alive.lock(); ok && *ok) raw->choose(static_cast<std::size_t>(code - alertFirstButtonReturn));
    });
    return true;
}

// Without a Cancel button the last one stands in. With no buttons the result is 0, which `choose`
// rejects as out of range.
std::size_t ConfirmationSheet::cancelButton() const {
    for (std::size_t i = 0; i < confirmation_.buttons.size(); ++i)
        if (confirmation_.buttons[i].role == ButtonRole::cancel) return i;
    return confirmation_.buttons.empty() ? 0 : confirmation_.buttons.size() - 1;
}

// For a destructive button followed by Cancel no role is `none`, so this gives 1 and Return
// cancels.
std::size_t ConfirmationSheet::defaultButton() const {
    for (std::size_t i = 0; i < confirmation_.buttons.size(); ++i)
        if (confirmation_.buttons[i].role == ButtonRole::none) return i;
    return cancelButton();
}

void ConfirmationSheet::choose(std::size_t index) {
    // An index out of range leaves `answered_` unset, so the sheet can still be answered.
    if (answered_ || index >= confirmation_.buttons.size()) return;
    answered_ = true;
    Alert::endSheet(alertSheet_);
    // Copied before the parent lets go of the sheet, which may destroy it: no member may be
    // touched after `endSheet`. The action runs last, when the parent is free to take another
    // sheet.
    auto action = confirmation_.buttons[index].action;
    if (Window* parent = sheetParent()) parent->endSheet();
    if (action) action();
}

void ConfirmationSheet::sendEvent(const DesktopEvent& event) {
    if (event.type == DesktopEvent::Type::keyDown) {
        // Returns at once, since `choose` may have ended this sheet's life; the base class does
        // not see the key.
        if (event.keyCode == 36 || event.keyCode == 76) return choose(defaultButton());
        if (event.keyCode == 53) return choose(cancelButton());
    }
    Window::sendEvent(event);
}

}  // namespace pellucor::platform::render
