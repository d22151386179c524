/*
 * Builds the page about macOS's own edge tiling. Two observed values drive it: the tiling state
 * from the main controller picks the wording and whether a choice is offered, and the welcome
 * model's flag decides which choice is marked. Picking a choice writes that flag back to the
 * model, and the change it publishes redraws the page.
 */
#include "app/lifecycle/welcome/mac_tiling_step.h"

#include "app/core/mosaq_controller.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "kit/ui/house.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqWelcomePalette;

namespace {

// The two colours are references, so what they refer to has to outlive the shape; the strings are
// literals and last for the whole run.
struct TilingShape {
    const Color& circle;
    const char* symbol;
    double symbolSize;
    const Color& symbolColour;
    const char* title;
    const char* text;
    double minHeight;
};

// The same flag later decides whether the choices are shown, so the heights belong with the
// wording: 520 leaves 80 more than 440 for the page that has them.
TilingShape shapeFor(bool onOrHeld) {
    if (onOrHeld) {
        return {Palette::accentWash(),
                "macwindow.on.rectangle",
                28,
                Palette::accentText(),
                "macOS tiles windows too",
                "Dragging a window to a screen’s edge also tiles it in macOS, which fights snap areas.",
                520};
    }
    return {Palette::greenWash(),
            "checkmark",
            30,
            Palette::greenText(),
            "macOS’s own tiling is off",
            "Dragging a window to a screen’s edge is left to Pellucor Mosaq’s snap areas. Nothing to change.",
            440};
}

// Exactly one card is marked, since they get handsOver and its negation. Each closure keeps its
// own copy of the value because it runs on a later click, after this function has returned.
View choices(bool handsOver) {
    auto choose = [](bool value) { return [value] { MosaqWelcome::shared().setHandsOverTiling(value); }; };
    return VStack(HorizontalAlignment::center, 10,
                  {
                      MosaqWelcomeChoice{"rectangle.dashed", "Hand it to Pellucor Mosaq",
                                         "macOS’s edge tiling is off while snap areas are on. Yours comes back when "
                                         "you quit.",
                                         handsOver, choose(true)},
                      MosaqWelcomeChoice{"macwindow.on.rectangle", "Leave it on",
                                         "Both will try to place a window you drag to an edge.", !handsOver,
                                         choose(false)},
                  })
        .padding(Edges::top(), 20);
}

}  // namespace

// Held counts as on: with macTilingOn false and macTilingHeld true the page must still offer the
// choice rather than say there is nothing to change. The state is observed here, so calling this
// from a body also subscribes that body to it.
bool MacTilingStep::tilingIsOnOrHeld() {
    const MosaqState& state = observe(MosaqController::shared().state());
    return state.macTilingOn || state.macTilingHeld;
}

View MacTilingStep::body() const {
    const bool handsOver = observe(MosaqWelcome::shared().handsOverTilingPublisher());
    const bool onOrHeld = tilingIsOnOrHeld();
    const TilingShape shape = shapeFor(onOrHeld);
    // A vector rather than a fixed list because the choices are optional. The outer stack has no
    // spacing, so the gaps come from each part's own top padding.
    std::vector<View> stack = {
        ImageView(Image::systemName(shape.symbol))
            .font(Font::system(shape.symbolSize, Font::Weight::semibold))
            .foregroundStyle(shape.symbolColour)
            .frame(72, 72)
            .background(fill(Circle(), shape.circle))
            .accessibilityHidden(),
        View(MosaqWelcomeTitle{shape.title}).padding(Edges::top(), 18),
        MosaqWelcomeText{shape.text, 420},
    };
    // Added before the closing note so the note stays last in both forms of the page.
    if (onOrHeld) stack.push_back(choices(handsOver));
    stack.push_back(Text("Change it later in Settings › General › macOS tiling.")
                        .font(Font::system(12))
                        .foregroundStyle(Palette::inkBody())
                        .padding(Edges::top(), 14));
    // The animation follows handsOver, so it covers a change of choice and not a change in the
    // tiling state.
    return View(WelcomePage{560, shape.minHeight, true, VStack(HorizontalAlignment::center, 0, std::move(stack)),
                            ContinueButton{"Continue"}})
        .animation(PellucorMotion::quick(), handsOver);
}

}  // namespace pellucor
