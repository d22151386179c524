/*
 * Lays a floating bar over a vertical scroll view and keeps the two in step through one measured
 * number. The bar reports its height after layout, `barHeight` stores it, and the body then uses
 * it for the content's top margin, the upper fade and the upper blur. The column and inspector
 * pages only build a header and a content stack and hand both to `EdgeScroll`.
 */
#include "kit/ui/edge_scroll.h"

#include "kit/ui/soft_edge_blur.h"

namespace pellucor {

using namespace platform::ui;

namespace {
View pageTitle(const std::string& title) {
    return Text(title).font(Font::system(18, Font::Weight::bold)).tracking(-0.2);
}
View pageSubtitle(const std::string& subtitle) {
    return Text(subtitle).font(Font::system(12)).foregroundStyle(House::inkSecondary());
}
}  // namespace

View EdgeScroll::body() const {
    using Kind = ScrollIndicatorVisibility::Kind;
    // Zero until the first size report, so there is no top margin, fade or blur before then. A
    // `ColumnPage` bar then measures 62: the header's 52 plus 10 of padding.
    double top = *barHeight;
    bool showsIndicators = indicators.kind != Kind::never && indicators.kind != Kind::hidden;
    Color faint = Color::black().opacity(0.3);
    // Content under the header shows faintly at the very top, fully at its
    // lower edge; the last points fall away again. Wider than the page, so
    // shadows at the sides stay.
    View fade =
        VStack(HorizontalAlignment::center, 0,
               {GradientView(LinearGradient::evenly({faint, Color::black()}, UnitPoint::top(), UnitPoint::bottom()))
                    .frame(std::nullopt, top),
                ColorView(Color::black()),
                GradientView(LinearGradient::evenly({Color::black(), faint}, UnitPoint::top(), UnitPoint::bottom()))
                    .frame(std::nullopt, bottomFade)})
            .padding(Edges::horizontal(), -24);
    // A copy of the state handle, so the size callback does not refer to this struct, which may be
    // gone by the time it runs.
    auto measured = barHeight;
    // The order matters. The mask comes before the overlays, so it fades the scrolling content but
    // neither the blurs nor the bar, and the bar comes last so that it is drawn over the top blur.
    // Its height is fixed to its own ideal, so the measurement does not depend on the page's
    // height.
    return ScrollView(Axis::vertical, content, showsIndicators)
        .contentMargins(Edges::top(), top, ContentMarginPlacement::automatic)
        .contentMargins(Edges::bottom(), bottomFade, ContentMarginPlacement::scrollContent)
        .scrollBounceBasedOnSize()
        .scrollClipDisabled()
        .mask(fade)
        .overlay(View(SoftEdgeBlur{VerticalEdge::top, 10})
                     .frame(Frame().maxWidth(infinity).minHeight(top).maxHeight(top))
                     .allowsHitTesting(false),
                 Alignment::top())
        .overlay(View(SoftEdgeBlur{VerticalEdge::bottom, 6})
                     .frame(Frame().maxWidth(infinity).minHeight(bottomFade).maxHeight(bottomFade))
                     .allowsHitTesting(false),
                 Alignment::bottom())
        .overlay(bar.frame(Frame().maxWidth(infinity).alignment(Alignment::leading()))
                     .fixedSize(false, true)
                     .onSizeChange([measured](Size size) { measured.set(size.height); }),
                 Alignment::top());
}

View ColumnHeader::body() const {
    return VStack(HorizontalAlignment::leading, 1,
                  {pageTitle(title), pageSubtitle(subtitle).contentTransition(ContentTransition::opacity())})
        .padding(EdgeInsets{.leading = 10, .bottom = 2, .trailing = 10})
        .frame(std::nullopt, 52, Alignment::bottomLeading());
}

// `trailing` keeps its own size and the text takes the remaining width, so a long title is cut to
// one line and does not squeeze the controls.
View InspectorHeader::body() const {
    return HStack(VerticalAlignment::center, 12,
                  {VStack(HorizontalAlignment::leading, 1,
                          {pageTitle(title).lineLimit(1), pageSubtitle(subtitle).lineLimit(1)})
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                   trailing.fixedSize()})
        .padding(EdgeInsets{.leading = 10, .trailing = 2})
        .frame(std::nullopt, 42);
}

View ColumnPage::body() const {
    return EdgeScroll{{ScrollIndicatorVisibility::Kind::never},
                      VStack(HorizontalAlignment::leading, 0, {content}),
                      View(ColumnHeader{title, subtitle}).padding(Edges::top(), 10)};
}

// The environment entry repeats the stack's spacing of 10, because views inside read it to undo
// that gap; change the two together.
View InspectorPage::body() const {
    return EdgeScroll{{ScrollIndicatorVisibility::Kind::automatic},
                      VStack(HorizontalAlignment::leading, 10, {content})
                          .environment(moduleStackSpacing, 10.0)
                          .padding(EdgeInsets{.top = 8, .leading = 10, .trailing = 10}),
                      VStack(HorizontalAlignment::leading, 8, {InspectorHeader{title, subtitle, trailing}, bar})
                          .padding(EdgeInsets{.top = 10, .leading = 10, .trailing = 10})};
}

}  // namespace pellucor
