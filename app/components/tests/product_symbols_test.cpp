// Every system symbol the product names, in one table: each has a drawing of
// its own in the renderer (no placeholder, no shorter name standing in), and
// no two look alike. The table is held against a reference sheet too.
// PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/picture_difference.h"
#include "platform/render/symbols.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;

// Where the product shows them, roughly; each name once.
const std::vector<std::string>& productSymbols() {
    static const std::vector<std::string> names{
        // The panel's action grid and the pictograms of shortcut targets.
        "arrow.up.left.and.arrow.down.right", "arrow.down.right.and.arrow.up.left", "plus", "arrow.uturn.backward",
        "arrow.left", "arrow.right", "arrow.up", "arrow.down", "arrow.right.to.line", "arrow.left.to.line", "checklist",
        "arrow.left.and.right", "rectangle.3.group", "square.grid.3x2",
        // The panel's layouts and access modules; the size picker.
        "plus.rectangle.on.rectangle", "hand.raised.fill", "square.grid.3x2.fill",
        // The settings sidebar and the General topics.
        "gearshape.fill", "keyboard", "rectangle.dashed", "square.grid.2x2.fill", "paintbrush.pointed.fill", "info",
        "rectangle.split.2x2", "rectangle.3.offgrid", "rectangle.split.2x1.slash", "arrow.triangle.2.circlepath",
        "arrow.up.and.down.and.arrow.left.and.right", "power", "menubar.rectangle", "hand.wave",
        // The Look, About and macOS tiling pages.
        "wind", "text.below.photo", "square.split.2x1", "info.circle.fill", "arrow.down.circle.fill",
        "lock.shield.fill", "heart.text.square.fill", "square.stack.3d.up.fill", "safari", "clock.arrow.circlepath",
        "doc.text", "lock.shield", "rectangle.lefthalf.inset.filled", "rectangle.tophalf.inset.filled", "option",
        // Rows, modules and controls of the other pages.
        "hand.raised", "info.circle", "exclamationmark.circle", "arrow.clockwise", "character.cursor.ibeam",
        "list.bullet", "sidebar.right", "arrow.left.and.right.square", "hand.draw", "app", "app.dashed",
        "laptopcomputer", "display", "minus", "minus.circle.fill", "xmark.circle", "xmark.circle.fill",
        "magnifyingglass", "chevron.left", "chevron.right", "chevron.up.chevron.down",
        // The welcome and the System Settings guide.
        "macwindow.on.rectangle", "checkmark", "checkmark.circle.fill", "circle", "accessibility"};
    return names;
}

constexpr double side = 24;

std::unique_ptr<render::Canvas> drawn(const std::string& name) {
    auto canvas = std::make_unique<render::Canvas>(Size{side, side}, 2);
    render::Symbols::draw(*canvas, name, {0, 0, side, side}, {0, 0, 0, 1});
    return canvas;
}

TEST(ProductSymbols, EachNameHasADrawingOfItsOwn) {
    for (const auto& name : productSymbols()) {
        EXPECT_TRUE(render::Symbols::knows(name)) << name;
        EXPECT_EQ(std::count(productSymbols().begin(), productSymbols().end(), name), 1) << name;
        drawn(name);
    }
    for (const auto& name : render::Symbols::unknownNames())
        EXPECT_EQ(std::count(productSymbols().begin(), productSymbols().end(), name), 0) << name;
}

TEST(ProductSymbols, NoTwoLookAlike) {
    std::vector<std::unique_ptr<render::Canvas>> pictures;
    for (const auto& name : productSymbols())
        pictures.push_back(drawn(name));
    const auto& names = productSymbols();
    for (std::size_t a = 0; a < names.size(); ++a)
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            auto difference = render::differenceBetween(*pictures[a], *pictures[b]);
            ASSERT_TRUE(difference);
            // Some tens of pixels of the 48 × 48 (an "i" from a "!" in a
            // circle), not a stroke's worth of edge.
            EXPECT_GT(difference->differingChannels, 40) << names[a] << " and " << names[b];
        }
}

TEST(ProductSymbols, ReferenceSheet) {
    const int columns = 10;
    const int rows = int(productSymbols().size() + columns - 1) / columns;
    render::Canvas sheet({columns * (side + 8) + 8, rows * (side + 8) + 8}, 2);
    sheet.clear({1, 1, 1, 1});
    for (std::size_t index = 0; index < productSymbols().size(); ++index) {
        Rect box(8 + double(index % columns) * (side + 8), 8 + double(index / columns) * (side + 8), side, side);
        render::Symbols::draw(sheet, productSymbols()[index], box, {0.1, 0.1, 0.12, 1});
    }
    const auto reference = std::filesystem::path(__FILE__).parent_path() / "reference_product_symbols.png";
    EXPECT_EQ(render::mismatchWithReference(sheet, reference.string()), "");
}

}  // namespace
}  // namespace pellucor::testing
