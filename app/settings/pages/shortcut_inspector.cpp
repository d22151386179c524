#include "app/settings/pages/shortcut_inspector.h"

#include "app/components/action_pictogram.h"
#include "app/components/action_symbols.h"
#include "app/components/layout_pictogram.h"
#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/layout_scene.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/shortcut_recorder.h"
#include "app/settings/pages/shortcut_texts.h"
#include "app/settings/pages/size_picker_scene.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"

namespace pellucor {

using namespace platform::ui;

// The checks run from the most specific case to the plainest: no shortcut, keys shared with one of
// our own targets, a layout's keys, keys held by another application, and last the undisturbed
// shortcut. Reordering them would change the explanation, since a shortcut can meet several of
// these conditions at once.
std::string ShortcutInspector::shortcutDetail(bool taken) const {
    const auto shortcut = preferences->shortcut(target);
    if (!shortcut) return "None. Record one, or use the menu bar.";
    const std::string keys = ShortcutTexts::keys(*shortcut);
    // The holder is looked up only for taken keys. When one is found, the text can name it instead
    // of blaming another application.
    const auto ours = taken ? ShortcutTexts::ownHolder(*preferences, target) : std::nullopt;
    if (ours) return *ours + " is using " + keys + " too, so it does that instead. Give one of them other keys.";
    // Layouts return here whether or not their keys are taken, so they never reach the
    // "Recommended" wording below.
    if (target.kind() == ShortcutTarget::Kind::layout)
        return taken ? "Another app is using " + keys + "." : "Yours: " + keys + ".";
    if (taken) return "Another app is using " + keys + ", so it does that app’s action.";
    // Reached only when the keys are free of conflicts, so the one question left is whether they
    // are still the default.
    return preferences->usesDefaultShortcut(target) ? "Recommended: " + keys + "." : "Yours: " + keys + ".";
}

// Sets columns and rows in one call, so the grid is not stored with one new and one old dimension.
void ShortcutInspector::chooseGrid(const PickerGrid& grid) const {
    preferences->setPickerGrid(grid.columns, grid.rows);
}

// Returns the picture for the target's kind. The aspect passed in is that of the display; a saved
// layout uses its own proportions instead.
View ShortcutInspector::scene(double aspect) const {
    if (auto action = target.action())
        return PictureAspect::fitted(ScreenScene{{pictogramRect(*action, aspect)},
                                                 aspect,
                                                 std::string(action->title()),
                                                 std::nullopt,
                                                 pictogramSymbol(*action),
                                                 10,
                                                 14},
                                     aspect);
    if (target.todoCommand()) {
        const bool right = preferences->todoStrip().side == TodoStrip::Side::right;
        std::vector<Rect> places = right ? std::vector<Rect>{Rect(0.75, 0, 0.25, 1), Rect(0, 0, 0.75, 1)}
                                         : std::vector<Rect>{Rect(0, 0, 0.25, 1), Rect(0.25, 0, 0.75, 1)};
        const auto& app = preferences->todoApp();
        return PictureAspect::fitted(
            ScreenScene{std::move(places), aspect, app ? MosaqAppIcon::displayName(*app) : "Todo app", std::nullopt,
                        pictogramSymbol(target), 10, 14},
            aspect);
    }
    if (auto id = target.layoutID()) {
        // The target holds only an identifier, so the layout may no longer be found. The picture
        // is then left empty.
        if (auto layout = preferences->layout(*id))
            return PictureAspect::fitted(LayoutScene{*layout}, layoutAspect(*layout));
        return EmptyView();
    }
    // The size picker draws the stored grid, so a choice made in the module below shows up here on
    // the next build.
    return SizePickerScene{preferences->pickerGrid(), aspect};
}

// Returns the module under the recorder. The router is copied into a local because the button
// actions run later and must not depend on this view still existing.
View ShortcutInspector::kindModule() const {
    const auto router = this->router;
    if (auto action = target.action()) {
        auto hint = action->repeatNote(preferences->repeatMode());
        // An action with no repeat note under the current mode gets no row at all.
        if (!hint) return EmptyView();
        return MosaqSettingRow{.symbol = "arrow.triangle.2.circlepath",
                               .title = "Pressing again",
                               .subtitle = std::string(*hint) + ", as set in General"};
    }
    if (auto command = target.todoCommand()) {
        return SettingModule{.symbol = "checklist",
                             .title = "Todo mode",
                             .detail = std::string(command->detail()),
                             .control = Button("Set Up…", [router] {
                                            // Choosing the section closes its detail and schedules the commit.
                                            router->setSection(MosaqSettingsSection::general);
                                            router->setGeneralTopic(MosaqGeneralTopic::todo);
                                        }).buttonStyle(mosaqPillStyle())};
    }
    if (auto id = target.layoutID()) {
        // The layout may be missing here as well; the module then stays, under the plain title
        // "Layout".
        auto layout = preferences->layout(*id);
        // The button's action keeps its own copy of the identifier, as it runs after this method
        // has returned.
        const std::string layoutID = *id;
        return SettingModule{.symbol = "rectangle.3.group",
                             .title = layout ? layout->name : "Layout",
                             .detail = "Brings back where every window of this layout was",
                             .control = Button("Show Layout", [router, layoutID] {
                                            router->setLayout(layoutID);
                                            router->setSection(MosaqSettingsSection::layouts);
                                        }).buttonStyle(mosaqPillStyle())};
    }
    const PickerGrid grid = preferences->pickerGrid();
    std::vector<MosaqSegment<std::string>> options;
    // Segments are keyed by each grid's storage value, the same form used for the current
    // selection, so the matching segment is highlighted.
    for (const PickerGrid& choice : PickerGrid::choices())
        options.push_back({.value = choice.storageValue(), .title = choice.title()});
    // The choose handler outlives this call, so it works on a copy of the view, whose preferences
    // pointer must still be valid when a segment is clicked.
    auto self = *this;
    View chooser = MosaqSegmented<std::string>{
        .selection = grid.storageValue(), .options = std::move(options), .choose = [self](const std::string& value) {
            // The segment's string is turned back into a grid before it is stored; one that
            // doesn't parse changes nothing.
            if (auto chosen = PickerGrid::fromStorageValue(value)) self.chooseGrid(*chosen);
        }};
    return VStack(
        HorizontalAlignment::leading, MosaqInspectorPage::moduleSpacing,
        {SettingModule{.symbol = "square.grid.3x2",
                       .title = "Grid",
                       .detail = "Columns and rows across the screen. On a screen turned on its side they swap, so "
                                 "the cells stay about square.",
                       .value = grid.title(),
                       .control = chooser},
         MosaqSettingRow{.symbol = "hand.draw",
                         .title = "Drag, or use the keys",
                         .subtitle =
                             "Drag across the cells and let go. Or the arrows move the pick, Shift with an arrow "
                             "resizes it, Return puts the window there and Esc closes the grid."}});
}

View ShortcutInspector::body() const {
    // These observations are what rebuild the page after a navigation, a preference change such as
    // a new grid or shortcut, or a change in the controller's state such as its displays. Without
    // them the values read below would go stale on screen.
    observe(*router);
    observe(PreferenceChanges{preferences});
    const MosaqState& state = observe(controller->state());
    const double aspect = firstDisplayAspect(state.displays);
    const auto shortcut = preferences->shortcut(target);
    // Computed once from the observed state and passed to shortcutDetail, so the text matches the
    // state this build is drawn from.
    const bool taken = ShortcutTexts::taken(state, target);
    // The recorder works on the same target, preferences and controller as this page, so the keys
    // it stores are the ones the subtitle and detail read.
    View recorder = View(ShortcutRecorder{target, router, preferences, controller}).padding(Edges::leading(), 46);
    // The teal tint is set through the environment, so it reaches the modules and rows inside
    // without being passed to each. The animation is tied to the shortcut value, so recording or
    // clearing keys animates the change.
    return View(MosaqInspectorPage{
                    .title = std::string(target.title()),
                    .subtitle = shortcut ? ShortcutTexts::keys(*shortcut) : "No shortcut",
                    .content =
                        {scene(aspect),
                         SettingModule{.symbol = "keyboard",
                                       .title = "Shortcut",
                                       .detail = shortcutDetail(taken),
                                       .control = recorder},
                         kindModule(),
                         MosaqNote{
                             "Click Record, then hold the keys you want and press one. Esc stops, Delete clears it"}},
                    .router = router})
        .environment(settingTint, std::optional<Color>(SettingsPageColours::teal()))
        .animation(PellucorMotion::standard(), shortcut);
}

}  // namespace pellucor
