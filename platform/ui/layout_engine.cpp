#include "platform/ui/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// A text laid out differently draws differently.
void setTextLayout(Element& e, TextLayout layout) {
    if (e.textLayout == layout) return;
    e.textLayout = std::move(layout);
    markChanged(e);
}

constexpr double kDefaultSpacing = LayoutEngine::defaultSpacing;
constexpr double kDefaultSize = 10;

// The children that take part in layout: most elements have a few, kept in place.
using FlowChildren = InlineVector<const Element*, 8>;

FlowChildren flow(const Element& e) {
    FlowChildren out;
    for (auto& c : e.children) {
        if (!c->removing && !c->outOfFlow) out.push_back(c.get());
    }
    return out;
}

const Element* mainChild(const Element& e) {
    for (auto& c : e.children) {
        if (!c->removing && !c->outOfFlow) return c.get();
    }
    return nullptr;
}

double orDefault(std::optional<double> v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; }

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

Rect aligned(Rect outer, Size inner, Alignment a) {
    return Rect(outer.minX() + alignOffset(a.horizontal, outer.width(), inner.width),
                outer.minY() + alignOffset(a.vertical, outer.height(), inner.height), inner.width, inner.height);
}

double along(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
double across(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
std::optional<double> along(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.width : p.height; }
std::optional<double> across(ProposedSize p, Axis a) { return a == Axis::horizontal ? p.height : p.width; }
ProposedSize make(Axis a, std::optional<double> main, std::optional<double> cross) {
    return a == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
Size makeSize(Axis a, double main, double cross) {
    return a == Axis::horizontal ? Size(main, cross) : Size(cross, main);
}

double priorityOf(const Element& e) {
    if (auto d = e.data<PriorityData>(); d && e.kind == NodeKind::layoutPriority) return d->priority;
    return 0;
}

bool isSpacer(const Element& e) { return e.kind == NodeKind::spacer; }

}  // namespace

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

Size LayoutEngine::sizeThatFits(const Element& e, ProposedSize p) const {
    for (auto& [proposal, size] : e.sizeCache) {
        if (proposal == p) return size;
    }
    Size s = compute(e, p);
    e.sizeCache.push_back({p, s});
    return s;
}

Size LayoutEngine::stack(const Element& e, ProposedSize p, StackSizes* out, StackProposals* proposalsOut) const {
    const Axis axis = e.kind == NodeKind::hstack ? Axis::horizontal : Axis::vertical;
    const auto* d = e.data<StackData>();
    auto kids = flow(e);
    StackSizes localSizes;
    StackProposals localProposals;
    StackSizes& sizes = out ? *out : localSizes;
    StackProposals& proposals = proposalsOut ? *proposalsOut : localProposals;
    sizes.clear();
    sizes.resize(kids.size());
    proposals.clear();
    proposals.resize(kids.size());
    if (kids.empty()) return Size(0, 0);
    const double spacing = d && d->spacing ? *d->spacing : kDefaultSpacing;
    const double totalSpacing = spacing * double(kids.size() - 1);
    const auto cross = across(p, axis);
    const auto main = along(p, axis);
    if (!main) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            proposals[i] = make(axis, std::nullopt, cross);
            sizes[i] = sizeThatFits(*kids[i], proposals[i]);
        }
    } else {
        double remaining = *main - totalSpacing;
        InlineVector<double, 8> minimum(kids.size()), maximum(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            minimum[i] = along(sizeThatFits(*kids[i], make(axis, 0.0, cross)), axis);
            maximum[i] = along(sizeThatFits(*kids[i], make(axis, infinity, cross)), axis);
        }
        InlineVector<double, 8> priorities;
        for (auto k : kids)
            priorities.push_back(priorityOf(*k));
        InlineVector<double, 8> levels = priorities;
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        for (double level : levels) {
            InlineVector<std::size_t, 8> group;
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
            auto flexibility = [&](std::size_t i) { return elastic(i) ? infinity : maximum[i] - minimum[i]; };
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
            double available = remaining - reserved;
            std::size_t left = group.size();
            for (auto i : group) {
                const double proposal = elastic(i) ? std::max(0.0, available) / double(left)
                                                   : std::max(0.0, available - elasticMinimum) / double(firm--);
                proposals[i] = make(axis, proposal, cross);
                sizes[i] = sizeThatFits(*kids[i], proposals[i]);
                available -= along(sizes[i], axis);
                remaining -= along(sizes[i], axis);
                --left;
            }
        }
    }
    double mainTotal = totalSpacing;
    double crossMax = 0;
    for (auto& s : sizes)
        mainTotal += along(s, axis);
    if (axis == Axis::horizontal && d &&
        (d->vertical == VerticalAlignment::firstTextBaseline || d->vertical == VerticalAlignment::lastTextBaseline)) {
        double above = 0, below = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const double b = firstBaseline(*kids[i], sizes[i]);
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

Size LayoutEngine::grid(const Element& e, ProposedSize p, std::vector<double>* columnsOut,
                        std::vector<double>* rowsOut) const {
    const auto* d = e.data<GridData>();
    auto kids = flow(e);
    const auto& items = d->columns;
    const std::size_t n = items.size();
    if (n == 0) return Size(0, 0);
    std::vector<double> widths(n, 0);
    double spacingTotal = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        spacingTotal += items[i].spacing.value_or(kDefaultSpacing);
    double fixed = 0;
    std::size_t flexible = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (items[i].kind == GridItem::Kind::fixed) {
            widths[i] = items[i].minimum;
            fixed += widths[i];
        } else {
            ++flexible;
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
        std::sort(open.begin(), open.end(), [&](auto a, auto b) { return items[a].maximum < items[b].maximum; });
        std::size_t left = open.size();
        for (auto i : open) {
            const double share = std::max(0.0, remaining) / double(left);
            widths[i] = std::clamp(share, items[i].minimum, std::max(items[i].minimum, items[i].maximum));
            remaining -= widths[i];
            --left;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (items[i].kind == GridItem::Kind::flexible) widths[i] = items[i].minimum;
        }
    }
    (void)flexible;
    const double rowSpacing = d->spacing.value_or(kDefaultSpacing);
    std::vector<double> rows;
    for (std::size_t start = 0; start < kids.size(); start += n) {
        double h = 0;
        for (std::size_t k = start; k < std::min(kids.size(), start + n); ++k) {
            h = std::max(h, sizeThatFits(*kids[k], ProposedSize{widths[k - start], std::nullopt}).height);
        }
        rows.push_back(h);
    }
    double height = std::accumulate(rows.begin(), rows.end(), 0.0);
    if (rows.size() > 1) height += rowSpacing * double(rows.size() - 1);
    const double width = std::accumulate(widths.begin(), widths.end(), 0.0) + spacingTotal;
    if (columnsOut) *columnsOut = widths;
    if (rowsOut) *rowsOut = rows;
    return Size(width, height);
}

namespace {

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

ProposedSize fixedProposal(const FixedSizeData& d, ProposedSize p) {
    return ProposedSize{d.horizontal ? std::nullopt : p.width, d.vertical ? std::nullopt : p.height};
}

ProposedSize paddedProposal(const EdgeInsets& in, ProposedSize p) {
    if (p.width) p.width = std::max(0.0, *p.width - in.leading - in.trailing);
    if (p.height) p.height = std::max(0.0, *p.height - in.top - in.bottom);
    return p;
}

}  // namespace

Size LayoutEngine::scrollContent(const Element& e, ProposedSize p) const {
    auto content = mainChild(e);
    if (!content) return Size(0, 0);
    return sizeThatFits(*content, scrollProposal(e, p));
}

ProposedSize LayoutEngine::aspectProposal(const Element& e, ProposedSize p) const {
    const auto* d = e.data<AspectData>();
    const auto* child = mainChild(e);
    double ratio = 1;
    if (d->ratio) {
        ratio = *d->ratio;
    } else if (child) {
        const Size ideal = sizeThatFits(*child, ProposedSize{});
        if (ideal.width > 0 && ideal.height > 0) ratio = ideal.width / ideal.height;
    }
    const auto finiteOf = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
    const auto pw = finiteOf(p.width), ph = finiteOf(p.height);
    double w, h;
    if (pw && ph) {
        w = d->mode == ContentMode::fit ? std::min(*pw, *ph * ratio) : std::max(*pw, *ph * ratio);
        h = w / ratio;
    } else if (pw) {
        w = *pw;
        h = w / ratio;
    } else if (ph) {
        h = *ph;
        w = h * ratio;
    } else {
        const Size ideal = child ? sizeThatFits(*child, ProposedSize{}) : Size(0, 0);
        w = ideal.width;
        h = ratio > 0 ? w / ratio : ideal.height;
    }
    return ProposedSize{w, h};
}

Size LayoutEngine::compute(const Element& e, ProposedSize p) const {
    const auto* child = mainChild(e);
    auto fitChild = [&](ProposedSize q) { return child ? sizeThatFits(*child, q) : Size(0, 0); };
    switch (e.kind) {
        case NodeKind::empty:
        case NodeKind::list:
            return Size(0, 0);
        case NodeKind::text: {
            auto layout = measurer_.measure(*e.text(), textStyle(*e.env), p.width);
            return layout.size;
        }
        case NodeKind::textField: {
            const auto* d = e.data<TextFieldData>();
            auto style = textStyle(*e.env);
            style.lineLimit = 1;
            const std::string shown = d->text.get().empty() ? d->prompt : d->text.get();
            auto layout = measurer_.measure(shown, style, std::nullopt);
            const double h = FixedAdvanceTextMeasurer::lineHeight(style.font);
            return Size(p.width && std::isfinite(*p.width) ? *p.width : layout.size.width,
                        std::max(h, layout.size.height));
        }
        case NodeKind::shape:
        case NodeKind::color:
        case NodeKind::gradient:
        case NodeKind::geometry: {
            // Shapes take whatever they are offered, infinity included, so a stack
            // measuring its children sees them as the most flexible.
            auto offered = [](std::optional<double> v) { return v && !std::isnan(*v) ? *v : kDefaultSize; };
            return Size(offered(p.width), offered(p.height));
        }
        case NodeKind::image: {
            const auto& image = e.data<ImageData>()->image;
            if (image.kind == Image::Kind::symbol && !image.resizable) {
                const double s = e.env->font.size;
                return Size(s, s);
            }
            if (image.resizable) {
                return Size(p.width ? *p.width : image.intrinsicSize.width,
                            p.height ? *p.height : image.intrinsicSize.height);
            }
            return image.intrinsicSize;
        }
        case NodeKind::spacer: {
            const double minimum = e.data<SpacerData>()->minLength.value_or(kDefaultSpacing);
            if (e.stackAxis == Axis::horizontal) return Size(std::max(minimum, p.width.value_or(minimum)), 0);
            if (e.stackAxis == Axis::vertical) return Size(0, std::max(minimum, p.height.value_or(minimum)));
            return Size(p.width.value_or(0), p.height.value_or(0));
        }
        case NodeKind::divider:
            if (e.stackAxis == Axis::horizontal) return Size(1, p.height.value_or(0));
            return Size(p.width.value_or(0), 1);
        case NodeKind::vstack:
        case NodeKind::hstack:
            return stack(e, p, nullptr);
        case NodeKind::zstack: {
            Size s(0, 0);
            for (auto k : flow(e)) {
                auto c = sizeThatFits(*k, p);
                s.width = std::max(s.width, c.width);
                s.height = std::max(s.height, c.height);
            }
            return s;
        }
        case NodeKind::grid:
            return grid(e, p, nullptr, nullptr);
        case NodeKind::scroll: {
            const auto* d = e.data<ScrollData>();
            const Size content = scrollContent(e, p);
            const auto& m = e.env->scrollContentMargins;
            const Size natural(content.width + m.leading + m.trailing, content.height + m.top + m.bottom);
            if (d->axis == Axis::vertical) {
                return Size(p.width ? *p.width : natural.width, p.height ? *p.height : natural.height);
            }
            return Size(p.width ? *p.width : natural.width, p.height ? *p.height : natural.height);
        }
        case NodeKind::frame: {
            const auto* d = e.data<FrameData>();
            auto c = fitChild(frameProposal(*d, p));
            return Size(d->width.value_or(c.width), d->height.value_or(c.height));
        }
        case NodeKind::flexFrame: {
            const auto& f = e.data<FlexFrameData>()->frame;
            const ProposedSize q = flexProposal(f, p);
            const auto pw = q.width, ph = q.height;
            Size r = fitChild(q);
            auto settle = [](double result, std::optional<double> proposal, std::optional<double> lo,
                             std::optional<double> hi) {
                const double prop = proposal.value_or(result);
                if (lo) result = std::max(*lo, std::min(result, prop));
                if (hi) result = std::min(*hi, std::max(result, prop));
                return result;
            };
            r.width = settle(r.width, pw, f.minWidth_, f.maxWidth_);
            r.height = settle(r.height, ph, f.minHeight_, f.maxHeight_);
            return r;
        }
        case NodeKind::fixedSize: {
            return fitChild(fixedProposal(*e.data<FixedSizeData>(), p));
        }
        case NodeKind::padding: {
            const auto& in = e.data<PaddingData>()->insets;
            auto c = fitChild(paddedProposal(in, p));
            return Size(std::max(0.0, c.width + in.leading + in.trailing),
                        std::max(0.0, c.height + in.top + in.bottom));
        }
        case NodeKind::aspectRatio:
            return child ? sizeThatFits(*child, aspectProposal(e, p)) : Size(0, 0);
        case NodeKind::position: {
            auto c = fitChild(p);
            return Size(orDefault(p.width, c.width), orDefault(p.height, c.height));
        }
        default:
            // Every other wrapper is as large as the view it wraps.
            return traitsOf(e.kind).isWrapper ? fitChild(p) : Size(0, 0);
    }
}

double LayoutEngine::firstBaseline(const Element& e, Size size) const {
    const auto* child = mainChild(e);
    switch (e.kind) {
        case NodeKind::text:
            return measurer_.measure(*e.text(), textStyle(*e.env), size.width).firstBaseline;
        case NodeKind::textField:
            return FixedAdvanceTextMeasurer::ascent(e.env->font);
        case NodeKind::padding:
            if (!child) break;
            {
                const auto& in = e.data<PaddingData>()->insets;
                return in.top + firstBaseline(*child, Size(size.width - in.leading - in.trailing,
                                                           size.height - in.top - in.bottom));
            }
        case NodeKind::vstack: {
            auto kids = flow(e);
            if (kids.empty()) break;
            StackSizes sizes;
            stack(e, ProposedSize{size.width, size.height}, &sizes);
            return firstBaseline(*kids.front(), sizes.front());
        }
        case NodeKind::hstack: {
            auto kids = flow(e);
            if (kids.empty()) break;
            StackSizes sizes;
            stack(e, ProposedSize{size.width, size.height}, &sizes);
            const auto* d = e.data<StackData>();
            double best = 0;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                const double y = alignOffset(d->vertical, size.height, sizes[i].height);
                best = std::max(best, y + firstBaseline(*kids[i], sizes[i]));
            }
            return best;
        }
        case NodeKind::frame:
        case NodeKind::flexFrame: {
            if (!child) break;
            const Alignment a =
                e.kind == NodeKind::frame ? e.data<FrameData>()->alignment : e.data<FlexFrameData>()->frame.alignment_;
            const Size c = sizeThatFits(*child, ProposedSize{size.width, size.height});
            return alignOffset(a.vertical, size.height, c.height) + firstBaseline(*child, c);
        }
        case NodeKind::position:
        case NodeKind::aspectRatio:
            break;  // the child's place inside is not counted: the baseline is the bottom
        default:
            // Other wrappers have the baseline of the view they wrap.
            if (child && traitsOf(e.kind).isWrapper) return firstBaseline(*child, size);
            break;
    }
    return size.height;
}

void LayoutEngine::place(Element& e, Rect frame) const { place(e, frame, ProposedSize{frame.width(), frame.height()}); }

void LayoutEngine::place(Element& e, Rect frame, ProposedSize proposal) const {
    if (e.placedWith == proposal && e.frame == frame) return;
    if (!(e.frame == frame)) markChanged(e);
    e.frame = frame;
    e.placedWith = proposal;
    Element* child = nullptr;
    for (auto& c : e.children) {
        if (!c->removing && !c->outOfFlow) {
            child = c.get();
            break;
        }
    }
    auto placeChild = [&](Element& c, Rect r, ProposedSize q) { place(c, r, q); };
    switch (e.kind) {
        case NodeKind::text:
            setTextLayout(e, measurer_.measure(*e.text(), textStyle(*e.env), frame.width()));
            return;
        case NodeKind::textField: {
            const auto* d = e.data<TextFieldData>();
            auto style = textStyle(*e.env);
            style.lineLimit = 1;
            setTextLayout(e,
                          measurer_.measure(d->text.get().empty() ? d->prompt : d->text.get(), style, frame.width()));
            return;
        }
        case NodeKind::vstack:
        case NodeKind::hstack: {
            const Axis axis = e.kind == NodeKind::hstack ? Axis::horizontal : Axis::vertical;
            const auto* d = e.data<StackData>();
            StackSizes sizes;
            StackProposals proposals;
            stack(e, proposal, &sizes, &proposals);
            auto kids = flow(e);
            const double spacing = d->spacing.value_or(kDefaultSpacing);
            double cursor = axis == Axis::horizontal ? frame.minX() : frame.minY();
            double baselineLine = 0;
            const bool byBaseline = axis == Axis::horizontal && (d->vertical == VerticalAlignment::firstTextBaseline ||
                                                                 d->vertical == VerticalAlignment::lastTextBaseline);
            if (byBaseline) {
                for (std::size_t i = 0; i < kids.size(); ++i)
                    baselineLine = std::max(baselineLine, firstBaseline(*kids[i], sizes[i]));
            }
            for (std::size_t i = 0; i < kids.size(); ++i) {
                const Size s = sizes[i];
                Rect r;
                if (axis == Axis::horizontal) {
                    const double y = byBaseline ? frame.minY() + baselineLine - firstBaseline(*kids[i], s)
                                                : frame.minY() + alignOffset(d->vertical, frame.height(), s.height);
                    r = Rect(cursor, y, s.width, s.height);
                } else {
                    r = Rect(frame.minX() + alignOffset(d->horizontal, frame.width(), s.width), cursor, s.width,
                             s.height);
                }
                placeChild(*const_cast<Element*>(kids[i]), r, proposals[i]);
                cursor += along(s, axis) + spacing;
            }
            return;
        }
        case NodeKind::zstack: {
            const auto* d = e.data<StackData>();
            for (auto k : flow(e)) {
                placeChild(*const_cast<Element*>(k), aligned(frame, sizeThatFits(*k, proposal), d->alignment),
                           proposal);
            }
            return;
        }
        case NodeKind::grid: {
            const auto* d = e.data<GridData>();
            std::vector<double> columns, rows;
            const Size total = grid(e, proposal, &columns, &rows);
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
                    const ProposedSize cell{columns[col], std::nullopt};
                    const Size s = sizeThatFits(*kids[k], cell);
                    placeChild(*const_cast<Element*>(kids[k]),
                               aligned(Rect(x, y, columns[col], rows[row]), s, d->columns[col].alignment), cell);
                    x += columns[col] + d->columns[col].spacing.value_or(kDefaultSpacing);
                }
                y += rows[row] + rowSpacing;
            }
            return;
        }
        case NodeKind::scroll: {
            if (!child) return;
            const auto* d = e.data<ScrollData>();
            const auto& m = e.env->scrollContentMargins;
            const Size fitted = scrollContent(e, proposal);
            Size content = fitted;
            // Content narrower than the view across its axis sits in the middle.
            double acrossShift = 0;
            if (d->axis == Axis::vertical) {
                const double room = frame.width() - m.leading - m.trailing;
                acrossShift = (room - fitted.width) / 2;
                content.width = std::max(content.width, room);
            } else {
                const double room = frame.height() - m.top - m.bottom;
                acrossShift = (room - fitted.height) / 2;
                content.height = std::max(content.height, room);
            }
            e.contentSize = content;
            const Point off = scrollOffset_(
                e, frame.size, Size(content.width + m.leading + m.trailing, content.height + m.top + m.bottom));
            const double x = frame.minX() + m.leading - off.x + (d->axis == Axis::vertical ? acrossShift : 0);
            const double y = frame.minY() + m.top - off.y + (d->axis == Axis::horizontal ? acrossShift : 0);
            placeChild(*child, Rect(x, y, fitted.width, fitted.height), scrollProposal(e, proposal));
            return;
        }
        case NodeKind::geometry: {
            resolveGeometry_(e, frame.size);
            const ProposedSize own{frame.width(), frame.height()};
            for (auto& c : e.children) {
                const Size s = sizeThatFits(*c, own);
                placeChild(*c, Rect(frame.origin, s), own);
            }
            return;
        }
        case NodeKind::frame: {
            if (!child) return;
            const auto* d = e.data<FrameData>();
            const ProposedSize q = frameProposal(*d, proposal);
            placeChild(*child, aligned(frame, sizeThatFits(*child, q), d->alignment), q);
            return;
        }
        case NodeKind::flexFrame: {
            if (!child) return;
            const auto& f = e.data<FlexFrameData>()->frame;
            const ProposedSize q = flexProposal(f, proposal);
            placeChild(*child, aligned(frame, sizeThatFits(*child, q), f.alignment_), q);
            return;
        }
        case NodeKind::fixedSize: {
            if (!child) return;
            const ProposedSize q = fixedProposal(*e.data<FixedSizeData>(), proposal);
            placeChild(*child, aligned(frame, sizeThatFits(*child, q), Alignment::center()), q);
            return;
        }
        case NodeKind::padding: {
            if (!child) return;
            const auto& in = e.data<PaddingData>()->insets;
            placeChild(*child,
                       Rect(frame.minX() + in.leading, frame.minY() + in.top,
                            std::max(0.0, frame.width() - in.leading - in.trailing),
                            std::max(0.0, frame.height() - in.top - in.bottom)),
                       paddedProposal(in, proposal));
            return;
        }
        case NodeKind::offset: {
            if (!child) return;
            const auto* d = e.data<OffsetData>();
            placeChild(*child, frame.offsetBy(d->x, d->y), proposal);
            return;
        }
        case NodeKind::aspectRatio: {
            if (!child) return;
            const ProposedSize q = aspectProposal(e, proposal);
            placeChild(*child, aligned(frame, sizeThatFits(*child, q), Alignment::center()), q);
            return;
        }
        case NodeKind::position: {
            if (!child) return;
            const auto* d = e.data<PositionData>();
            const Size s = sizeThatFits(*child, proposal);
            placeChild(*child,
                       Rect(frame.minX() + d->x - s.width / 2, frame.minY() + d->y - s.height / 2, s.width, s.height),
                       proposal);
            return;
        }
        case NodeKind::background:
        case NodeKind::overlay:
        case NodeKind::effect: {
            auto kids = flow(e);
            if (kids.empty()) return;
            placeChild(*const_cast<Element*>(kids[0]), frame, proposal);
            if (kids.size() > 1) {
                Alignment a = Alignment::center();
                if (auto d = e.data<SecondaryData>()) a = d->alignment;
                if (auto m = e.effectAs<MaskEffect>()) a = m->alignment;
                const ProposedSize main{frame.width(), frame.height()};
                placeChild(*const_cast<Element*>(kids[1]), aligned(frame, sizeThatFits(*kids[1], main), a), main);
            }
            return;
        }
        case NodeKind::sheet: {
            if (child) placeChild(*child, frame, proposal);
            for (auto& c : e.children) {
                if (!c->outOfFlow) continue;
                const Size s = sizeThatFits(*c, ProposedSize{});
                placeChild(*c, Rect(frame.midX() - s.width / 2, frame.minY(), s.width, s.height), ProposedSize{});
            }
            return;
        }
        default:
            if (child) placeChild(*child, frame, proposal);
            return;
    }
}

}  // namespace pellucor::platform::ui
