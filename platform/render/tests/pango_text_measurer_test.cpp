/*
 * Checks that the measurer reports what the text engine would draw: widths, baselines, broken
 * lines, cut text and the scale it shrinks to. Tests measure a string with a style and a proposed
 * width, where no width means unbounded, and compare the result with the engine, with another
 * measurement or with the text put in. The last test hands a measurer to a view host and reads the
 * frame that the layout gave.
 */
#include "platform/render/pango_text_measurer.h"

#include <gtest/gtest.h>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

namespace pellucor::platform::render {
namespace {

ui::TextStyle style(double size, std::optional<int> lineLimit = std::nullopt, double minimumScale = 1) {
    ui::TextStyle s;
    s.font = ui::Font::system(size);
    s.lineLimit = lineLimit;
    s.minimumScaleFactor = minimumScale;
    return s;
}

// The same font is named here and in the calls to fontSpec, so measured and drawn widths come from
// one face and can be compared to 0.01.
const PangoTextMeasurer measurer("DejaVu Sans");

TEST(PangoTextMeasurer, MeasuresWhatTheEngineDraws) {
    auto layout = measurer.measure("Left Half", style(13), std::nullopt);
    FontSpec font = fontSpec(style(13), 1, "DejaVu Sans");
    EXPECT_NEAR(layout.size.width, TextEngine::shared().lineWidth("Left Half", font), 0.01);
    EXPECT_EQ(layout.lines, std::vector<std::string>{"Left Half"});
    EXPECT_GT(layout.firstBaseline, 9);
    EXPECT_LT(layout.firstBaseline, layout.size.height);
    // Heavier and larger text is wider.
    auto bold = style(13);
    bold.font.weight = ui::Font::Weight::bold;
    EXPECT_GT(measurer.measure("Left Half", bold, std::nullopt).size.width, layout.size.width);
}

// Pango would end the text at a NUL; the symbol for null stands in its place.
TEST(PangoTextMeasurer, ANulIsShownAndTheTextGoesOnAfterIt) {
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "Desk".
    const std::string withNul("Desk\0top", 8);
    const double whole = measurer.measure(withNul, style(13), std::nullopt).size.width;
    EXPECT_GT(whole, measurer.measure("Desktop", style(13), std::nullopt).size.width);
    EXPECT_NEAR(whole, measurer.measure("Desk\u2400top", style(13), std::nullopt).size.width, 0.01);
}

TEST(PangoTextMeasurer, WrapsAndCutsToTheProposedWidth) {
    const std::string text = "Move and resize windows from anywhere";
    auto wrapped = measurer.measure(text, style(13), 120.0);
    EXPECT_GT(wrapped.lines.size(), 1u);
    EXPECT_LE(wrapped.size.width, 120);
    EXPECT_FALSE(wrapped.truncated);

    struct Case {
        ui::TruncationMode mode;
        bool startsWithEllipsis, endsWithEllipsis;
    };
    // A cut in the middle has the ellipsis at neither end, so finding it somewhere in the line is
    // what shows where the text was cut.
    for (auto c : {Case{ui::TruncationMode::tail, false, true}, Case{ui::TruncationMode::head, true, false},
                   Case{ui::TruncationMode::middle, false, false}}) {
        auto s = style(13, 1);
        s.truncation = c.mode;
        auto cut = measurer.measure(text, s, 120.0);
        ASSERT_EQ(cut.lines.size(), 1u);
        EXPECT_TRUE(cut.truncated);
        const std::string& line = cut.lines[0];
        EXPECT_NE(line.find("\u2026"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("\u2026", 0) == 0, c.startsWithEllipsis) << line;
        EXPECT_EQ(line.ends_with("\u2026"), c.endsWithEllipsis) << line;
        // What is shown fits the width it was cut to.
        EXPECT_LE(TextEngine::shared().lineWidth(line, fontSpec(s, 1, "DejaVu Sans")), 120.01) << line;
    }
}

// A word far longer than its line breaks where a short one does, on every
// line (a joining script's line ends in a final form, so there it breaks
// only within the width); no letter is lost or doubled.
TEST(PangoTextMeasurer, ALongUnbrokenWordBreaksAtTheWidthOnEveryLine) {
    auto repeated = [](const std::string& unit, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    struct Case {
        std::string unit;
        bool linesAsShort;
    };
    for (const Case& c : {Case{"a", true}, Case{"e\u0301", true}, Case{"\u0628", false}}) {
        SCOPED_TRACE(c.unit);
        // Forty units already wrap, so the first line here is a full one and serves as the pattern
        // for the lines of the long word.
        const auto shortWord = measurer.measure(repeated(c.unit, 40), style(13), 120.0);
        ASSERT_GT(shortWord.lines.size(), 1u);
        const std::string word = repeated(c.unit, 3000);
        const auto wrapped = measurer.measure(word, style(13), 120.0);
        std::string joined;
        for (std::size_t i = 0; i < wrapped.lines.size(); ++i) {
            // The last line holds what is left over and may be shorter, so it is not compared.
            if (c.linesAsShort && i + 1 < wrapped.lines.size()) {
                ASSERT_EQ(wrapped.lines[i], shortWord.lines.front()) << "line " << i;
            }
            joined += wrapped.lines[i];
        }
        EXPECT_EQ(joined, word);
        EXPECT_LE(wrapped.size.width, 120);
    }
}

TEST(PangoTextMeasurer, ShrinksTowardsTheMinimumScaleBeforeCutting) {
    const std::string text = "Almost Maximize";
    double full = measurer.measure(text, style(13), std::nullopt).size.width;
    // At 0.8 of the full width the scale has to fall to about 0.8, still above the minimum of 0.5;
    // the bound of 0.85 leaves room for text that does not shrink in exact proportion. At 0.3 of
    // the width even half size is too wide.
    auto shrunk = measurer.measure(text, style(13, 1, 0.5), full * 0.8);
    EXPECT_FALSE(shrunk.truncated);
    EXPECT_LT(shrunk.scale, 0.85);
    EXPECT_GE(shrunk.scale, 0.5);
    // Not even the minimum scale fits: cut at the minimum.
    auto cut = measurer.measure(text, style(13, 1, 0.5), full * 0.3);
    EXPECT_TRUE(cut.truncated);
    EXPECT_DOUBLE_EQ(cut.scale, 0.5);
}

TEST(PangoTextMeasurer, LayoutUsesItThroughTheHost) {
    VirtualMainLoop loop;
    ui::ViewHost host(ui::HStack({ui::Text("Settings…"), ui::Text("Quit")}));
    // Set before update, because update does the layout. The expected width below uses size 13,
    // the size the host gives a Text that names no font.
    host.setTextMeasurer(std::make_shared<PangoTextMeasurer>("DejaVu Sans"));
    host.update();
    double expected = measurer.measure("Settings…", style(13), std::nullopt).size.width;
    EXPECT_NEAR(host.findText("Settings…").frame().width(), expected, 0.01);
}

}  // namespace
}  // namespace pellucor::platform::render
