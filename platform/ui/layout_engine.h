#pragma once

// The layout pass: a parent proposes a size, the child chooses its own, the
// parent places it. `sizeThatFits` may be asked many times with different
// proposals (answers are cached per element for one pass); `place` runs once
// per element with the size it chose. Each kind of node is measured and
// placed by one pair of functions of its own.

#include <functional>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/text_measurer.h"

namespace pellucor::platform::ui {

class LayoutEngine {
  public:
    LayoutEngine(const TextMeasurer& measurer, std::function<void(Element&, Size)> resolveGeometry,
                 std::function<Point(const Element&, Size viewport, Size content)> scrollOffset)
        : measurer_(measurer), resolveGeometry_(std::move(resolveGeometry)), scrollOffset_(std::move(scrollOffset)) {}

    Size sizeThatFits(const Element& e, ProposedSize p) const;
    void place(Element& e, Rect frame) const;
    // `proposal` is what the parent proposed when the element chose its size:
    // children are placed as they were sized, not sized again for the frame.
    void place(Element& e, Rect frame, ProposedSize proposal) const;
    // The first text baseline, from the top, of an element laid out at `size`.
    double firstBaseline(const Element& e, Size size) const;

    static TextStyle textStyle(const EnvironmentValues& env);
    // Between a stack's children when it names no spacing; a spacer's least
    // length when it names none.
    static constexpr double defaultSpacing = 8;

  private:
    // Each kind of node's measure, place and first baseline, in one table
    // (layout_engine.cpp).
    struct Kinds;

    const TextMeasurer& measurer_;
    std::function<void(Element&, Size)> resolveGeometry_;
    std::function<Point(const Element&, Size, Size)> scrollOffset_;
};

}  // namespace pellucor::platform::ui
