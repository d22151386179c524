#include "platform/render/renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "platform/render/backdrop_value.h"
#include "platform/render/image_source.h"
#include "platform/render/kept_underlay.h"
#include "platform/render/mix_hash.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/symbols.h"
#include "platform/render/text_engine.h"
#include "platform/ui/identity_records.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/node_kind_traits.h"
#include "platform/ui/text_field_style.h"

namespace pellucor::platform::render {

using ui::Element;
using ui::detail::NodeKind;
namespace d = ui::detail;

namespace {

Path toPath(const ui::Path& p) {
    Path out;
    for (const auto& e : p.elements) {
        switch (e.op) {
            case ui::Path::Op::move:
                if (!e.points.empty()) out.moveTo(e.points[0]);
                break;
            case ui::Path::Op::line:
                if (!e.points.empty()) out.lineTo(e.points[0]);
                break;
            case ui::Path::Op::quad:
                if (e.points.size() >= 2) out.quadTo(e.points[0], e.points[1]);
                break;
            case ui::Path::Op::curve:
                if (e.points.size() >= 3) out.curveTo(e.points[0], e.points[1], e.points[2]);
                break;
            case ui::Path::Op::close:
                out.close();
                break;
        }
    }
    return out;
}

// A shape's outline in `frame`, with continuous corners drawn as such.
Path outlineOf(const ui::Shape& shape, const Rect& frame) {
    Rect r = shape.outlineRect(frame);
    switch (shape.kind()) {
        case ui::Shape::Kind::rectangle:
            return Path().addRect(r);
        case ui::Shape::Kind::roundedRectangle:
            return Path().addRoundedRect(r, shape.effectiveCornerRadius(frame),
                                         shape.cornerStyle() == ui::RoundedCornerStyle::continuous);
        case ui::Shape::Kind::capsule:
            return Path().addCapsule(r);
        case ui::Shape::Kind::circle:
        case ui::Shape::Kind::ellipse:
            return Path().addEllipse(r);
        case ui::Shape::Kind::path:
            return toPath(shape.outline(frame));
    }
    return Path();
}

// A rectangle inside the outline of a rectangle, rounded rectangle or
// capsule that a stroke of `lineWidth` leaves empty; null for other shapes.
Rect hollowOf(const ui::Shape& shape, const Rect& frame, double lineWidth) {
    Rect r = shape.outlineRect(frame).standardized();
    double reach = 0;
    switch (shape.kind()) {
        case ui::Shape::Kind::rectangle:
            break;
        case ui::Shape::Kind::roundedRectangle: {
            // As far along each edge as the corner curves (see Path::addRoundedRect).
            double limit = std::min(r.width(), r.height()) / 2;
            double radius = std::clamp(shape.effectiveCornerRadius(frame), 0.0, limit);
            reach =
                shape.cornerStyle() == ui::RoundedCornerStyle::continuous ? std::min(radius * 1.28195, limit) : radius;
            break;
        }
        case ui::Shape::Kind::capsule:
            reach = std::min(r.width(), r.height()) / 2;
            break;
        default:
            return Rect::null();
    }
    // Half the line and a point for antialiasing.
    double side = lineWidth / 2 + 1, top = reach + side;
    if (!std::isfinite(top) || r.width() <= 2 * side || r.height() <= 2 * top) return Rect::null();
    return Rect(r.minX() + side, r.minY() + top, r.width() - 2 * side, r.height() - 2 * top);
}

// A rectangle inside the outline of a rounded rectangle or capsule that it
// covers wholly (the longer of the two arms of the cross its corners leave);
// null for other shapes.
Rect insideOf(const ui::Shape& shape, const Rect& frame) {
    Rect r = shape.outlineRect(frame).standardized();
    double limit = std::min(r.width(), r.height()) / 2;
    double reach = 0;
    switch (shape.kind()) {
        case ui::Shape::Kind::roundedRectangle: {
            double radius = std::clamp(shape.effectiveCornerRadius(frame), 0.0, limit);
            reach =
                shape.cornerStyle() == ui::RoundedCornerStyle::continuous ? std::min(radius * 1.28195, limit) : radius;
            break;
        }
        case ui::Shape::Kind::capsule:
            reach = limit;
            break;
        default:
            return Rect::null();
    }
    if (!std::isfinite(reach) || r.isEmpty()) return Rect::null();
    if (r.height() >= r.width()) return Rect(r.minX(), r.minY() + reach, r.width(), r.height() - 2 * reach);
    return Rect(r.minX() + reach, r.minY(), r.width() - 2 * reach, r.height());
}

Paint paintOf(const ui::ShapeStyle& style, const ui::Appearance& appearance, const Rect& box) {
    if (const auto* g = style.gradient(); g && !g->stops.empty()) {
        std::vector<GradientStop> stops;
        for (const auto& s : g->stops)
            stops.push_back({s.color.resolve(appearance), s.location});
        Paint p = Paint::linear(std::move(stops), {g->startPoint.x, g->startPoint.y}, {g->endPoint.x, g->endPoint.y});
        p.box = box;
        return p;
    }
    return Paint::solid(style.resolve(appearance));
}

// The paint of a leaf: its animated colour when one is running, else its style.
Paint leafPaint(const Element& e, const Rect& box) {
    auto style = e.shapeStyle();
    if (style && style->gradient() && e.env) return paintOf(*style, e.env->appearance, box);
    if (e.presented.color) return Paint::solid(*e.presented.color);
    if (style && e.env) return paintOf(*style, e.env->appearance, box);
    if (auto fg = e.foreground()) return Paint::solid(*fg);
    return Paint::solid({0, 0, 0, 1});
}

RGBA leafColor(const Element& e) {
    if (e.presented.color) return *e.presented.color;
    if (auto fg = e.foreground()) return *fg;
    return {0, 0, 0, 1};
}

RGBA withAlpha(RGBA c, double factor) {
    c.alpha *= factor;
    return c;
}

double zIndexOf(const Element* e) {
    if (auto z = e->effectAs<d::ZIndexEffect>()) return z->value;
    return 0;
}

// One level of a depth for as long as it lives.
class Depth {
  public:
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

  private:
    int& depth_;
};

// The union of the presented frames of a subtree.
Rect subtreeBounds(const Element& e) {
    Rect b = e.presented.frame;
    for (const auto& c : e.children)
        b = b.unionWith(subtreeBounds(*c));
    return b;
}

}  // namespace

class Renderer::TreeClip {
  public:
    explicit TreeClip(std::vector<ClipRecord>& clips) : clips_(&clips) {}
    TreeClip(TreeClip&& other) noexcept : clips_(std::exchange(other.clips_, nullptr)) {}
    TreeClip& operator=(TreeClip&&) = delete;
    ~TreeClip() {
        if (clips_) clips_->pop_back();
    }

  private:
    std::vector<ClipRecord>* clips_;
};

void Renderer::draw(const Element& root) {
    // Damage over all the tracker's bounds (a whole frame) leaves nothing
    // to look up: what lies beyond the bounds is clipped away anyway.
    const auto& d = damage_;
    damageHoldsAll_ = d && d->damage && d->subtrees &&
                      std::any_of(d->damage->begin(), d->damage->end(),
                                  [&](const Rect& r) { return r.contains(d->subtrees->bounds()); });
    if (underlay_) underlay_->copyInto(canvas_);
    drawElement(root);
}

void Renderer::drawBlurredLayer(const Element& e, KeptReason reason, double pad, bool toFrame,
                                const std::function<void()>& end) {
    Rect area = toFrame ? e.presented.frame : subtreeBounds(e).insetBy(-pad, -pad);
    bool bounded = !area.isNull() && std::isfinite(area.minX()) && std::isfinite(area.maxX()) &&
                   std::isfinite(area.minY()) && std::isfinite(area.maxY());
    auto content = [&](const std::vector<ClipRecord>& clipsInside) {
        canvas_.beginLayer(clipsInside);
        drawChildren(e);
        end();
    };
    if (!isolatesLayer()) {
        canvas_.save();
        if (treeClips_.empty()) {
            if (bounded) canvas_.clip(Path().addRect(area));
            content({});
        } else {
            // Under the tree's own clips the layer is drawn as a kept one is:
            // its content clipped, then the finished layer clipped as one.
            canvas_.beginLayerOutsideClip(bounded ? area : Rect(-1e6, -1e6, 2e6, 2e6));
            content(treeClips_);
            canvas_.endLayer();
        }
        canvas_.restore();
        return;
    }
    // A blur reads past every pixel it paints: the layer is drawn whole and
    // only the damaged part of the result goes through.
    drawKeptLayer(e, reason, bounded ? area : Rect::null(), content);
}

void Renderer::drawKeptLayer(const Element& e, KeptReason reason, const Rect& area,
                             const std::function<void(const std::vector<ClipRecord>&)>& content) {
    // While the subtree draws the same, the result is kept.
    std::optional<std::uint64_t> signature;
    if (kept_ && damage_->subtrees) {
        if (const auto* s = damage_->subtrees->subtreeOf(e)) {
            // The tree's clips are drawn into the layer: they belong to its content.
            signature = s->signature;
            for (const ClipRecord& c : treeClips_)
                signature = mixHash(*signature, c.key());
        }
    }
    // The tree's clips go on inside the content's own layer: the result is
    // then clipped once more as it is painted, as a layer drawn in place is.
    auto drawContent = [&] {
        Depth whole(wholeDepth_);
        content(treeClips_);
    };
    canvas_.save();
    if (kept_) {
        kept_->paint(canvas_, e.identity, reason, signature, area, drawContent);
    } else {
        KeptLayers::drawWhole(canvas_, area, drawContent);
    }
    canvas_.restore();
}

void Renderer::clipToSubtree(const Element& e, double pad) {
    Rect b = subtreeBounds(e);
    if (b.isNull() || !std::isfinite(b.minX()) || !std::isfinite(b.maxX())) return;
    canvas_.clip(Path().addRect(b.insetBy(-pad, -pad)));
}

bool Renderer::outsideDamage(const Element& e) const {
    if (damageHoldsAll_ || !damage_ || !damage_->damage || !damage_->subtrees || wholeDepth_ > 0 || keptDepth_ > 0)
        return false;
    const auto* subtree = damage_->subtrees->subtreeOf(e);
    if (!subtree) return false;
    if (subtree->ink.isNull()) return true;
    return std::none_of(damage_->damage->begin(), damage_->damage->end(),
                        [&](const Rect& d) { return d.intersects(subtree->ink); });
}

bool Renderer::isolatesLayer() const { return damage_ && wholeDepth_ == 0 && !damage_->outerClip; }

Renderer::TreeClip Renderer::clipTree(const Path& outline, bool evenOdd, const Rect& inside) {
    canvas_.clip(outline, evenOdd, inside);
    treeClips_.push_back(canvas_.clipRecord(outline, evenOdd));
    return TreeClip(treeClips_);
}

bool Renderer::drawKeptSubtree(const Element& e, double opacity) {
    if (!kept_ || !damage_ || !damage_->subtrees || damage_->outerClip || wholeDepth_ > 0 || keptDepth_ > 0 ||
        transformDepth_ > 0 || (underlay_ && underlay_->holdsTheEnd(e)))
        return false;
    // The clips around it are the painted layer's, once: inside, it is drawn
    // as if nothing clipped it, as a subtree drawn in place meets each clip once.
    return kept_->paintSubtree(canvas_, e, *damage_->subtrees, *damage_->damage, damageHoldsAll_, [&] {
        auto around = std::exchange(treeClips_, {});
        {
            Depth kept(keptDepth_);
            drawInPlace(e, opacity);
        }
        treeClips_ = std::move(around);
    });
}

void Renderer::drawElement(const Element& e) {
    if (underlay_) {
        if (underlay_->covers(e)) return;
        if (damageHoldsAll_) underlay_->reached(e, canvas_);
    }
    if (outsideDamage(e)) return;
    const auto& t = e.presented.transition;
    double opacity = e.presented.opacity * t.opacity;
    if (opacity <= 0) return;
    if (drawKeptSubtree(e, opacity)) return;
    drawInPlace(e, opacity);
}

void Renderer::drawInPlace(const Element& e, double opacity) {
    const auto& t = e.presented.transition;
    bool moved = t.offsetX != 0 || t.offsetY != 0 || t.scale != 1;
    bool layered = opacity < 1;
    // Only a transition's transform is set here; everything else that sets
    // state saves and restores it itself.
    std::optional<Depth> transformed;
    if (moved) {
        transformed.emplace(transformDepth_);
        canvas_.save();
        canvas_.translate(t.offsetX, t.offsetY);
        const Rect& f = e.presented.frame;
        canvas_.scaleAbout(t.scale, t.scale,
                           {f.minX() + t.scaleAnchor.x * f.width(), f.minY() + t.scaleAnchor.y * f.height()});
    }
    if (layered) canvas_.beginLayer();

    if (auto effect = e.effect()) {
        drawEffect(e, *effect);
    } else if (isBackdrop(e)) {
        drawBackdrop(e);
    } else {
        switch (e.kind) {
            case NodeKind::text:
            case NodeKind::shape:
            case NodeKind::image:
            case NodeKind::color:
            case NodeKind::gradient:
            case NodeKind::divider:
                drawLeaf(e);
                break;
            case NodeKind::textField:
                drawTextField(e);
                break;
            case NodeKind::scroll: {
                bool clips = !(e.env && e.env->scrollClipDisabled);
                canvas_.save();
                {
                    std::optional<TreeClip> clipped;
                    if (clips) clipped.emplace(clipTree(Path().addRect(e.presented.frame), false));
                    drawChildren(e);
                }
                canvas_.restore();
                break;
            }
            default:
                drawChildren(e);
                break;
        }
    }

    if (layered) canvas_.endLayer(opacity);
    if (moved) canvas_.restore();
}

void Renderer::drawChildren(const Element& e) {
    for (const Element* c : drawingOrder(e))
        drawElement(*c);
}

void Renderer::drawEffect(const Element& e, const d::Effect& effect) {
    const Rect& f = e.presented.frame;
    auto appearance = e.env ? e.env->appearance : ui::Appearance::aqua();
    if (auto s = std::get_if<d::ShadowEffect>(&effect)) {
        RGBA color = s->color.resolve(appearance);
        if (color.alpha <= 0 || s->radius < 0) return drawChildren(e);
        drawBlurredLayer(e, KeptReason::shadow, std::ceil(s->radius * 3) + std::abs(s->x) + std::abs(s->y) + 2, false,
                         [&] {
                             canvas_.endLayerWithShadow(color, s->radius, {s->x, s->y});
                         });
    } else if (auto b = std::get_if<d::BlurEffect>(&effect)) {
        if (b->radius <= 0) return drawChildren(e);
        drawBlurredLayer(e, KeptReason::blur, std::ceil(b->radius * 3) + 2, b->opaque,
                         [&] { canvas_.endLayerBlurred(b->radius); });
    } else if (auto br = std::get_if<d::BrightnessEffect>(&effect)) {
        canvas_.save();
        clipToSubtree(e, 1);
        canvas_.beginLayer();
        drawChildren(e);
        canvas_.endLayerAdjusted(br->amount * 255, 1);
        canvas_.restore();
    } else if (auto sa = std::get_if<d::SaturationEffect>(&effect)) {
        canvas_.save();
        clipToSubtree(e, 1);
        canvas_.beginLayer();
        drawChildren(e);
        canvas_.endLayerAdjusted(0, sa->amount);
        canvas_.restore();
    } else if (std::get_if<d::CompositingGroupEffect>(&effect)) {
        canvas_.beginLayer();
        drawChildren(e);
        canvas_.endLayer();
    } else if (auto bm = std::get_if<d::BlendModeEffect>(&effect)) {
        BlendMode mode = BlendMode::normal;
        switch (bm->mode) {
            case ui::BlendMode::destinationOut:
                mode = BlendMode::destinationOut;
                break;
            case ui::BlendMode::multiply:
                mode = BlendMode::multiply;
                break;
            case ui::BlendMode::screen:
                mode = BlendMode::screen;
                break;
            case ui::BlendMode::plusLighter:
                mode = BlendMode::plusLighter;
                break;
            default:
                break;
        }
        canvas_.beginLayer();
        drawChildren(e);
        canvas_.endLayer(1, mode);
    } else if (auto sc = std::get_if<d::ScaleEffect>(&effect)) {
        canvas_.save();
        {
            Depth transformed(transformDepth_);
            // The presented scale is the animated one.
            canvas_.scaleAbout(e.presented.scaleX, e.presented.scaleY,
                               {f.minX() + sc->anchor.x * f.width(), f.minY() + sc->anchor.y * f.height()});
            drawChildren(e);
        }
        canvas_.restore();
    } else if (auto ro = std::get_if<d::RotationEffect>(&effect)) {
        canvas_.save();
        {
            Depth transformed(transformDepth_);
            canvas_.rotateAbout(e.presented.rotation * std::numbers::pi / 180,
                                {f.minX() + ro->anchor.x * f.width(), f.minY() + ro->anchor.y * f.height()});
            drawChildren(e);
        }
        canvas_.restore();
    } else if (auto cl = std::get_if<d::ClipEffect>(&effect)) {
        canvas_.save();
        {
            auto clipped = clipTree(outlineOf(cl->shape, f), cl->style.eoFill, insideOf(cl->shape, f));
            drawChildren(e);
        }
        canvas_.restore();
    } else if (std::get_if<d::MaskEffect>(&effect)) {
        // Children: the content, then the mask laid out over it.
        if (e.children.size() < 2) return drawChildren(e);
        auto masked = [&](const std::vector<ClipRecord>& clipsInside) {
            canvas_.beginLayer(clipsInside);
            drawElement(*e.children[0]);
            canvas_.beginMask();
            drawElement(*e.children[1]);
            canvas_.endMaskedLayer();
        };
        // Only the damaged part of a mask is needed, but a mask costs a few
        // layers of all it covers: its result is kept like a blurred layer's
        // and painted again while its subtree draws the same.
        if (!isolatesLayer()) return masked({});
        drawKeptLayer(e, KeptReason::mask, Rect::null(), masked);
    } else {
        // Opacity is already in the presented opacity; the other effects
        // (input, accessibility, animation) draw nothing.
        drawChildren(e);
    }
}

void Renderer::drawLeaf(const Element& e) {
    const Rect& f = e.presented.frame;
    if (f.isNull() || f.width() < 0 || f.height() < 0) return;
    switch (e.kind) {
        case NodeKind::text:
            drawText(e);
            break;
        case NodeKind::shape:
            drawShape(e);
            break;
        case NodeKind::image:
            drawImage(e);
            break;
        case NodeKind::color:
        case NodeKind::gradient:
            canvas_.fill(Path().addRect(f), leafPaint(e, f));
            break;
        case NodeKind::divider: {
            bool dark = e.env && e.env->appearance.isDark();
            canvas_.fill(Path().addRect(f), Paint::solid(dark ? RGBA{1, 1, 1, 0.12} : RGBA{0, 0, 0, 0.1}));
            break;
        }
        default:
            break;
    }
}

void Renderer::drawShape(const Element& e) {
    const auto* data = e.data<d::ShapeData>();
    if (!data) return;
    const Rect& f = e.presented.frame;
    Paint paint = leafPaint(e, f);
    switch (data->mode) {
        case d::ShapeData::Mode::implicitFill:
        case d::ShapeData::Mode::fill:
            canvas_.fill(outlineOf(data->shape, f), paint, data->fillStyle.eoFill);
            break;
        case d::ShapeData::Mode::stroke:
            canvas_.stroke(outlineOf(data->shape, f), data->strokeStyle, paint,
                           hollowOf(data->shape, f, data->strokeStyle.lineWidth));
            break;
        case d::ShapeData::Mode::strokeBorder: {
            // The line lies inside the edge: stroke the outline inset by half the width.
            ui::Shape inset = data->shape.inset(data->strokeStyle.lineWidth / 2);
            canvas_.stroke(outlineOf(inset, f), data->strokeStyle, paint,
                           hollowOf(inset, f, data->strokeStyle.lineWidth));
            break;
        }
    }
}

void Renderer::drawText(const Element& e) {
    if (!e.env) return;
    const auto& layout = e.textLayout;
    const Rect& f = e.presented.frame;
    ui::TextStyle style = ui::LayoutEngine::textStyle(*e.env);
    FontSpec font = fontSpec(style, layout.scale);
    RGBA color = leafColor(e);
    double progress = std::clamp(e.presented.contentProgress, 0.0, 1.0);
    const auto& engine = TextEngine::shared();

    auto drawLines = [&](const std::vector<std::string>& lines, RGBA c) {
        int n = static_cast<int>(lines.size());
        double pitch = n > 1 ? (layout.lastBaseline - layout.firstBaseline) / (n - 1) : 0;
        auto align = e.env->multilineTextAlignment;
        for (int i = 0; i < n; ++i) {
            double x = f.minX();
            if (align != ui::TextAlignment::leading && n > 1) {
                double w = engine.lineWidth(lines[i], font);
                x += align == ui::TextAlignment::center ? (f.width() - w) / 2 : f.width() - w;
            }
            engine.drawLine(canvas_, lines[i], font, c, {x, f.minY() + layout.firstBaseline + i * pitch});
        }
    };

    std::vector<std::string> lines = layout.lines;
    if (lines.empty()) {
        if (const std::string* text = e.text(); text && !text->empty()) lines.push_back(*text);
    }
    if (e.presented.outgoingText && progress < 1) {
        drawLines({*e.presented.outgoingText}, withAlpha(color, 1 - progress));
        color = withAlpha(color, progress);
    }
    drawLines(lines, color);
}

void Renderer::drawImage(const Element& e) {
    const auto* data = e.data<d::ImageData>();
    if (!data) return;
    const auto& image = data->image;
    const Rect& f = e.presented.frame;
    switch (image.kind) {
        case ui::Image::Kind::symbol: {
            int weight = e.env ? cssWeight(e.env->font.weight) : 400;
            Symbols::draw(canvas_, image.name, f, leafColor(e), weight);
            break;
        }
        case ui::Image::Kind::appIcon: {
            // An icon of our own for any application: a rounded tile in a hue
            // taken from the bundle identifier, with its initial.
            unsigned hash = 2166136261u;
            for (unsigned char ch : image.name)
                hash = (hash ^ ch) * 16777619u;
            double hue = (hash % 360) / 360.0;
            auto channel = [&](double offset) {
                double v = std::fabs(std::fmod(hue * 6 + offset, 6.0) - 3) - 1;
                return 0.35 + 0.45 * std::clamp(v, 0.0, 1.0);
            };
            RGBA top{channel(0), channel(4), channel(2), 1};
            RGBA bottom{top.red * 0.75, top.green * 0.75, top.blue * 0.75, 1};
            Rect tile = f.insetBy(f.width() * 0.08, f.height() * 0.08);
            canvas_.fill(Path().addRoundedRect(tile, tile.width() * 0.225),
                         Paint::linear({{top, 0}, {bottom, 1}}, {0.5, 0}, {0.5, 1}));
            auto dot = image.name.rfind('.');
            std::string name = dot == std::string::npos ? image.name : image.name.substr(dot + 1);
            if (!name.empty()) {
                std::string initial(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
                FontSpec font;
                font.size = tile.height() * 0.55;
                font.weight = 600;
                double w = TextEngine::shared().lineWidth(initial, font);
                TextEngine::shared().drawLine(canvas_, initial, font, {1, 1, 1, 1},
                                              {tile.midX() - w / 2, tile.midY() + font.size * 0.36});
            }
            break;
        }
        case ui::Image::Kind::bitmap: {
            int w = static_cast<int>(image.intrinsicSize.width), h = static_cast<int>(image.intrinsicSize.height);
            cairo_surface_t* s = image.pixels ? surfaceFromPixels(*image.pixels, w, h) : nullptr;
            if (!s) {
                canvas_.fill(Path().addRect(f), Paint::solid({0.5, 0.5, 0.5, 0.3}));
                break;
            }
            canvas_.drawImage(s, f);
            cairo_surface_destroy(s);
            break;
        }
        case ui::Image::Kind::named:
            if (image.name == ui::Image::genericApplicationIconName) {
                // The workspace's icon for an application it cannot find: a
                // grey tile with the outline of a window on it.
                Rect tile = f.insetBy(f.width() * 0.08, f.height() * 0.08);
                canvas_.fill(
                    Path().addRoundedRect(tile, tile.width() * 0.225),
                    Paint::linear({{{0.86, 0.87, 0.89, 1}, 0}, {{0.70, 0.72, 0.76, 1}, 1}}, {0.5, 0}, {0.5, 1}));
                Rect window = tile.insetBy(tile.width() * 0.24, tile.height() * 0.28);
                ui::StrokeStyle line;
                line.lineWidth = std::max(1.0, tile.width() * 0.06);
                canvas_.stroke(Path().addRoundedRect(window, window.width() * 0.12), line,
                               Paint::solid({1, 1, 1, 0.9}));
                break;
            }
            // Other named images come from bundles we do not have: a quiet tile stands in.
            canvas_.fill(Path().addRoundedRect(f, std::min(f.width(), f.height()) * 0.2),
                         Paint::solid({0.5, 0.5, 0.5, 0.25}));
            break;
    }
}

void Renderer::drawTextField(const Element& e) {
    const auto* data = e.data<d::TextFieldData>();
    if (!data || !e.env) return;
    const Rect& f = e.presented.frame;
    bool dark = e.env->appearance.isDark();
    if (!e.env->get(ui::plainTextFieldStyle)) {
        canvas_.fill(Path().addRoundedRect(f, 5), Paint::solid(dark ? RGBA{1, 1, 1, 0.08} : RGBA{1, 1, 1, 1}));
        canvas_.stroke(Path().addRoundedRect(f.insetBy(0.25, 0.25), 5), StrokeStyle{0.5},
                       Paint::solid(dark ? RGBA{1, 1, 1, 0.2} : RGBA{0, 0, 0, 0.2}));
    }
    std::string value = data->text.get();
    bool prompt = value.empty();
    const std::string& shown = prompt ? (data->prompt.empty() ? data->label : data->prompt) : value;
    ui::TextStyle style = ui::LayoutEngine::textStyle(*e.env);
    FontSpec font = fontSpec(style);
    RGBA color = leafColor(e);
    double baseline = e.textLayout.firstBaseline > 0 ? e.textLayout.firstBaseline : f.height() / 2 + font.size * 0.35;
    // A prompt stands centred in a field narrower than it; a value starts
    // after the field's margin and scrolls.
    const double inset = prompt ? std::max(0.0, (f.width() - e.textLayout.size.width) / 2) : f.width() / 2;
    double x = f.minX() + std::min(inset, 6.0);
    // The insertion point of a focused field; an unfocused one shows its end.
    const auto characters = ui::codePoints(value);
    const std::size_t caret =
        std::min(e.record && e.record->caret ? *e.record->caret : characters.size(), characters.size());
    double caretX = 0;
    if (!prompt) {
        // A text wider than the field scrolls so that the insertion point
        // stays in view, the caret's room after it.
        constexpr double caretRoom = 2;
        std::string before;
        for (std::size_t i = 0; i < caret; ++i)
            before += characters[i];
        caretX = caret == characters.size() ? TextEngine::shared().lineWidth(shown, font)
                                            : TextEngine::shared().lineWidth(before, font);
        x = std::min(x, f.maxX() - caretRoom - caretX);
    }
    canvas_.save();
    canvas_.clip(Path().addRect(f));
    if (!shown.empty()) {
        RGBA ink = color;
        if (prompt) ink.alpha *= 0.45;
        TextEngine::shared().drawLine(canvas_, shown, font, ink, {x, f.minY() + baseline});
    }
    if (e.record && e.record->caret) {
        const double top = f.minY() + baseline - font.size * 0.92;
        canvas_.fill(Path().addRect({std::round((x + caretX) * 2) / 2, top, 1, font.size * 1.18}), Paint::solid(color));
    }
    canvas_.restore();
}

void Renderer::drawBackdrop(const Element& e) {
    const Rect& f = e.presented.frame;
    bool dark = e.env && e.env->appearance.isDark();
    if (auto glass = backdropValue<ui::GlassEffect>(e)) {
        // The newer systems' glass: a light refraction of what lies behind,
        // clearer for the clear style, with a bright rim along its edge.
        bool clear = glass->style == ui::GlassEffect::Style::clear;
        std::optional<RGBA> tint;
        if (glass->tint && e.env) tint = glass->tint->resolve(e.env->appearance);
        std::vector<double> look{1, glass->cornerRadius, double(clear)};
        if (tint) look.insert(look.end(), {tint->red, tint->green, tint->blue, tint->alpha});
        return drawKeptBackdrop(e, look, [&] {
            Path outline = Path().addRoundedRect(f, std::min(glass->cornerRadius, std::min(f.width(), f.height()) / 2));
            drawFrost(e, f, outline, clear ? 8 : 16, true, 1.8);
            RGBA wash = dark ? RGBA{0.12, 0.12, 0.14, clear ? 0.18 : 0.42} : RGBA{1, 1, 1, clear ? 0.16 : 0.44};
            canvas_.fill(outline, Paint::solid(wash));
            if (tint) canvas_.fill(outline, Paint::solid(*tint));
            canvas_.strokeInside(
                outline, StrokeStyle{1},
                Paint::linear(
                    {{{1, 1, 1, dark ? 0.32 : 0.7}, 0}, {{1, 1, 1, 0.08}, 0.5}, {{1, 1, 1, dark ? 0.16 : 0.3}, 1}},
                    {0.5, 0}, {0.5, 1}));
        });
    }
    if (auto blur = backdropValue<ui::VariableBlur>(e)) {
        // What this canvas holds under the view, blurred, shown through the mask.
        if (blur->mask.empty() || !(blur->radius > 0) || f.isEmpty()) return;
        std::vector<GradientStop> stops;
        const std::size_t n = blur->mask.size();
        for (std::size_t i = 0; i < n; i += std::max<std::size_t>(1, n / 16))
            stops.push_back({{0, 0, 0, blur->mask[i]}, n > 1 ? double(i) / double(n - 1) : 0});
        stops.push_back({{0, 0, 0, blur->mask.back()}, 1});
        canvas_.beginLayer();
        drawFrost(e, f, Path().addRect(f), blur->radius, false, 1);
        canvas_.beginMask();
        Paint mask = Paint::linear(stops, {0.5, 0}, {0.5, 1});
        mask.box = f;
        canvas_.fill(Path().addRect(f), mask);
        canvas_.endMaskedLayer();
        return;
    }
    if (auto material = backdropValue<ui::Material>(e)) {
        using T = ui::Material::Thickness;
        static constexpr double lightAlpha[] = {0.34, 0.48, 0.62, 0.74, 0.86};
        double alpha = lightAlpha[static_cast<int>(material->thickness)];
        return drawKeptBackdrop(e, {2, double(material->thickness)}, [&] {
            drawFrost(e, f, Path().addRect(f), material->thickness == T::ultraThin ? 18 : 24, true, 1.6);
            RGBA tint = dark ? RGBA{0.12, 0.12, 0.14, alpha} : RGBA{0.97, 0.97, 0.98, alpha};
            canvas_.fill(Path().addRect(f), Paint::solid(tint));
        });
    }
    const auto* effect = backdropValue<ui::VisualEffect>(e);
    using M = ui::VisualEffect::Material;
    M material = effect ? effect->material : M::popover;
    bool behind = !effect || effect->blendingMode == ui::VisualEffect::BlendingMode::behindWindow;
    double radius = material == M::hudWindow || material == M::fullScreenUI ? 30 : 22;
    auto draw = [&] {
        drawFrost(e, f, Path().addRect(f), radius, behind, 1.6);
        // The material's own tint, lighter where there is something to see through.
        RGBA tint = dark ? RGBA{0.14, 0.14, 0.16, 0.62} : RGBA{0.97, 0.97, 0.98, 0.58};
        if (material == M::hudWindow) tint = {0.1, 0.1, 0.1, 0.7};
        canvas_.fill(Path().addRect(f), Paint::solid(tint));
    };
    // Within the window the frost reads what this canvas holds so far.
    if (!behind) return draw();
    drawKeptBackdrop(e, {3, double(material)}, draw);
}

void Renderer::drawKeptBackdrop(const Element& e, const std::vector<double>& look, const std::function<void()>& draw) {
    // The backdrop is one layer, drawn free of every clip and composited
    // under them, whether it is kept or not: the clips' soft edges then fall
    // on its finished pixels alike.
    const Rect& f = e.presented.frame;
    const Rect area = f.insetBy(-1, -1);
    // A big backdrop costs its frost, fills and rim at full size: while
    // nothing of it and nothing behind the window changes, its finished
    // pixels are painted again.
    if (!kept_ || !kept_->backdropKey() || !backdrop_ || !backdrop_->canvas)
        return KeptLayers::drawWhole(canvas_, area, draw);
    bool dark = e.env && e.env->appearance.isDark();
    std::uint64_t key = *kept_->backdropKey();
    for (double v : {f.minX(), f.minY(), f.width(), f.height(), double(dark), backdrop_->origin.x, backdrop_->origin.y,
                     canvas_.scale()})
        key = mixHash(key, v);
    for (double v : look)
        key = mixHash(key, v);
    // The kept pixels hold the whole backdrop whatever part of it the damage lets through.
    kept_->paint(canvas_, e.identity, KeptReason::backdrop, key, area, draw);
}

void Renderer::drawFrost(const Element& e, const Rect& f, const Path& clip, double radius, bool behind,
                         double saturation) {
    Canvas& c = canvas_;
    if (f.isEmpty()) return;
    // A blur of what lies behind: the backdrop canvas when drawing a window
    // onto a screen (behind-window blending), or what this canvas already
    // holds (within-window blending).
    const Canvas* source = behind ? (backdrop_ ? backdrop_->canvas : nullptr) : &canvas_;
    Point origin = behind && backdrop_ ? backdrop_->origin : Point{0, 0};
    if (source == &canvas_) {
        // Within the window: what this canvas holds so far, in its own
        // coordinates (the current transform aside).
        origin = {0, 0};
    }
    Rect reach = source ? Rect(-origin.x, -origin.y, source->size().width, source->size().height) : Rect::null();
    if (!source || f.intersection(reach).isEmpty()) return;
    // Blur a margin around the frame too, but only of what the source
    // holds, so that its edges do not fade in transparency.
    double pad = std::ceil(radius * 1.5);
    Rect area = f.insetBy(-pad, -pad).intersection(reach);
    auto blurOf = [&] {
        auto scratch = std::make_shared<Canvas>(area.size, c.scale());
        scratch->drawCanvas(*source, {-(origin.x + area.minX()), -(origin.y + area.minY())});
        scratch->blur(Rect(0, 0, area.width(), area.height()), radius);
        scratch->adjustColors(Rect(0, 0, area.width(), area.height()), 0, saturation);
        return scratch;
    };
    std::shared_ptr<Canvas> blurred;
    // Only what lies behind the window can be known unchanged from its pixels:
    // this canvas holds the last frame's pixels outside the damage.
    if (kept_ && source != &canvas_) {
        Rect read(origin.x + area.minX(), origin.y + area.minY(), area.width(), area.height());
        std::uint64_t key = kept_->backdropKey() ? *kept_->backdropKey() : source->pixelKey(read);
        key = mixHash(mixHash(mixHash(key, radius), saturation), c.scale());
        blurred = kept_->frost(e.identity, key, area, c.scale(), blurOf);
    } else {
        blurred = blurOf();
    }
    c.save();
    c.clip(clip);
    c.drawCanvas(*blurred, area.origin);
    c.restore();
}

std::vector<const Element*> drawingOrder(const Element& e) {
    auto order = e.drawOrder();
    bool anyZ = std::any_of(order.begin(), order.end(), [](const Element* c) { return zIndexOf(c) != 0; });
    if (anyZ) std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return zIndexOf(a) < zIndexOf(b); });
    return order;
}

bool drawsStraightThrough(const Element& e) {
    // As `drawInPlace` draws it.
    const auto& t = e.presented.transition;
    if (e.presented.opacity * t.opacity < 1 || t.offsetX != 0 || t.offsetY != 0 || t.scale != 1 || isBackdrop(e))
        return false;
    if (const d::Effect* effect = e.effect()) {
        return !std::holds_alternative<d::ShadowEffect>(*effect) && !std::holds_alternative<d::BlurEffect>(*effect) &&
               !std::holds_alternative<d::BrightnessEffect>(*effect) &&
               !std::holds_alternative<d::SaturationEffect>(*effect) &&
               !std::holds_alternative<d::CompositingGroupEffect>(*effect) &&
               !std::holds_alternative<d::BlendModeEffect>(*effect) &&
               !std::holds_alternative<d::ScaleEffect>(*effect) &&
               !std::holds_alternative<d::RotationEffect>(*effect) && !std::holds_alternative<d::MaskEffect>(*effect);
    }
    return !ui::detail::traitsOf(e.kind).isLeaf;
}

void redrawDamage(Canvas& canvas, const std::vector<Rect>& damage, Point origin, std::optional<RGBA> background,
                  const std::function<void()>& draw) {
    if (damage.empty()) return;
    Path region;
    for (const Rect& r : damage)
        region.addRect(r.offsetBy(origin.x, origin.y));
    canvas.save();
    canvas.clip(region);
    canvas.clear(background.value_or(RGBA{0, 0, 0, 0}));
    draw();
    canvas.restore();
}

std::unique_ptr<Canvas> renderHost(ui::ViewHost& host, double scale, std::optional<RGBA> background) {
    host.update();
    auto canvas = std::make_unique<Canvas>(host.size(), scale);
    if (background) canvas->clear(*background);
    if (const Element* root = host.root()) Renderer(*canvas).draw(*root);
    return canvas;
}

bool writePng(ui::ViewHost& host, const std::string& path, double scale, std::optional<RGBA> background) {
    return renderHost(host, scale, background)->writePng(path);
}

}  // namespace pellucor::platform::render
