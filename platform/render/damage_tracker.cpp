#include "platform/render/damage_tracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "platform/render/backdrop_value.h"
#include "platform/render/mix_hash.h"
#include "platform/ui/identity_hash.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::render {

using ui::Element;
using ui::detail::NodeKind;
namespace d = ui::detail;

namespace {

// A change seen through these hashes is a missed repaint if two values collide.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return mixHash(h, v); }
std::uint64_t mix(std::uint64_t h, double v) { return mixHash(h, v); }
std::uint64_t mix(std::uint64_t h, const void* p) { return mix(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
std::uint64_t mix(std::uint64_t h, std::string_view s) { return mix(h, std::uint64_t(ui::IdentityHash{}(s))); }
std::uint64_t mix(std::uint64_t h, const std::string& s) { return mix(h, std::string_view(s)); }
std::uint64_t mix(std::uint64_t h, const Point& p) { return mix(mix(h, p.x), p.y); }
std::uint64_t mix(std::uint64_t h, const ui::UnitPoint& p) { return mix(mix(h, p.x), p.y); }
std::uint64_t mix(std::uint64_t h, const Rect& r) {
    const Rect s = r.standardized();
    return mix(mix(mix(mix(h, s.origin.x), s.origin.y), s.size.width), s.size.height);
}

bool isLeaf(NodeKind kind) {
    switch (kind) {
        case NodeKind::text:
        case NodeKind::shape:
        case NodeKind::image:
        case NodeKind::color:
        case NodeKind::gradient:
        case NodeKind::divider:
        case NodeKind::textField:
            return true;
        default:
            return false;
    }
}

std::uint64_t mix(std::uint64_t h, const ui::RGBA& c) { return mix(mix(mix(mix(h, c.red), c.green), c.blue), c.alpha); }

std::uint64_t mix(std::uint64_t h, const ui::Path& path) {
    for (const auto& element : path.elements) {
        h = mix(h, std::uint64_t(element.op));
        for (const Point& p : element.points)
            h = mix(h, p);
    }
    return h;
}

// A shape's outline in `frame`: its parameters stand for it, but a path of
// the caller's own is known only by what it builds.
std::uint64_t mix(std::uint64_t h, const ui::Shape& shape, const Rect& frame) {
    if (shape.kind() == ui::Shape::Kind::path) return mix(h, shape.outline(frame));
    h = mix(mix(h, std::uint64_t(shape.kind())), std::uint64_t(shape.cornerStyle()));
    return mix(mix(mix(h, shape.cornerRadius()), shape.insetAmount()), frame);
}

std::uint64_t mix(std::uint64_t h, const ui::LinearGradient& g, const ui::Appearance& appearance) {
    for (const auto& stop : g.stops)
        h = mix(mix(h, stop.color.resolve(appearance)), stop.location);
    return mix(mix(mix(mix(h, g.startPoint.x), g.startPoint.y), g.endPoint.x), g.endPoint.y);
}

std::uint64_t mix(std::uint64_t h, const ui::ShapeStyle& style, const ui::Appearance& appearance) {
    if (const auto* g = style.gradient()) return mix(h, *g, appearance);
    return mix(h, style.resolve(appearance));
}

// The effect of an effect element; the kind is asked first, so the other
// elements pay no call.
const d::Effect* effectOf(const Element& e) { return e.kind == NodeKind::effect ? e.effect() : nullptr; }
template <typename E>
const E* effectAs(const d::Effect* effect) {
    return effect ? std::get_if<E>(effect) : nullptr;
}

std::uint64_t mix(std::uint64_t h, const ui::StrokeStyle& s) {
    h = mix(mix(mix(mix(h, s.lineWidth), std::uint64_t(s.lineCap)), std::uint64_t(s.lineJoin)), s.miterLimit);
    for (double d : s.dash)
        h = mix(h, d);
    return mix(h, s.dashPhase);
}

std::uint64_t mix(std::uint64_t h, const ui::Font& f) {
    return mix(mix(mix(mix(h, f.size), std::uint64_t(f.weight)), std::uint64_t(f.design)),
               std::uint64_t(f.monospacedDigits));
}

const ui::Appearance& appearanceOf(const Element& e) {
    static const ui::Appearance aqua = ui::Appearance::aqua();
    return e.env ? e.env->appearance : aqua;
}

// The style a leaf is painted with (found as `Element::shapeStyle` and
// `Element::foreground` find it), resolved once and without copying it: the
// foreground the renderer reads is that style resolved, or the leaves'
// default ink when there is none.
std::uint64_t mixPaint(std::uint64_t h, const Element& e, const ui::Appearance& appearance) {
    if (const auto* shape = e.data<d::ShapeData>(); shape && e.kind == NodeKind::shape && shape->style)
        return mix(h, *shape->style, appearance);
    if (const auto* c = e.data<d::ColorData>(); c && e.kind == NodeKind::color)
        return mix(h, c->color.resolve(appearance));
    if (const auto* g = e.data<d::GradientData>(); g && e.kind == NodeKind::gradient)
        return mix(h, g->gradient, appearance);
    if (!e.env) return h;
    if (e.env->foregroundStyle) return mix(h, *e.env->foregroundStyle, appearance);
    static const ui::Color defaultInk = ui::Color::dynamic(ui::Color::black(), ui::Color::white());
    return mix(h, defaultInk.resolve(appearance));
}

// What a leaf paints with, resolved: the values the renderer reads.
std::uint64_t leafSignature(std::uint64_t h, const Element& e) {
    const ui::Appearance& appearance = appearanceOf(e);
    if (e.env) {
        h = mix(h, e.env->font);
        // The text style's parts that draw (the rest decide the layout, which is signed as lines).
        if (e.kind == NodeKind::text || e.kind == NodeKind::textField)
            h = mix(mix(h, e.env->tracking), e.env->lineSpacing);
    }
    h = mixPaint(h, e, appearance);
    if (const std::string* text = e.text()) h = mix(h, *text);
    if (const auto* shape = e.data<d::ShapeData>()) {
        h = mix(mix(mix(h, std::uint64_t(shape->mode)), shape->strokeStyle), std::uint64_t(shape->fillStyle.eoFill));
        h = mix(h, shape->shape, e.presented.frame);
    }
    if (const auto* image = e.data<d::ImageData>()) {
        const ui::Image& i = image->image;
        h = mix(mix(mix(h, std::uint64_t(i.kind)), i.name), i.pixels.get());
        h = mix(mix(h, std::uint64_t(i.renderingMode)), std::uint64_t(i.templateRendering));
    }
    // Editing state lives with the node (a new one is a change) and the
    // focused field's insertion point with its record.
    if (e.kind == NodeKind::textField) {
        h = mix(h, e.node.get());
        if (e.record && e.record->caret) h = mix(h, std::uint64_t(*e.record->caret) + 1);
    }
    return h;
}

// What an effect does to its subtree.
std::uint64_t effectSignature(std::uint64_t h, const Element& e) {
    const d::Effect* effect = effectOf(e);
    if (!effect) return h;
    h = mix(h, std::uint64_t(effect->index()));
    if (auto s = std::get_if<d::ShadowEffect>(effect)) {
        h = mix(mix(mix(mix(h, s->color.resolve(appearanceOf(e))), s->radius), s->x), s->y);
    } else if (auto b = std::get_if<d::BlurEffect>(effect)) {
        h = mix(mix(h, b->radius), std::uint64_t(b->opaque));
    } else if (auto br = std::get_if<d::BrightnessEffect>(effect)) {
        h = mix(h, br->amount);
    } else if (auto sa = std::get_if<d::SaturationEffect>(effect)) {
        h = mix(h, sa->amount);
    } else if (auto bm = std::get_if<d::BlendModeEffect>(effect)) {
        h = mix(h, std::uint64_t(bm->mode));
    } else if (auto sc = std::get_if<d::ScaleEffect>(effect)) {
        h = mix(mix(h, sc->anchor.x), sc->anchor.y);
    } else if (auto ro = std::get_if<d::RotationEffect>(effect)) {
        h = mix(mix(h, ro->anchor.x), ro->anchor.y);
    } else if (auto cl = std::get_if<d::ClipEffect>(effect)) {
        h = mix(mix(h, cl->shape, e.presented.frame), std::uint64_t(cl->style.eoFill));
    } else if (auto z = std::get_if<d::ZIndexEffect>(effect)) {
        h = mix(h, z->value);
    }
    return h;
}

// The object `signatureOf` names by its address, if any: an image's pixels,
// a text field's node (its editing state), a variable blur's value.
std::shared_ptr<const void> addressSignedBy(const Element& e) {
    if (const auto* image = e.data<d::ImageData>()) return image->image.pixels;
    if (e.kind == NodeKind::textField) return e.node;
    if (e.kind == NodeKind::component && backdropValue<ui::VariableBlur>(e)) return e.componentValue;
    return nullptr;
}

// Values that mostly stand at their usual ones enter a signature only where
// they do not, after a word that says which do not: one value in two places
// still signs differently. Both zeros are alike, as in `mix`.
class SparseValues {
  public:
    void add(double value, double usual) {
        if (!(value == usual)) {
            which_ |= std::uint64_t(1) << count_;
            values_[unusual_++] = value;
        }
        ++count_;
    }
    std::uint64_t mixInto(std::uint64_t h) const {
        h = mix(h, which_);
        for (int i = 0; i < unusual_; ++i)
            h = mix(h, values_[i]);
        return h;
    }

  private:
    double values_[16];
    std::uint64_t which_ = 0;
    int count_ = 0, unusual_ = 0;
};

// What a frosted backdrop draws with.
std::uint64_t backdropSignature(std::uint64_t h, const Element& e) {
    if (auto v = backdropValue<ui::VisualEffect>(e))
        return mix(mix(mix(h, std::uint64_t(v->material)), std::uint64_t(v->blendingMode)), std::uint64_t(v->state));
    if (auto g = backdropValue<ui::GlassEffect>(e)) {
        h = mix(mix(h, std::uint64_t(g->style)), g->cornerRadius);
        return g->tint ? mix(h, g->tint->resolve(appearanceOf(e))) : h;
    }
    if (auto m = backdropValue<ui::Material>(e)) return mix(h, std::uint64_t(m->thickness));
    if (backdropValue<ui::VariableBlur>(e)) return mix(h, e.componentValue.get());
    return h;
}

// Everything of `e` itself that decides its pixels, by value: a body
// evaluated again makes new nodes and environments with the same content.
// The order of its children is added by the caller, who matched them.
std::uint64_t signatureOf(const Element& e) {
    const auto& p = e.presented;
    std::uint64_t h = mix(std::uint64_t(e.kind), std::uint64_t(e.removing));
    if (isLeaf(e.kind)) h = leafSignature(h, e);
    h = effectSignature(h, e);
    if (e.env) h = mix(mix(h, e.env->appearance.name), std::uint64_t(e.env->scrollClipDisabled));
    if (e.kind == NodeKind::component) h = backdropSignature(h, e);
    h = mix(h, p.frame);
    const ui::TransitionState& t = p.transition;
    SparseValues presented;
    presented.add(p.opacity, 1), presented.add(t.opacity, 1), presented.add(t.offsetX, 0);
    presented.add(t.offsetY, 0), presented.add(t.scale, 1), presented.add(t.scaleAnchor.x, 0.5);
    presented.add(t.scaleAnchor.y, 0.5), presented.add(p.scaleX, 1), presented.add(p.scaleY, 1);
    presented.add(p.rotation, 0), presented.add(p.contentProgress, 1), presented.add(e.textLayout.scale, 1);
    presented.add(e.textLayout.firstBaseline, 0);
    h = presented.mixInto(h);
    if (p.color) h = mix(h, *p.color);
    if (p.outgoingText) h = mix(h, *p.outgoingText);
    for (const auto& line : e.textLayout.lines)
        h = mix(h, line);
    return h;
}

// How far around its frame a frosted backdrop reads, and whether it reads this
// drawing (within-window blending) rather than what lies behind the window.
std::optional<std::pair<double, bool>> frostReach(const Element& e) {
    if (e.kind != NodeKind::component) return std::nullopt;
    if (auto v = backdropValue<ui::VisualEffect>(e))
        return std::pair{45.0, v->blendingMode != ui::VisualEffect::BlendingMode::behindWindow};
    if (auto v = backdropValue<ui::VariableBlur>(e)) return std::pair{std::ceil(std::max(0.0, v->radius) * 1.5), true};
    return std::nullopt;
}

// Whether the effect composites its subtree onto what lies beneath other than over it.
bool blendsWithBeneath(const d::Effect* effect) {
    auto blend = effectAs<d::BlendModeEffect>(effect);
    return blend && blend->mode != ui::BlendMode::normal;
}

// Whether the effect always draws its children into a layer of its own, so
// that their blend modes meet only each other.
bool layersChildren(const d::Effect* effect) {
    return effectAs<d::CompositingGroupEffect>(effect) || effectAs<d::BlendModeEffect>(effect) ||
           effectAs<d::MaskEffect>(effect) || effectAs<d::BrightnessEffect>(effect) ||
           effectAs<d::SaturationEffect>(effect);
}

// How far a leaf's paint can reach past its frame: antialiasing, strokes
// centred on the outline, glyphs that overhang their line box.
double leafPad(const Element& e) {
    double pad = 2;
    if (auto shape = e.data<d::ShapeData>(); shape && shape->mode == d::ShapeData::Mode::stroke)
        pad += shape->strokeStyle.lineWidth / 2;
    if (e.kind == NodeKind::text || e.kind == NodeKind::textField) pad += std::ceil(e.presented.frame.height() * 0.3);
    return pad;
}

// `r` grown by `pad` on every side, as `Rect::insetBy(-pad, -pad)` grows
// it, here where every element pays for it.
Rect outset(const Rect& r, double pad) {
    if (r.isNull()) return Rect::null();
    double x = r.origin.x, y = r.origin.y, width = r.size.width, height = r.size.height;
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    width += 2 * pad, height += 2 * pad;
    if (width < 0 || height < 0) return Rect::null();
    return Rect(x - pad, y - pad, width, height);
}

template <typename Map>
Rect mapBounds(const Rect& r, const Map& f) {
    Point corners[] = {f(r.origin), f({r.maxX(), r.minY()}), f({r.minX(), r.maxY()}), f({r.maxX(), r.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// `r` as `x` draws it: its effect on the subtree, then its transition.
Rect throughElement(const Element& x, Rect r) {
    const Rect& f = x.presented.frame;
    const d::Effect* effect = effectOf(x);
    if (auto s = effectAs<d::ShadowEffect>(effect)) {
        double pad = std::ceil(std::max(0.0, s->radius) * 3) + std::abs(s->x) + std::abs(s->y) + 2;
        r = outset(r, pad);
    } else if (auto b = effectAs<d::BlurEffect>(effect)) {
        double pad = std::ceil(std::max(0.0, b->radius) * 3) + 2;
        r = outset(r, pad);
    } else if (auto sc = effectAs<d::ScaleEffect>(effect)) {
        Point a{f.minX() + sc->anchor.x * f.width(), f.minY() + sc->anchor.y * f.height()};
        double sx = x.presented.scaleX, sy = x.presented.scaleY;
        r = mapBounds(r, [&](Point p) { return Point{a.x + (p.x - a.x) * sx, a.y + (p.y - a.y) * sy}; });
    } else if (auto ro = effectAs<d::RotationEffect>(effect)) {
        Point a{f.minX() + ro->anchor.x * f.width(), f.minY() + ro->anchor.y * f.height()};
        double t = x.presented.rotation * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
        r = mapBounds(r, [&](Point p) {
            double dx = p.x - a.x, dy = p.y - a.y;
            return Point{a.x + dx * c - dy * s, a.y + dx * s + dy * c};
        });
    }
    const auto& t = x.presented.transition;
    if (t.offsetX != 0 || t.offsetY != 0 || t.scale != 1) {
        Point a{f.minX() + t.scaleAnchor.x * f.width(), f.minY() + t.scaleAnchor.y * f.height()};
        r = mapBounds(r, [&](Point p) {
            return Point{a.x + (p.x - a.x) * t.scale + t.offsetX, a.y + (p.y - a.y) * t.scale + t.offsetY};
        });
    }
    return r;
}

// Whether `throughElement` changes anything for `x`.
bool mapsInk(const Element& x) {
    const auto& t = x.presented.transition;
    if (t.offsetX != 0 || t.offsetY != 0 || t.scale != 1) return true;
    const d::Effect* effect = effectOf(x);
    return effectAs<d::ShadowEffect>(effect) || effectAs<d::BlurEffect>(effect) || effectAs<d::ScaleEffect>(effect) ||
           effectAs<d::RotationEffect>(effect);
}

// What of `x` decides how it maps the ink of its subtree (0: it maps none).
std::uint64_t inkKeyOf(const Element& x) {
    if (!mapsInk(x)) return 0;
    const auto& t = x.presented.transition;
    std::uint64_t h = mix(mix(mix(mix(std::uint64_t(1), t.offsetX), t.offsetY), t.scale), t.scaleAnchor);
    const d::Effect* effect = effectOf(x);
    if (auto s = effectAs<d::ShadowEffect>(effect))
        return mix(mix(mix(mix(h, std::uint64_t(2)), s->radius), s->x), s->y);
    if (auto b = effectAs<d::BlurEffect>(effect)) return mix(mix(h, std::uint64_t(3)), b->radius);
    // Anchors lie in the frame.
    h = mix(h, x.presented.frame);
    if (auto sc = effectAs<d::ScaleEffect>(effect))
        return mix(mix(mix(mix(h, std::uint64_t(4)), sc->anchor), x.presented.scaleX), x.presented.scaleY);
    if (auto ro = effectAs<d::RotationEffect>(effect))
        return mix(mix(mix(h, std::uint64_t(5)), ro->anchor), x.presented.rotation);
    return h;
}

// A null rectangle's origin is infinite.
bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The union of two inks, either of which may be null; inks are never of
// negative size, so no standardising is needed.
Rect around(const Rect& a, const Rect& b) {
    if (a.isNull()) return b;
    if (b.isNull()) return a;
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Out to whole points, so that the clip lies on pixel edges at 1x and 2x.
Rect wholePoints(const Rect& r) {
    double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return Rect(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}

}  // namespace

std::vector<Rect> mergeDamage(std::vector<Rect> rects) {
    // A change inside a changed container repeats parts of its damage: what
    // lies inside a larger piece goes first, largest first.
    std::vector<Rect> distinct;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        auto inside = [&](std::size_t j) {
            Rect common = rects[j].intersection(rects[i]);
            // Of equal pieces the first stays.
            return j != i && common == rects[i] && (!(common == rects[j]) || j < i);
        };
        bool covered = false;
        for (std::size_t j = 0; j < rects.size() && !covered; ++j)
            covered = inside(j);
        if (!covered) distinct.push_back(rects[i]);
    }
    rects = std::move(distinct);
    // Past a few dozen pieces one rectangle around them all is cheaper than
    // merging them pairwise.
    if (rects.size() > 48) {
        Rect all = rects.front();
        for (const Rect& r : rects)
            all = all.unionWith(r);
        return {all};
    }
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                Rect u = rects[i].unionWith(rects[j]);
                double areas = rects[i].width() * rects[i].height() + rects[j].width() * rects[j].height();
                // Overlapping, or close enough that one clip costs less than two.
                if (rects[i].intersects(rects[j]) || u.width() * u.height() <= areas * 1.25) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    return rects;
}

struct DamageTracker::Record {
    std::string identity;
    const Element* element = nullptr;  // the element last met
    std::uint64_t serial = 0;          // tells records apart in their parent's order of children
    std::uint64_t signature = 0;       // of the element itself and the order of its children
    std::uint64_t inkKey = 0;          // how it maps its subtree's ink
    Rect ink;                          // this element's own paint
    Subtree subtree;
    // What it reads around its pixels (a frost in the window, a blur under the caller's clip).
    std::optional<Rect> read;
    // What its signature names by address, held so that nothing new can be
    // made at that address while the signature stands for it.
    std::shared_ptr<const void> signedAddress;
    std::vector<std::unique_ptr<Record>> children;
};

DamageTracker::DamageTracker() = default;
DamageTracker::~DamageTracker() = default;

std::unique_ptr<DamageTracker::Record> DamageTracker::makeRecord(const std::string& identity) {
    auto r = std::make_unique<Record>();
    r->identity = identity;
    r->serial = ++nextSerial_;
    return r;
}

const DamageTracker::Subtree* DamageTracker::subtreeOf(const Element& e) const {
    const Record* r = byElement_.find(&e);
    return r ? &r->subtree : nullptr;
}

void DamageTracker::reset() { seen_ = false; }

void DamageTracker::clear() {
    if (root_) drop(std::move(root_));
    byElement_.clear();
    readers_.clear();
    rootElement_ = nullptr;
    seen_ = false;
}

void DamageTracker::place(Record& r, const Element& e, bool indexEmptied) {
    // Every record is met again and entered afresh.
    if (indexEmptied) {
        r.element = &e;
        byElement_.set(&e, &r);
        return;
    }
    if (r.element == &e) return;
    // Another record may already own the old address: a new element made there.
    byElement_.erase(r.element, &r);
    r.element = &e;
    byElement_.set(&e, &r);
}

void DamageTracker::setRead(Record& r, const Rect* read) {
    if (!read) {
        if (r.read) std::erase(readers_, &r);
        r.read.reset();
        return;
    }
    if (!r.read) readers_.push_back(&r);
    r.read = *read;
}

// What the tree no longer holds damages where it was, its whole subtree.
void DamageTracker::drop(std::unique_ptr<Record> r) {
    if (seen_) addDamage(r->subtree.ink);
    byElement_.erase(r->element, r.get());
    if (r->read) std::erase(readers_, r.get());
    for (auto& c : r->children)
        drop(std::move(c));
    removed_.push_back(std::move(r->identity));
}

// Pairs the children of `e` with the records of its children as last seen:
// by identity, in order (elements that share an identity are told apart by
// their order; a leaving element keeps its own record). What is left over
// is gone.
void DamageTracker::matchChildren(const Element& e, Record& r) {
    // Mostly the same identities in the same places (a body evaluated again).
    if (r.children.size() == e.children.size()) {
        std::size_t i = 0;
        while (i < e.children.size() && r.children[i]->identity == e.children[i]->identity)
            ++i;
        if (i == e.children.size()) return;
    }
    std::vector<std::unique_ptr<Record>> old = std::move(r.children);
    r.children.clear();
    r.children.reserve(e.children.size());
    std::size_t cursor = 0;
    for (const auto& c : e.children) {
        auto same = [&](std::size_t j) { return old[j] && old[j]->identity == c->identity; };
        std::size_t at = old.size();
        // Mostly the next one: the children stay in order, a few come or go.
        if (cursor < old.size() && same(cursor) && (old[cursor]->element == c.get() || !c->removing)) {
            at = cursor;
        } else {
            for (std::size_t j = 0; j < old.size(); ++j) {
                if (!same(j)) continue;
                if (at == old.size()) at = j;
                if (old[j]->element == c.get()) {
                    at = j;
                    break;
                }
            }
        }
        if (at < old.size()) {
            r.children.push_back(std::move(old[at]));
            cursor = at + 1;
        } else {
            r.children.push_back(makeRecord(c->identity));
        }
    }
    for (auto& gone : old)
        if (gone) drop(std::move(gone));
}

void DamageTracker::visit(const Element& e, Record& r, bool added, Visit mode) {
    // Signed again when it changed itself, or when this record last stood for another element.
    const bool changedItself = added || mode == Visit::everything || e.changedAt > seenStamp_ || r.element != &e;
    place(r, e, mode == Visit::everything);
    const std::uint64_t signatureBefore = r.signature;
    const Rect inkBefore = r.ink, subtreeBefore = r.subtree.ink;
    Visit below = mode;
    if (changedItself) {
        const std::uint64_t inkKey = inkKeyOf(e);
        // What it does to the ink below changed: all of that ink is found again.
        if (inkKey != r.inkKey && below == Visit::changed) below = Visit::ink;
        r.inkKey = inkKey;
    }
    if (changedItself || mode != Visit::changed) {
        Rect own = e.presented.frame;
        if (finite(own)) {
            const double pad = leafPad(e);
            own = outset(own, pad);
            // Most elements map nothing: their key says so.
            if (r.inkKey != 0) own = throughElement(e, own);
            for (auto x = inkMappers_.rbegin(); x != inkMappers_.rend(); ++x)
                own = throughElement(**x, own);
        } else {
            own = Rect::null();
        }
        r.ink = own;
    }
    // A backdrop draws itself; its body is never drawn.
    const bool drawsChildren = !isBackdrop(e);
    if (!drawsChildren) {
        for (auto& c : r.children)
            drop(std::move(c));
        r.children.clear();
    } else if (changedItself || r.children.size() != e.children.size()) {
        matchChildren(e, r);
    } else {
        // Unchanged itself: the same children in the same order.
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            if (r.children[i]->element == e.children[i].get()) continue;
            matchChildren(e, r);
            break;
        }
    }
    std::uint64_t signature = r.signature;
    if (changedItself) {
        signature = signatureOf(e);
        r.signedAddress = addressSignedBy(e);
    }
    std::uint64_t subtreeSignature = 0;
    Rect subtree = r.ink;
    std::uint32_t elements = 1;
    const auto frost = frostReach(e);
    const bool readsHere = frost && frost->second;
    bool readsBelow = false, blendsBelow = false;
    // Only the ancestors that map ink are walked for each element below.
    const bool maps = r.inkKey != 0;
    if (maps) inkMappers_.push_back(&e);
    for (std::size_t i = 0; i < r.children.size(); ++i) {
        const Element& c = *e.children[i];
        Record& child = *r.children[i];
        const bool childAdded = child.element == nullptr;
        // Unchanged since the last update, and placed the same: kept as it is.
        const bool kept =
            !childAdded && below == Visit::changed && c.subtreeChangedAt <= seenStamp_ && child.element == &c;
        if (!kept) visit(c, child, childAdded, below);
        // The order children are drawn in follows from their order and z-indices.
        if (changedItself) signature = mix(signature, child.serial);
        subtreeSignature = mix(subtreeSignature, child.subtree.signature);
        elements += child.subtree.elements;
        readsBelow = readsBelow || child.subtree.readsBeneath;
        blendsBelow = blendsBelow || child.subtree.blendsBeneath;
        const Rect& ink = child.subtree.ink;
        subtree = around(subtree, ink);
    }
    if (maps) inkMappers_.pop_back();
    r.signature = signature;
    const d::Effect* effect = effectOf(e);
    const bool blendsHere = blendsWithBeneath(effect);
    r.subtree = {subtree,
                 mix(signature, subtreeSignature),
                 elements,
                 readsHere || readsBelow,
                 blendsHere || (blendsBelow && !layersChildren(effect)),
                 signature};
    if (readsHere && finite(e.presented.frame)) {
        const Rect read = e.presented.frame.insetBy(-frost->first, -frost->first);
        setRead(r, &read);
    } else if ((effectAs<d::ShadowEffect>(effect) || effectAs<d::BlurEffect>(effect)) && !subtree.isNull() &&
               outerClip_) {
        // Drawn free of the damage clip (with the tree's own clips) unless the
        // caller's clip around the drawing would be lost.
        setRead(r, &subtree);
    } else {
        setRead(r, nullptr);
    }
    if (seen_) {
        if (added) {
            addDamage(r.subtree.ink);
        } else if (signatureBefore != r.signature) {
            addDamage(subtreeBefore);
            addDamage(r.subtree.ink);
        } else if (!(inkBefore == r.ink)) {
            addDamage(inkBefore);
            addDamage(r.ink);
        }
    }
}

void DamageTracker::addDamage(const Rect& r) {
    if (!finite(r)) return;
    Rect c = r.intersection(bounds_);
    if (!c.isEmpty()) damage_.push_back(wholePoints(c));
}

std::vector<Rect> DamageTracker::update(const Element& root, const Rect& bounds, bool outerClip) {
    const std::uint64_t stamp = ui::latestChangeStamp();
    bounds_ = bounds;
    damage_.clear();
    removed_.clear();
    inkMappers_.clear();
    // Where the tree sits in its parents, when it is a subtree.
    std::uint64_t outsideInkKey = 0;
    for (const Element* x = root.parent; x; x = x->parent) {
        if (mapsInk(*x)) inkMappers_.insert(inkMappers_.begin(), x);
        outsideInkKey = mix(outsideInkKey, inkKeyOf(*x));
    }
    // Another tree, another place in its parents or another clip around it:
    // nothing the records hold can be trusted unseen.
    Visit mode = Visit::changed;
    if (!seen_ || &root != rootElement_ || outsideInkKey != outsideInkKey_ || outerClip != outerClip_)
        mode = Visit::everything;
    // Every element is visited: filling the index again costs less than
    // moving each entry to its element's new address.
    if (mode == Visit::everything) byElement_.clear();
    rootElement_ = &root;
    outsideInkKey_ = outsideInkKey;
    outerClip_ = outerClip;
    bool added = false;
    if (!root_ || root_->identity != root.identity) {
        if (root_) drop(std::move(root_));
        root_ = makeRecord(root.identity);
        added = true;
    }
    if (added || mode != Visit::changed || root.subtreeChangedAt > seenStamp_ || root_->element != &root)
        visit(root, *root_, added, mode);
    // Every stamp the tree held when it was walked is at most this.
    seenStamp_ = stamp;
    if (!seen_ || damageEverything_) {
        damage_.clear();
        addDamage(bounds);
    }
    damageEverything_ = false;
    std::vector<Rect> damage = std::move(damage_);
    damage_.clear();
    if (seen_) {
        damage = mergeDamage(std::move(damage));
        // In the order they were first met, whatever was visited this time.
        std::sort(readers_.begin(), readers_.end(),
                  [](const Record* a, const Record* b) { return a->serial < b->serial; });
        // What blurs its surroundings is drawn again whole once any of what it
        // reads is damaged; that can reach further reads in turn.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Record* reader : readers_) {
                const Rect& read = *reader->read;
                if (!finite(read)) continue;
                Rect area = wholePoints(read.intersection(bounds));
                if (area.isEmpty()) continue;
                bool touched =
                    std::any_of(damage.begin(), damage.end(), [&](const Rect& d) { return d.intersects(area); });
                bool covered = std::any_of(damage.begin(), damage.end(),
                                           [&](const Rect& d) { return d.intersection(area) == area; });
                if (touched && !covered) {
                    damage.push_back(area);
                    damage = mergeDamage(std::move(damage));
                    grew = true;
                }
            }
        }
    }
    full_ = !seen_;
    seen_ = true;
    return damage;
}

}  // namespace pellucor::platform::render
