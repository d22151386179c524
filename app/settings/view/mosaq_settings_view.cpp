/*
 * Puts the settings window together from the sidebar and one page picked from a table. body() asks
 * the router for the section and whether an entry is open, gathers the shared objects in a Shared,
 * and passes it to the section's column or detail function in sectionPages. The section's numeric
 * value is the index into that table, so the order of the table and the values of the sections
 * must change together.
 */
#include "app/settings/view/mosaq_settings_view.h"

#include "app/components/mosaq_settings_palette.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_updater.h"
#include "app/settings/general/general_column.h"
#include "app/settings/general/general_inspector.h"
#include "app/settings/pages/app_inspector.h"
#include "app/settings/pages/apps_column.h"
#include "app/settings/pages/layout_inspector.h"
#include "app/settings/pages/layouts_column.h"
#include "app/settings/pages/licenses_sheet.h"
#include "app/settings/pages/look_column.h"
#include "app/settings/pages/look_inspector.h"
#include "app/settings/pages/shortcut_inspector.h"
#include "app/settings/pages/shortcuts_column.h"
#include "app/settings/pages/snap_area_inspector.h"
#include "app/settings/pages/snap_areas_column.h"
#include "app/settings/view/about_column.h"
#include "app/settings/view/about_inspector.h"
#include "app/settings/view/settings_sidebar.h"
#include "platform/desktop/main_bundle.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqSettingsPalette;

namespace {

// What the detail's pages are handed: the shared objects (the view's own
// router and controller in tests).
struct Shared {
    std::shared_ptr<MosaqSettingsRouter> router;
    std::shared_ptr<MosaqController> controller;
    // Not owned: it points at the preferences of the controller above, so the two always belong
    // together.
    MosaqPreferences* preferences;
    // What observe() returned for the router, held by reference. Pages take values out of it while
    // body() runs and must not keep the reference.
    const MosaqSettingsRouter& place;
};

// Plain function pointers, to which only lambdas without captures convert. Whatever a page needs
// must therefore come through Shared or from a global object.
struct SectionPages {
    View (*column)(const Shared&);
    View (*detail)(const Shared&);
};

// In section order: the list column, and the page of the chosen entry.
const SectionPages sectionPages[] = {
    {[](const Shared& s) -> View {
         return GeneralColumn{s.router, s.controller, s.preferences};
     },
     [](const Shared& s) -> View {
         return GeneralInspector{s.place.generalTopic(), s.controller};
     }},
    {[](const Shared& s) -> View {
         return ShortcutsColumn{s.router, s.preferences, s.controller};
     },
     [](const Shared& s) -> View {
         return ShortcutInspector{s.place.shortcut(), s.preferences, s.controller, s.router};
     }},
    {[](const Shared& s) -> View {
         return SnapAreasColumn{s.router, s.preferences, s.controller};
     },
     [](const Shared& s) -> View { return SnapAreaInspector{s.place.snapTopic()}; }},
    {[](const Shared& s) -> View {
         return LayoutsColumn{s.router, s.preferences};
     },
     [](const Shared& s) -> View {
         return LayoutInspector{s.place.layout(), s.preferences, s.controller};
     }},
    {[](const Shared& s) -> View {
         return AppsColumn{s.router, s.preferences, s.controller};
     },
     [](const Shared& s) -> View {
         return AppInspector{s.place.app(), s.preferences, s.controller};
     }},
    {[](const Shared& s) -> View {
         return LookColumn{s.router, s.preferences};
     },
     [](const Shared& s) -> View {
         return LookInspector{s.place.lookTopic(), s.controller, s.preferences};
     }},
    {[](const Shared& s) -> View {
         // The updater is the shared instance and not part of Shared, so a view given its own
         // router and controller still shows this one.
         return AboutColumn{s.router, &MosaqUpdater::shared()};
     },
     [](const Shared& s) -> View { return AboutInspector{s.place.aboutTopic()}; }},
};
// Stops the build when a section has no pair of pages or a pair has no section. It can't notice a
// wrong order, which would show one section's pages under another.
static_assert(std::size(sectionPages) == MosaqSettingsSection::rawValues.size());

}  // namespace

std::string MosaqSettingsView::appVersion() {
    return platform::MainBundle::current().infoValue("CFBundleShortVersionString").value_or("");
}

View MosaqSettingsView::body() const {
    const MosaqSettingsRouter& place = observe(*router);
    // The preferences are taken from whichever controller is chosen here, so a controller handed
    // in by a test brings its own preferences to every page that takes them from Shared.
    std::shared_ptr<MosaqController> shownController = controller ? controller : MosaqController::sharedPointer();
    const Shared shared{router, shownController, &shownController->preferences(), place};

    const SectionPages& pages = sectionPages[static_cast<std::size_t>(place.section().value())];
    // With section value 1, for example, an open entry builds the ShortcutInspector and otherwise
    // the ShortcutsColumn. The place's id is the identity of the page, so it has to differ between
    // two places for the second to start afresh instead of taking over the first one's view state.
    View detail = (place.isOpen() ? pages.detail : pages.column)(shared)
                      .id(place.placeID())
                      .frame(Frame().maxWidth(infinity).maxHeight(infinity).alignment(Alignment::top()))
                      .background(Palette::pageBackground());
    // The first frame fixes the width and leaves the height open; the second lets the sidebar fill
    // the window's height. The divider is an overlay on the trailing edge, so it lies within the
    // 216 points and takes no room from the detail.
    View sidebar =
        View(SettingsSidebar{router, shownController})
            .frame(sidebarWidth, std::nullopt)
            .frame(Frame().maxHeight(infinity))
            .overlay(fill(Shape::rectangle(), Palette::divider()).frame(0.5, std::nullopt), Alignment::trailing())
            .accessibilityIdentifier(sidebarIdentifier);
    // With no spacing between the two, the detail has 760 - 216 = 544 points at the minimum width.
    return HStack(VerticalAlignment::top, 0, {sidebar, detail})
        .foregroundStyle(Palette::ink())
        .tint(Palette::accent())
        .frame(Frame()
                   .minWidth(minimumWidth)
                   .minHeight(minimumHeight)
                   .maxWidth(infinity)
                   .maxHeight(infinity)
                   .alignment(Alignment::center()));
}

}  // namespace pellucor
