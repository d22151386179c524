/*
 * Draws the ignored applications from the preferences and sends edits back there, while the
 * selection is kept apart in the router. AppsColumn makes one AppColumnRow per application and
 * hands it two closures: one sets the router's app, the other calls removeApp. AddAppMenu brings
 * in new entries through addApp, which both edits the list and selects. The views hold no list of
 * their own: a change reaches the screen because the column and the menu observe the preferences,
 * and the column the router as well.
 */
#include "app/settings/pages/apps_column.h"

#include <algorithm>

#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/application_panel.h"
#include "app/settings/pages/page_support.h"
#include "app/settings/pages/running_regular_apps.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/utf8.h"

namespace pellucor {

using namespace platform::ui;

// Compares whole identifiers exactly, so a difference in case alone counts as another application.
bool isIgnored(const MosaqPreferences& preferences, const std::string& bundleID) {
    const auto& list = preferences.ignoredApps();
    return std::find(list.begin(), list.end(), bundleID) != list.end();
}

// With "b" chosen and only "a" ignored this gives "b"; with nothing chosen it gives "a"; with
// nothing chosen and an empty list it gives none.
std::optional<std::string> selectedApp(const MosaqPreferences& preferences, const std::optional<std::string>& chosen) {
    if (chosen) return chosen;
    if (!preferences.ignoredApps().empty()) return preferences.ignoredApps().front();
    return std::nullopt;
}

View AppColumnRow::body() const {
    // The hover handler can run after this call has returned, so it captures a copy of the row
    // instead of this.
    auto self = *this;
    const std::string name = MosaqAppIcon::displayName(bundleID);
    const bool installed = MosaqAppIcon::isInstalled(bundleID);
    View label = HStack(VerticalAlignment::center, 12,
                        {MosaqAppIcon{bundleID, 30},
                         VStack(HorizontalAlignment::leading, 1,
                                {Text(name).font(Font::system(13.5, Font::Weight::semibold)),
                                 Text(installed ? "Its windows stay where you put them" : "Not on this Mac")
                                     .font(Font::system(12))
                                     .foregroundStyle(House::inkSecondary())})
                             .lineLimit(1)
                             .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()))})
                     .contentShape(Shape::rectangle());
    AccessibilityTrait traits =
        selected ? AccessibilityTrait::button | AccessibilityTrait::selected : AccessibilityTrait::button;
    View main = Button(label, choose).buttonStyle(PlainButtonStyle()).accessibilityAddTraits(traits);
    // Only the opacity changes with hover and selection. The button keeps its 26 points of width
    // throughout, so the texts beside it don't shift when the pointer enters the row.
    View removeButton = Button(Symbol("minus.circle.fill")
                                   .font(Font::system(16))
                                   .foregroundStyle(House::inkSecondary())
                                   .frame(26, 26)
                                   .contentShape(Shape::circle()),
                               remove)
                            .buttonStyle(PlainButtonStyle())
                            .opacity(*hovering || selected ? 1 : 0)
                            .help("Move " + platform::directionIsolated(name) + "’s windows again")
                            .accessibilityLabel("Move " + platform::directionIsolated(name) + "’s windows again");
    const bool lit = selected || *hovering;
    // Selection wins over hover: a selected row is purple whether or not the pointer is inside, a
    // merely hovered one takes the well colour, and the rest are clear. The fill is inset by 2
    // points above and below, so it is 46 points high in a row of 50.
    Color background = selected ? SettingsPageColours::purple().opacity(0.16) : House::well();
    return HStack(VerticalAlignment::center, 10, {main, removeButton})
        .padding(EdgeInsets{.leading = 7, .trailing = 10})
        .frame(std::nullopt, 50)
        .background(fill(Shape::roundedRectangle(15, RoundedCornerStyle::continuous), lit ? background : Color::clear())
                        .padding(Edges::vertical(), 2))
        .onHover([self](bool inside) { self.hovering.set(inside); })
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::standard(), selected);
}

void AddAppMenu::addApp(const std::string& bundleID) const {
    if (bundleID.empty()) return;
    auto owner = controller;
    MosaqPreferences* settings = preferences;
    // The preference is changed before the router, so the application is already in the list when
    // the selection moves to it. An application already ignored skips the write and its animation
    // but is still selected.
    if (!isIgnored(*preferences, bundleID))
        withAnimation(PellucorMotion::standard(), [settings, bundleID] { settings->setIgnored(bundleID, true); });
    router->setApp(bundleID);
}

void AddAppMenu::chooseFromApplications() const {
    ApplicationPanel panel{"Ignore an app"};
    panel.prompt = "Ignore";
    // A cancelled panel, or a choice without a usable identifier, leaves both the list and the
    // selection as they were.
    if (auto identifier = panel.chooseBundleIdentifier()) addApp(*identifier);
}

View AddAppMenu::body() const {
    // Rebuilds the menu when the preferences change, so an application drops out of the open ones
    // once it is ignored and comes back once it is removed.
    observe(PreferenceChanges{preferences});
    auto self = *this;
    std::vector<MenuItem> open;
    for (const RunningRegularApp& app : runningRegularApps()) {
        if (isIgnored(*preferences, app.bundleID)) continue;
        // Copied because the menu handler runs long after the loop, when the list that app refers
        // to is gone.
        std::string id = app.bundleID;
        open.push_back(MenuItem::button(app.name, [self, id] { self.addApp(id); }));
    }
    std::vector<MenuItem> items;
    // The section is left out when no application is running or all of them are ignored already;
    // choosing from disk is offered either way.
    if (!open.empty()) items.push_back(MenuItem::section("Open now", std::move(open)));
    items.push_back(MenuItem::button("Choose from Applications…", [self] { self.chooseFromApplications(); }));
    return Menu(Label("Add App", "plus"), std::move(items))
        .buttonStyle(mosaqPillStyle({.prominent = true}))
        .fixedSize();
}

std::string AppsColumn::subtitle(std::size_t count) {
    if (count == 0) return "Every app’s windows move";
    if (count == 1) return "1 app ignored";
    return std::to_string(count) + " apps ignored";
}

// Leaves the router alone. With "a" and "b" ignored and "a" set in the router, removing "a" keeps
// it selected, so the inspector can still switch it back on; with nothing set in the router, the
// selection falls to "b".
void AppsColumn::removeApp(const std::string& bundleID) const {
    auto owner = controller;
    MosaqPreferences* settings = preferences;
    withAnimation(PellucorMotion::standard(), [settings, bundleID] { settings->setIgnored(bundleID, false); });
}

View AppsColumn::body() const {
    // The selection depends on both the router's application and the first ignored one, so a
    // change in either has to redraw the column.
    observe(*router);
    observe(PreferenceChanges{preferences});
    const std::vector<std::string>& apps = preferences->ignoredApps();
    const auto selected = selectedApp(*preferences, router->app());
    auto self = *this;
    std::vector<View> stack{
        HStack(VerticalAlignment::center, 8, {AddAppMenu{controller, preferences, router}, Spacer(8)})
            .padding(Edges::horizontal(), 4),
        MosaqModuleLabel{.title = "Ignore these apps", .top = 8},
    };
    if (apps.empty()) {
        stack.push_back(mosaqCard(Text("None yet: shortcuts and drags move every app’s windows.")
                                      .font(Font::system(12.5))
                                      .foregroundStyle(House::inkSecondary())
                                      .multilineTextAlignment(TextAlignment::center)
                                      .frame(Frame().maxWidth(infinity))
                                      .padding(Edges::vertical(), 18),
                                  12));
    } else {
        std::vector<View> rows;
        for (const std::string& app : apps) {
            auto owner = router;
            std::string id = app;
            // Comparing an optional with a string is false when the optional is empty, so no row
            // is lit without a selection. The identity comes from the bundle identifier and not
            // the position, so hover state and animations stay with their application when a row
            // above it is removed.
            rows.push_back(View(AppColumnRow{id, selected == id, [owner, id] { owner->setApp(id); },
                                             [self, id] { self.removeApp(id); }})
                               .id("app:" + id));
        }
        stack.push_back(MosaqRowModule{std::move(rows)});
    }
    return MosaqColumnPage{
        .title = "Apps",
        .subtitle = subtitle(apps.size()),
        .content = {VStack(HorizontalAlignment::leading, 8, std::move(stack))
                        .padding(EdgeInsets{.top = 14})
                        .animation(PellucorMotion::standard(), apps),
                    MosaqNote{"Dialogs, sheets, panels and full-screen windows are never moved, whatever the app"}},
        .router = router};
}

}  // namespace pellucor
