#include "platform/render/damage_tracker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>

#include "platform/render/backdrop_value.h"
#include "platform/ui/layout_engine.h"

namespace pellucor::platform::render {

using ui::Element;
using ui::detail::NodeKind;
namespace d = ui::detail;

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
std::uint64_t mix(std::uint64_t h, double v) { return mix(h, std::hash<double>{}(v)); }
std::uint64_t mix(std::uint64_t h, const void* p) { return mix(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
std::uint64_t mix(std::uint64_t h, const std::string& s) { return mix(h, std::uint64_t(std::hash<std::string>{}(s))); }
std::uint64_t mix(std::uint64_t h, const Rect& r) {
    return mix(mix(mix(mix(h, r.minX()), r.minY()), r.width()), r.height());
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
            h = mix(mix(h, p.x), p.y);
    }
    return h;
}

std::uint64_t mix(std::uint64_t h, const ui::ShapeStyle& style, const ui::Appearance& appearance) {
    if (const auto* g = style.gradient()) {
        for (const auto& stop : g->stops)
            h = mix(mix(h, stop.color.resolve(appearance)), stop.location);
        return mix(mix(mix(mix(h, g->startPoint.x), g->startPoint.y), g->endPoint.x), g->endPoint.y);
    }
    return mix(h, style.resolve(appearance));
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

// What a leaf paints with, resolved: the values the renderer reads.
std::uint64_t leafSignature(std::uint64_t h, const Element& e) {
    const ui::Appearance appearance = e.env ? e.env->appearance : ui::Appearance::aqua();
    h = mix(h, appearance.name);
    if (e.env && (e.kind == NodeKind::text || e.kind == NodeKind::textField)) {
        ui::TextStyle style = ui::LayoutEngine::textStyle(*e.env);
        h = mix(mix(mix(h, style.font), style.tracking), style.lineSpacing);
    } else if (e.env) {
        h = mix(h, e.env->font);
    }
    if (auto fg = e.foreground()) h = mix(h, *fg);
    if (auto style = e.shapeStyle()) h = mix(h, *style, appearance);
    if (const std::string* text = e.text()) h = mix(h, *text);
    if (const auto* shape = e.data<d::ShapeData>()) {
        h = mix(mix(mix(h, std::uint64_t(shape->mode)), shape->strokeStyle), std::uint64_t(shape->fillStyle.eoFill));
        h = mix(h, shape->shape.outline(e.presented.frame));
    }
    if (const auto* image = e.data<d::ImageData>()) {
        const ui::Image& i = image->image;
        h = mix(mix(mix(h, std::uint64_t(i.kind)), i.name), i.pixels.get());
        h = mix(mix(h, std::uint64_t(i.renderingMode)), std::uint64_t(i.templateRendering));
    }
    // Editing state lives with the node: a new one is a change.
    if (e.kind == NodeKind::textField) h = mix(h, e.node.get());
    return h;
}

// What an effect does to its subtree.
std::uint64_t effectSignature(std::uint64_t h, const Element& e) {
    const d::Effect* effect = e.effect();
    if (!effect) return h;
    const ui::Appearance appearance = e.env ? e.env->appearance : ui::Appearance::aqua();
    h = mix(h, std::uint64_t(effect->index()));
    if (auto s = std::get_if<d::ShadowEffect>(effect)) {
        h = mix(mix(mix(mix(h, s->color.resolve(appearance)), s->radius), s->x), s->y);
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
        h = mix(mix(h, cl->shape.outline(e.presented.frame)), std::uint64_t(cl->style.eoFill));
    } else if (auto z = std::get_if<d::ZIndexEffect>(effect)) {
        h = mix(h, z->value);
    }
    return h;
}

// Everything of `e` itself that decides its pixels, by value: a body
// evaluated again makes new nodes and environments with the same content.
std::uint64_t signatureOf(const Element& e) {
    const auto& p = e.presented;
    std::uint64_t h = mix(std::uint64_t(e.kind), std::uint64_t(e.removing));
    if (isLeaf(e.kind)) h = leafSignature(h, e);
    h = effectSignature(h, e);
    if (e.env) h = mix(mix(h, e.env->appearance.name), std::uint64_t(e.env->scrollClipDisabled));
    if (auto v = backdropValue<ui::VisualEffect>(e)) {
        h = mix(mix(mix(h, std::uint64_t(v->material)), std::uint64_t(v->blendingMode)), std::uint64_t(v->state));
    } else if (auto g = backdropValue<ui::GlassEffect>(e)) {
        h = mix(mix(h, std::uint64_t(g->style)), g->cornerRadius);
        if (g->tint) h = mix(h, g->tint->resolve(e.env ? e.env->appearance : ui::Appearance::aqua()));
    } else if (auto m = backdropValue<ui::Material>(e)) {
        h = mix(h, std::uint64_t(m->thickness));
    } else if (backdropValue<ui::VariableBlur>(e)) {
        h = mix(h, e.componentValue.get());
    }
    h = mix(mix(mix(h, p.frame), p.opacity), std::uint64_t(e.removing));
    h = mix(mix(mix(h, p.transition.opacity), p.transition.offsetX), p.transition.offsetY);
    h = mix(mix(mix(h, p.transition.scale), p.transition.scaleAnchor.x), p.transition.scaleAnchor.y);
    if (p.color) h = mix(mix(mix(mix(h, p.color->red), p.color->green), p.color->blue), p.color->alpha);
    h = mix(mix(mix(mix(h, p.scaleX), p.scaleY), p.rotation), p.contentProgress);
    if (p.outgoingText) h = mix(h, *p.outgoingText);
    h = mix(mix(h, e.textLayout.scale), e.textLayout.firstBaseline);
    for (const auto& line : e.textLayout.lines)
        h = mix(h, line);
    // The order children are drawn in follows from their order and z-indices.
    for (const auto& c : e.children)
        h = mix(h, c->identity);
    return h;
}

// How far around its frame a frosted backdrop reads, and whether it reads this
// drawing (within-window blending) rather than what lies behind the window.
std::optional<std::pair<double, bool>> frostReach(const Element& e) {
    if (auto v = backdropValue<ui::VisualEffect>(e))
        return std::pair{45.0, v->blendingMode != ui::VisualEffect::BlendingMode::behindWindow};
    if (auto v = backdropValue<ui::VariableBlur>(e)) return std::pair{std::ceil(std::max(0.0, v->radius) * 1.5), true};
    return std::nullopt;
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

Rect mapBounds(const Rect& r, const std::function<Point(Point)>& f) {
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
    if (auto s = x.effectAs<d::ShadowEffect>()) {
        double pad = std::ceil(std::max(0.0, s->radius) * 3) + std::abs(s->x) + std::abs(s->y) + 2;
        r = r.insetBy(-pad, -pad);
    } else if (auto b = x.effectAs<d::BlurEffect>()) {
        double pad = std::ceil(std::max(0.0, b->radius) * 3) + 2;
        r = r.insetBy(-pad, -pad);
    } else if (auto sc = x.effectAs<d::ScaleEffect>()) {
        Point a{f.minX() + sc->anchor.x * f.width(), f.minY() + sc->anchor.y * f.height()};
        double sx = x.presented.scaleX, sy = x.presented.scaleY;
        r = mapBounds(r, [&](Point p) { return Point{a.x + (p.x - a.x) * sx, a.y + (p.y - a.y) * sy}; });
    } else if (auto ro = x.effectAs<d::RotationEffect>()) {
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
    return x.effectAs<d::ShadowEffect>() || x.effectAs<d::BlurEffect>() || x.effectAs<d::ScaleEffect>() ||
           x.effectAs<d::RotationEffect>() || t.offsetX != 0 || t.offsetY != 0 || t.scale != 1;
}

bool finite(const Rect& r) {
    return !r.isNull() && std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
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

void DamageTracker::reset() {
    records_.clear();
    subtreeInk_.clear();
    subtreeSignatures_.clear();
    seen_ = false;
}

DamageTracker::Visited DamageTracker::visit(const Element& e, bool outerClip) {
    // One entry per identity, kept and compared in place: no map is built
    // afresh and each identity is hashed once a frame.
    auto [entry, added] = records_.try_emplace(e.identity);
    // Elements that share an identity are told apart by their order.
    for (int n = 1; !added && entry->second.seen == generation_; ++n)
        std::tie(entry, added) = records_.try_emplace(e.identity + '\x1f' + std::to_string(n));
    Record& r = entry->second;
    const Record before = r;
    r.signature = signatureOf(e);
    std::uint64_t subtreeSignature = r.signature;
    Rect own = e.presented.frame;
    if (finite(own)) {
        own = own.insetBy(-leafPad(e), -leafPad(e));
        own = throughElement(e, own);
        for (auto x = inkMappers_.rbegin(); x != inkMappers_.rend(); ++x)
            own = throughElement(**x, own);
    } else {
        own = Rect::null();
    }
    r.ink = own;
    Rect subtree = own;
    // Only the ancestors that map ink are walked for each element below.
    const bool maps = mapsInk(e);
    if (maps) inkMappers_.push_back(&e);
    // A backdrop draws itself; its body is never drawn.
    if (!isBackdrop(e))
        for (const auto& c : e.children) {
            Visited child = visit(*c, outerClip);
            subtreeSignature = mix(subtreeSignature, child.signature);
            subtree = subtree.isNull() ? child.ink : child.ink.isNull() ? subtree : subtree.unionWith(child.ink);
        }
    if (maps) inkMappers_.pop_back();
    r.subtreeInk = subtree;
    r.seen = generation_;
    if (auto frost = frostReach(e); frost && frost->second && finite(e.presented.frame)) {
        reads_.push_back(e.presented.frame.insetBy(-frost->first, -frost->first));
    } else if ((e.effectAs<d::ShadowEffect>() || e.effectAs<d::BlurEffect>()) && !subtree.isNull() && outerClip) {
        // Drawn free of the damage clip (with the tree's own clips) unless the
        // caller's clip around the drawing would be lost.
        reads_.push_back(subtree);
    }
    if (seen_) {
        if (added) {
            addDamage(r.subtreeInk);
        } else if (before.signature != r.signature) {
            addDamage(before.subtreeInk);
            addDamage(r.subtreeInk);
        } else if (!(before.ink == r.ink)) {
            addDamage(before.ink);
            addDamage(r.ink);
        }
    }
    subtreeInk_[&e] = subtree;
    subtreeSignatures_[&e] = subtreeSignature;
    return {subtree, subtreeSignature};
}

void DamageTracker::addDamage(const Rect& r) {
    if (!finite(r)) return;
    Rect c = r.intersection(bounds_);
    if (!c.isEmpty()) damage_.push_back(wholePoints(c));
}

std::vector<Rect> DamageTracker::update(const Element& root, const Rect& bounds, bool outerClip) {
    ++generation_;
    bounds_ = bounds;
    inkMappers_.clear();
    // Where the tree sits in its parents, when it is a subtree.
    for (const Element* x = root.parent; x; x = x->parent)
        if (mapsInk(*x)) inkMappers_.insert(inkMappers_.begin(), x);
    damage_.clear();
    reads_.clear();
    subtreeInk_.clear();
    subtreeSignatures_.clear();
    subtreeInk_.reserve(records_.size());
    subtreeSignatures_.reserve(records_.size());
    visit(root, outerClip);
    // What the tree no longer holds damages where it was.
    for (auto entry = records_.begin(); entry != records_.end();) {
        if (entry->second.seen == generation_) {
            ++entry;
            continue;
        }
        if (seen_) addDamage(entry->second.subtreeInk);
        entry = records_.erase(entry);
    }
    if (!seen_) {
        damage_.clear();
        addDamage(bounds);
    }
    std::vector<Rect> damage = std::move(damage_);
    damage_.clear();
    if (seen_) {
        damage = mergeDamage(std::move(damage));
        // What blurs its surroundings is drawn again whole once any of what it
        // reads is damaged; that can reach further reads in turn.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Rect& read : reads_) {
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
