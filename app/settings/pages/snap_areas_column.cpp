/*
 * Lists the snap area switch and, for each screen orientation, a row for every edge and corner.
 * The rows read the layout and the on state from the preferences, and choosing one sets the
 * router's snap topic, which the body observes to mark the selected row. The switch reads the
 * preferences directly but writes through the snapping page's setter, which is given the
 * controller.
 */
#include "app/settings/pages/snap_areas_column.h"

#include "app/components/mosaq_column_row.h"
#include "app/components/mosaq_setting_row.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/area_column_row.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/snapping_page.h"

namespace pellucor {

using namespace platform::ui;

std::string SnapAreasColumn::snappingSubtitle(bool on, SnapSkipKey key) {
    // Off is tested first, so a stored skip key is not mentioned while snapping is off.
    if (!on) return "Off";
    if (key == SnapSkipKey::none) return "On";
    return "On · hold " + SnappingPage::skipKeyTitle(key) + " to skip";
}

View SnapAreasColumn::body() const {
    observe(*router);
    observe(PreferenceChanges{preferences});
    const MosaqState& state = observe(controller->state());
    const double ratio = firstDisplayAspect(state.displays);
    const bool on = preferences->snapAreasOn();
    const auto router = this->router;
    // The setter closure holds its own shared pointer, which keeps the controller alive as long as
    // the binding. The getter holds a plain pointer, so the preferences must outlive the switch.
    auto shared = controller;
    // The getter asks the preferences again at each call instead of using the value read above, so
    // it does not return a stale state after a change.
    Binding<bool> isOn([preferences = preferences] { return preferences->snapAreasOn(); },
                       [shared](bool value) { SnappingPage::setSnapAreasOn(*shared, value); });

    std::vector<View> stack{
        MosaqRowModule{{MosaqColumnRow{.symbol = "rectangle.dashed",
                                       .color = SettingsPageColours::blue(),
                                       .title = "Snap areas",
                                       .subtitle = snappingSubtitle(on, preferences->skipKey()),
                                       .selected = router->snapTopic().isSnapping(),
                                       .choose = [router] { router->setSnapTopic(MosaqSnapTopic::snapping()); },
                                       .trailing = MosaqSwitch{.title = "Snap areas", .isOn = isOn}}}}};
    // Both orientations are listed whatever displays are connected, because each has its own
    // stored layout. The first display's ratio is only adapted to the orientation for the rows'
    // pictures.
    for (ScreenOrientation orientation : ScreenOrientation::allCases()) {
        stack.push_back(MosaqModuleLabel{
            .title = orientation == ScreenOrientation::landscape ? "Landscape screens" : "Portrait screens", .top = 8});
        const SnapAreaLayout& layout = preferences->snapAreaLayout(orientation);
        std::vector<View> rows;
        for (SnapDirectional directional : SnapDirectional::allCases()) {
            // The topic holds orientation and direction together, so the same edge under landscape
            // and portrait gives two topics and only one of the two rows is selected.
            const MosaqSnapTopic topic = MosaqSnapTopic::area(orientation, directional);
            rows.push_back(AreaColumnRow{orientation, directional, layout.choice(directional),
                                         PictureAspect::oriented(ratio, orientation), on, router->snapTopic() == topic,
                                         [router, topic] { router->setSnapTopic(topic); }});
        }
        stack.push_back(MosaqRowModule{std::move(rows)});
    }
    return MosaqColumnPage{
        .title = "Snap Areas",
        .subtitle = on ? "Drag a window to an edge or corner" : "Off",
        .content = {VStack(HorizontalAlignment::leading, 8, std::move(stack)).padding(Edges::top(), 14),
                    MosaqNote{"Dragging a snapped window away gives it back its size from before"}},
        .router = router};
}

}  // namespace pellucor
