// The action grid's Size and Place rows as the renderer draws them: each
// tile's pictogram shows its own action (larger and smaller, the moves and
// the displays). Held against a reference; PELLUCOR_WRITE_REFERENCES=1
// writes it afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/components/action_pictogram.h"
#include "kit/ui/tests/kit_test_support.h"
#include "panel_fixture.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;
using render::Path;

TEST_F(PanelTest, ReferencePictureOfTheSizeAndPlaceRows) {
    publish(ready());
    openAsDrawn();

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

// On a portrait main display every pictogram stays inside its tile, so the
// headings and the key caps are drawn whole: none of their pixels takes the
// pictograms' blue.
TEST_F(PanelTest, OnAPortraitDisplayThePictogramsFitTheirTilesAndLeaveHeadingsAndKeysWhole) {
    MosaqState s = ready();
    s.displays = {MosaqDisplay{.uuid = "portrait",
                               .displayID = 1,
                               .name = "Built-in",
                               .frame = {0, 0, 1080, 1920},
                               .visibleFrame = {0, 0, 1080, 1888},
                               .isMain = true,
                               .isBuiltIn = true}};
    publish(s);
    openAsDrawn();

    std::vector<Rect> whole;  // the headings and key caps
    for (const char* heading : {"Halves", "Corners", "Thirds", "Fourths", "Sixths", "Size", "Place"}) {
        ASSERT_TRUE(find(heading)) << heading;
        whole.push_back(find(heading).frame());
    }
    for (WindowAction action : WindowAction::allCases()) {
        SCOPED_TRACE(action.title());
        auto tile = label(std::string(action.title()));
        ASSERT_TRUE(tile);
        const Element* pictogram = component<ActionPictogram>(tile.element());
        ASSERT_TRUE(pictogram);
        EXPECT_TRUE(tile.frame().insetBy(2, 2).contains(pictogram->frame)) << pictogram->frame.height();
        if (auto keys = tile.findKind("text")) {
            EXPECT_TRUE(tile.frame().contains(keys.frame()));
            EXPECT_FALSE(keys.frame().intersects(pictogram->frame));
            if (!keys.text().empty() && keys.text() != " ") whole.push_back(keys.frame());
        }
    }

    auto picture = render::renderHost(*host, 2);
    for (const Rect& text : whole)
        for (double y = text.minY(); y < text.maxY(); y += 0.5)
            for (double x = text.minX(); x < text.maxX(); x += 0.5) {
                const render::Pixel p = picture->pixelAt({x, y});
                ASSERT_FALSE(p.a > 128 && p.b - p.r > 100) << "blue at " << x << "," << y;
            }
}

}  // namespace
}  // namespace pellucor::testing
