/*
 * Builds the shared surround of the settings pages as view trees. Both page bodies hand their own
 * router to the detail bar, so its buttons walk the history that the page belongs to. The bar
 * reads the router's two history flags while it builds, and a click calls the matching step on
 * that same router. Page content goes through one scrolling helper, which keeps the bar fixed
 * above it, while the page head is a separate card placed by a detail page itself.
 */
#include "app/settings/mosaq_page_frames.h"

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/house_environment.h"
#include "platform/ui/cut_away_text.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// The member function pointer lets one builder serve both directions. The enabled flag is a
// snapshot taken when the bar's body runs, so the bar must be rebuilt for a button to change
// state.
struct HistoryStep {
    const char* symbol;
    const char* title;
    bool enabled;
    void (MosaqSettingsRouter::*step)();
};

View historyButton(const HistoryStep& history, const std::shared_ptr<MosaqSettingsRouter>& router) {
    // The click action holds the router weakly, so a button left in a view tree does not keep it
    // alive; once the router is gone a click does nothing.
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    // Copied out because the caller passes a temporary HistoryStep, which is gone long before the
    // stored action runs.
    auto step = history.step;
    return Button(Symbol(history.symbol)
                      .font(Font::system(12, Font::Weight::semibold))
                      .frame(30, 26)
                      .contentShape(Capsule()),
                  [weak, step] {
                      if (auto owner = weak.lock()) ((*owner).*step)();
                  })
        .buttonStyle(PlainButtonStyle())
        .foregroundStyle(history.enabled ? MosaqSettingsPalette::glyph() : MosaqSettingsPalette::glyphDisabled())
        .accessibilityLabel(history.title)
        .help(history.title)
        // A disabled step takes no clicks.
        .disabled(!history.enabled);
}

// The unbounded width with top leading alignment keeps narrow content at the leading edge instead
// of centred, and the insets lie inside the scroll view, so they scroll with the content.
View scrollingStack(View stack) {
    return ScrollView(Axis::vertical,
                      stack.padding(EdgeInsets{.top = 6, .leading = 24, .bottom = 24, .trailing = 24})
                          .frame(Frame().maxWidth(infinity).alignment(Alignment::topLeading())),
                      true);
}

}  // namespace

View MosaqDetailBar::body() const {
    // The router is dereferenced here without a check, so whoever builds a bar must supply a
    // non-null one.
    const MosaqSettingsRouter& state = observe(*router);
    View history =
        HStack(VerticalAlignment::center, 0,
               {historyButton({"chevron.left", "Back", state.canGoBack(), &MosaqSettingsRouter::goBack}, router),
                historyButton({"chevron.right", "Forward", state.canGoForward(), &MosaqSettingsRouter::goForward},
                              router)})
            .padding(2)
            .background(fill(Capsule(), MosaqSettingsPalette::navFill()))
            .overlay(strokeBorder(Capsule(), MosaqSettingsPalette::navStroke(), 0.5).allowsHitTesting(false));
    std::vector<View> texts{Text(title).font(Font::system(15, Font::Weight::bold)).lineLimit(1)};
    // An empty string has to count as no subtitle: the page structs hold a plain string, so the
    // optional they fill here is engaged even when there is nothing to say.
    const bool hasSubtitle = subtitle && !subtitle->empty();
    if (hasSubtitle || !subtitleEnd.empty()) {
        // What stays whole follows the part that gives way first, which
        // takes all the room left and goes whole, with its dot, rather than
        // shrink to a lone ellipsis.
        std::vector<View> parts;
        // The dot belongs to the subtitle's own text, so both disappear together. With "Ignored"
        // and an end of "3 apps" the parts are "Ignored ·" and "3 apps"; with no end, the single
        // part is "Ignored".
        if (hasSubtitle)
            parts.push_back(droppedWhenCutAway(Text(*subtitle + (subtitleEnd.empty() ? "" : " ·")).lineLimit(1)));
        // Fixed horizontally at its ideal width, so a narrow window takes space from the subtitle
        // and not from this part.
        if (!subtitleEnd.empty()) parts.push_back(Text(subtitleEnd).lineLimit(1).fixedSize(true, false));
        texts.push_back(HStack(VerticalAlignment::firstTextBaseline, 4, std::move(parts))
                            .font(Font::system(11.5))
                            .foregroundStyle(MosaqSettingsPalette::inkSecondary())
                            .contentTransition(ContentTransition::opacity()));
    }
    // The texts take all the room up to the trailing slot, so none is cut
    // while room beside it stays empty.
    return HStack(VerticalAlignment::center, 12,
                  {history,
                   HStack(VerticalAlignment::center, 12, std::move(texts))
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                   trailing})
        .padding(Edges::horizontal(), 20)
        .frame(std::nullopt, 52);
}

View MosaqColumnPage::body() const {
    return VStack(HorizontalAlignment::center, 0,
                  {MosaqDetailBar{.title = title, .subtitle = subtitle, .router = router},
                   scrollingStack(VStack(HorizontalAlignment::leading, 0, content))});
}

// The same moduleSpacing separates the modules and goes into the environment for the views inside
// them, so the two must change together. The optional bar sits outside the scrolling stack and
// stays put while modules scroll.
View MosaqInspectorPage::body() const {
    return VStack(
        HorizontalAlignment::center, 0,
        {MosaqDetailBar{
             .title = title, .subtitle = subtitle, .trailing = trailing, .router = router, .subtitleEnd = subtitleEnd},
         bar ? bar->padding(EdgeInsets{.leading = 24, .bottom = 6, .trailing = 24}) : EmptyView(),
         scrollingStack(VStack(HorizontalAlignment::leading, moduleSpacing, content)
                            .environment(moduleStackSpacing, moduleSpacing))});
}

// The tile is hidden from accessibility because it is decoration beside a title that is already
// read out.
View MosaqPageHead::body() const {
    View tile =
        fill(RoundedRectangle(9), color)
            .frame(38, 38)
            .overlay(Symbol(symbol).font(Font::system(17, Font::Weight::semibold)).foregroundStyle(Color::white()))
            .accessibilityHidden(true);
    // Taking all spare width pushes the control to the trailing edge. The detail is fixed
    // vertically only, so a long one wraps and makes the card taller instead of being cut.
    View texts = VStack(HorizontalAlignment::leading, 2,
                        {Text(title).font(Font::system(13.5, Font::Weight::semibold)),
                         Text(detail)
                             .font(Font::system(11.5))
                             .foregroundStyle(MosaqSettingsPalette::inkSecondary())
                             .lineSpacing(1.5)
                             .fixedSize(false, true)
                             .contentTransition(ContentTransition::opacity())})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    return mosaqCard(HStack(VerticalAlignment::center, 12, {tile, texts, control})
                         .padding(EdgeInsets{.top = 12, .leading = 14, .bottom = 12, .trailing = 14}),
                     12);
}

}  // namespace pellucor
