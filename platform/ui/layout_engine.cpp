/*
 * Sizes and places a tree of elements: a parent proposes a size, the child answers with the size
 * it chooses, and the parent then gives it a frame. `sizeThatFits`, `firstBaseline` and `place`
 * look up the element's kind in the `Kinds` table and call its functions, which call back into the
 * engine for the children. `place` sizes children again with the proposals used in measuring, so
 * most answers come from each element's `sizeCache`. That cache and `placedWith` hold results
 * between passes, so whatever changes an element's size or content has to reset them before the
 * next pass.
 */
#include "platform/ui/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "platform/ui/cut_away_text.h"
#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// A text laid out differently draws differently.
void setTextLayout(Element& e, TextLayout layout) {
    // An equal layout returns early, so placing a text again with the same result does not mark it
    // as changed.
    if (e.textLayout == layout) return;
    e.textLayout = std::move(layout);
    markChanged(e);
}

constexpr double kDefaultSpacing = LayoutEngine::defaultSpacing;
// The side `Filling` takes in a dimension that is not proposed or is NaN.
constexpr double kDefaultSize = 10;

// The children that take part in layout: most elements have a few, kept in place.
using FlowChildren = InlineVector<const Element*, 8>;

// Keeps the order of `children`. Stack and grid code calls this once to size and again to place,
// and matches the two by index, so the child list must not change in between. The pointers do not
// own the elements.
FlowChildren flow(const Element& e) {
    FlowChildren out;
    for (auto& c : e.children) {
        if (!c->removing && !c->outOfFlow) out.push_back(c.get());
    }
    return out;
}

// The first element `flow` would give, found without building the list; null when no child takes
// part in layout.
const Element* mainChild(const Element& e) {
    for (auto& c : e.children) {
        if (!c->removing && !c->outOfFlow) return c.get();
    }
    return nullptr;
}

// Absent, infinite and NaN values all give way to the fallback, so the result is finite whenever
// the fallback is.
double orDefault(std::optional<double> v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; }

// For outer 100 and inner 40 the offsets are 0, 30 and 60. An inner size larger than the outer
// gives a negative offset: outer 40 and inner 100, centred, start at -30 and stick out by 30 on
// both sides.
double alignOffset(HorizontalAlignment a, double outer, double inner) {
    switch (a) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return (outer - inner) / 2;
        case HorizontalAlignment::trailing:
            return outer - inner;
    }
    return 0;
}

// The baseline cases count as top, because one child's height says nothing of its siblings'
// baselines. A row aligned by baselines works out its shifts in `Stack::place` instead.
double alignOffset(VerticalAlignment a, double outer, double inner) {
    switch (a) {
        case VerticalAlignment::top:
        case VerticalAlignment::firstTextBaseline:
        case VerticalAlignment::lastTextBaseline:
            return 0;
        case VerticalAlignment::center:
            return (outer - inner) / 2;
        case VerticalAlignment::bottom:
            return outer - inner;
    }
    return 0;
}

// The result keeps the inner size even where it is larger than `outer`; nothing is clipped or
// shrunk here.
Rect aligned(Rect outer, Size inner, Alignment a) {
    return Rect(outer.minX() + alignOffset(a.horizontal, outer.width(), inner.width),
                outer.minY() + alignOffset(a.vertical, outer.height(), inner.height), inner.width, inner.height);
}

// These helpers let the stack code be written once for rows and columns. The optional versions
// keep an absent dimension absent, which a child reads as a request for its own size.
double along(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
double across(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
std::optional<double> along(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.width : p.height; }
std::optional<double> across(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.height : p.width; }
// The inverse of `along` and `across`: main 50 and cross 20 make 50 by 20 in a row and 20 by 50 in
// a column.
ProposedSize make(Axis a, std::optional<double> main, std::optional<double> cross) {
    return a == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
Size makeSize(Axis a, double main, double cross) {
    return a == Axis::horizontal ? Size(main, cross) : Size(cross, main);
}

// Only the element itself is looked at. A priority set deeper inside, say under a padding, does
// not reach the stack, and the child counts as 0.
double priorityOf(const Element& e) {
    if (auto d = e.data<PriorityData>(); d && e.kind == NodeKind::layoutPriority) return d->priority;
    return 0;
}

bool isSpacer(const Element& e) { return e.kind == NodeKind::spacer; }

// The scrolling dimension is left absent so the content takes its own length there, while the
// margins come off the other one. A vertical scroll offered 300 wide with margins of 16 on each
// side proposes 268 and no height.
ProposedSize scrollProposal(const Element& e, ProposedSize p) {
    const auto& m = e.env->scrollContentMargins;
    if (e.data<ScrollData>()->axis == Axis::vertical) {
        std::optional<double> w;
        if (p.width) w = std::max(0.0, *p.width - m.leading - m.trailing);
        return ProposedSize{w, std::nullopt};
    }
    std::optional<double> h;
    if (p.height) h = std::max(0.0, *p.height - m.top - m.bottom);
    return ProposedSize{std::nullopt, h};
}

ProposedSize frameProposal(const FrameData& d, ProposedSize p) {
    return ProposedSize{d.width ? d.width : p.width, d.height ? d.height : p.height};
}

// The ideal only stands in for an absent proposal, and the limits apply after it: no width, ideal
// 200 and maximum 150 propose 150. With no ideal either, the dimension stays absent whatever the
// limits are. The maximum is applied last, so it wins over a larger minimum.
ProposedSize flexProposal(const Frame& f, ProposedSize p) {
    auto limit = [](std::optional<double> v, std::optional<double> ideal, std::optional<double> lo,
                    std::optional<double> hi) -> std::optional<double> {
        if (!v) v = ideal;
        if (!v) return std::nullopt;
        double x = *v;
        if (lo && x < *lo) x = *lo;
        if (hi && x > *hi) x = *hi;
        return x;
    };
    return ProposedSize{limit(p.width, f.idealWidth_, f.minWidth_, f.maxWidth_),
                        limit(p.height, f.idealHeight_, f.minHeight_, f.maxHeight_)};
}

// Dropping a dimension from the proposal makes the child choose its own length in it, however
// little room the parent offered.
ProposedSize fixedProposal(const FixedSizeData& d, ProposedSize p) {
    return ProposedSize{d.horizontal ? std::nullopt : p.width, d.vertical ? std::nullopt : p.height};
}

// Stops at zero, so insets of 8 and 8 in an offer of 10 propose 0 and not -6. An absent dimension
// stays absent and an infinite one stays infinite.
ProposedSize paddedProposal(const EdgeInsets& in, ProposedSize p) {
    if (p.width) p.width = std::max(0.0, *p.width - in.leading - in.trailing);
    if (p.height) p.height = std::max(0.0, *p.height - in.top - in.bottom);
    return p;
}

}  // namespace

// Measuring, placing and finding the baseline of a text all take their style from here. A setting
// that affects a text's size has to be copied here, or the layout will not follow it.
TextStyle LayoutEngine::textStyle(const EnvironmentValues& env) {
    TextStyle s;
    s.font = env.font;
    s.tracking = env.tracking;
    s.lineSpacing = env.lineSpacing;
    s.lineLimit = env.lineLimit;
    s.minimumScaleFactor = env.minimumScaleFactor;
    s.truncation = env.truncationMode;
    return s;
}

// One struct per kind of node (or per group of kinds laid out alike), each
// with the size it chooses for a proposal (`measure`), where it puts its
// children in the frame it was given (`place`) and, where it has one of its
// own, its first baseline (`baseline`). `place` runs after the element took
// its frame; a kind that has no children to place leaves it at that.
struct LayoutEngine::Kinds {
    using Engine = LayoutEngine;

    // What most kinds share: the main view inside is as large as the element
    // and placed where it is, and its baseline is the element's.
    static Size measureMain(const Engine& l, const Element& e, ProposedSize p) {
        // With no child in the flow the element is 0 by 0.
        const auto* child = mainChild(e);
        return child ? l.sizeThatFits(*child, p) : Size(0, 0);
    }
    static void placeMain(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
        // `mainChild` returns a const pointer because measuring uses it too. Placing writes the
        // child's frame, hence the cast; `e` itself is not const here.
        if (auto* child = mainChild(e)) l.place(*const_cast<Element*>(child), frame, proposal);
    }
    static double baselineOfMain(const Engine& l, const Element& e, Size size) {
        // The child has the same frame as the element, so its baseline needs no shift. Without a
        // child the bottom edge serves as the baseline.
        const auto* child = mainChild(e);
        return child ? l.firstBaseline(*child, size) : size.height;
    }
    // The element's bottom: what is inside is not counted.
    static double bottom(const Engine&, const Element&, Size size) { return size.height; }
    // The main view inside, sized for `q` and aligned in `frame`.
    static void placeAligned(const Engine& l, Element& e, Rect frame, ProposedSize q, Alignment a) {
        const auto* child = mainChild(e);
        if (!child) return;
        // The child is placed with `q`, the proposal it was sized for, and not with the size of
        // its frame. A stack inside then shares out its room as it did when measured.
        l.place(*const_cast<Element*>(child), aligned(frame, l.sizeThatFits(*child, q), a), q);
    }

    struct Nothing {
        static Size measure(const Engine&, const Element&, ProposedSize) { return Size(0, 0); }
    };

    struct Text {
        static TextLayout laidOut(const Engine& l, const Element& e, std::optional<double> width) {
            TextLayout layout = l.measurer_.measure(*e.text(), textStyle(*e.env), width);
            // Holds for a truncated layout in which no line shows more than an ellipsis, and also
            // for a truncated one with no lines at all, since `all_of` is true for an empty range.
            const bool cutAway =
                layout.truncated && std::all_of(layout.lines.begin(), layout.lines.end(),
                                                [](const std::string& line) { return line.empty() || line == "…"; });
            // Only the width goes to zero; the height stays, so a row holding this text does not
            // change height when the text drops out. The single empty line replaces the ellipsis.
            if (cutAway && e.env->get(textDropsWhenCutAway)) {
                layout.size.width = 0;
                layout.lines = {""};
            }
            return layout;
        }
        static Size measure(const Engine& l, const Element& e, ProposedSize p) { return laidOut(l, e, p.width).size; }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize) {
            // Uses the width of the frame and not the proposal, since the frame is what the text
            // is drawn in. `baseline` also lays the text out for the final width, so both see the
            // same lines.
            setTextLayout(e, laidOut(l, e, frame.width()));
        }
        static double baseline(const Engine& l, const Element& e, Size size) {
            return laidOut(l, e, size.width).firstBaseline;
        }
    };

    struct TextField {
        // One line: the text, or its prompt while it is empty.
        static TextStyle style(const Element& e) {
            auto s = textStyle(*e.env);
            s.lineLimit = 1;
            return s;
        }
        // Reads the bound text on each call, so the size and the layout follow its current value.
        // The prompt is used only while that text is empty.
        static std::string shown(const Element& e) {
            const auto* d = e.data<TextFieldData>();
            std::string text = d->text.get();
            return text.empty() ? d->prompt : text;
        }
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const auto s = style(e);
            // Measured without a width to learn the full length of the line. That length is the
            // field's width only when no finite width is offered; otherwise the field takes the
            // whole offer, however short its text.
            auto layout = l.measurer_.measure(shown(e), s, std::nullopt);
            // The font's line height is a lower bound, so a field with neither text nor prompt
            // still has the height of a line.
            const double h = FixedAdvanceTextMeasurer::lineHeight(s.font);
            return Size(p.width && std::isfinite(*p.width) ? *p.width : layout.size.width,
                        std::max(h, layout.size.height));
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize) {
            setTextLayout(e, l.measurer_.measure(shown(e), style(e), frame.width()));
        }
        static double baseline(const Engine&, const Element& e, Size) {
            // Depends on the font alone, so the baseline does not move as the field goes from its
            // prompt to typed text.
            return FixedAdvanceTextMeasurer::ascent(e.env->font);
        }
    };

    // Shapes, colours, gradients and geometry readers take whatever they are
    // offered, infinity included, so a stack measuring its children sees them
    // as the most flexible.
    struct Filling {
        static Size measure(const Engine&, const Element&, ProposedSize p) {
            // An offer of zero is taken as it is, which gives these kinds a minimum of zero in a
            // stack. Only an absent or NaN offer becomes 10.
            auto offered = [](std::optional<double> v) { return v && !std::isnan(*v) ? *v : kDefaultSize; };
            return Size(offered(p.width), offered(p.height));
        }
    };

    struct Image {
        static Size measure(const Engine&, const Element& e, ProposedSize p) {
            const auto& image = e.data<ImageData>()->image;
            // A symbol that is not resizable is a square with the font's size as its side, so it
            // scales with the text around it and ignores the proposal.
            if (image.kind == ui::Image::Kind::symbol && !image.resizable) {
                const double s = e.env->font.size;
                return Size(s, s);
            }
            // Each dimension is settled alone, so the proportions are not kept: a 40 by 20 image
            // offered a width of 100 and no height becomes 100 by 20. `AspectRatio` keeps them by
            // proposing both dimensions.
            if (image.resizable) {
                return Size(p.width ? *p.width : image.intrinsicSize.width,
                            p.height ? *p.height : image.intrinsicSize.height);
            }
            return image.intrinsicSize;
        }
    };

    struct Spacer {
        static Size measure(const Engine&, const Element& e, ProposedSize p) {
            // A stack finds this minimum by proposing zero, and an infinite proposal comes back
            // infinite, which marks the spacer as elastic in `Stack::distribute`. Outside a stack
            // the minimum is not used and the spacer takes what is offered, or zero.
            const double minimum = e.data<SpacerData>()->minLength.value_or(kDefaultSpacing);
            if (e.stackAxis == Axis::horizontal) return Size(std::max(minimum, p.width.value_or(minimum)), 0);
            if (e.stackAxis == Axis::vertical) return Size(0, std::max(minimum, p.height.value_or(minimum)));
            return Size(p.width.value_or(0), p.height.value_or(0));
        }
    };

    struct Divider {
        static Size measure(const Engine&, const Element& e, ProposedSize p) {
            // The line runs across the stack: 1 wide and as tall as offered in a row, 1 high and
            // as wide as offered elsewhere. With nothing offered along the line its length is
            // zero.
            if (e.stackAxis == Axis::horizontal) return Size(1, p.height.value_or(0));
            return Size(p.width.value_or(0), 1);
        }
    };

    struct Stack {
        // A stack's children's sizes and proposals: a few, kept in place.
        using Sizes = InlineVector<Size, 8>;
        using Proposals = InlineVector<ProposedSize, 8>;

        static Axis axisOf(const Element& e) { return e.kind == NodeKind::hstack ? Axis::horizontal : Axis::vertical; }
        // A column is never laid out by baselines, even when its data names a baseline alignment,
        // because that setting only places children across a row.
        static bool byBaseline(const Element& e, const StackData* d) {
            return axisOf(e) == Axis::horizontal && d &&
                   (d->vertical == VerticalAlignment::firstTextBaseline ||
                    d->vertical == VerticalAlignment::lastTextBaseline);
        }

        // The children's sizes and the proposals they were sized for, and the stack's size.
        static Size distribute(const Engine& l, const Element& e, ProposedSize p, Sizes& sizes, Proposals& proposals) {
            // Fills `sizes` and `proposals` with one entry per child of `flow(e)`, in the same
            // order; `place` and `baseline` rely on that index. With a length to share, each child
            // is sized for zero, for infinity and for its share, and `sizeCache` keeps those
            // answers for the next call.
            const Axis axis = axisOf(e);
            const auto* d = e.data<StackData>();
            auto kids = flow(e);
            sizes.clear();
            sizes.resize(kids.size());
            proposals.clear();
            proposals.resize(kids.size());
            if (kids.empty()) return Size(0, 0);
            const double spacing = d && d->spacing ? *d->spacing : kDefaultSpacing;
            const double totalSpacing = spacing * double(kids.size() - 1);
            const auto cross = across(p, axis);
            const auto main = along(p, axis);
            // With no length to share out, each child is asked for its own length and priorities
            // play no part.
            if (!main) {
                for (std::size_t i = 0; i < kids.size(); ++i) {
                    proposals[i] = make(axis, std::nullopt, cross);
                    sizes[i] = l.sizeThatFits(*kids[i], proposals[i]);
                }
            } else {
                // Can go below zero when the spacing alone exceeds the offer; the shares below are
                // held at zero for that reason.
                double remaining = *main - totalSpacing;
                InlineVector<double, 8> minimum(kids.size()), maximum(kids.size());
                for (std::size_t i = 0; i < kids.size(); ++i) {
                    // A child's answer to zero is taken as its minimum and its answer to infinity
                    // as its maximum. Both use the real cross proposal, since a text's length can
                    // depend on it.
                    minimum[i] = along(l.sizeThatFits(*kids[i], make(axis, 0.0, cross)), axis);
                    maximum[i] = along(l.sizeThatFits(*kids[i], make(axis, infinity, cross)), axis);
                }
                InlineVector<double, 8> priorities;
                for (auto k : kids)
                    priorities.push_back(priorityOf(*k));
                // The distinct priorities, highest first: children with 0, 1 and 0 give the levels
                // 1 and 0. `unique` only drops equal neighbours, so the sort must come before it.
                InlineVector<double, 8> levels = priorities;
                std::sort(levels.begin(), levels.end(), std::greater<>());
                levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
                for (double level : levels) {
                    InlineVector<std::size_t, 8> group;
                    // The minimums of all children with a lower priority are held back before this
                    // level gets its share. With 100 to share and a lower child of minimum 30,
                    // this level divides 70.
                    double reserved = 0;
                    for (std::size_t i = 0; i < kids.size(); ++i) {
                        if (priorities[i] == level) group.push_back(i);
                        if (priorities[i] < level) reserved += minimum[i];
                    }
                    // A child that takes whatever it is offered (a spacer, a shape, a
                    // frame without a maximum) is the most flexible, so it comes last
                    // and takes what the others leave. The others share what remains
                    // beyond those children's minimums: a text beside a spacer is
                    // offered the whole row, not half of it.
                    auto elastic = [&](std::size_t i) { return !std::isfinite(maximum[i]); };
                    // Elastic children return infinity outright: an infinite maximum less an
                    // infinite minimum would be NaN, which has no place in the order the sort
                    // needs.
                    auto flexibility = [&](std::size_t i) { return elastic(i) ? infinity : maximum[i] - minimum[i]; };
                    // The least flexible child goes first, so what it leaves unused is shared by
                    // those after it. Of 100 for two children, one fixed at 20 is offered 50 and
                    // takes 20, and the other is then offered 80. Being stable, the sort leaves
                    // equally flexible children in their order in the stack.
                    std::stable_sort(group.begin(), group.end(),
                                     [&](std::size_t a, std::size_t b) { return flexibility(a) < flexibility(b); });
                    double elasticMinimum = 0;
                    std::size_t firm = 0;
                    for (auto i : group) {
                        if (elastic(i)) {
                            elasticMinimum += minimum[i];
                        } else {
                            ++firm;
                        }
                    }
                    // Can be negative when the minimums do not fit. Children are then offered zero
                    // and answer with their minimums, so the stack grows larger than its proposal.
                    double available = remaining - reserved;
                    std::size_t left = group.size();
                    for (auto i : group) {
                        // In a row of 200 with spacing 8, a text at most 60 wide and a spacer of
                        // minimum 8 share 192. The text is offered 192 - 8 = 184 and takes 60, and
                        // the spacer gets the remaining 132, which adds up to 200. Firm children
                        // sort before elastic ones, so `left` counts only elastic children once
                        // their turn comes, and `firm` is at least 1 for each firm child that
                        // divides by it.
                        const double proposal = elastic(i) ? std::max(0.0, available) / double(left)
                                                           : std::max(0.0, available - elasticMinimum) / double(firm--);
                        proposals[i] = make(axis, proposal, cross);
                        sizes[i] = l.sizeThatFits(*kids[i], proposals[i]);
                        // What the child took is subtracted, not what it was offered, so unused
                        // room passes on and an overrun reduces the later shares. `available`
                        // serves this level; `remaining` carries the same sum to the next one.
                        available -= along(sizes[i], axis);
                        remaining -= along(sizes[i], axis);
                        --left;
                    }
                }
            }
            // The stack's length is the sum of what its children took plus the spacing, not the
            // length it was offered. Without an elastic child it can end up shorter than the
            // proposal.
            double mainTotal = totalSpacing;
            double crossMax = 0;
            for (auto& s : sizes)
                mainTotal += along(s, axis);
            if (byBaseline(e, d)) {
                // Lining up baselines can need more height than the tallest child. Two children 20
                // high with baselines at 5 and 15 need 15 above the line and 15 below it, so the
                // row is 30 high.
                double above = 0, below = 0;
                for (std::size_t i = 0; i < kids.size(); ++i) {
                    const double b = l.firstBaseline(*kids[i], sizes[i]);
                    above = std::max(above, b);
                    below = std::max(below, sizes[i].height - b);
                }
                crossMax = above + below;
            } else {
                for (std::size_t i = 0; i < kids.size(); ++i) {
                    // A spacer takes no room across the stack.
                    if (!isSpacer(*kids[i])) crossMax = std::max(crossMax, across(sizes[i], axis));
                }
            }
            // A lazy stack spans what it is offered across its axis.
            if (d && d->lazy && cross && !std::isnan(*cross)) crossMax = std::max(crossMax, *cross);
            return makeSize(axis, mainTotal, crossMax);
        }

        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            Sizes sizes;
            Proposals proposals;
            return distribute(l, e, p, sizes, proposals);
        }

        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const Axis axis = axisOf(e);
            const auto* d = e.data<StackData>();
            Sizes sizes;
            Proposals proposals;
            // Repeats the sharing done in measuring. `proposal` has to be the one the stack was
            // sized for, or the children's sizes would not add up to the frame.
            distribute(l, e, proposal, sizes, proposals);
            auto kids = flow(e);
            const double spacing = d->spacing.value_or(kDefaultSpacing);
            // Children are packed from the start of the frame, and room left over along the axis
            // stays at the end. The stack's alignment works only across the axis.
            double cursor = axis == Axis::horizontal ? frame.minX() : frame.minY();
            double baselineLine = 0;
            const bool baselines = byBaseline(e, d);
            // The shared line is the deepest first baseline, and each child is lowered until its
            // own meets it: with baselines at 5 and 15, the first child moves down by 10 and the
            // second stays at the top.
            if (baselines) {
                for (std::size_t i = 0; i < kids.size(); ++i)
                    baselineLine = std::max(baselineLine, l.firstBaseline(*kids[i], sizes[i]));
            }
            for (std::size_t i = 0; i < kids.size(); ++i) {
                const Size s = sizes[i];
                Rect r;
                if (axis == Axis::horizontal) {
                    const double y = baselines ? frame.minY() + baselineLine - l.firstBaseline(*kids[i], s)
                                               : frame.minY() + alignOffset(d->vertical, frame.height(), s.height);
                    r = Rect(cursor, y, s.width, s.height);
                } else {
                    r = Rect(frame.minX() + alignOffset(d->horizontal, frame.width(), s.width), cursor, s.width,
                             s.height);
                }
                // Hands on the proposal the child was sized for, not the size of `r`, so that
                // nested stacks divide their room as they did when measured.
                l.place(*const_cast<Element*>(kids[i]), r, proposals[i]);
                cursor += along(s, axis) + spacing;
            }
        }

        // A column's is its first child's; a row's the lowest of its children's as placed.
        static double baseline(const Engine& l, const Element& e, Size size) {
            auto kids = flow(e);
            if (kids.empty()) return size.height;
            Sizes sizes;
            Proposals proposals;
            // Only the final size is known here, so it serves as the proposal for sizing the
            // children.
            distribute(l, e, ProposedSize{size.width, size.height}, sizes, proposals);
            if (axisOf(e) == Axis::vertical) return l.firstBaseline(*kids.front(), sizes.front());
            const auto* d = e.data<StackData>();
            double best = 0;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                // The offset is zero for baseline alignments, so the result is then the deepest
                // child baseline, the same line `place` uses. In a row 30 high aligned at the
                // bottom, a child 20 high with its baseline at 15 gives 10 + 15 = 25.
                const double y = alignOffset(d->vertical, size.height, sizes[i].height);
                best = std::max(best, y + l.firstBaseline(*kids[i], sizes[i]));
            }
            return best;
        }
    };

    struct ZStack {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            // Every child gets the full proposal, and the result is the largest width and the
            // largest height, which may come from different children.
            Size s(0, 0);
            for (auto k : flow(e)) {
                auto c = l.sizeThatFits(*k, p);
                s.width = std::max(s.width, c.width);
                s.height = std::max(s.height, c.height);
            }
            return s;
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto* d = e.data<StackData>();
            for (auto k : flow(e)) {
                // Children are sized for the proposal and not for the frame, so a small child
                // keeps its size and is aligned rather than stretched to the largest one.
                l.place(*const_cast<Element*>(k), aligned(frame, l.sizeThatFits(*k, proposal), d->alignment), proposal);
            }
        }
    };

    struct Grid {
        // The columns' widths, the rows' heights and the grid's size.
        static Size tracks(const Engine& l, const Element& e, ProposedSize p, std::vector<double>& widths,
                           std::vector<double>& rows) {
            const auto* d = e.data<GridData>();
            auto kids = flow(e);
            const auto& items = d->columns;
            const std::size_t n = items.size();
            widths.assign(n, 0);
            rows.clear();
            // A grid without columns has no size and no rows. The return also keeps the row loop
            // below from advancing by zero, which would never end.
            if (n == 0) return Size(0, 0);
            double spacingTotal = 0;
            // Spacing lies between columns, so the last column's own value is not counted.
            for (std::size_t i = 0; i + 1 < n; ++i)
                spacingTotal += items[i].spacing.value_or(kDefaultSpacing);
            double fixed = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (items[i].kind == GridItem::Kind::fixed) {
                    // A fixed column keeps its width in `minimum`, and it comes off the room
                    // before the flexible columns share the rest.
                    widths[i] = items[i].minimum;
                    fixed += widths[i];
                }
            }
            if (p.width && std::isfinite(*p.width)) {
                // Share what is left equally, each column within its limits; what one
                // column cannot take goes to the others.
                double remaining = *p.width - spacingTotal - fixed;
                std::vector<std::size_t> open;
                for (std::size_t i = 0; i < n; ++i) {
                    if (items[i].kind == GridItem::Kind::flexible) open.push_back(i);
                }
                // The column with the lowest maximum goes first, so what it cannot take is still
                // there for the others. With 300 for two columns, one limited to 50 and one
                // unlimited, the first is offered 150 and takes 50, and the second takes 250.
                std::sort(open.begin(), open.end(),
                          [&](auto a, auto b) { return items[a].maximum < items[b].maximum; });
                std::size_t left = open.size();
                for (auto i : open) {
                    const double share = std::max(0.0, remaining) / double(left);
                    // `std::clamp` requires its lower bound not to exceed the upper, so a maximum
                    // below the minimum is raised to it. Since a column never goes under its
                    // minimum, the grid can be wider than its proposal.
                    widths[i] = std::clamp(share, items[i].minimum, std::max(items[i].minimum, items[i].maximum));
                    remaining -= widths[i];
                    --left;
                }
            } else {
                // With no finite width to share, flexible columns fall back to their minimums; the
                // fixed ones were set above.
                for (std::size_t i = 0; i < n; ++i) {
                    if (items[i].kind == GridItem::Kind::flexible) widths[i] = items[i].minimum;
                }
            }
            const double rowSpacing = d->spacing.value_or(kDefaultSpacing);
            for (std::size_t start = 0; start < kids.size(); start += n) {
                double h = 0;
                // Cells fill row by row, and the last row may have fewer than `n`. A cell is
                // offered its column's width and no height, and the tallest cell sets the height
                // of the row.
                for (std::size_t k = start; k < std::min(kids.size(), start + n); ++k) {
                    h = std::max(h, l.sizeThatFits(*kids[k], ProposedSize{widths[k - start], std::nullopt}).height);
                }
                rows.push_back(h);
            }
            double height = std::accumulate(rows.begin(), rows.end(), 0.0);
            if (rows.size() > 1) height += rowSpacing * double(rows.size() - 1);
            const double width = std::accumulate(widths.begin(), widths.end(), 0.0) + spacingTotal;
            return Size(width, height);
        }
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            std::vector<double> columns, rows;
            return tracks(l, e, p, columns, rows);
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto* d = e.data<GridData>();
            std::vector<double> columns, rows;
            // Uses the proposal the grid was sized for, not the frame's width, so the columns come
            // out as they did in measuring. If the frame is wider, the grid is shifted as a whole
            // by its alignment.
            const Size total = tracks(l, e, proposal, columns, rows);
            auto kids = flow(e);
            const double x0 = frame.minX() + alignOffset(d->alignment, frame.width(), total.width);
            double y = frame.minY();
            const double rowSpacing = d->spacing.value_or(kDefaultSpacing);
            const std::size_t n = columns.size();
            for (std::size_t row = 0; row < rows.size(); ++row) {
                double x = x0;
                for (std::size_t col = 0; col < n; ++col) {
                    const std::size_t k = row * n + col;
                    if (k >= kids.size()) break;
                    // The same proposal as in `tracks`, so the size usually comes from the cache.
                    // The cell is then aligned within its column and row by the column's own
                    // alignment.
                    const ProposedSize cell{columns[col], std::nullopt};
                    const Size s = l.sizeThatFits(*kids[k], cell);
                    l.place(*const_cast<Element*>(kids[k]),
                            aligned(Rect(x, y, columns[col], rows[row]), s, d->columns[col].alignment), cell);
                    // The last column's spacing is added here too, but no cell follows it in the
                    // row, so it moves nothing.
                    x += columns[col] + d->columns[col].spacing.value_or(kDefaultSpacing);
                }
                y += rows[row] + rowSpacing;
            }
        }
    };

    struct Scroll {
        // The content's own size, proposed none along the axis.
        static Size content(const Engine& l, const Element& e, ProposedSize p) {
            auto content = mainChild(e);
            if (!content) return Size(0, 0);
            return l.sizeThatFits(*content, scrollProposal(e, p));
        }
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const Size fitted = content(l, e, p);
            const auto& m = e.env->scrollContentMargins;
            const Size natural(fitted.width + m.leading + m.trailing, fitted.height + m.top + m.bottom);
            // The view takes whatever is offered in both dimensions. The content and its margins
            // set the size only where nothing is offered.
            return Size(p.width ? *p.width : natural.width, p.height ? *p.height : natural.height);
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            auto* child = mainChild(e);
            if (!child) return;
            const auto* d = e.data<ScrollData>();
            const auto& m = e.env->scrollContentMargins;
            const Size fitted = content(l, e, proposal);
            Size size = fitted;
            // Content narrower than the view across its axis sits in the middle.
            double acrossShift = 0;
            if (d->axis == Axis::vertical) {
                // With a frame 300 wide, margins of 10 on each side and content 200 wide, the room
                // is 280, the shift 40, and the size reported for the content 280. Content wider
                // than the room gives a negative shift and sticks out equally on both sides.
                const double room = frame.width() - m.leading - m.trailing;
                acrossShift = (room - fitted.width) / 2;
                size.width = std::max(size.width, room);
            } else {
                const double room = frame.height() - m.top - m.bottom;
                acrossShift = (room - fitted.height) / 2;
                size.height = std::max(size.height, room);
            }
            // Stored without the margins, while the offset callback below gets the size with them.
            // It is set before the call, so a callback reading it from `e` sees the new value.
            e.contentSize = size;
            const Point off = l.scrollOffset_(
                e, frame.size, Size(size.width + m.leading + m.trailing, size.height + m.top + m.bottom));
            // The offset is subtracted, so scrolling forward by 30 moves the content 30 back. The
            // centring shift applies only across the scrolling axis.
            const double x = frame.minX() + m.leading - off.x + (d->axis == Axis::vertical ? acrossShift : 0);
            const double y = frame.minY() + m.top - off.y + (d->axis == Axis::horizontal ? acrossShift : 0);
            // The child's frame has the fitted size, not the widened `size`, which is only for the
            // scrollable extent.
            l.place(*const_cast<Element*>(child), Rect(x, y, fitted.width, fitted.height), scrollProposal(e, proposal));
        }
    };

    // A geometry reader fills what it is offered and offers all of it to each child.
    struct Geometry {
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize) {
            // Runs before `e.children` is read, so if the callback changes the children for this
            // size, the new ones are sized and placed below. The frame has to be final by then, as
            // `LayoutEngine::place` ensures.
            l.resolveGeometry_(e, frame.size);
            const ProposedSize own{frame.width(), frame.height()};
            // Walks all the children and not `flow(e)`, so those being removed or out of the flow
            // get a frame too.
            for (auto& c : e.children) {
                const Size s = l.sizeThatFits(*c, own);
                l.place(*c, Rect(frame.origin, s), own);
            }
        }
    };

    // The baseline of a framed view: its child's, where the child sits.
    static double framedBaseline(const Engine& l, const Element& e, Size size, Alignment a) {
        // In a frame 50 high, a centred child 20 high with its baseline at 15 gives 15 + 15 = 30.
        // The child is sized for the frame's own size here.
        const auto* child = mainChild(e);
        if (!child) return size.height;
        const Size c = l.sizeThatFits(*child, ProposedSize{size.width, size.height});
        return alignOffset(a.vertical, size.height, c.height) + l.firstBaseline(*child, c);
    }

    struct Frame {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const auto* d = e.data<FrameData>();
            // The child is measured even if both dimensions are fixed, but its answer counts only
            // for the one left open. A child larger than the frame does not make the frame grow.
            auto c = measureMain(l, e, frameProposal(*d, p));
            return Size(d->width.value_or(c.width), d->height.value_or(c.height));
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto* d = e.data<FrameData>();
            placeAligned(l, e, frame, frameProposal(*d, proposal), d->alignment);
        }
        static double baseline(const Engine& l, const Element& e, Size size) {
            return framedBaseline(l, e, size, e.data<FrameData>()->alignment);
        }
    };

    struct FlexFrame {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const auto& f = e.data<FlexFrameData>()->frame;
            const ProposedSize q = flexProposal(f, p);
            Size r = measureMain(l, e, q);
            // A minimum lets the result follow the child but not pass the proposal; a maximum
            // makes it grow to the proposal. Offered 300 with a child of 80, a minimum of 100
            // alone gives 100, and an infinite maximum alone gives 300. With neither, the child's
            // size stands.
            auto settle = [](double result, std::optional<double> proposal, std::optional<double> lo,
                             std::optional<double> hi) {
                // Without a proposal the child's own size takes its place, so an infinite maximum
                // does not make the frame infinite.
                const double prop = proposal.value_or(result);
                if (lo) result = std::max(*lo, std::min(result, prop));
                if (hi) result = std::min(*hi, std::max(result, prop));
                return result;
            };
            r.width = settle(r.width, q.width, f.minWidth_, f.maxWidth_);
            r.height = settle(r.height, q.height, f.minHeight_, f.maxHeight_);
            return r;
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto& f = e.data<FlexFrameData>()->frame;
            placeAligned(l, e, frame, flexProposal(f, proposal), f.alignment_);
        }
        static double baseline(const Engine& l, const Element& e, Size size) {
            return framedBaseline(l, e, size, e.data<FlexFrameData>()->frame.alignment_);
        }
    };

    struct FixedSize {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            return measureMain(l, e, fixedProposal(*e.data<FixedSizeData>(), p));
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            // The child may be larger than the frame, as it was sized without regard to the room;
            // centring then lets it stick out equally on both sides.
            placeAligned(l, e, frame, fixedProposal(*e.data<FixedSizeData>(), proposal), Alignment::center());
        }
    };

    struct Padding {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const auto& in = e.data<PaddingData>()->insets;
            auto c = measureMain(l, e, paddedProposal(in, p));
            // Negative insets make the element smaller than its child, and the size stops at zero:
            // a child 20 wide with insets of -15 on both sides would otherwise be -10.
            return Size(std::max(0.0, c.width + in.leading + in.trailing),
                        std::max(0.0, c.height + in.top + in.bottom));
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto& in = e.data<PaddingData>()->insets;
            // The insets come off both the frame and the proposal, and the child gets the same
            // reduced proposal it was measured with.
            placeMain(l, e,
                      Rect(frame.minX() + in.leading, frame.minY() + in.top,
                           std::max(0.0, frame.width() - in.leading - in.trailing),
                           std::max(0.0, frame.height() - in.top - in.bottom)),
                      paddedProposal(in, proposal));
        }
        static double baseline(const Engine& l, const Element& e, Size size) {
            const auto* child = mainChild(e);
            if (!child) return size.height;
            const auto& in = e.data<PaddingData>()->insets;
            // The child's baseline counts from its own top, which lies `in.top` below the
            // element's.
            return in.top + l.firstBaseline(
                                *child, Size(size.width - in.leading - in.trailing, size.height - in.top - in.bottom));
        }
    };

    struct Offset {
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto* d = e.data<OffsetData>();
            // Only the child's frame moves. The element's own frame and size stay, so the siblings
            // are laid out as if there were no offset.
            placeMain(l, e, frame.offsetBy(d->x, d->y), proposal);
        }
    };

    struct Position {
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            auto c = measureMain(l, e, p);
            // Takes all of a finite offer, so the coordinates count from the corner of the whole
            // area; the child's size is used only where the offer is absent or infinite.
            return Size(orDefault(p.width, c.width), orDefault(p.height, c.height));
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            const auto* child = mainChild(e);
            if (!child) return;
            const auto* d = e.data<PositionData>();
            const Size s = l.sizeThatFits(*child, proposal);
            // `x` and `y` give the child's centre, measured from the frame's top left corner: at x
            // = 50 a child 20 wide starts at 40.
            l.place(*const_cast<Element*>(child),
                    Rect(frame.minX() + d->x - s.width / 2, frame.minY() + d->y - s.height / 2, s.width, s.height),
                    proposal);
        }
    };

    struct AspectRatio {
        static ProposedSize proposal(const Engine& l, const Element& e, ProposedSize p) {
            const auto* d = e.data<AspectData>();
            const auto* child = mainChild(e);
            double ratio = 1;
            if (d->ratio) {
                ratio = *d->ratio;
            } else if (child) {
                // Without a set ratio the child's own proportions are used. If either side of its
                // ideal size is zero, the ratio stays 1, which avoids a division by zero.
                const Size ideal = l.sizeThatFits(*child, ProposedSize{});
                if (ideal.width > 0 && ideal.height > 0) ratio = ideal.width / ideal.height;
            }
            // An infinite offer counts as none. A stack proposes infinity to find a maximum, and
            // the other dimension then decides the size.
            const auto finiteOf = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
            const auto pw = finiteOf(p.width), ph = finiteOf(p.height);
            double w, h;
            if (pw && ph) {
                // For a ratio of 2 and an offer of 100 by 100, fit gives 100 by 50, which stays
                // inside the offer, and fill gives 200 by 100, which covers it.
                w = d->mode == ContentMode::fit ? std::min(*pw, *ph * ratio) : std::max(*pw, *ph * ratio);
                h = w / ratio;
            } else if (pw) {
                w = *pw;
                h = w / ratio;
            } else if (ph) {
                h = *ph;
                w = h * ratio;
            } else {
                // With nothing finite offered, the child's ideal width is kept and the height
                // follows from the ratio.
                const Size ideal = child ? l.sizeThatFits(*child, ProposedSize{}) : Size(0, 0);
                w = ideal.width;
                h = ratio > 0 ? w / ratio : ideal.height;
            }
            return ProposedSize{w, h};
        }
        static Size measure(const Engine& l, const Element& e, ProposedSize p) {
            const auto* child = mainChild(e);
            // The element is as large as the child's answer, not as the computed proposal, so a
            // child that ignores proposals keeps its own size and proportions.
            return child ? l.sizeThatFits(*child, proposal(l, e, p)) : Size(0, 0);
        }
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize p) {
            if (!mainChild(e)) return;
            placeAligned(l, e, frame, proposal(l, e, p), Alignment::center());
        }
    };

    // Backgrounds, overlays and effects: the main view fills the frame, a
    // second view (the background, the overlay, a mask) is laid out over it.
    struct Secondary {
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            auto kids = flow(e);
            if (kids.empty()) return;
            l.place(*const_cast<Element*>(kids[0]), frame, proposal);
            if (kids.size() < 2) return;
            // Centred unless the data says otherwise; a mask's alignment is read last and wins
            // over both.
            Alignment a = Alignment::center();
            if (auto d = e.data<SecondaryData>()) a = d->alignment;
            if (auto m = e.effectAs<MaskEffect>()) a = m->alignment;
            // The second view is offered the frame of the main one, not the element's proposal. It
            // has no say in the element's size, which comes from the main view alone, so a larger
            // one sticks out of the frame.
            const ProposedSize main{frame.width(), frame.height()};
            l.place(*const_cast<Element*>(kids[1]), aligned(frame, l.sizeThatFits(*kids[1], main), a), main);
        }
    };

    // A sheet's content fills the frame; what it presents sits at its top, in the middle.
    struct Sheet {
        static void place(const Engine& l, Element& e, Rect frame, ProposedSize proposal) {
            placeMain(l, e, frame, proposal);
            // Children out of the flow are skipped by `mainChild`, so they get their frames only
            // in this loop. They are proposed nothing, take their own size, and do not count in
            // the element's size.
            for (auto& c : e.children) {
                if (!c->outOfFlow) continue;
                const Size s = l.sizeThatFits(*c, ProposedSize{});
                l.place(*c, Rect(frame.midX() - s.width / 2, frame.minY(), s.width, s.height), ProposedSize{});
            }
        }
    };

    struct Layout {
        // Read only by the check on the order of the table; the lookup itself goes by index.
        NodeKind kind;
        Size (*measure)(const Engine&, const Element&, ProposedSize);
        void (*place)(const Engine&, Element&, Rect, ProposedSize);
        double (*baseline)(const Engine&, const Element&, Size);
    };

    static const Layout& of(NodeKind kind);
};

const LayoutEngine::Kinds::Layout& LayoutEngine::Kinds::of(NodeKind kind) {
    using K = Kinds;
    // In the order of `NodeKind`. A wrapper (see `traitsOf`) without a row of its
    // own is as large as the view it wraps, places it in its frame and has its
    // baseline.
    static constexpr K::Layout kLayouts[] = {
        {NodeKind::empty, K::Nothing::measure, K::placeMain, K::bottom},
        {NodeKind::list, K::Nothing::measure, K::placeMain, K::bottom},
        {NodeKind::text, K::Text::measure, K::Text::place, K::Text::baseline},
        {NodeKind::shape, K::Filling::measure, K::placeMain, K::bottom},
        {NodeKind::image, K::Image::measure, K::placeMain, K::bottom},
        {NodeKind::color, K::Filling::measure, K::placeMain, K::bottom},
        {NodeKind::gradient, K::Filling::measure, K::placeMain, K::bottom},
        {NodeKind::spacer, K::Spacer::measure, K::placeMain, K::bottom},
        {NodeKind::divider, K::Divider::measure, K::placeMain, K::bottom},
        {NodeKind::vstack, K::Stack::measure, K::Stack::place, K::Stack::baseline},
        {NodeKind::hstack, K::Stack::measure, K::Stack::place, K::Stack::baseline},
        {NodeKind::zstack, K::ZStack::measure, K::ZStack::place, K::bottom},
        {NodeKind::grid, K::Grid::measure, K::Grid::place, K::bottom},
        {NodeKind::scroll, K::Scroll::measure, K::Scroll::place, K::bottom},
        {NodeKind::geometry, K::Filling::measure, K::Geometry::place, K::bottom},
        {NodeKind::component, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::frame, K::Frame::measure, K::Frame::place, K::Frame::baseline},
        {NodeKind::flexFrame, K::FlexFrame::measure, K::FlexFrame::place, K::FlexFrame::baseline},
        {NodeKind::fixedSize, K::FixedSize::measure, K::FixedSize::place, K::baselineOfMain},
        {NodeKind::padding, K::Padding::measure, K::Padding::place, K::Padding::baseline},
        {NodeKind::offset, K::measureMain, K::Offset::place, K::baselineOfMain},
        // The child's place inside is not counted: the baseline is the bottom.
        {NodeKind::position, K::Position::measure, K::Position::place, K::bottom},
        {NodeKind::background, K::measureMain, K::Secondary::place, K::baselineOfMain},
        {NodeKind::overlay, K::measureMain, K::Secondary::place, K::baselineOfMain},
        {NodeKind::layoutPriority, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::aspectRatio, K::AspectRatio::measure, K::AspectRatio::place, K::bottom},
        {NodeKind::environment, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::effect, K::measureMain, K::Secondary::place, K::baselineOfMain},
        {NodeKind::identity, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::button, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::textField, K::TextField::measure, K::TextField::place, K::TextField::baseline},
        {NodeKind::menu, K::measureMain, K::placeMain, K::baselineOfMain},
        {NodeKind::sheet, K::measureMain, K::Sheet::place, K::baselineOfMain},
    };

    // The lookup indexes the table by the kind's value, so a row out of place would run another
    // kind's functions. `sheet` stands for the last kind here: one added after it needs its own
    // row and has to replace `sheet` in this check.
    static_assert(
        [] {
            for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
                if (static_cast<std::size_t>(kLayouts[i].kind) != i) return false;
            }
            return static_cast<std::size_t>(NodeKind::sheet) + 1 == std::size(kLayouts);
        }(),
        "one row per node kind, in the enumeration's order");
    return kLayouts[static_cast<std::size_t>(kind)];
}

Size LayoutEngine::sizeThatFits(const Element& e, ProposedSize p) const {
    // Stacks ask the same child for several proposals and ask again when placing, so without the
    // cache the work would multiply with each nested level. An entry answers for its proposal as
    // long as it stays in the list, even if the element has changed since.
    for (auto& [proposal, size] : e.sizeCache) {
        if (proposal == p) return size;
    }
    Size s = Kinds::of(e.kind).measure(*this, e, p);
    e.sizeCache.push_back({p, s});
    return s;
}

// The distance from the element's top, for an element of this `size`. It is not cached, though the
// sizes it needs from below mostly are.
double LayoutEngine::firstBaseline(const Element& e, Size size) const {
    return Kinds::of(e.kind).baseline(*this, e, size);
}

// For a caller with only a frame to give, such as one placing a root: the frame's size doubles as
// the proposal.
void LayoutEngine::place(Element& e, Rect frame) const { place(e, frame, ProposedSize{frame.width(), frame.height()}); }

void LayoutEngine::place(Element& e, Rect frame, ProposedSize proposal) const {
    // Skips the whole subtree. Both values must match, since the same frame with another proposal
    // can divide the room differently inside. A change deeper down is reached only if `placedWith`
    // no longer matches on each element above it.
    if (e.placedWith == proposal && e.frame == frame) return;
    // Compared before the frame is overwritten. A new proposal alone does not mark the element,
    // because its own rectangle is the same.
    if (!(e.frame == frame)) markChanged(e);
    e.frame = frame;
    e.placedWith = proposal;
    Kinds::of(e.kind).place(*this, e, frame, proposal);
}

}  // namespace pellucor::platform::ui
