/*
 * Holds the parts of the segmented control that do not depend on its value type. The template in
 * the header builds the row from `segmentLabel` and passes it to `segmentedFrame`, which puts a
 * `SegmentPill` behind it; the pill measures the row and places itself with `frameIn`.
 */
#include "kit/ui/house_segmented.h"

#include <algorithm>

namespace pellucor {

using namespace platform::ui;

// Four segments in 412 points with gaps of 4 leave 400, so each is 100 wide and index 2 starts at
// 208. A count of zero or one has no gaps and divides by 1.
Rect SegmentPill::frameIn(Size area, int count, int index, double spacing) {
    int gaps = std::max(0, count - 1);
    int divisor = count >= 2 ? count : 1;
    double w = (area.width - gaps * spacing) / divisor;
    // Moved by the unclamped width, as the segments are.
    return Rect((w + spacing) * index, 0, std::max(0.0, w), area.height);
}

View SegmentPill::body() const {
    int n = count, i = index;
    double gap = spacing;
    View shown = pill;
    return GeometryReader([=](Size size) {
               Rect f = frameIn(size, n, i, gap);
               return shown.frame(f.width(), f.height())
                   .offset(f.minX(), 0)
                   .frame(size.width, size.height, Alignment::topLeading());
           })
        .animation(PellucorMotion::standard(), index)
        .allowsHitTesting(false);
}

namespace segmented {

View segmentLabel(const std::optional<std::string>& symbol, const std::string& title, bool selected, bool hovering,
                  double height) {
    Shape shape = RoundedRectangle(0.44 * height);
    return HStack(VerticalAlignment::center, 6,
                  {symbol ? Symbol(*symbol).font(Font::system(13, Font::Weight::medium)) : EmptyView(),
                   Text(title).font(Font::system(13, selected ? Font::Weight::semibold : Font::Weight::medium))})
        .foregroundStyle(selected ? Color::white() : House::ink())
        .lineLimit(1)
        .frame(Frame().maxWidth(infinity).minHeight(height).maxHeight(height))
        .background(hovering && !selected ? fill(shape, House::well()) : EmptyView())
        .contentShape(shape);
}

// The spacing of 4 given to the pill must equal the row's own in `HouseSegmented::body`, or the
// pill drifts further off with each segment. The module's corner adds the padding to the pill's,
// keeping the curves concentric: height 34 gives 14.96 and 18.96.
View segmentedFrame(View row, int count, int index, double height) {
    double corner = 0.44 * height;
    View pill = fill(RoundedRectangle(corner), House::accent()).shadow(House::accentShadow(), 5, 0, 4);
    return houseModule(row.background(SegmentPill{count, index, 4, pill}).padding(4), corner + 4, false, true)
        .animation(PellucorMotion::standard(), index);
}

}  // namespace segmented

}  // namespace pellucor
