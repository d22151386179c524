/*
 * Builds the greeting page: a picture of example window places, a title and three rows on ways to
 * move a window. The rows' texts are put together from the current preferences on each build, and
 * the body observes preference changes so they keep up with edits. The picture's height comes from
 * how much the window controller says the page must be squeezed, with a lower bound.
 */
#include "app/lifecycle/welcome/hello_step.h"

#include <algorithm>

#include "app/components/action_pictogram.h"
#include "app/components/screen_scene.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "app/menubar/preference_changes.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// The fallback applies when the action has no shortcut set. It is display text and does not assign
// anything.
std::string shortcutText(WindowAction action, const char* fallback) {
    std::optional<KeyShortcut> shortcut = MosaqPreferences::shared().actionShortcut(action);
    return shortcut ? welcomeShortcutText(*shortcut) : fallback;
}

}  // namespace

// The frame is set before the clip and the outline, so both follow the fitted size rather than the
// size asked for. The outline ignores clicks so that it does not cover the scene.
View welcomePicture(const ScreenScene& scene, Size size) {
    Shape shape = RoundedRectangle(16);
    const Size fitted = ScreenScene::fittedSize(size, scene.aspect);
    return View(scene)
        .frame(fitted.width, fitted.height)
        .clipShape(shape)
        .overlay(strokeBorder(shape, Color::black().opacity(0.08), 0.5).allowsHitTesting(false));
}

// With neither action set this reads "⌃⌥← for the left half, ⌃⌥↩ for the whole screen". Each
// shortcut falls back separately, so one set and one fallback can appear together.
std::string HelloStep::shortcutsDetail() {
    return shortcutText(WindowAction::leftHalf, "⌃⌥←") + " for the left half, " +
           shortcutText(WindowAction::maximize, "⌃⌥↩") + " for the whole screen";
}

std::string HelloStep::anywhereDetail() {
    return "Hold " + MosaqPreferences::shared().anywhere().modifiers.glyphs() + " and drag inside a window";
}

View HelloStep::body() const {
    // The result is not used; the call is here for the subscription. The detail functions read the
    // preferences directly, so without it the rows would keep old shortcuts after a change.
    observe(PreferenceChanges{&MosaqPreferences::shared()});
    // On a screen too low for the whole page the picture gives way.
    const double squeeze = observe(MosaqWelcomeWindowController::shared().squeezePublisher());
    // A squeeze of 0 gives 200 and one of 40 gives 160, while 150 would leave 50 and is held at
    // 100. A negative squeeze cannot take the picture above 200.
    const double pictureHeight = std::clamp(fullPictureHeight - squeeze, smallestPictureHeight, fullPictureHeight);
    const double aspect = welcomeScreenAspect();
    ScreenScene scene;
    // The places are computed for the same aspect the scene is given below; the two must agree or
    // the rectangles would not fit the drawn screen.
    for (WindowAction action : {WindowAction::leftHalf, WindowAction::topRight, WindowAction::bottomRight})
        scene.places.push_back(pictogramRect(action, aspect));
    scene.aspect = aspect;
    scene.label = std::string(WindowAction(WindowAction::leftHalf).title());
    scene.gap = 10;
    scene.cornerRadius = 16;
    // Only the first row passes true, which leaves out the separator that the others draw along
    // their top edge.
    View features = MosaqWelcomeWhiteCard{
        420, 14,
        VStack(HorizontalAlignment::center, 0,
               {
                   MosaqWelcomeFeatureRow{"keyboard", WelcomeStepColors::teal(), "Shortcuts", shortcutsDetail(), true},
                   MosaqWelcomeFeatureRow{"rectangle.dashed", WelcomeStepColors::blue(), "Snap areas",
                                          "Drag a window to an edge or a corner", false},
                   MosaqWelcomeFeatureRow{"arrow.up.and.down.and.arrow.left.and.right", WelcomeStepColors::indigo(),
                                          "Move from anywhere", anywhereDetail(), false},
               })};
    View content = VStack(HorizontalAlignment::center, 0,
                          {
                              welcomePicture(scene, Size{320, pictureHeight}),
                              View(MosaqWelcomeTitle{"Welcome to Pellucor Mosaq"}).padding(Edges::top(), 22),
                              MosaqWelcomeText{"Send a window to a half, a third, a corner or the whole screen, with a "
                                               "shortcut or a drag. It glides there.",
                                               420},
                              features.padding(Edges::top(), 20),
                          });
    return WelcomePage{560, 540, false, content, ContinueButton{"Continue"}};
}

}  // namespace pellucor
