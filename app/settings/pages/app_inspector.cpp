/*
 * Builds the detail page for one app, with a switch that says whether its windows are left alone.
 * The app to show is resolved from the preferences and the chosen identifier; with none, the page
 * is only a note. Flipping the switch writes the preferences, whose changes the body observes, so
 * the texts are built again from the stored state. A second row tells where the app is installed,
 * if it is.
 */
#include "app/settings/pages/app_inspector.h"

#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/apps_column.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/utf8.h"

namespace pellucor {

using namespace platform::ui;

namespace {
constexpr const char* appsTitle = "Apps";
}  // namespace

void AppInspector::setIgnored(const std::string& shown, bool ignored) const { preferences->setIgnored(shown, ignored); }

// Resolves the app the same way as body does, so a title asked for from outside agrees with the
// page.
std::string AppInspector::title(const MosaqPreferences& preferences, const std::optional<std::string>& chosen) {
    const auto shown = selectedApp(preferences, chosen);
    return shown ? MosaqAppIcon::displayName(*shown) : std::string(appsTitle);
}

View AppInspector::body() const {
    observe(PreferenceChanges{preferences});
    // From here on the page uses the resolved app and not bundleID, so the switch acts on the app
    // actually shown.
    const auto shown = selectedApp(*preferences, bundleID);
    if (!shown) {
        return MosaqInspectorPage{
            .title = appsTitle,
            .subtitle = "Every app’s windows move",
            .content = {MosaqNote{"Add an app whose windows should stay where you put them, or choose "
                                  "Ignore in the menu bar while it’s in front"}},
            .router = router};
    }
    const std::string id = *shown;
    const std::string name = MosaqAppIcon::displayName(id);
    const bool ignored = isIgnored(*preferences, id);
    // The setter may run long after body has returned, so it keeps its own copy of the inspector
    // instead of capturing this.
    auto self = *this;
    // The getter asks the preferences on each read; capturing the ignored flag above would freeze
    // the switch at its value from this build.
    Binding<bool> isOn([settings = preferences, id] { return isIgnored(*settings, id); },
                       [self, id](bool on) { self.setIgnored(id, on); });
    // The name is isolated so that a right-to-left app name does not reorder the words around it.
    View card = mosaqCard(
        HStack(
            VerticalAlignment::center, 14,
            {MosaqAppIcon{id, 48},
             VStack(HorizontalAlignment::leading, 2,
                    {Text("Ignore " + platform::directionIsolated(name)).font(Font::system(15, Font::Weight::semibold)),
                     Text(ignored ? "Shortcuts, the menu bar and drags leave its windows where you put them."
                                  : "Its windows move with shortcuts and drags, as every app’s do.")
                         .font(Font::system(12))
                         .foregroundStyle(House::inkSecondary())
                         .fixedSize(Axis::vertical)
                         .contentTransition(ContentTransition::opacity())})
                 .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
             MosaqSwitch{.title = "Ignore " + platform::directionIsolated(name), .isOn = isOn}})
            .padding(14),
        12);
    // A missing URL means the app was not found: the button gives way to an empty view, the row
    // says so, and the identifier stands in for the path.
    const std::optional<std::string> url = platform::Workspace::shared().urlForApplication(id);
    View finder = url ? Button("Show in Finder",
                               [u = *url] { platform::Workspace::shared().activateFileViewerSelectingURLs({u}); })
                            .buttonStyle(mosaqPillStyle())
                      : EmptyView();
    std::string place = id;
    if (url) {
        place = platform::pathFromFileURL(*url).value_or(*url);
        // A folder's URL ends in "/"; its path does not.
        while (place.size() > 1 && place.back() == '/')
            place.pop_back();
    }
    // The page is a plain struct, so it is wrapped in a View before modifiers can be chained. The
    // animation is keyed to the ignored flag and so follows the switch, not other changes.
    return View(MosaqInspectorPage{.title = name,
                                   .subtitle = ignored ? "Ignored" : "Its windows move",
                                   .content = {card, MosaqSettingRow{.symbol = "app.dashed",
                                                                     .title = url ? "On this Mac" : "Not on this Mac",
                                                                     .subtitle = place,
                                                                     .control = finder}},
                                   .router = router})
        .environment(settingTint, std::optional<Color>(SettingsPageColours::purple()))
        .animation(PellucorMotion::standard(), ignored);
}

}  // namespace pellucor
