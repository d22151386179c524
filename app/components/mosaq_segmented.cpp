/*
 * Holds the parts of the segmented chooser that do not depend on its value type, so the template
 * in the header stays small. MosaqSegmented calls segmentLabel for each option and passes the
 * finished row to chooserFrame, which puts the accent pill behind it and the module around it.
 */
#include "app/components/mosaq_segmented.h"

#include "kit/ui/house_glass.h"
#include "kit/ui/house_segmented.h"

namespace pellucor::segmented_chooser {

using namespace platform::ui;

// A height of 30 gives 13.2, so the module's corner becomes 17.2; stacked segments use 12 and 16
// whatever their height.
double radius(double height, bool stacked) { return stacked ? 12 : height * 0.44; }

View segmentLabel(const SegmentLook& look) {
    Shape shape = RoundedRectangle(radius(look.height, look.stacked));
    Font::Weight titleWeight = look.selected ? Font::Weight::semibold : Font::Weight::medium;
    View symbol = look.symbol ? Symbol(*look.symbol).font(Font::system(look.stacked ? 15 : 13, Font::Weight::medium))
                              : EmptyView();
    View content =
        look.stacked
            ? VStack(HorizontalAlignment::center, 3, {symbol, Text(look.title).font(Font::system(11, titleWeight))})
            : HStack(VerticalAlignment::center, 6, {symbol, Text(look.title).font(Font::system(13, titleWeight))});
    // A hover fill appears only where a click would change something.
    bool hoverFill = look.hovered && look.available && !look.selected;
    // A selected segment keeps full strength even if its option is unavailable.
    return content.foregroundStyle(look.selected ? Color::white() : House::ink())
        .opacity(look.selected || look.available ? 1 : 0.35)
        .lineLimit(1)
        .frame(Frame().maxWidth(infinity).minHeight(look.height).maxHeight(look.height))
        .background(hoverFill ? fill(shape, House::well()) : EmptyView())
        .contentShape(shape);
}

View chooserFrame(View row, int count, int selectedIndex, double height, bool stacked) {
    double corner = radius(height, stacked);
    bool enabled = environment().isEnabled;
    View pill = fill(RoundedRectangle(corner), House::accent())
                    .shadow(House::accentShadow(), 5, 0, 4)
                    .opacity(enabled ? 1 : 0.5);
    // The 4 given to SegmentPill matches the spacing between segments in MosaqSegmented::body and
    // must change with it. The padding of 4 is also what the corner grows by, which keeps the two
    // curves parallel.
    return houseModule(row.background(SegmentPill{count, selectedIndex, 4, pill}).padding(4), corner + 4)
        .animation(PellucorMotion::standard(), selectedIndex);
}

}  // namespace pellucor::segmented_chooser
