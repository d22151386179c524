// The action grid's Size and Place rows as the renderer draws them: each
// tile's pictogram shows its own action (larger and smaller, the moves and
// the displays). Held against a reference; PELLUCOR_WRITE_REFERENCES=1
// writes it afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "panel_fixture.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;
using render::Path;

TEST_F(PanelTest, ReferencePictureOfTheSizeAndPlaceRows) {
    publish(ready());
    open();
    host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    host->setSize(host->fittingSize());
    update();
    loop->advance(1);
    update();

    Rect rows = Rect::null();
    std::vector<Rect> symbols;
    for (WindowAction action : WindowAction::allCases()) {
        if (action.group() != WindowAction::Group::size && action.group() != WindowAction::Group::place) continue;
        auto tile = label(std::string(action.title()));
        ASSERT_TRUE(tile) << action.title();
        rows = rows.isNull() ? tile.frame() : rows.unionWith(tile.frame());
        if (auto symbol = tile.findKind("image")) symbols.push_back(symbol.frame());
    }
    EXPECT_EQ(symbols.size(), 10u);  // all but the four maximisings, which show their place

    // The rows as drawn, and under them each symbol four times over, so that
    // a symbol drawn as another one shows beyond the tolerance.
    constexpr double enlarged = 4;
    constexpr int perRow = 5;
    double cell = 0;
    for (const Rect& symbol : symbols)
        cell = std::max({cell, symbol.width() * enlarged, symbol.height() * enlarged});
    cell += 8;
    auto panel = render::renderHost(*host, 2);
    const double sheetTop = rows.height() + 8;
    render::Canvas picture({std::max(rows.width(), perRow * cell), sheetTop + 2 * cell}, 2);
    picture.clear({1, 1, 1, 1});
    auto drawPart = [&](const Rect& part, Point at, double factor) {
        picture.save();
        picture.translate(at.x, at.y);
        picture.scaleAbout(factor, factor, {0, 0});
        picture.clip(Path().addRect({{0, 0}, part.size}));
        picture.drawCanvas(*panel, {-part.minX(), -part.minY()});
        picture.restore();
    };
    drawPart(rows, {0, 0}, 1);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        const Rect& symbol = symbols[index];
        const double column = double(index % perRow), row = double(index / perRow);
        drawPart(symbol,
                 {column * cell + (cell - symbol.width() * enlarged) / 2,
                  sheetTop + row * cell + (cell - symbol.height() * enlarged) / 2},
                 enlarged);
    }
    const auto reference = std::filesystem::path(__FILE__).parent_path() / "reference_size_and_place_rows.png";
    EXPECT_EQ(render::mismatchWithReference(picture, reference.string()), "");
}

}  // namespace
}  // namespace pellucor::testing
