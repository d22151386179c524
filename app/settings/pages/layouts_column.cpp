/*
 * Builds the list of saved layouts and turns a click on a row into a selection. The column reads
 * the layouts from the preferences and the chosen id from the router, and hands each row its data
 * with a closure that writes the id back to the router. Since both sources are observed, the click
 * does not touch the rows directly: the new selection shows when the column is built again. Hover
 * is the one thing a row keeps for itself.
 */
#include "app/settings/pages/layouts_column.h"

#include "app/components/layout_pictogram.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/save_layout_button.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/shortcut_texts.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

// With layouts A and B, the id of B gives B, while no id or the id of a deleted layout gives A.
// Without layouts the result is empty. The caller gets its own copy, which stays valid when the
// list changes.
std::optional<SavedLayout> selectedLayout(const MosaqPreferences& preferences, const std::optional<std::string>& id) {
    if (id) {
        if (auto found = preferences.layout(*id)) return found;
    }
    if (!preferences.layouts().empty()) return preferences.layouts().front();
    return std::nullopt;
}

View LayoutColumnRow::body() const {
    auto self = *this;
    View texts = VStack(HorizontalAlignment::leading, 1,
                        {Text(layout.name).font(Font::system(13.5, Font::Weight::semibold)),
                         Text(windowsSummary(layout)).font(Font::system(12)).foregroundStyle(House::inkSecondary())})
                     .lineLimit(1)
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    Font keysFont = Font::system(12.5, Font::Weight::medium);
    keysFont.design = Font::Design::rounded;
    View label =
        HStack(VerticalAlignment::center, 12,
               {View(LayoutPictogram{layout, 34}).frame(36, 30), texts,
                shortcut ? Text(ShortcutTexts::keys(*shortcut)).font(keysFont).foregroundStyle(House::inkSecondary())
                         : EmptyView()})
            .padding(EdgeInsets{.leading = 9, .trailing = 12})
            .frame(std::nullopt, 50)
            .contentShape(Shape::rectangle());
    // Hover and selection share one background shape. Selection decides the colour, so hovering
    // over the selected row does not change its fill.
    const bool lit = selected || *hovering;
    Color background = selected ? SettingsPageColours::amber().opacity(0.16) : House::well();
    // The selected trait tells assistive technology what the amber fill tells the eye.
    AccessibilityTrait traits =
        selected ? AccessibilityTrait::button | AccessibilityTrait::selected : AccessibilityTrait::button;
    return Button(label, choose)
        .buttonStyle(PlainButtonStyle())
        .background(fill(Shape::roundedRectangle(15, RoundedCornerStyle::continuous), lit ? background : Color::clear())
                        .padding(Edges::vertical(), 2))
        .onHover([self](bool inside) { self.hovering.set(inside); })
        .accessibilityElement()
        .accessibilityLabel(layout.name + ", " + windowsSummary(layout))
        .accessibilityAddTraits(traits)
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::standard(), selected);
}

// The wording has no plural, so 1 and 5 give "1 saved" and "5 saved" without a special case.
std::string LayoutsColumn::subtitle(std::size_t count) {
    if (count == 0) return "Where your windows are, saved";
    return std::to_string(count) + " saved";
}

View LayoutsColumn::body() const {
    observe(*router);
    observe(PreferenceChanges{preferences});
    const std::vector<SavedLayout>& layouts = preferences->layouts();
    // Uses the resolved layout instead of the router's raw id, so the first row is lit when the
    // router names none.
    const auto selected = selectedLayout(*preferences, router->layout());
    std::vector<View> stack{
        HStack(VerticalAlignment::center, 8, {SaveLayoutButton{controller, true, router}, Spacer(8)})
            .padding(Edges::horizontal(), 4),
        MosaqModuleLabel{.title = "Saved", .top = 8},
    };
    // Collects the ids in list order as the value the animation watches: adding, removing or
    // reordering layouts animates the list, while a rename does not.
    std::vector<std::string> ids;
    if (layouts.empty()) {
        stack.push_back(mosaqCard(Text("None yet: put your windows where you like them, then Save Layout.")
                                      .font(Font::system(12.5))
                                      .foregroundStyle(House::inkSecondary())
                                      .multilineTextAlignment(TextAlignment::center)
                                      .frame(Frame().maxWidth(infinity))
                                      .padding(18),
                                  12));
    } else {
        std::vector<View> rows;
        for (const SavedLayout& layout : layouts) {
            // The row's closure outlives this loop, so it holds its own share of the router and
            // its own copy of the id.
            auto owner = router;
            std::string id = layout.id;
            auto found = preferences->layout(id);
            rows.push_back(View(LayoutColumnRow{layout, found ? found->shortcut : std::nullopt,
                                                selected && selected->id == id, [owner, id] { owner->setLayout(id); }})
                               .id("layout:" + id));
            ids.push_back(id);
        }
        stack.push_back(MosaqRowModule{std::move(rows)});
    }
    return MosaqColumnPage{
        .title = "Layouts",
        .subtitle = subtitle(layouts.size()),
        .content = {VStack(HorizontalAlignment::leading, 8, std::move(stack))
                        .padding(EdgeInsets{.top = 14})
                        .animation(PellucorMotion::standard(), ids),
                    MosaqNote{
                        "A layout brings back where each window was, for the apps that are open. Apps that aren’t open "
                        "are left out, never opened"}},
        .router = router};
}

}  // namespace pellucor
