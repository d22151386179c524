/*
 * Builds the welcome's last page from three inputs: the try phase of the welcome model, the list
 * of taken shortcuts and the user's preferences. A move that has happened outranks a taken
 * left-half shortcut, which outranks plain waiting, and the paragraph, the key caps and the
 * transition's identity all follow that order. The inputs are read through observe() while the
 * body is built, so a change in one of them draws the page again.
 */
#include "app/lifecycle/welcome/try_step.h"

#include <algorithm>

#include "app/components/action_pictogram.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/welcome/hello_step.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "app/menubar/preference_changes.h"
#include "kit/ui/house.h"
#include "platform/foundation/list_formatter.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

bool leftHalfTaken() {
    const MosaqState& state = observe(MosaqController::shared().state());
    const auto& taken = state.engine.shortcutsTaken;
    return std::find(taken.begin(), taken.end(), ShortcutTarget::action(WindowAction::leftHalf)) != taken.end();
}

const MosaqWelcome::TryPhase& observedPhase() { return observe(MosaqWelcome::shared().tryPhasePublisher()); }

}  // namespace

std::string TryStep::leftHalfText() {
    auto shortcut = MosaqPreferences::shared().actionShortcut(WindowAction::leftHalf);
    return shortcut ? welcomeShortcutText(*shortcut) : "a shortcut";
}

// Shortcuts that are not set are skipped, and the rest keep the order of the loop: with maximize
// cleared, the standard keys give "⌃⌥→ or ⌃⌥C".
std::string TryStep::suggestions() {
    std::vector<std::string> texts;
    for (WindowAction action : {WindowAction::rightHalf, WindowAction::maximize, WindowAction::center}) {
        if (auto shortcut = MosaqPreferences::shared().actionShortcut(action))
            texts.push_back(welcomeShortcutText(*shortcut));
    }
    return texts.empty() ? "another" : platform::ListFormatter::disjunction(texts);
}

// The order of the tests matters: once the window has moved, the page names the place even if the
// left half is reported as taken.
std::string TryStep::paragraph() {
    const MosaqWelcome::TryPhase& phase = observedPhase();
    if (phase.place) return phase.place->second + ". Try " + suggestions() + " too, or press Done.";
    if (leftHalfTaken())
        return "Another app is using " + leftHalfText() +
               " for now. Quit it, or try any action from the menu bar icon.";
    return "Press " + leftHalfText() + " now, and this window glides to the left half.";
}

View TryStep::body() const {
    // The shortcut lookups below are plain reads, so this is what ties the page to changes of the
    // preferences.
    observe(PreferenceChanges{&MosaqPreferences::shared()});
    const MosaqWelcome::TryPhase phase = observedPhase();
    const double aspect = welcomeScreenAspect();
    const bool moved = phase.place.has_value();
    // Before a move the picture previews the left half, the place the paragraph asks for;
    // afterwards it shows where the window really went.
    const WindowAction shown = moved ? phase.place->first : WindowAction(WindowAction::leftHalf);
    ScreenScene scene;
    scene.places = {pictogramRect(shown, aspect)};
    scene.aspect = aspect;
    scene.label = moved ? phase.place->second : std::string(WindowAction(WindowAction::leftHalf).title());
    if (!moved) scene.symbol = "keyboard";
    scene.gap = 10;
    scene.cornerRadius = 16;
    const bool taken = leftHalfTaken();
    // Three distinct views, so that a change of text cross-fades.
    const char* phaseID = moved ? "moved" : taken ? "taken" : "waiting";
    std::vector<View> stack = {
        welcomePicture(scene, Size{300, 186}),
        View(MosaqWelcomeTitle{moved ? "There it goes" : "Try it"}).padding(Edges::top(), 22),
        View(MosaqWelcomeText{paragraph(), 420}).id(phaseID).transition(Transition::opacity()),
    };
    auto shortcut = MosaqPreferences::shared().actionShortcut(WindowAction::leftHalf);
    // Caps invite a key press, so they appear only while waiting, with a shortcut that exists and
    // that no other application holds.
    if (!moved && !taken && shortcut) {
        stack.push_back(View(KeyCaps{.keys = shortcut->caps(), .size = 15})
                            .padding(Edges::top(), 18)
                            .transition(Transition::opacity()));
    }
    View done = Button("Done", [] { MosaqWelcome::shared().finish(); })
                    .buttonStyle(mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind::primary))
                    .keyboardShortcut(KeyboardShortcut::defaultAction());
    // Keyed to the phase, so a second move to another place animates as well, though the
    // paragraph's id stays "moved".
    return View(WelcomePage{540, 500, true, VStack(HorizontalAlignment::center, 0, std::move(stack)), done})
        .animation(PellucorMotion::standard(), phase);
}

}  // namespace pellucor
