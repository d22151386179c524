#pragma once

// The layout pass: a parent proposes a size, the child chooses its own, the
// parent places it. `sizeThatFits` may be asked many times with different
// proposals (answers are cached per element for one pass); `place` runs once
// per element with the size it chose.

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
    Size compute(const Element& e, ProposedSize p) const;
    // A stack's children's sizes and proposals: a few, kept in place.
    using StackSizes = InlineVector<Size, 8>;
    using StackProposals = InlineVector<ProposedSize, 8>;
    Size stack(const Element& e, ProposedSize p, StackSizes* sizes, StackProposals* proposals = nullptr) const;
    Size grid(const Element& e, ProposedSize p, std::vector<double>* columns, std::vector<double>* rows) const;
    Size scrollContent(const Element& e, ProposedSize p) const;
    ProposedSize aspectProposal(const Element& e, ProposedSize p) const;

    const TextMeasurer& measurer_;
    std::function<void(Element&, Size)> resolveGeometry_;
    std::function<Point(const Element&, Size, Size)> scrollOffset_;
};

}  // namespace pellucor::platform::ui
