/*
 * Lays out small view trees in a ViewHost, mostly of a given size, and compares the resulting
 * frames with sums worked out by hand. The sums rest on the default text measurer, whose widths
 * and heights follow from the font size alone, so a 13-point character is 6.5 wide. A host given
 * no size lets the content decide, and fittingSize reports the result; content smaller than its
 * host is centred in it. The last test checks that laying out only a changed part gives the same
 * frames as laying out everything.
 */
#include <gtest/gtest.h>

#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Rect;
using pellucor::platform::Size;

// The default measurer: 0.5 × size per character, lines 1.2 × size high.
namespace {
// Both constants belong to the default 13-point font; texts with another font size need their own
// numbers.
constexpr double kAdvance13 = 6.5;
constexpr double kLine13 = 15.6;

void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.minX(), x, 1e-9);
    EXPECT_NEAR(r.minY(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}
}  // namespace

TEST(Layout, SpacerTakesWhatTheStackLeaves) {
    ViewHost host(HStack({Text("ab"), Spacer(), Text("cd")}).frame(200, 40, Alignment::topLeading()), Size{200, 40});
    expectRect(host.findText("ab").frame(), 0, 0, 2 * kAdvance13, kLine13);
    expectRect(host.findText("cd").frame(), 200 - 2 * kAdvance13, 0, 2 * kAdvance13, kLine13);
    // Default spacing is 8 on each side: the spacer starts at 13 + 8 = 21 and is 200 - 26 - 16 =
    // 158 long. Across the row it has no size, so it sits at the middle of the line.
    expectRect(host.findKind("spacer").frame(), 13 + 8, kLine13 / 2, 200 - 26 - 16, 0);
}

TEST(Layout, SpacerMinimumLengthHoldsWhenSpaceRunsOut) {
    // Two texts that need 65 each: the spacer keeps its 20 and the texts share the rest.
    ViewHost host(HStack(VerticalAlignment::center, 0,
                         {Text("aaaaaaaaaa").lineLimit(1), Spacer(20), Text("bbbbbbbbbb").lineLimit(1)}),
                  Size{120, 40});
    // The texts share what the spacer's 20 leave, 50 each; the spacer takes the rest.
    const double texts = host.findText("aaaaaaaaaa").frame().width() + host.findText("bbbbbbbbbb").frame().width();
    // Each text is offered (120 - 20) / 2 = 50 points. Six letters and the ellipsis take 45.5, one
    // more would need 52, so the texts use 91 together and the spacer grows to 29.
    EXPECT_NEAR(host.findKind("spacer").frame().width(), 120 - texts, 1e-9);
    EXPECT_GE(host.findKind("spacer").frame().width(), 20);
    EXPECT_EQ(host.findText("aaaaaaaaaa").element().textLayout.lines.at(0), "aaaaaa…");
}

TEST(Layout, TextsTakeTheirWidthBeforeWhatTakesAnyWidth) {
    // 13-point texts: "aaaaaaaaaa" needs 65, "bb" 13. Rows of 100 points, spacing 0.
    const View long10 = Text("aaaaaaaaaa").lineLimit(1), short2 = Text("bb").lineLimit(1);
    const View fixed = ColorView(Color::black()).frame(20, 10);
    // The expected widths follow from what is left for the text. Two fixed views and an 8-point
    // spacer leave 100 - 40 - 8 = 52, exactly eight characters. A spacer of 50, or a second long
    // text, leaves 50, where seven characters fit: 45.5.
    struct Case {
        const char* name;
        std::vector<View> children;
        double longWidth;
    } cases[] = {
        {"beside a spacer", {long10, Spacer()}, 65},
        {"between two spacers", {Spacer(), long10, Spacer()}, 65},
        {"beside a colour", {long10, ColorView(Color::black())}, 65},
        {"with a fixed view and a spacer", {fixed, long10, Spacer(8), fixed}, 52},
        {"beside a short text", {long10, short2, Spacer(0)}, 65},
        {"beside a spacer whose least length leaves too little", {long10, Spacer(50)}, 45.5},
        {"beside a second long text", {long10, Text("cccccccccc").lineLimit(1), Spacer(0)}, 45.5},
    };
    for (const Case& c : cases) {
        ViewHost host(HStack(VerticalAlignment::center, 0, c.children).frame(100, 20), Size{100, 20});
        const NodeRef text = host.findText("aaaaaaaaaa");
        EXPECT_NEAR(text.frame().width(), c.longWidth, 1e-9) << c.name;
        EXPECT_EQ(text.element().textLayout.truncated, c.longWidth < 65) << c.name;
    }
    // A wrapping text wraps at the width the spacer leaves, not at half of it.
    ViewHost wrapped(HStack(VerticalAlignment::top, 0, {Text("aaaa bbbb cccc"), Spacer(10)}).frame(100, 60),
                     Size{100, 60});
    // The text is offered 90: all 14 characters need 91, the first nine 58.5. At half that width,
    // 45, even those nine would break and there would be three lines.
    EXPECT_EQ(wrapped.findText("aaaa bbbb cccc").element().textLayout.lines,
              (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    // Down a column too: a spacer takes what the texts leave.
    ViewHost column(VStack(HorizontalAlignment::leading, 0, {Text("a"), Spacer(), Text("b")}).frame(40, 100),
                    Size{40, 100});
    EXPECT_NEAR(column.findText("b").frame().maxY(), 100, 1e-9);
    EXPECT_NEAR(column.findKind("spacer").frame().height(), 100 - 2 * kLine13, 1e-9);
}

TEST(Layout, VStackAlignsAndSpacesWithPadding) {
    ViewHost host(VStack(HorizontalAlignment::leading, 4, {Text("abcd"), Text("ab")})
                      .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20}),
                  std::nullopt);
    const Size fit = host.fittingSize();
    EXPECT_NEAR(fit.width, 26 + 40, 1e-9);
    EXPECT_NEAR(fit.height, 2 * kLine13 + 4 + 30, 1e-9);
    expectRect(host.findText("abcd").frame(), 20, 18, 26, kLine13);
    expectRect(host.findText("ab").frame(), 20, 18 + kLine13 + 4, 13, kLine13);
}

TEST(Layout, ModifiedDividersAndSpacersKeepTheirStacksAxis) {
    ViewHost host(HStack(VerticalAlignment::center, 0, {Text("ab"), Divider().frame(std::nullopt, 12), Text("cd")}),
                  Size{200, 40});
    // 1 wide and 12 high: the divider still knows it stands in a horizontal stack although the
    // frame wraps it. Otherwise it would lie flat along the row.
    EXPECT_EQ(host.findKind("divider").frame().size, Size(1, 12));
    ViewHost spaced(HStack(VerticalAlignment::center, 0, {Text("ab"), Spacer(40).id("gap"), Text("cd")}));
    EXPECT_NEAR(spaced.fittingSize().width, 26 + 40, 1e-9);
    EXPECT_EQ(spaced.findKind("spacer").frame().height(), 0);
}

TEST(Layout, ChildrenArePlacedAsTheyWereSizedNotSqueezedToTheFit) {
    // Sized against the host's 200 points the stack needs 59; placing it must
    // not share out those 59 again, which would wrap the title.
    ViewHost host(
        HStack(VerticalAlignment::top, 4,
               {VStack({Text("Big").font(Font::system(20)), Text("x")}), Text("small").font(Font::system(10))}),
        Size{200, 100});
    // At 20 points each character is 10 wide, so Big needs 30; with the gap of 4 and the 25 of
    // small that makes the 59. Were the 59 shared out again, an equal share would be 27.5, too
    // little for Big.
    EXPECT_EQ(host.findText("Big").frame().size, Size(30, 24));
    EXPECT_EQ(host.findText("Big").element().textLayout.lines.size(), 1u);
    EXPECT_NEAR(host.findText("small").frame().minX() - host.findText("Big").frame().maxX(), 4, 1e-9);
}

TEST(Layout, ShapesAreTheMostFlexibleChildren) {
    // Offered infinity a colour takes it, so the text is sized first and the colour takes the rest.
    ViewHost host(HStack(VerticalAlignment::center, 0, {ColorView(Color::black()), Text("aaaaaaaa").lineLimit(1)}),
                  Size{120, 20});
    expectRect(host.findKind("color").frame(), 0, 0, 120 - 8 * kAdvance13, 20);
    expectRect(host.findText("aaaaaaaa").frame(), 120 - 8 * kAdvance13, (20 - kLine13) / 2, 8 * kAdvance13, kLine13);
}

TEST(Layout, FlexibleFrames) {
    struct Case {
        const char* name;
        Frame frame;
        Size proposed;
        Size expected;
    };
    // At a maximum of 10 points one 6.5-point character fits on a line, so abcd becomes four
    // lines. A minimum above the content enlarges the frame, while a minimum below it changes
    // nothing.
    const Case cases[] = {
        {"max infinity fills", Frame().maxWidth(infinity), {300, 100}, {300, kLine13}},
        {"max below content", Frame().maxWidth(10), {300, 100}, {10, kLine13 * 4}},
        {"min above content", Frame().minWidth(560).minHeight(360), {100, 100}, {560, 360}},
        {"min below proposal keeps content", Frame().minWidth(20), {300, 100}, {26, kLine13}},
        {"both fill the proposal",
         Frame().minWidth(0).maxWidth(infinity).minHeight(0).maxHeight(infinity),
         {300, 100},
         {300, 100}},
    };
    for (const auto& c : cases) {
        ViewHost host(Text("abcd").frame(c.frame), c.proposed);
        const auto& root = *host.root();
        EXPECT_NEAR(root.frame.width(), c.expected.width, 1e-9) << c.name;
        EXPECT_NEAR(root.frame.height(), c.expected.height, 1e-9) << c.name;
    }
}

TEST(Layout, FixedSizeGivesTheFittingSizeOfContentAndMargin) {
    // A panel's content is fixed in width and natural in height; the window adds its margins.
    View content =
        VStack(HorizontalAlignment::leading, 0, {Text("Pellucor Mosaq").frame(std::nullopt, 62), Divider(), Spacer(30)})
            .frame(364, std::nullopt);
    // The fixed 364 frame inside bounds the divider, which otherwise takes whatever width it is
    // offered; the margins outside then add 96 and 108.
    ViewHost host(content.padding(EdgeInsets{.top = 24, .leading = 48, .bottom = 84, .trailing = 48}).fixedSize());
    const Size fit = host.fittingSize();
    EXPECT_NEAR(fit.width, 364 + 96, 1e-9);
    EXPECT_NEAR(fit.height, 62 + 1 + 30 + 108, 1e-9);
    EXPECT_NEAR(host.findKind("divider").frame().width(), 364, 1e-9);
}

TEST(Layout, OverlayAndBackgroundTakeTheMainViewsSize) {
    ViewHost host(ColorView(Color::white())
                      .frame(100, 50)
                      .overlay(Text("x"), Alignment::topTrailing())
                      .background(fill(Capsule(), Color::black()).padding(-4)),
                  Size{100, 50});
    expectRect(host.findText("x").frame(), 100 - kAdvance13, 0, kAdvance13, kLine13);
    // Negative padding grows the background past the view.
    expectRect(host.findKind("shape").frame(), -4, -4, 108, 58);
}

TEST(Layout, BaselineAlignmentLinesUpFirstBaselines) {
    ViewHost host(HStack(VerticalAlignment::firstTextBaseline, 4,
                         {Text("Big").font(Font::system(20)), Text("small").font(Font::system(10))}),
                  Size{200, 100});
    const Rect big = host.findText("Big").frame();
    const Rect small = host.findText("small").frame();
    // A first baseline lies 0.95 times the font size below the top, 19 and 9.5 here, so the
    // smaller text starts 9.5 lower.
    EXPECT_NEAR(big.minY() + 0.95 * 20, small.minY() + 0.95 * 10, 1e-9);
}

TEST(Layout, LayoutPriorityGetsSpaceFirst) {
    ViewHost host(HStack(VerticalAlignment::center, 0,
                         {Text("aaaaaaaaaa").lineLimit(1), Text("bbbbbbbbbb").lineLimit(1).layoutPriority(1)}),
                  Size{100, 40});
    // With the higher priority it gets its full 65 before the other is offered the remaining 35;
    // at equal priority both would be cut.
    EXPECT_NEAR(host.findText("bbbbbbbbbb").frame().width(), 65, 1e-9);
    EXPECT_LE(host.findText("aaaaaaaaaa").frame().width(), 35);
}

TEST(Layout, LazyGridSharesFlexibleColumns) {
    std::vector<View> tiles;
    for (int i = 0; i < 10; ++i)
        tiles.push_back(ColorView(Color::black()).frame(std::nullopt, 30).id("t" + std::to_string(i)));
    std::vector<GridItem> columns(8, GridItem::flexible(10, infinity, 4));
    ViewHost host(
        LazyVGrid(columns, HorizontalAlignment::center, 4, tiles).frame(344, std::nullopt, Alignment::topLeading()),
        Size{344, 200});
    // Seven gaps of 4 leave 316 points, 39.5 for each of the 8 columns. Two rows of 30 and a gap
    // make the grid 64 high, and the host centres it from y 68.
    const double w = (344 - 7 * 4) / 8.0;
    auto tile = [&](int i) {
        return host.findAll([&](const Element& e) { return e.identity.ends_with("=t" + std::to_string(i)); }).at(0);
    };
    expectRect(tile(0).frame(), 0, (200 - 64) / 2, w, 30);
    expectRect(tile(7).frame(), 7 * (w + 4), (200 - 64) / 2, w, 30);
    expectRect(tile(9).frame(), w + 4, (200 - 64) / 2 + 34, w, 30);
}

TEST(Layout, ScrollViewOffsetsItsContentAndClamps) {
    std::vector<View> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(Text("row " + std::to_string(i)).frame(std::nullopt, 20));
    ViewHost host(ScrollView(Axis::vertical, VStack(HorizontalAlignment::leading, 0, rows)).frame(100, 100),
                  Size{100, 100});
    EXPECT_NEAR(host.findText("row 0").frame().minY(), 2.2, 1e-9);  // centred in its 20-point row
    host.findKind("scroll").scroll(0, 50);
    EXPECT_NEAR(host.findText("row 0").frame().minY(), 2.2 - 50, 1e-9);
    // Ten rows make 200 points of content in a 100-point view, so 100 is the furthest offset. 50 +
    // 500 is held to that, which puts the last row at the bottom.
    host.findKind("scroll").scroll(0, 500);
    EXPECT_NEAR(host.findText("row 9").frame().maxY(), 100 - 2.2, 1e-9);
    // Hits outside the scroll view's bounds do not reach the content that scrolled there.
    EXPECT_EQ(host.hitTest({50, -10}), nullptr);
}

TEST(Layout, ScrollViewCentresNarrowContentAcrossItsAxis) {
    ViewHost vertical(ScrollView(Axis::vertical, Text("hi")).frame(200, 100), Size{200, 100});
    expectRect(vertical.findText("hi").frame(), (200 - 2 * kAdvance13) / 2, 0, 2 * kAdvance13, kLine13);
    ViewHost horizontal(ScrollView(Axis::horizontal, Text("hi")).frame(200, 100), Size{200, 100});
    expectRect(horizontal.findText("hi").frame(), 0, (100 - kLine13) / 2, 2 * kAdvance13, kLine13);
    // A lazy stack spans the width it is offered, so its rows start at the leading edge.
    ViewHost lazy(ScrollView(Axis::vertical, LazyVStack(HorizontalAlignment::leading, 0, {Text("hi")})),
                  Size{200, 100});
    expectRect(lazy.findText("hi").frame(), 0, 0, 2 * kAdvance13, kLine13);
}

TEST(Layout, ScrollContentMarginsMoveTheContent) {
    ViewHost host(ScrollView(Axis::vertical, Text("a")).contentMargins(Edges::top(), 30).frame(100, 100),
                  Size{100, 100});
    EXPECT_NEAR(host.findText("a").frame().minY(), 30, 1e-9);
}

TEST(Layout, TextWrapsTruncatesAndScales) {
    ViewHost wrapped(Text("aaaa bbbb").frame(40, std::nullopt), Size{40, 100});
    EXPECT_EQ(wrapped.findText("aaaa bbbb").element().textLayout.lines, (std::vector<std::string>{"aaaa", "bbbb"}));
    ViewHost truncated(Text("aaaa bbbb").lineLimit(1).frame(40, std::nullopt), Size{40, 100});
    // Five characters take 32.5 of the 40. A sixth would fit at 39, but it would be the space, and
    // none is left before the ellipsis.
    EXPECT_EQ(truncated.findText("aaaa bbbb").element().textLayout.lines, (std::vector<std::string>{"aaaa…"}));
    ViewHost scaled(Text("aaaaaaaa").lineLimit(1).minimumScaleFactor(0.5).frame(39, std::nullopt), Size{39, 100});
    // The text needs 52 and has 39, a scale of 0.75. That is above the minimum of 0.5, so it
    // shrinks and nothing is cut.
    EXPECT_NEAR(scaled.findText("aaaaaaaa").element().textLayout.scale, 0.75, 1e-9);
}

TEST(Layout, GeometryReaderSeesItsSize) {
    Size seen;
    ViewHost host(GeometryReader([&](Size s) {
                      seen = s;
                      return ColorView(Color::black()).frame(s.width / 2, s.height);
                  }).frame(300, 40),
                  Size{300, 40});
    host.update();
    EXPECT_EQ(seen, Size(300, 40));
    EXPECT_NEAR(host.findKind("color").frame().width(), 150, 1e-9);
}

TEST(Layout, NonFiniteSizesCountAsNotGiven) {
    const double nan = std::nan("");
    ViewHost host(
        Text("ab").frame(nan, infinity).padding(EdgeInsets{nan, 2, 2, 2}).offset(nan, 1).frame(Frame().maxWidth(nan)),
        Size{100, 100});
    const auto r = host.findText("ab").frame();
    EXPECT_TRUE(std::isfinite(r.minX()) && std::isfinite(r.minY()));
    // The text keeps its natural 13 by 15.6, as if the NaN and infinite lengths had not been
    // passed.
    EXPECT_EQ(r.size, Size(13, 15.6));
    EXPECT_EQ(host.find(Text("ab")).identity(), host.findText("ab").identity());
}

TEST(Layout, AspectRatioFitsOrFillsTheProposal) {
    struct Case {
        ContentMode mode;
        Size proposed;
        Size expected;
    };
    // The image is twice as wide as high. In 200 by 50, fit is held by the height and gives 100 by
    // 50, while fill covers the width and gives 200 by 100; in 60 by 300, fit is held by the width
    // and gives 60 by 30.
    for (auto c : {Case{ContentMode::fit, {200, 50}, {100, 50}}, Case{ContentMode::fill, {200, 50}, {200, 100}},
                   Case{ContentMode::fit, {60, 300}, {60, 30}}}) {
        ViewHost host(ImageView(Image::bitmap({400, 200}).withResizable()).aspectRatio(std::nullopt, c.mode),
                      c.proposed);
        EXPECT_EQ(host.findKind("image").frame().size, c.expected);
    }
    // Hidden views keep their room and take no hits.
    ViewHost hidden(HStack(VerticalAlignment::center, 0, {ColorView(Color::black()).frame(40, 40).hidden(), Text("x")}),
                    Size{100, 40});
    // The hidden 40 and the text's 6.5 form a 46.5-point row centred in 100, so it starts at 26.75
    // and the text at 66.75.
    EXPECT_NEAR(hidden.findText("x").frame().minX(), (100 - 46.5) / 2 + 40, 1e-9);
    EXPECT_EQ(hidden.hitTest({(100 - 46.5) / 2 + 5, 20}), nullptr);
}

namespace {
struct GrowingCell {
    State<bool> lit{false};
    View body() const {
        // The handler captures a copy of the State, and setting that copy has to change the value
        // body reads.
        auto light = lit;
        return Text(*lit ? "a much longer line" : "dark").onHover([light](bool inside) { light.set(inside); });
    }
};
}  // namespace

TEST(Layout, APartialEvaluationMovesWhatItsNewSizeMovesAndMatchesAWholeLayout) {
    // Only the cell is evaluated again on a hover; its new width moves the
    // text below (centred in the column) and the one beside the column.
    ViewHost host(HStack(VerticalAlignment::top, 8, {VStack({View(GrowingCell{}), Text("below")}), Text("beside")})
                      .frame(300, 100, Alignment::topLeading()),
                  Size{300, 100});
    std::string cell;
    // Climbs from the text to the element that holds the hover handler. Its identity is copied, so
    // the later calls do not depend on that element lasting through an evaluation.
    for (const Element* e = &host.findText("dark").element(); e; e = e->parent)
        if (e->effectAs<detail::HoverEffect>()) cell = e->identity;
    ASSERT_FALSE(cell.empty());
    const Rect belowBefore = host.findText("below").frame(), besideBefore = host.findText("beside").frame();

    host.hoverEnter(cell);
    const Rect lit = host.findText("a much longer line").frame();
    const Rect below = host.findText("below").frame(), beside = host.findText("beside").frame();
    // The column widens from the 32.5 of below to the 117 of the long line, so below moves in from
    // 0 to 42.25 and beside goes from 40.5 to 125.
    EXPECT_GT(below.minX(), belowBefore.minX());
    EXPECT_GT(beside.minX(), besideBefore.minX());
    // Forces everything to be laid out again; any frame that the partial pass had left stale would
    // now differ.
    host.invalidate();
    expectRect(host.findText("a much longer line").frame(), lit.minX(), lit.minY(), lit.width(), lit.height());
    expectRect(host.findText("below").frame(), below.minX(), below.minY(), below.width(), below.height());
    expectRect(host.findText("beside").frame(), beside.minX(), beside.minY(), beside.width(), beside.height());

    host.hoverLeave(cell);
    // Shrinking back has to restore the old frames too, not only growing.
    expectRect(host.findText("below").frame(), belowBefore.minX(), belowBefore.minY(), belowBefore.width(),
               belowBefore.height());
    expectRect(host.findText("beside").frame(), besideBefore.minX(), besideBefore.minY(), besideBefore.width(),
               besideBefore.height());
}
