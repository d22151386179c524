/*
 * Lays out the welcome flow and connects it to the shared welcome model. The root observes the
 * model's step and direction, and the step view turns the step into a page. That page reports its
 * measured size to the window controller. Buttons hold no reference to the root: they call back()
 * or next() on the shared model, and the observed change brings the next page in.
 */
#include "app/lifecycle/welcome/mosaq_welcome_root.h"

#include <algorithm>

#include "app/core/mosaq_controller.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/lifecycle/welcome/access_step.h"
#include "app/lifecycle/welcome/hello_step.h"
#include "app/lifecycle/welcome/mac_tiling_step.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "app/lifecycle/welcome/shortcuts_step.h"
#include "app/lifecycle/welcome/try_step.h"
#include "kit/lifecycle/house_welcome_motion.h"
#include "kit/ui/house.h"
#include "platform/ui/environment.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {}

const Color& WelcomeStepColors::teal() {
    static const Color colour = Color::hex(0x12A594);
    return colour;
}

const Color& WelcomeStepColors::indigo() {
    static const Color colour = Color::hex(0x4F5BD5);
    return colour;
}

const Color& WelcomeStepColors::blue() {
    static const Color colour = Color::hex(0x0A6CF0);
    return colour;
}

double welcomeScreenAspect() { return firstDisplayAspect(observe(MosaqController::shared().state()).displays); }

std::string welcomeShortcutText(const KeyShortcut& shortcut) {
    return shortcut.modifiers.glyphs() + shortcut.key.name();
}

// Being evaluated again is what moves the flow on: a new step gives another page, another dot
// index and a new value for the animation to follow.
View MosaqWelcomeRoot::body() const {
    MosaqWelcome& welcome = MosaqWelcome::shared();
    const MosaqWelcomeStep step = observe(welcome.stepPublisher());
    const bool forward = observe(welcome.forwardPublisher());
    const auto& steps = MosaqWelcome::visibleSteps();
    const auto found = std::find(steps.begin(), steps.end(), step);
    // Dots count from zero within the visible steps: the third of five gives 2. A step that isn't
    // among them falls back to 0, because the end iterator's distance would mark no dot as
    // current.
    const int index = found == steps.end() ? 0 : static_cast<int>(found - steps.begin());
    // The id changes with the step, so the new page replaces the old one instead of updating it in
    // place. Without that the transition would have nothing to bring in or take out.
    View page = View(WelcomeStepView{step})
                    .id(std::string(step.markerName()))
                    .transition(HouseWelcomeMotion::stepTransition(forward, environment().reduceMotion));
    return ZStack(Alignment::top(), {page})
        .frame(Frame().maxWidth(infinity).maxHeight(infinity).alignment(Alignment::top()))
        .overlay(View(MosaqWelcomeDots{static_cast<int>(steps.size()), index}).padding(Edges::top(), 20),
                 Alignment::top())
        .foregroundStyle(MosaqWelcomePalette::ink())
        .tint(MosaqWelcomePalette::accent())
        .animation(PellucorMotion::standard(), step);
}

// Picks the page for the step; a value that matches no case would leave an empty view. The page is
// fixed to its own size before it is measured, so the report doesn't depend on the room the window
// currently gives.
View WelcomeStepView::body() const {
    View page;
    switch (step) {
        case MosaqWelcomeStep::hello:
            page = HelloStep{};
            break;
        case MosaqWelcomeStep::access:
            page = AccessStep{};
            break;
        case MosaqWelcomeStep::shortcuts:
            page = ShortcutsStep{};
            break;
        case MosaqWelcomeStep::macTiling:
            page = MacTilingStep{};
            break;
        case MosaqWelcomeStep::tryIt:
            page = TryStep{};
            break;
    }
    // The callback can run after this view value is gone, so it captures a copy of the step rather
    // than the view.
    const MosaqWelcomeStep shown = step;
    // A page on its way out reports nothing: only the current step sizes the window.
    return page.fixedSize().onSizeChange([shown](Size size) {
        if (MosaqWelcome::shared().step() != shown) return;
        MosaqWelcomeWindowController::shared().contentSizeChanged(size.width, size.height);
    });
}

// Lays the content out at the top and the button row over the bottom edge. The row is an overlay,
// so it adds no height itself; the clear strip in the column reserves the space it covers.
View WelcomePage::body() const {
    std::vector<View> row;
    if (showsBack) {
        row.push_back(Button("Back", [] {
                          MosaqWelcome::shared().back();
                      }).buttonStyle(mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind::ghost)));
    }
    // The spacer takes the free width, which keeps the page's buttons at the trailing edge whether
    // or not Back stands before them.
    row.push_back(Spacer(0));
    row.push_back(buttons);
    // Besides the content, the column needs 56 + 24 + 32 + 26 = 138 points of height. With a
    // minimum height of 540, content taller than 402 makes the page grow. The sides take 88, which
    // leaves 472 of a 560 wide page.
    const EdgeInsets insets{.top = 56, .leading = 44, .bottom = 26, .trailing = 44};
    // The column holds the buttons' room; the row itself lies over the
    // page's bottom, so a page taller than its content keeps the buttons
    // down there and the content at the top.
    return VStack(HorizontalAlignment::center, 0,
                  {
                      content.frame(Frame().maxWidth(infinity)),
                      Spacer(24),
                      ColorView(Color::clear()).frame(std::nullopt, MosaqWelcomeButtonStyle::height),
                  })
        .padding(insets)
        .frame(width, std::nullopt)
        .frame(Frame().minHeight(minHeight).alignment(Alignment::top()))
        .overlay(
            HStack(VerticalAlignment::center, 8, std::move(row))
                .padding(EdgeInsets{.leading = insets.leading, .bottom = insets.bottom, .trailing = insets.trailing}),
            Alignment::bottom())
        .fixedSize(false, true)
        .multilineTextAlignment(TextAlignment::center);
}

View ContinueButton::body() const {
    return Button(title, [] { MosaqWelcome::shared().next(); })
        .buttonStyle(mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind::primary))
        .keyboardShortcut(KeyboardShortcut::defaultAction());
}

}  // namespace pellucor
