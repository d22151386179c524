#include "app/settings/pages/shortcuts_column.h"

#include <unordered_set>

#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/shortcut_column_row.h"
#include "app/settings/pages/shortcut_texts.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

std::string ShortcutsColumn::subtitle(std::size_t changed) {
    if (changed == 0) return "The recommended set";
    return std::to_string(changed) + " changed from the recommended set";
}

void ShortcutsColumn::restoreRecommended() const { preferences->resetShortcuts(); }

View ShortcutsColumn::body() const {
    observe(*router);
    observe(PreferenceChanges{preferences});
    const MosaqState& state = observe(controller->state());
    const double aspect = firstDisplayAspect(state.displays);
    const TodoStrip::Side side = preferences->todoStrip().side;
    // Rests on the same overrides that the subtitle counts, so the restore button is there exactly
    // when the subtitle gives a number.
    const bool changed = !preferences->shortcutOverrides().empty();
    const auto router = this->router;

    // Captures by reference because it is called only while the body runs. The choose closure
    // inside is kept by the row, so it copies the router pointer and the target. The holder is
    // looked up only for keys the engine reports as taken; a row whose keys are free gets none,
    // even if the preferences hold a duplicate.
    auto row = [&](const ShortcutTarget& target) -> View {
        const bool taken = ShortcutTexts::taken(state, target);
        return ShortcutColumnRow{target,
                                 preferences->shortcut(target),
                                 taken,
                                 taken ? ShortcutTexts::ownHolder(*preferences, target) : std::nullopt,
                                 aspect,
                                 side,
                                 router->shortcut() == target,
                                 [router, target] { router->setShortcut(target); }};
    };

    std::vector<View> stack;
    // The first label sits flush with the top of the stack; later ones get 8 points above them to
    // set the groups apart.
    bool first = true;
    for (WindowAction::Group group : WindowAction::Group::allCases()) {
        stack.push_back(MosaqModuleLabel{.title = std::string(group.title()), .top = first ? 0.0 : 8.0});
        first = false;
        std::vector<View> rows;
        for (WindowAction action : group.actions())
            rows.push_back(row(action));
        stack.push_back(MosaqRowModule{std::move(rows)});
    }
    stack.push_back(MosaqModuleLabel{.title = "Todo mode", .top = 8});
    std::vector<View> todoRows;
    for (TodoCommand command : TodoCommand::allCases())
        todoRows.push_back(row(command));
    stack.push_back(MosaqRowModule{std::move(todoRows)});
    stack.push_back(MosaqModuleLabel{.title = "Size picker", .top = 8});
    stack.push_back(MosaqRowModule{{row(ShortcutTarget::sizePicker())}});
    // The empty view takes the button's place when nothing is overridden, and the stack's
    // animation, keyed to the same flag, lets the button fade in and out.
    stack.push_back(changed ? HStack(VerticalAlignment::center, std::nullopt,
                                     {Spacer(), Button("Restore Recommended Shortcuts",
                                                       [self = *this] { self.restoreRecommended(); })
                                                    .buttonStyle(mosaqPillStyle())})
                                  .padding(Edges::top(), 10)
                                  .transition(Transition::opacity())
                            : EmptyView());

    return MosaqColumnPage{
        .title = "Shortcuts",
        .subtitle = subtitle(preferences->shortcutOverrides().size()),
        .content =
            {VStack(HorizontalAlignment::leading, 8, std::move(stack))
                 .padding(Edges::top(), 14)
                 .animation(PellucorMotion::standard(), changed),
             MosaqNote{"Each shortcut can be changed or cleared. Where another app has the same keys, whichever opened "
                       "first has them"}},
        .router = router};
}

}  // namespace pellucor
