/*
 * Picks the page for the router's snap topic and tints it. A topic is either snapping itself or an
 * area with an edge and an orientation; both are dereferenced without a check, so they must be set
 * whenever the topic isn't snapping.
 */
#include "app/settings/pages/snap_area_inspector.h"

#include "app/settings/pages/area_page.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/snapping_page.h"
#include "kit/ui/house_environment.h"

namespace pellucor {

using namespace platform::ui;

std::string SnapAreaInspector::title(const MosaqSnapTopic& topic) {
    return topic.isSnapping() ? std::string(SnappingPage::title) : std::string(topic.edge()->title());
}

View SnapAreaInspector::body() const {
    MosaqPreferences* preferences = &controller->preferences();
    View page = topic.isSnapping() ? View(SnappingPage{preferences, controller})
                                   : View(AreaPage{*topic.orientation(), *topic.edge(), preferences, controller});
    return page.environment(settingTint, std::optional<Color>(SettingsPageColours::blue()));
}

}  // namespace pellucor
