/*
 * Draws the detail page for each About topic: the product, its updates, privacy, open-source
 * licenses and the other applications. AboutInspector picks the page from the topic, and each page
 * builds its content inside the same inspector frame. The updates page observes the updater and
 * sends its commands back to it. Buttons otherwise open the maker's site, the licenses sheet or an
 * installed application, and they look up what they need when clicked rather than when drawn.
 */
#include "app/settings/view/about_inspector.h"

#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/licenses_sheet.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/view/maker_site.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "kit/lifecycle/family_app.h"
#include "kit/ui/colour_tile.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "platform/desktop/workspace.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

std::string versionLine() { return "Version " + MosaqSettingsView::appVersion(); }

// The same tint as the updates row in the list column, so row and page match.
const Color& updatesTint() { return topicTint(MosaqGeneralTopic::repeats); }

View pill(std::string title, std::function<void()> action, bool prominent = false) {
    return Button(std::move(title), std::move(action)).buttonStyle(mosaqPillStyle({.prominent = prominent}));
}

View page(std::string title, std::string subtitle, std::vector<View> content) {
    return MosaqInspectorPage{
        .title = std::move(title), .subtitle = std::move(subtitle), .content = std::move(content)};
}

}  // namespace

// Used for the page headings here and for the row titles in the list column, so the two can't
// drift apart. The views point at string literals and stay valid for good.
std::string_view AboutInspector::title(MosaqAboutTopic topic) {
    switch (topic.value()) {
        case MosaqAboutTopic::app:
            return "Pellucor Mosaq";
        case MosaqAboutTopic::updates:
            return "Updates";
        case MosaqAboutTopic::privacy:
            return "Privacy";
        case MosaqAboutTopic::software:
            return "Open-source software";
        case MosaqAboutTopic::family:
            return "More from Pellucor";
    }
    // Reached only if the value is none of the cases above.
    return "";
}

View AboutInspector::body() const {
    switch (topic.value()) {
        case MosaqAboutTopic::app:
            return AboutPage{};
        case MosaqAboutTopic::updates:
            return UpdatesPage{&MosaqUpdater::shared()};
        case MosaqAboutTopic::privacy:
            return PrivacyPage{};
        case MosaqAboutTopic::software:
            return SoftwarePage{};
        case MosaqAboutTopic::family:
            return FamilyPage{};
    }
    return EmptyView();
}

View AboutPage::body() const {
    const std::string host = MakerSite::host();
    // The description wraps at a width of 320. Its height is fixed to what the wrapped text needs,
    // so that it isn't cut off when space is short, while its width stays flexible.
    View stack =
        VStack(HorizontalAlignment::center, 10,
               {MosaqMarkTile{88}, Text("Pellucor Mosaq").font(Font::system(18, Font::Weight::bold)).tracking(-0.2),
                Text(versionLine()).font(Font::system(12)).foregroundStyle(House::inkSecondary()).textSelection(true),
                Text(blurb)
                    .font(Font::system(12))
                    .foregroundStyle(House::inkSecondary())
                    .multilineTextAlignment(TextAlignment::center)
                    .fixedSize(false, true)
                    .frame(Frame().maxWidth(320)),
                Button(Label(host, "safari"), [] { MakerSite::open(""); })
                    .buttonStyle(mosaqPillStyle())
                    .padding(EdgeInsets{.top = 6})})
            .frame(Frame().maxWidth(infinity))
            .padding(Edges::vertical(), 22);
    return page(std::string(AboutInspector::title(MosaqAboutTopic::app)), versionLine(), {mosaqCard(stack, 12)});
}

// A waiting version takes the place of the installed one: with 2.1 pending the title reads
// "Pellucor Mosaq 2.1 is ready".
std::string UpdatesPage::title(const MosaqUpdater& updater) {
    if (const auto& pending = updater.pendingVersion.value()) return "Pellucor Mosaq " + *pending + " is ready";
    return "Pellucor Mosaq " + MosaqSettingsView::appVersion();
}

// The order matters. Without a configured updater the check date means nothing, so that case comes
// first; a missing date is ruled out next, before it is dereferenced for the relative text.
std::string UpdatesPage::detail(const MosaqUpdater& updater) {
    if (!MosaqUpdater::isConfigured()) return "Updates come with the app from " + MakerSite::host() + ".";
    const auto& checked = updater.lastChecked.value();
    if (!checked) return "Not checked yet.";
    return "Checked " + relativeDateText(*checked, platform::Date::now()) + ".";
}

void UpdatesPage::checkNow(MosaqUpdater& updater) {
    // The updater activates us first, then asks its framework.
    if (updater.hasController()) updater.checkNow();
}

View UpdatesPage::body() const {
    MosaqUpdater& shown = updater ? *updater : MosaqUpdater::shared();
    const bool pending = observe(shown.pendingVersion).has_value();
    // Observed only for the redraw: detail() reads the date without observing it, so without this
    // line the text would stay as it was after a check.
    observe(shown.lastChecked);
    const bool canCheck = observe(shown.canCheck);
    const bool checksAutomatically = observe(shown.checksAutomatically());
    const bool configured = MosaqUpdater::isConfigured();

    // The button and switch closures keep this bare pointer, so an updater passed in has to
    // outlive the view.
    MosaqUpdater* target = &shown;
    // Both labels lead to the same checkNow(); a pending version only changes the wording and
    // makes the button prominent. The button is disabled while the updater can't check, and left
    // out when updates aren't configured.
    View control = configured ? pill(
                                    pending ? "Install…" : "Check Now", [target] { checkNow(*target); }, pending)
                                    .disabled(!canCheck)
                              : EmptyView();
    std::vector<View> content{MosaqPageHead{.symbol = "arrow.down.circle.fill",
                                            .color = updatesTint(),
                                            .title = title(shown),
                                            .detail = detail(shown),
                                            .control = std::move(control)}};
    if (configured) {
        // The getter returns the value seen at this drawing, while the setter writes to the
        // updater. The switch moves because the setting is observed above, and its change redraws
        // the page with a new getter.
        content.push_back(
            MosaqSwitchRow{.symbol = "clock.arrow.circlepath",
                           .title = "Check for updates automatically",
                           .subtitle = "Once a day. An update waits here for you rather than interrupting",
                           .isOn = Binding<bool>([checksAutomatically] { return checksAutomatically; },
                                                 [target](bool checks) { target->setChecksAutomatically(checks); })});
    }
    content.push_back(MosaqNote{"Updates are signed by Pellucor and checked before they install"});
    return page(std::string(AboutInspector::title(MosaqAboutTopic::updates)), versionLine(), std::move(content))
        .environment(settingTint, std::optional<Color>(updatesTint()));
}

View PrivacyPage::body() const {
    return page(std::string(AboutInspector::title(MosaqAboutTopic::privacy)), "Nothing is collected",
                {MosaqSettingRow{
                    .symbol = "lock.shield",
                    .title = "Nothing is collected",
                    .subtitle = "Pellucor Mosaq works on your Mac with what macOS already knows: where your windows "
                                "are and how big. It doesn\u2019t record or send what you do.",
                    .control = pill("Privacy Policy", [] { MakerSite::open("/privacy"); })}});
}

// The sheet needs a window to hang from. The controller has none while the settings window is
// closed, and then nothing is presented.
void SoftwarePage::viewLicenses(platform::render::Window* window) {
    if (window) LicensesSheet::present(*window);
}

// The window is fetched inside the click handler, since each reopening makes a new one and a
// pointer taken at drawing time could be stale.
View SoftwarePage::body() const {
    return page(
        std::string(AboutInspector::title(MosaqAboutTopic::software)), "Inside Pellucor Mosaq, with thanks",
        {MosaqSettingRow{.symbol = "doc.text",
                         .title = "Open-source licenses",
                         .subtitle = "The notices for the open-source code inside Pellucor Mosaq",
                         .control = pill("View", [] { viewLicenses(SettingsWindowController::shared().window()); })}});
}

// The third field does two jobs: it is the key for finding the installed application and the path
// of its page on the maker's site.
const std::vector<FamilyPage::Entry>& FamilyPage::entries() {
    static const std::vector<Entry> list = {
        {"Pellucor Vesk", "app.ostermere.vesk", "vesk", "A bar at the screen\u2019s edge for what you keep at hand"},
        {"Pellucor Talmir", "app.ostermere.talmir", "talmir", "Your calendar and the day ahead from the menu bar"},
        {"Pellucor Kestrin", "app.ostermere.kestrin", "kestrin", "What your Mac is doing, at a glance"},
    };
    return list;
}

// Looks the application up again rather than relying on the drawing, as it may have been installed
// or removed since. For "vesk" this opens the application if it is found, and the page "/vesk" if
// not.
void FamilyPage::openEntry(const Entry& entry) {
    if (auto url = FamilyApp::appURL(entry.page)) {
        platform::Workspace::shared().openApplication(*url, {}, nullptr);
        return;
    }
    MakerSite::open("/" + entry.page);
}

View FamilyPage::body() const {
    std::vector<View> rows;
    for (const Entry& entry : entries()) {
        // Asked at every drawing: an application installed or removed meanwhile shows at the next.
        const bool installed = FamilyApp::appURL(entry.page).has_value();
        // Both branches are wrapped in View because a conditional needs one common type. Both
        // icons measure 34, so the texts line up whether or not an application is installed.
        View icon = installed
                        ? View(MosaqAppIcon{entry.bundleID, 34})
                        : View(ColourTile{"square.stack.3d.up.fill", topicTint(MosaqGeneralTopic::access), 34, true});
        View texts = VStack(HorizontalAlignment::leading, 1,
                            {Text(entry.name).font(Font::system(13, Font::Weight::semibold)),
                             Text(installed ? "On this Mac" : entry.detail)
                                 .font(Font::system(12))
                                 .foregroundStyle(House::inkSecondary())})
                         .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
        View row = HStack(VerticalAlignment::center, 12,
                          {icon, texts, pill(installed ? "Open" : "Learn More", [entry] { openEntry(entry); })})
                       .padding(EdgeInsets{.top = 11, .leading = 12, .bottom = 11, .trailing = 14});
        // The bundle identifier gives the row a steady identity, so it remains the same row when
        // its icon, text and button change after an installation.
        rows.push_back(mosaqCard(row, 12).accessibilityIdentifier(entry.bundleID).id(entry.bundleID));
    }
    return page(std::string(AboutInspector::title(MosaqAboutTopic::family)), "Apps that make your Mac yours",
                std::move(rows));
}

}  // namespace pellucor
