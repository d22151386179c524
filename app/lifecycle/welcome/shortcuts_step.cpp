/*
 * Builds the shortcuts page from a fixed grid of targets. For each target the body reads the
 * user's current shortcut and makes a tile. The engine's report of taken shortcuts is then
 * narrowed to the grid's targets and turned into a note, and a plain hint takes its place when
 * there is nothing to name. The body observes the preferences as well as the controller's state,
 * since the keys come from one and the taken report from the other.
 */
#include "app/lifecycle/welcome/shortcuts_step.h"

#include <algorithm>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "app/lifecycle/welcome/shortcut_tile.h"
#include "app/menubar/preference_changes.h"
#include "platform/foundation/list_formatter.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

// A static local, so the reference stays valid and the tiles and the taken check walk the same
// grid.
const std::vector<std::vector<ShortcutTarget>>& ShortcutsStep::tileRows() {
    using T = ShortcutTarget;
    static const std::vector<std::vector<ShortcutTarget>> rows = {
        {T::action(WindowAction::leftHalf), T::action(WindowAction::rightHalf), T::action(WindowAction::topHalf)},
        {T::action(WindowAction::bottomHalf), T::action(WindowAction::maximize), T::sizePicker()},
    };
    return rows;
}

// Walks the grid rather than the engine's list: the result follows the tiles' order, a taken
// target without a tile is dropped, and a duplicate in the report adds nothing.
std::vector<ShortcutTarget> ShortcutsStep::takenTargets() {
    const MosaqState& state = observe(MosaqController::shared().state());
    const auto& taken = state.engine.shortcutsTaken;
    std::vector<ShortcutTarget> out;
    for (const auto& row : tileRows()) {
        for (const ShortcutTarget& target : row) {
            if (std::find(taken.begin(), taken.end(), target) != taken.end()) out.push_back(target);
        }
    }
    return out;
}

std::optional<std::string> ShortcutsStep::takenNote(const std::vector<ShortcutTarget>& taken) {
    if (taken.empty()) return std::nullopt;
    std::vector<std::string> texts;
    for (const ShortcutTarget& target : taken) {
        // A cleared shortcut still counts for "it" or "them" but names nothing.
        if (auto shortcut = MosaqPreferences::shared().shortcut(target))
            texts.push_back(welcomeShortcutText(*shortcut));
    }
    // Only cleared shortcuts taken (a stale report): nothing to name.
    if (texts.empty()) return std::nullopt;
    // One taken target with ⌃⌥← gives "Another app is using ⌃⌥←. Change it in Settings ›
    // Shortcuts." The pronoun follows the number of taken targets, not the number of names.
    return "Another app is using " + platform::ListFormatter::conjunction(texts) + ". Change " +
           (taken.size() == 1 ? "it" : "them") + " in Settings › Shortcuts.";
}

View ShortcutsStep::body() const {
    MosaqPreferences& preferences = MosaqPreferences::shared();
    // shortcut() is a plain read, here and in takenNote(), so this line is what ties the page to
    // preference changes.
    observe(PreferenceChanges{&preferences});
    const double aspect = welcomeScreenAspect();
    std::vector<View> rows;
    for (const auto& row : tileRows()) {
        std::vector<View> tiles;
        // The target's raw value serves as the tile's id, so a tile keeps its identity when its
        // shortcut changes.
        for (const ShortcutTarget& target : row)
            tiles.push_back(View(ShortcutTile{target, preferences.shortcut(target), aspect}).id(target.rawValue()));
        rows.push_back(HStack(VerticalAlignment::center, 10, std::move(tiles)));
    }
    // At the full 440 points, three tiles with two gaps of 10 get (440 − 20) / 3 = 140 each. The
    // page's 580 minus its side insets leaves 492, so the cap does take effect.
    View grid = VStack(HorizontalAlignment::center, 10, std::move(rows)).frame(Frame().maxWidth(gridMaxWidth));
    View note;
    // Both an empty taken list and one with nothing left to name return no note and lead to the
    // hint below.
    if (auto taken = takenNote(takenTargets())) {
        note = Text(*taken)
                   .font(Font::system(12.5))
                   .foregroundStyle(MosaqWelcomePalette::orange())
                   .fixedSize(Axis::vertical);
    } else {
        note = MosaqWelcomeStatus{"Change any of them later in Settings › Shortcuts.", false};
    }
    View content = VStack(HorizontalAlignment::center, 0,
                          {
                              grid,
                              View(MosaqWelcomeTitle{"Your shortcuts"}).padding(Edges::top(), 24),
                              MosaqWelcomeText{"Control-Option and an arrow send the front window to that half. "
                                               "Thirds, corners and other displays have shortcuts too.",
                                               420},
                              note.padding(Edges::top(), 16),
                          });
    return WelcomePage{580, 540, true, content, ContinueButton{"Continue"}};
}

}  // namespace pellucor
