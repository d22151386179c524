/*
 * Builds the settings sidebar as a view tree from two sources, the router and the controller's
 * state. The body asks SettingsSearch which sections the search leaves, then stacks the field, the
 * status header and a row for each of them. Input runs the other way: typing, Return and clicks
 * call the router through weak pointers, and the next drawing reads what changed. The status word
 * and the dot's colour are worked out separately, so a green dot can stand beside a word other
 * than "Ready".
 */
#include "app/settings/view/settings_sidebar.h"

#include <vector>

#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/settings/settings_search.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "kit/ui/house.h"
#include "platform/ui/state.h"
#include "platform/ui/text_field_style.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqSettingsPalette;

namespace {

// A plain function pointer is enough because the rules' lambdas capture nothing; a rule that
// captured would not convert to it.
struct StatusRule {
    bool (*applies)(const MosaqState&);
    const char* word;
};

// First match wins.
const StatusRule statusRules[] = {
    {[](const MosaqState& s) { return !s.isEnabled; }, "Off for now"},
    {[](const MosaqState& s) { return !s.hasAccessibility; }, "Needs Accessibility"},
    {[](const MosaqState& s) { return s.isLocked; }, "Screen locked"},
    {[](const MosaqState& s) { return !s.engine.shortcutsTaken.empty(); }, "Shortcuts in use"},
};

const Color& readyGreen() {
    // Color::sRGB takes fractions of one, so the divisor must stay 255.0: with integers, 52 / 255
    // would be 0.
    static const Color colour = House::dynamic(Color::sRGB(52 / 255.0, 199 / 255.0, 89 / 255.0),
                                               Color::sRGB(48 / 255.0, 209 / 255.0, 88 / 255.0));
    return colour;
}

View searchField(const std::shared_ptr<MosaqSettingsRouter>& router) {
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    // The getter returns this copy, taken when the view is built, so the field shows newer text
    // after the sidebar is drawn again.
    const std::string text = router->search();
    Binding<std::string> search([text] { return text; },
                                [weak](std::string typed) {
                                    // The closures hold the router weakly, so a view that outlives
                                    // it neither keeps it alive nor calls into it; the typed text
                                    // is then dropped.
                                    if (auto owner = weak.lock()) owner->setSearch(std::move(typed));
                                });
    return HStack(VerticalAlignment::center, 6,
                  {Symbol("magnifyingglass")
                       .font(Font::system(11.5, Font::Weight::medium))
                       .foregroundStyle(Palette::inkSecondary()),
                   textFieldStylePlain(TextField("", search, "Search").font(Font::system(12.5))).onSubmit([weak] {
                       if (auto owner = weak.lock()) SettingsSearch::submit(*owner);
                   })})
        .padding(Edges::horizontal(), 8)
        .frame(std::nullopt, 28)
        .background(fill(RoundedRectangle(8), Palette::searchFill()))
        .padding(Edges::horizontal(), 2)
        .padding(EdgeInsets{.bottom = 8});
}

View statusHeader(const MosaqState& state) {
    const std::string version = MosaqSettingsView::appVersion();
    const std::string word = SettingsSidebar::statusWord(state);
    // The colour follows isReady, not the word: taken shortcuts leave the dot green while the help
    // text says "Shortcuts in use".
    View dot = fill(Circle(), SettingsSidebar::isReady(state) ? ShapeStyle(readyGreen())
                                                              : ShapeStyle(Palette::inkSecondary().opacity(0.5)))
                   .frame(6, 6);
    // Combining makes the dot and the text one accessibility element. For "2.1 beta" the screen
    // shows "Version 2.1", while the label keeps the whole version and adds the status word.
    View statusLine = HStack(VerticalAlignment::center, 4,
                             {dot, Text("Version " + SettingsSidebar::versionWord(version))
                                       .font(Font::system(11.5))
                                       .foregroundStyle(Palette::inkSecondary())})
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityLabel("Version " + version + ", " + word)
                          .help(word);
    return HStack(VerticalAlignment::center, 10,
                  {MosaqMarkTile{32},
                   VStack(HorizontalAlignment::leading, 0,
                          {Text("Pellucor Mosaq").font(Font::system(13, Font::Weight::bold)), statusLine})})
        .padding(EdgeInsets{.top = 6, .leading = 8, .bottom = 10, .trailing = 8});
}

View sectionRow(const std::shared_ptr<MosaqSettingsRouter>& router, MosaqSettingsSection section, bool selected) {
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    View badge = fill(RoundedRectangle(6), sectionTint(section))
                     .frame(22, 22)
                     .overlay(Symbol(std::string(sectionSymbol(section)))
                                  .font(Font::system(11.5, Font::Weight::semibold))
                                  .foregroundStyle(Color::white()));
    // The spacer pushes the title to the leading edge and stretches the row, and the content shape
    // makes the empty part clickable too.
    View label = HStack(VerticalAlignment::center, 9,
                        {badge,
                         Text(std::string(sectionTitle(section)))
                             .font(Font::system(13, selected ? Font::Weight::medium : Font::Weight::regular))
                             .lineLimit(1),
                         Spacer(0)})
                     .padding(Edges::horizontal(), 8)
                     .frame(std::nullopt, 30)
                     .background(selected ? fill(RoundedRectangle(8), Palette::sidebarSelection()) : EmptyView())
                     .contentShape(RoundedRectangle(8));
    View row = Button(label, [weak, section] {
                   // Also the current section: back to its list column.
                   if (auto owner = weak.lock()) owner->setSection(section);
               }).buttonStyle(PlainButtonStyle());
    if (selected) row = row.accessibilityAddTraits(AccessibilityTrait::selected);
    // The identity comes from the section and not from its position, so a row stays the same row
    // when the search removes others above it.
    return row.id(std::string(section.rawValue()));
}

}  // namespace

std::string SettingsSidebar::statusWord(const MosaqState& state) {
    // The table's order decides when several rules apply: a state both switched off and locked
    // gives "Off for now", since that rule comes before "Screen locked".
    for (const StatusRule& rule : statusRules)
        if (rule.applies(state)) return rule.word;
    return "Ready";
}

bool SettingsSidebar::isReady(const MosaqState& state) {
    // Taken shortcuts are left out here although statusWord has a rule for them. A new rule in the
    // table does not change the dot by itself.
    return state.isEnabled && state.hasAccessibility && !state.isLocked;
}

std::string SettingsSidebar::versionWord(const std::string& version) {
    // Split at spaces only; empty pieces are no words.
    const auto start = version.find_first_not_of(' ');
    // Empty text and text of spaces come back unchanged, which also keeps npos out of the
    // arithmetic below.
    if (start == std::string::npos) return version;
    // For "  3.0  rc " the start is 2 and the next space is at 5, so three characters are taken.
    // Without a later space, npos minus the start is still a huge count, which substr cuts at the
    // end of the text.
    return version.substr(start, version.find(' ', start) - start);
}

View SettingsSidebar::body() const {
    const MosaqSettingsRouter& state = observe(*router);
    const MosaqState& status = observe(controller->state());

    std::vector<View> parts{Spacer().frame(std::nullopt, 44), searchField(router), statusHeader(status)};
    const auto shown = SettingsSearch::shownSections(state);
    // The comparison uses the section alone, so its row stays selected while one of the section's
    // pages is open.
    for (MosaqSettingsSection section : shown)
        parts.push_back(sectionRow(router, section, section == state.section()));
    if (shown.empty()) {
        // The search text reaches the screen only as plain text.
        // A few lines at most, cut in the middle: a long search keeps its
        // start and end in sight and the sidebar its height.
        parts.push_back(Text(SettingsSearch::noMatchLine(state.search()))
                            .font(Font::system(12))
                            .lineLimit(3)
                            .truncationMode(TruncationMode::middle)
                            .foregroundStyle(Palette::inkSecondary())
                            .padding(8));
    }
    // The unlimited height fills the column with the background, and the top alignment keeps a
    // short list from drifting to the middle.
    return VStack(HorizontalAlignment::leading, 0, std::move(parts))
        .padding(Edges::horizontal(), 8)
        .frame(Frame().maxHeight(infinity).alignment(Alignment::top()))
        .background(Palette::sidebarBackground());
}

}  // namespace pellucor
