/*
 * Builds the columns and entry pages of Layouts, Apps and Look, and the sheet with the licenses.
 * Each column body turns its data into Entry values, with the selection read from the router, and
 * column() makes the rows from them; the entry pages all go through inspector(). Pressing a row
 * runs its entry's function on the router, which is where the next build finds the new selection.
 * LicensesSheet::present() works apart from the router and puts a window of its own on the given
 * parent.
 */
#include "app/settings/view/settings_pages_stand_in.h"

#include <functional>
#include <vector>

#include "app/settings/components/mosaq_column_row.h"
#include "app/settings/components/mosaq_pill_style.h"
#include "app/settings/components/mosaq_setting_row.h"
#include "app/settings/components/mosaq_settings_palette.h"
#include "app/settings/mosaq_page_frames.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

const MosaqSettingsRouter& observed(const std::shared_ptr<MosaqSettingsRouter>& router) { return observe(*router); }

// One entry of a stand-in column: what it shows and how the router chooses it.
struct Entry {
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    // Receives the router as an argument instead of capturing it, so an entry holds no reference
    // to it and column() alone decides how it is kept.
    std::function<void(MosaqSettingsRouter&)> choose;
};

// Shared by the three columns. All rows of a column carry the section's symbol and tint; only
// title, subtitle, selection and action come from the entry.
View column(const std::shared_ptr<MosaqSettingsRouter>& router, MosaqSettingsSection section, std::string subtitle,
            const std::vector<Entry>& entries) {
    std::vector<View> rows;
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    for (const Entry& entry : entries) {
        // The action takes a copy of `choose`, because `entries` belongs to the calling body and
        // is gone by the time a row is pressed. The router is held weakly, so a late press does
        // nothing.
        rows.push_back(MosaqColumnRow{std::string(section.symbol()), section.tint(), entry.title, entry.subtitle,
                                      entry.selected, true,
                                      [weak, choose = entry.choose] {
                                          if (auto owner = weak.lock()) choose(*owner);
                                      },
                                      EmptyView()});
    }
    std::vector<View> content{View(MosaqRowModule{std::move(rows)}).padding(EdgeInsets{.top = 14})};
    // Swaps the module without rows for a note, for example when a column has no preferences to
    // read. The test is on `entries` because `rows` has already been moved from.
    if (entries.empty()) content = {View(MosaqNote{"Nothing here yet"}).padding(EdgeInsets{.top = 14})};
    return MosaqColumnPage{std::string(section.title()), std::move(subtitle), std::move(content), router};
}

// `title` is used for both the page and its head, so it is copied, while `detail` is used once and
// moved. The callers below pass no router, so their pages get the shared one.
View inspector(MosaqSettingsSection section, std::string title, std::string detail,
               std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer()) {
    return MosaqInspectorPage{
        title,
        std::string(section.title()),
        {MosaqPageHead{std::string(section.symbol()), section.tint(), title, std::move(detail), EmptyView()},
         MosaqNote{"More settings for this come in a later version"}},
        EmptyView(),
        std::nullopt,
        std::move(router)};
}

}  // namespace

View LayoutsColumn::body() const {
    const MosaqSettingsRouter& state = observed(router);
    std::vector<Entry> entries;
    if (preferences) {
        for (const SavedLayout& layout : preferences->layouts()) {
            // The id is copied into the action, since `layout` only refers to an element of the
            // list being walked. Selection compares ids and not names, so two layouts with the
            // same name stay apart.
            entries.push_back({layout.name, std::nullopt, state.layout() == layout.id,
                               [id = layout.id](MosaqSettingsRouter& r) { r.setLayout(id); }});
        }
    }
    return column(router, MosaqSettingsSection::layouts, "Windows put back where you saved them", entries);
}

// Without an id the page reads "No layout" with an empty detail. A known id gives the layout's
// name with the id as detail. An id that finds no layout, or comes without preferences, keeps the
// title "No layout" but still shows the id.
View LayoutInspector::body() const {
    std::string title = "No layout";
    if (id && preferences) {
        if (auto layout = preferences->layout(*id)) title = layout->name;
    }
    return inspector(MosaqSettingsSection::layouts, title, id.value_or(""));
}

View AppsColumn::body() const {
    const MosaqSettingsRouter& state = observed(router);
    std::vector<Entry> entries;
    if (preferences) {
        for (const std::string& bundleID : preferences->ignoredApps()) {
            // The bundle ID serves as the row's title, as the key for the selection and as the
            // value the router is given.
            entries.push_back({bundleID, "Ignored", state.app() == bundleID,
                               [bundleID](MosaqSettingsRouter& r) { r.setApp(bundleID); }});
        }
    }
    return column(router, MosaqSettingsSection::apps, "Apps Pellucor Mosaq leaves alone", entries);
}

// The bundle ID is both title and detail; without one the title is "No app" and the detail is
// empty.
View AppInspector::body() const {
    return inspector(MosaqSettingsSection::apps, bundleID.value_or("No app"), bundleID.value_or(""));
}

// The entries come from the fixed list of topics and not from the preferences, so null preferences
// change nothing here.
View LookColumn::body() const {
    const MosaqSettingsRouter& state = observed(router);
    std::vector<Entry> entries;
    for (MosaqLookTopic topic : MosaqLookTopic::allCases()) {
        entries.push_back({std::string(topic.rawValue()), std::nullopt, state.lookTopic() == topic,
                           [topic](MosaqSettingsRouter& r) { r.setLookTopic(topic); }});
    }
    return column(router, MosaqSettingsSection::look, "How windows move and show", entries);
}

View LookInspector::body() const {
    return inspector(MosaqSettingsSection::look, std::string(topic.rawValue()), std::string(topic.rawValue()));
}

namespace {

// The content of the licenses sheet. It knows nothing of its window: `done` is run by the button
// and has to close the sheet.
struct LicensesPlaceholder {
    std::function<void()> done;

    View body() const {
        std::vector<View> rows;
        for (const char* name : {"Pellucor House kit", "Pellucor snap geometry"}) {
            rows.push_back(VStack(HorizontalAlignment::leading, 2,
                                  {Text(name).font(Font::system(13, Font::Weight::semibold)),
                                   Text("Its notice comes with the full list of licenses")
                                       .font(Font::system(12))
                                       .foregroundStyle(MosaqSettingsPalette::inkSecondary())}));
        }
        // Only the list between the two dividers scrolls, so the title and the Done button stay in
        // view however many notices there are.
        return VStack(
                   HorizontalAlignment::leading, 0,
                   {Text("Open-source licenses")
                        .font(Font::system(15, Font::Weight::semibold))
                        .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20}),
                    Divider(),
                    ScrollView(Axis::vertical, VStack(HorizontalAlignment::leading, 18, rows)
                                                   .padding(20)
                                                   .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()))),
                    Divider(),
                    HStack({Spacer(), Button("Done", done).buttonStyle(mosaqPillStyle(true))})
                        .padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})})
            .foregroundStyle(MosaqSettingsPalette::ink())
            .frame(Frame()
                       .minWidth(LicensesSheet::minimumWidth)
                       .minHeight(LicensesSheet::minimumHeight)
                       .maxWidth(infinity)
                       .maxHeight(infinity))
            .background(MosaqSettingsPalette::pageBackground());
    }
};

}  // namespace

void LicensesSheet::present(platform::render::Window& window) {
    if (window.attachedSheet()) return;
    auto sheet =
        std::make_shared<platform::render::Window>(Rect(0, 0, width, height), platform::render::WindowStyle::resizable);
    // The same minimum as the content's own frame: the sheet opens at 700 × 500 and can shrink to
    // 560 × 360, but not below what the list is laid out for.
    sheet->setMinSize(Size{minimumWidth, minimumHeight});
    // The button captures the parent and not the sheet; a shared pointer to the sheet inside its
    // own content would keep the sheet alive. The plain pointer relies on the parent outliving the
    // sheet it owns.
    platform::render::Window* parent = &window;
    // The parent owns the sheet; Done ends it from the parent's side.
    sheet->setContentView(LicensesPlaceholder{[parent] { parent->endSheet(); }}, false);
    // Comes last because the move leaves `sheet` empty; its minimum size and content must be set
    // before.
    window.beginSheet(std::move(sheet));
}

}  // namespace pellucor
