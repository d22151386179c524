/*
 * Draws small pictograms by dotted name from strokes and fills laid out in a unit square. A name
 * is first parsed: suffixes come off as flags, grid, battery and moon names are read for their
 * numbers or phase, and the rest is looked up in a fixed table of drawing functions. Drawing then
 * wraps the canvas, target box, colour and line width in a pen and hands it to the function found,
 * adding a circle or square around it or a battery or moon overlay where the name asks for one. A
 * name that yields nothing gets a crossed, dashed placeholder and goes once into a mutex-guarded
 * list, the one piece of changing state shared between calls.
 */
#include "platform/render/symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace pellucor::platform::render {

namespace {

// A glyph draws in a unit box mapped onto the symbol's box: strokes get the
// line width, fills the colour.
struct Pen {
    // Borrowed, so a pen must not outlive the canvas it was made for; here pens live no longer
    // than one draw.
    Canvas& canvas;
    Rect box;
    RGBA color;
    // In canvas units, not unit coordinates, so a glyph drawn into a smaller box keeps the same
    // stroke thickness.
    double line;
    // The name's ".fill" form: bodies are filled rather than outlined.
    bool filled = false;

    // Glyphs count v from the top, so "arrow.up" ends at v = 0.15. In a box at (10, 20) that is 40
    // wide and 20 high, at(0.5, 0.25) gives (30, 25).
    Point at(double u, double v) const { return {box.minX() + u * box.width(), box.minY() + v * box.height()}; }
    // Width and height scale separately, so in a box that is not square a circle given as equal w
    // and h comes out as an ellipse.
    Rect rect(double u, double v, double w, double h) const {
        return {at(u, v), Size(w * box.width(), h * box.height())};
    }
    // Round caps reach half a line width past the end points, which is why most glyph coordinates
    // keep some distance from 0 and 1. The keyboard glyph also relies on them to turn very short
    // strokes into dots.
    StrokeStyle style() const { return {.lineWidth = line, .lineCap = LineCap::round, .lineJoin = LineJoin::round}; }
    void stroke(const Path& p) const { canvas.stroke(p, style(), Paint::solid(color)); }
    void fill(const Path& p) const { canvas.fill(p, Paint::solid(color)); }
    // A body: filled in the ".fill" form, outlined otherwise.
    void body(const Path& p) const { filled ? fill(p) : stroke(p); }
    void dashed(const Path& p) const {
        StrokeStyle s = style();
        // Round caps would eat the gaps. With a line of 2 the dashes are 3.2 and the gaps 2.4;
        // caps adding 1 at both ends of a dash would leave just 0.4 open.
        s.lineCap = LineCap::butt;
        s.dash = {line * 1.6, line * 1.2};
        canvas.stroke(p, s, Paint::solid(color));
    }
    // Draws `hole` out of what `draw` leaves (a lock cut out of a filled shield).
    void cutOut(const std::function<void(const Pen&)>& draw, const std::function<void(const Pen&)>& hole) const {
        // The outer layer keeps the erasing local: blended straight onto the canvas, the hole
        // would also remove whatever had been drawn there before the symbol.
        canvas.beginLayer();
        draw(*this);
        canvas.beginLayer();
        // Erasing goes by the alpha of what is drawn, so the hole uses opaque black whatever the
        // pen's colour; a translucent colour would cut only part of the way through.
        hole(Pen{canvas, box, {0, 0, 0, 1}, line, filled});
        // The hole's layer is merged first and removes its shape from the layer below it, which
        // holds what `draw` left. The next call puts the remainder onto the canvas, so the two
        // ends must stay in this order.
        canvas.endLayer(1, BlendMode::destinationOut);
        canvas.endLayer();
    }
    // The same drawing in a smaller box inside this one (unit coordinates).
    Pen inside(double u, double v, double w, double h) const { return {canvas, rect(u, v, w, h), color, line, filled}; }
    // The points form a single path, so corners get round joins instead of separate capped pieces,
    // and a translucent colour does not darken where segments meet.
    void polyline(std::initializer_list<std::pair<double, double>> pts, bool closed = false) const {
        Path p;
        bool first = true;
        for (auto [u, v] : pts) {
            if (first)
                p.moveTo(at(u, v));
            else
                p.lineTo(at(u, v));
            first = false;
        }
        // Closing joins the last point to the first with a proper corner; without it the outline
        // would have two loose ends there.
        if (closed) p.close();
        stroke(p);
    }
};

using Glyph = std::function<void(const Pen&)>;

// The head is two barbs of length h, turned 0.6 radians (about 34 degrees) either side of the
// shaft. For a shaft from (0.15, 0.5) to (0.85, 0.5) with h = 0.28 the angle is 0 and the barbs
// end near (0.62, 0.66) and (0.62, 0.34). Angles are taken in unit coordinates, so a box that is
// not square skews the head along with the shaft.
void arrow(const Pen& pen, double u0, double v0, double u1, double v1, double h = 0.28) {
    pen.polyline({{u0, v0}, {u1, v1}});
    double a = std::atan2(v1 - v0, u1 - u0);
    pen.polyline({{u1 - h * std::cos(a - 0.6), v1 - h * std::sin(a - 0.6)},
                  {u1, v1},
                  {u1 - h * std::cos(a + 0.6), v1 - h * std::sin(a + 0.6)}});
}

void gridGlyph(const Pen& pen, int cols, int rows, bool filled) {
    // The gaps are taken off first and the rest is shared out, so the cells span the unit box
    // exactly. With 3 columns w = (1 - 0.16) / 3 = 0.28, the cells start at 0, 0.36 and 0.72, and
    // the last ends at 1. The result stays positive because parse() accepts fewer than 10 columns
    // or rows; at 9 a cell is still 0.04.
    double gap = 0.08, w = (1 - gap * (cols - 1)) / cols, h = (1 - gap * (rows - 1)) / rows;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            Path p = Path().addRoundedRect(pen.rect(c * (w + gap), r * (h + gap), w, h), pen.line, false);
            filled ? pen.fill(p) : pen.stroke(p);
        }
}

// The outline every window-shaped symbol shares.
Path windowOutline(const Pen& p) { return Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2); }

// A window outline with one part filled: `inset`, the part sits inside the
// rim; otherwise it fills the outline up to a dividing line.
Glyph halfGlyph(double u, double v, double w, double h, bool inset) {
    // Captures by value, since the returned function is kept in the glyph table long after the
    // arguments are gone.
    return [=](const Pen& p) {
        p.stroke(windowOutline(p));
        if (inset) {
            p.fill(Path().addRoundedRect(p.rect(u, v, w, h), p.line));
            return;
        }
        // The part is a plain rectangle, and without the clip its square corners would stick out
        // past the rounded corners of the outline. Save and restore keep the clip from cutting off
        // whatever is drawn next.
        p.canvas.save();
        p.canvas.clip(windowOutline(p));
        p.fill(Path().addRect(p.rect(u, v, w, h)));
        p.canvas.restore();
    };
}

// A palm and four fingers, upright in the unit box.
void hand(const Pen& p) {
    // The palm starts at v = 0.42. Filled fingers run down to 0.5 so they overlap it with no seam,
    // while outlined ones stop at 0.44, just past its upper edge. Moving the palm means moving
    // those limits too.
    p.body(Path().addRoundedRect(p.rect(0.22, 0.42, 0.58, 0.5), p.box.width() * 0.18));
    // Outlined, each finger is one stroke; filled, a capsule.
    for (auto [u, top] : {std::pair{0.24, 0.2}, {0.38, 0.08}, {0.52, 0.1}, {0.66, 0.2}})
        p.filled ? p.fill(Path().addCapsule(p.rect(u, top, 0.11, 0.5 - top)))
                 : p.polyline({{u + 0.055, top + 0.05}, {u + 0.055, 0.44}});
    // The thumb. Filled, it is a four-sided shape whose two inner corners, at u = 0.78 and 0.72,
    // lie within the palm, which ends at 0.8, so the two merge; outlined, a single slanted stroke
    // does.
    if (p.filled)
        p.fill(Path()
                   .moveTo(p.at(0.78, 0.72))
                   .lineTo(p.at(0.92, 0.48))
                   .lineTo(p.at(0.84, 0.44))
                   .lineTo(p.at(0.72, 0.6))
                   .close());
    else
        p.polyline({{0.8, 0.66}, {0.92, 0.48}});
}

// A rectangle in front of another, of which only the top and right edges show.
void rectangleOnRectangle(const Pen& p) {
    // Nothing is hidden or erased here: the rear rectangle is drawn as just the two edges that
    // clear the front one, which covers u 0.05 to 0.7 and v 0.3 to 0.9. The glyphs that add a
    // title line or a plus place it by those front coordinates.
    p.polyline({{0.3, 0.1}, {0.95, 0.1}, {0.95, 0.62}});
    p.stroke(Path().addRoundedRect(p.rect(0.05, 0.3, 0.65, 0.6), p.line * 1.5));
}

// A circle of arrows: an arc from `from` radians through `sweep`, with a
// head at its end, about the unit point (cu, cv).
void circlingArrow(const Pen& p, double cu, double cv, double r, double from, double sweep) {
    // The arc is approximated by 24 straight segments. The loop runs to `steps` inclusive, so the
    // last point lies at from + sweep, where the head is placed.
    Path arc;
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double a = from + i * sweep / steps;
        Point q = p.at(cu + r * std::cos(a), cv + r * std::sin(a));
        i == 0 ? arc.moveTo(q) : arc.lineTo(q);
    }
    p.stroke(arc);
    // The head points along the direction of travel, a quarter turn on from the radius at the end
    // point: forward for a positive sweep, backward for a negative one. With v counted downward, a
    // positive sweep runs clockwise.
    double end = from + sweep, dir = end + (sweep > 0 ? M_PI / 2 : -M_PI / 2), h = 0.2;
    double eu = cu + r * std::cos(end), ev = cv + r * std::sin(end);
    p.polyline({{eu - h * std::cos(dir - 0.6), ev - h * std::sin(dir - 0.6)},
                {eu, ev},
                {eu - h * std::cos(dir + 0.6), ev - h * std::sin(dir + 0.6)}});
}

// A shield: flat top, sides curving to a point below.
Path shield(const Pen& p) {
    // The left side mirrors the right about u = 0.5 (0.88 against 0.12, 0.65 against 0.35), so a
    // change to one control point needs its twin changed as well.
    return Path()
        .moveTo(p.at(0.5, 0.05))
        .curveTo(p.at(0.65, 0.14), p.at(0.8, 0.17), p.at(0.88, 0.17))
        .curveTo(p.at(0.9, 0.6), p.at(0.75, 0.82), p.at(0.5, 0.95))
        .curveTo(p.at(0.25, 0.82), p.at(0.1, 0.6), p.at(0.12, 0.17))
        .curveTo(p.at(0.2, 0.17), p.at(0.35, 0.14), p.at(0.5, 0.05))
        .close();
}

// The table is built on first use and is deliberately not freed, so pointers to its entries stay
// valid for the rest of the program. parse() takes suffixes off before looking here, so a key
// ending in ".fill", ".circle" or ".square", or one beginning with "battery." or "moonphase.",
// would not be found. A glyph changes with ".fill" only if it calls body() or reads `filled`; the
// others look the same in both forms.
const std::map<std::string, Glyph, std::less<>>& glyphs() {
    static const auto* table = new std::map<std::string, Glyph, std::less<>>{
        // Window halves: the outline with the named half filled, to its
        // rim or inset within it.
        {"rectangle.lefthalf", halfGlyph(0.05, 0.15, 0.45, 0.7, false)},
        {"rectangle.righthalf", halfGlyph(0.5, 0.15, 0.45, 0.7, false)},
        {"rectangle.tophalf", halfGlyph(0.05, 0.15, 0.9, 0.35, false)},
        {"rectangle.bottomhalf", halfGlyph(0.05, 0.5, 0.9, 0.35, false)},
        {"rectangle.lefthalf.inset.filled", halfGlyph(0.12, 0.22, 0.36, 0.56, true)},
        {"rectangle.righthalf.inset.filled", halfGlyph(0.52, 0.22, 0.36, 0.56, true)},
        {"rectangle.tophalf.inset.filled", halfGlyph(0.12, 0.22, 0.76, 0.26, true)},
        {"rectangle.bottomhalf.inset.filled", halfGlyph(0.12, 0.52, 0.76, 0.26, true)},
        // Splits of a window or a square, and one with a slash across it.
        {"rectangle.split.2x2",
         [](const Pen& p) {
             p.stroke(windowOutline(p));
             p.polyline({{0.5, 0.15}, {0.5, 0.85}});
             p.polyline({{0.05, 0.5}, {0.95, 0.5}});
         }},
        {"rectangle.split.2x1",
         [](const Pen& p) {
             p.stroke(windowOutline(p));
             p.polyline({{0.5, 0.15}, {0.5, 0.85}});
         }},
        {"rectangle.split.2x1.slash",
         [](const Pen& p) {
             p.stroke(windowOutline(p));
             p.polyline({{0.5, 0.15}, {0.5, 0.85}});
             p.polyline({{0.1, 0.95}, {0.9, 0.05}});
         }},
        {"square.split.2x1",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.1, 0.1, 0.8, 0.8), p.line * 2));
             p.polyline({{0.5, 0.1}, {0.5, 0.9}});
         }},
        {"rectangle.dashed", [](const Pen& p) { p.dashed(windowOutline(p)); }},
        {"app.dashed",
         [](const Pen& p) { p.dashed(Path().addRoundedRect(p.rect(0.1, 0.1, 0.8, 0.8), p.box.width() * 0.22)); }},
        // Stage Manager's windows: three of different sizes, off any grid.
        {"rectangle.3.offgrid",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.04, 0.22, 0.5, 0.48), p.line));
             p.stroke(Path().addRoundedRect(p.rect(0.64, 0.1, 0.32, 0.3), p.line));
             p.stroke(Path().addRoundedRect(p.rect(0.5, 0.56, 0.42, 0.32), p.line));
         }},
        {"macwindow.on.rectangle",
         [](const Pen& p) {
             rectangleOnRectangle(p);
             p.polyline({{0.05, 0.45}, {0.7, 0.45}});
         }},
        {"plus.rectangle.on.rectangle",
         [](const Pen& p) {
             rectangleOnRectangle(p);
             p.polyline({{0.375, 0.44}, {0.375, 0.76}});
             p.polyline({{0.22, 0.6}, {0.53, 0.6}});
         }},
        // Several apps: squares stacked upward in depth, the front one whole.
        {"square.stack.3d.up",
         [](const Pen& p) {
             p.polyline({{0.26, 0.12}, {0.74, 0.12}});
             p.polyline({{0.18, 0.26}, {0.82, 0.26}});
             p.body(Path().addRoundedRect(p.rect(0.1, 0.4, 0.8, 0.52), p.line * 1.5));
         }},
        {"rectangle.3.group",
         [](const Pen& p) {
             for (double u : {0.05, 0.37, 0.69})
                 p.stroke(Path().addRoundedRect(p.rect(u, 0.25, 0.26, 0.5), p.line));
         }},
        {"gearshape",
         [](const Pen& p) {
             // Sixteen points, 22.5 degrees apart, alternate between radius 0.46 and 0.34, which
             // gives a star outline with eight teeth.
             Path teeth;
             for (int i = 0; i < 16; ++i) {
                 double a = i * M_PI / 8, r = i % 2 ? 0.34 : 0.46;
                 Point q = p.at(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
                 i == 0 ? teeth.moveTo(q) : teeth.lineTo(q);
             }
             teeth.close();
             Path hub = Path().addEllipse(p.rect(0.37, 0.37, 0.26, 0.26));
             if (!p.filled) {
                 p.stroke(teeth);
                 p.stroke(hub);
                 return;
             }
             // The hub's outline is copied into the same path as the teeth, so that one fill call
             // sees both. Filling them one after the other would just paint the hub over in the
             // same colour and leave no opening.
             for (const auto& op : hub.ops()) {
                 if (op.kind == Path::Op::Kind::move) teeth.moveTo(op.p[0]);
                 if (op.kind == Path::Op::Kind::line) teeth.lineTo(op.p[0]);
                 if (op.kind == Path::Op::Kind::curve) teeth.curveTo(op.p[0], op.p[1], op.p[2]);
                 if (op.kind == Path::Op::Kind::close) teeth.close();
             }
             p.canvas.fill(teeth, Paint::solid(p.color), true);
         }},
        {"display",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.12, 0.9, 0.6), p.line * 2));
             p.polyline({{0.5, 0.72}, {0.5, 0.86}});
             p.polyline({{0.3, 0.88}, {0.7, 0.88}});
         }},
        {"headphones",
         [](const Pen& p) {
             Path band;
             // Angles from pi to two pi have a negative sine, so the band arches upward. It ends
             // at (0.12, 0.55) and (0.88, 0.55), inside the two filled cups, which hide its ends.
             for (int i = 0; i <= 16; ++i) {
                 double a = M_PI + i * (M_PI / 16);
                 Point q = p.at(0.5 + 0.38 * std::cos(a), 0.55 + 0.42 * std::sin(a));
                 i == 0 ? band.moveTo(q) : band.lineTo(q);
             }
             p.stroke(band);
             p.fill(Path().addRoundedRect(p.rect(0.08, 0.52, 0.2, 0.36), p.line));
             p.fill(Path().addRoundedRect(p.rect(0.72, 0.52, 0.2, 0.36), p.line));
         }},
        {"airpod",  // one earbud: a head and its stem
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.3, 0.08, 0.36, 0.34)));
             p.polyline({{0.56, 0.4}, {0.56, 0.92}});
         }},
        {"airpodpro",
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.28, 0.08, 0.4, 0.36)));
             p.polyline({{0.56, 0.42}, {0.56, 0.8}});
         }},
        {"airpods",
         [](const Pen& p) {
             // Both buds are the same drawing moved sideways by 0.46, with the stem 0.22 in from
             // the left of its bud.
             for (double u : {0.08, 0.54}) {
                 p.stroke(Path().addEllipse(p.rect(u, 0.1, 0.3, 0.28)));
                 p.polyline({{u + 0.22, 0.38}, {u + 0.22, 0.9}});
             }
         }},
        {"earbuds",
         [](const Pen& p) { p.stroke(Path().addRoundedRect(p.rect(0.12, 0.25, 0.76, 0.55), p.box.width() * 0.2)); }},
        {"antenna.radiowaves.left.and.right",
         [](const Pen& p) {
             p.fill(Path().addEllipse(p.rect(0.43, 0.3, 0.14, 0.14)));
             p.polyline({{0.5, 0.44}, {0.5, 0.92}});
             p.polyline({{0.3, 0.15}, {0.2, 0.37}, {0.3, 0.59}});
             p.polyline({{0.7, 0.15}, {0.8, 0.37}, {0.7, 0.59}});
         }},
        {"dot.radiowaves.left.and.right",
         [](const Pen& p) {
             p.fill(Path().addEllipse(p.rect(0.42, 0.42, 0.16, 0.16)));
             p.polyline({{0.3, 0.28}, {0.22, 0.5}, {0.3, 0.72}});
             p.polyline({{0.7, 0.28}, {0.78, 0.5}, {0.7, 0.72}});
         }},
        {"arrow.triangle.branch",
         [](const Pen& p) {
             p.polyline({{0.3, 0.92}, {0.3, 0.1}});
             p.polyline({{0.3, 0.6}, {0.72, 0.3}, {0.72, 0.1}});
             p.polyline({{0.58, 0.22}, {0.72, 0.08}, {0.86, 0.22}});
         }},
        {"arrow.triangle.merge",
         [](const Pen& p) {
             p.polyline({{0.25, 0.92}, {0.25, 0.7}, {0.5, 0.4}, {0.5, 0.1}});
             p.polyline({{0.75, 0.92}, {0.75, 0.7}, {0.5, 0.4}});
             p.polyline({{0.36, 0.22}, {0.5, 0.08}, {0.64, 0.22}});
         }},
        {"arrow.uturn.backward",
         [](const Pen& p) {
             p.polyline({{0.2, 0.35}, {0.65, 0.35}, {0.85, 0.55}, {0.65, 0.8}, {0.35, 0.8}});
             p.polyline({{0.35, 0.18}, {0.18, 0.35}, {0.35, 0.52}});
         }},
        {"cable.connector",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.3, 0.3, 0.4, 0.4), p.line));
             p.polyline({{0.02, 0.5}, {0.3, 0.5}});
             p.polyline({{0.7, 0.42}, {0.9, 0.42}});
             p.polyline({{0.7, 0.58}, {0.9, 0.58}});
         }},
        {"character.cursor.ibeam",
         [](const Pen& p) {
             p.polyline({{0.1, 0.85}, {0.35, 0.15}, {0.6, 0.85}});
             p.polyline({{0.2, 0.6}, {0.5, 0.6}});
             p.polyline({{0.8, 0.12}, {0.8, 0.88}});
         }},
        {"heart",
         [](const Pen& p) {
             p.fill(Path()
                        .moveTo(p.at(0.5, 0.9))
                        .curveTo(p.at(0.1, 0.6), p.at(0.0, 0.3), p.at(0.25, 0.15))
                        .curveTo(p.at(0.38, 0.08), p.at(0.48, 0.18), p.at(0.5, 0.3))
                        .curveTo(p.at(0.52, 0.18), p.at(0.62, 0.08), p.at(0.75, 0.15))
                        .curveTo(p.at(1.0, 0.3), p.at(0.9, 0.6), p.at(0.5, 0.9))
                        .close());
         }},
        // A brush with a pointed tip, held at a slant.
        {"paintbrush.pointed",
         [](const Pen& p) {
             p.polyline({{0.92, 0.08}, {0.56, 0.44}});
             // The short collar crosses the handle at right angles close to its lower end, between
             // handle and bristles.
             p.stroke(Path().moveTo(p.at(0.5, 0.4)).lineTo(p.at(0.6, 0.5)));
             p.body(Path()
                        .moveTo(p.at(0.46, 0.46))
                        .curveTo(p.at(0.6, 0.6), p.at(0.45, 0.75), p.at(0.06, 0.94))
                        .curveTo(p.at(0.25, 0.55), p.at(0.4, 0.4), p.at(0.46, 0.46))
                        .close());
         }},
        {"heart.text",
         [](const Pen& p) {
             // Repeats the "heart" outline through a pen half the size, so its coordinates match
             // that glyph's: small.at(0.5, 0.9) lands at (0.25, 0.5) in the full box. The text
             // lines below use the full pen and go around it.
             Pen small = p.inside(0.0, 0.05, 0.5, 0.5);
             small.fill(Path()
                            .moveTo(small.at(0.5, 0.9))
                            .curveTo(small.at(0.1, 0.6), small.at(0.0, 0.3), small.at(0.25, 0.15))
                            .curveTo(small.at(0.38, 0.08), small.at(0.48, 0.18), small.at(0.5, 0.3))
                            .curveTo(small.at(0.52, 0.18), small.at(0.62, 0.08), small.at(0.75, 0.15))
                            .curveTo(small.at(1.0, 0.3), small.at(0.9, 0.6), small.at(0.5, 0.9))
                            .close());
             p.polyline({{0.62, 0.3}, {0.95, 0.3}});
             p.polyline({{0.05, 0.72}, {0.95, 0.72}});
             p.polyline({{0.05, 0.92}, {0.7, 0.92}});
         }},
        {"paintbrush",
         [](const Pen& p) {
             p.polyline({{0.9, 0.1}, {0.45, 0.55}});
             p.fill(Path().addEllipse(p.rect(0.12, 0.52, 0.34, 0.34)));
         }},
        {"pencil",
         [](const Pen& p) {
             p.polyline({{0.2, 0.8}, {0.75, 0.25}, {0.85, 0.35}, {0.3, 0.9}, {0.15, 0.92}, {0.2, 0.8}}, true);
         }},
        {"powerplug",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.25, 0.3, 0.5, 0.35), p.line * 2));
             p.polyline({{0.38, 0.08}, {0.38, 0.3}});
             p.polyline({{0.62, 0.08}, {0.62, 0.3}});
             p.polyline({{0.5, 0.65}, {0.5, 0.94}});
         }},
        {"timer",
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.12, 0.16, 0.76, 0.76)));
             p.polyline({{0.5, 0.54}, {0.68, 0.36}});
             p.polyline({{0.4, 0.05}, {0.6, 0.05}});
         }},
        {"video",
         [](const Pen& p) {
             p.fill(Path().addRoundedRect(p.rect(0.05, 0.25, 0.6, 0.5), p.line * 2));
             p.fill(Path().moveTo(p.at(0.68, 0.5)).lineTo(p.at(0.95, 0.28)).lineTo(p.at(0.95, 0.72)).close());
         }},
        {"photo",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2));
             p.polyline({{0.12, 0.75}, {0.38, 0.48}, {0.58, 0.68}, {0.72, 0.55}, {0.88, 0.72}});
             p.fill(Path().addEllipse(p.rect(0.62, 0.26, 0.12, 0.12)));
         }},
        {"text.below.photo",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.15, 0.05, 0.7, 0.55), p.line * 2));
             p.polyline({{0.2, 0.75}, {0.8, 0.75}});
             p.polyline({{0.3, 0.9}, {0.7, 0.9}});
         }},
        {"checkmark",
         [](const Pen& p) {
             p.polyline({{0.15, 0.55}, {0.4, 0.8}, {0.85, 0.2}});
         }},
        {"xmark",
         [](const Pen& p) {
             p.polyline({{0.2, 0.2}, {0.8, 0.8}});
             p.polyline({{0.8, 0.2}, {0.2, 0.8}});
         }},
        {"plus",
         [](const Pen& p) {
             p.polyline({{0.5, 0.15}, {0.5, 0.85}});
             p.polyline({{0.15, 0.5}, {0.85, 0.5}});
         }},
        {"minus",
         [](const Pen& p) {
             p.polyline({{0.15, 0.5}, {0.85, 0.5}});
         }},
        {"chevron.right",
         [](const Pen& p) {
             p.polyline({{0.35, 0.15}, {0.7, 0.5}, {0.35, 0.85}});
         }},
        {"chevron.left",
         [](const Pen& p) {
             p.polyline({{0.65, 0.15}, {0.3, 0.5}, {0.65, 0.85}});
         }},
        {"chevron.up",
         [](const Pen& p) {
             p.polyline({{0.15, 0.65}, {0.5, 0.3}, {0.85, 0.65}});
         }},
        {"chevron.down",
         [](const Pen& p) {
             p.polyline({{0.15, 0.35}, {0.5, 0.7}, {0.85, 0.35}});
         }},
        {"chevron.up.chevron.down",
         [](const Pen& p) {
             p.polyline({{0.25, 0.38}, {0.5, 0.15}, {0.75, 0.38}});
             p.polyline({{0.25, 0.62}, {0.5, 0.85}, {0.75, 0.62}});
         }},
        {"arrow.up", [](const Pen& p) { arrow(p, 0.5, 0.85, 0.5, 0.15); }},
        {"arrow.down", [](const Pen& p) { arrow(p, 0.5, 0.15, 0.5, 0.85); }},
        {"arrow.left", [](const Pen& p) { arrow(p, 0.85, 0.5, 0.15, 0.5); }},
        {"arrow.right", [](const Pen& p) { arrow(p, 0.15, 0.5, 0.85, 0.5); }},
        // Larger and smaller: corner arrows pointing out, or in.
        {"arrow.up.left.and.arrow.down.right",
         [](const Pen& p) {
             // These shafts are about 0.45 long, so the head is shortened from the default 0.28 to
             // keep a visible length of shaft behind it.
             arrow(p, 0.42, 0.42, 0.1, 0.1, 0.24);
             arrow(p, 0.58, 0.58, 0.9, 0.9, 0.24);
         }},
        {"arrow.down.right.and.arrow.up.left",
         [](const Pen& p) {
             arrow(p, 0.08, 0.08, 0.4, 0.4, 0.24);
             arrow(p, 0.92, 0.92, 0.6, 0.6, 0.24);
         }},
        // To the next or previous display: an arrow up to an edge.
        {"arrow.right.to.line",
         [](const Pen& p) {
             arrow(p, 0.08, 0.5, 0.7, 0.5);
             p.polyline({{0.9, 0.15}, {0.9, 0.85}});
         }},
        {"arrow.left.to.line",
         [](const Pen& p) {
             arrow(p, 0.92, 0.5, 0.3, 0.5);
             p.polyline({{0.1, 0.15}, {0.1, 0.85}});
         }},
        {"arrow.left.and.right",
         [](const Pen& p) {
             arrow(p, 0.5, 0.5, 0.1, 0.5);
             arrow(p, 0.5, 0.5, 0.9, 0.5);
         }},
        {"arrow.up.and.down.and.arrow.left.and.right",
         [](const Pen& p) {
             // Four heads share the box, so they are smaller. At the default 0.28 a barb of the
             // left arrow would end near (0.31, 0.34) and one of the upward arrow near (0.34,
             // 0.31), almost touching; at 0.18 they end near (0.23, 0.40) and (0.40, 0.23).
             arrow(p, 0.5, 0.5, 0.08, 0.5, 0.18);
             arrow(p, 0.5, 0.5, 0.92, 0.5, 0.18);
             arrow(p, 0.5, 0.5, 0.5, 0.08, 0.18);
             arrow(p, 0.5, 0.5, 0.5, 0.92, 0.18);
         }},
        {"arrow.clockwise",
         [](const Pen& p) {
             Path arc;
             for (int i = 0; i <= 24; ++i) {
                 // Begins at the top and turns through 1.6 pi, or 288 degrees, which leaves 72
                 // degrees of the circle open at the upper left.
                 double a = -M_PI / 2 + i * (1.6 * M_PI / 24);
                 Point q = p.at(0.5 + 0.35 * std::cos(a), 0.5 + 0.35 * std::sin(a));
                 i == 0 ? arc.moveTo(q) : arc.lineTo(q);
             }
             p.stroke(arc);
             p.polyline({{0.4, 0.05}, {0.52, 0.15}, {0.4, 0.27}});
         }},
        {"arrow.triangle.2.circlepath",
         [](const Pen& p) {
             // Two arcs half a turn apart: 1.1 pi to 1.85 pi, and 0.1 pi to 0.85 pi. That leaves a
             // gap of a quarter pi before the start of either arc, which makes room for the heads.
             circlingArrow(p, 0.5, 0.5, 0.38, M_PI * 1.1, M_PI * 0.75);
             circlingArrow(p, 0.5, 0.5, 0.38, M_PI * 0.1, M_PI * 0.75);
         }},
        {"power",
         [](const Pen& p) {
             Path arc;
             for (int i = 0; i <= 24; ++i) {
                 // Leaves 1.1 radians open, centred on the top, for the upright bar. At radius
                 // 0.36 the arc's ends stand 0.36 * sin(0.55), about 0.19, to either side of the
                 // bar.
                 double a = -M_PI / 2 + 0.55 + i * ((2 * M_PI - 1.1) / 24);
                 Point q = p.at(0.5 + 0.36 * std::cos(a), 0.55 + 0.36 * std::sin(a));
                 i == 0 ? arc.moveTo(q) : arc.lineTo(q);
             }
             p.stroke(arc);
             p.polyline({{0.5, 0.08}, {0.5, 0.5}});
         }},
        {"magnifyingglass",
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.1, 0.1, 0.55, 0.55)));
             p.polyline({{0.6, 0.6}, {0.9, 0.9}});
         }},
        {"info",
         [](const Pen& p) {
             p.fill(Path().addEllipse(p.rect(0.44, 0.18, 0.12, 0.12)));
             p.polyline({{0.5, 0.42}, {0.5, 0.8}});
         }},
        {"exclamationmark",
         [](const Pen& p) {
             p.polyline({{0.5, 0.18}, {0.5, 0.6}});
             p.fill(Path().addEllipse(p.rect(0.44, 0.72, 0.12, 0.12)));
         }},
        {"keyboard",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.22, 0.9, 0.56), p.line * 2));
             // A key is a stroke merely 0.02 long, which the round caps turn into a dot roughly as
             // wide as the line. With butt caps the keys would shrink to slivers.
             for (double u : {0.22, 0.4, 0.58, 0.76})
                 p.polyline({{u, 0.4}, {u + 0.02, 0.4}});
             p.polyline({{0.3, 0.62}, {0.7, 0.62}});
         }},
        {"lock.shield",
         [](const Pen& p) {
             // Draws with the pen it is handed rather than with p, because it serves twice: in the
             // symbol's colour on an outlined shield, and in opaque black as the hole in a filled
             // one.
             auto lock = [](const Pen& q) {
                 Pen l = q.inside(0.3, 0.28, 0.4, 0.44);
                 l.fill(Path().addRoundedRect(l.rect(0.1, 0.45, 0.8, 0.5), l.line * 0.5));
                 l.polyline({{0.28, 0.45}, {0.28, 0.25}, {0.5, 0.08}, {0.72, 0.25}, {0.72, 0.45}});
             };
             if (!p.filled) {
                 p.stroke(shield(p));
                 lock(p);
                 return;
             }
             // On a filled shield a lock in the same colour would vanish, so it is cut out and the
             // background shows through.
             p.cutOut([](const Pen& q) { q.fill(shield(q)); }, lock);
         }},
        {"clock.arrow.circlepath",
         [](const Pen& p) {
             // The sweep of 1.75 pi leaves an eighth of the circle open ahead of the arrowhead.
             // The hands meet at u = 0.54 to match the arc's centre.
             circlingArrow(p, 0.54, 0.5, 0.4, M_PI * 0.95, M_PI * 1.75);
             p.polyline({{0.54, 0.3}, {0.54, 0.52}, {0.7, 0.62}});
         }},
        {"lock",
         [](const Pen& p) {
             p.fill(Path().addRoundedRect(p.rect(0.2, 0.45, 0.6, 0.45), p.line));
             p.polyline({{0.32, 0.45}, {0.32, 0.28}, {0.5, 0.12}, {0.68, 0.28}, {0.68, 0.45}});
         }},
        {"rectangle", [](const Pen& p) { p.stroke(Path().addRoundedRect(p.rect(0.05, 0.2, 0.9, 0.6), p.line * 2)); }},
        {"square", [](const Pen& p) { p.stroke(Path().addRoundedRect(p.rect(0.1, 0.1, 0.8, 0.8), p.line * 2)); }},
        {"app",
         [](const Pen& p) { p.stroke(Path().addRoundedRect(p.rect(0.1, 0.1, 0.8, 0.8), p.box.width() * 0.22)); }},
        {"macwindow",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2));
             p.polyline({{0.05, 0.32}, {0.95, 0.32}});
         }},
        {"menubar.rectangle",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2));
             p.fill(Path().addRect(p.rect(0.05, 0.15, 0.9, 0.14)));
         }},
        {"sidebar.right",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2));
             p.polyline({{0.65, 0.15}, {0.65, 0.85}});
         }},
        {"laptopcomputer",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.15, 0.2, 0.7, 0.48), p.line));
             p.polyline({{0.02, 0.8}, {0.98, 0.8}});
         }},
        {"doc",
         [](const Pen& p) {
             p.polyline({{0.22, 0.08}, {0.6, 0.08}, {0.8, 0.28}, {0.8, 0.92}, {0.22, 0.92}}, true);
         }},
        {"doc.text",
         [](const Pen& p) {
             p.polyline({{0.22, 0.08}, {0.6, 0.08}, {0.8, 0.28}, {0.8, 0.92}, {0.22, 0.92}}, true);
             for (double v : {0.45, 0.6, 0.75})
                 p.polyline({{0.34, v}, {0.68, v}});
         }},
        {"list.bullet",
         [](const Pen& p) {
             for (double v : {0.25, 0.5, 0.75}) {
                 // The dot is 0.1 high, so it starts 0.05 above v to sit centred on its line.
                 p.fill(Path().addEllipse(p.rect(0.08, v - 0.05, 0.1, 0.1)));
                 p.polyline({{0.32, v}, {0.92, v}});
             }
         }},
        {"checklist",
         [](const Pen& p) {
             for (double v : {0.28, 0.72}) {
                 p.polyline({{0.06, v}, {0.14, v + 0.08}, {0.26, v - 0.1}});
                 p.polyline({{0.4, v}, {0.94, v}});
             }
         }},
        {"terminal",
         [](const Pen& p) {
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.15, 0.9, 0.7), p.line * 2));
             p.polyline({{0.2, 0.35}, {0.35, 0.5}, {0.2, 0.65}});
             p.polyline({{0.45, 0.65}, {0.7, 0.65}});
         }},
        {"play",
         [](const Pen& p) {
             p.fill(Path().moveTo(p.at(0.25, 0.12)).lineTo(p.at(0.85, 0.5)).lineTo(p.at(0.25, 0.88)).close());
         }},
        {"stop", [](const Pen& p) { p.fill(Path().addRoundedRect(p.rect(0.2, 0.2, 0.6, 0.6), p.line)); }},
        {"forward",
         [](const Pen& p) {
             p.fill(Path().moveTo(p.at(0.05, 0.2)).lineTo(p.at(0.5, 0.5)).lineTo(p.at(0.05, 0.8)).close());
             p.fill(Path().moveTo(p.at(0.5, 0.2)).lineTo(p.at(0.95, 0.5)).lineTo(p.at(0.5, 0.8)).close());
         }},
        {"backward",
         [](const Pen& p) {
             p.fill(Path().moveTo(p.at(0.95, 0.2)).lineTo(p.at(0.5, 0.5)).lineTo(p.at(0.95, 0.8)).close());
             p.fill(Path().moveTo(p.at(0.5, 0.2)).lineTo(p.at(0.05, 0.5)).lineTo(p.at(0.5, 0.8)).close());
         }},
        {"wifi",
         [](const Pen& p) {
             // Three arcs about the same point near the bottom, reaching 0.8 radians to either
             // side of straight up. The largest, with radius 0.45, peaks at v = 0.37 and spans u
             // from about 0.18 to 0.82.
             for (double r : {0.15, 0.3, 0.45}) {
                 Path arc;
                 for (int i = 0; i <= 12; ++i) {
                     double a = -M_PI / 2 - 0.8 + i * (1.6 / 12);
                     Point q = p.at(0.5 + r * std::cos(a), 0.82 + r * std::sin(a));
                     i == 0 ? arc.moveTo(q) : arc.lineTo(q);
                 }
                 p.stroke(arc);
             }
         }},
        {"hand.raised", hand},
        {"hand.wave",
         [](const Pen& p) {
             // Only the hand is tilted, about a point near its wrist. The two motion strokes come
             // after the restore because their coordinates are meant for the upright box.
             p.canvas.save();
             p.canvas.rotateAbout(-0.35, p.at(0.5, 0.9));
             hand(p.inside(0.12, 0.12, 0.8, 0.8));
             p.canvas.restore();
             p.polyline({{0.86, 0.08}, {0.96, 0.22}});
             p.polyline({{0.06, 0.62}, {0.12, 0.8}});
         }},
        // A finger drawing a stroke.
        {"hand.draw",
         [](const Pen& p) {
             hand(p.inside(0.4, 0.0, 0.6, 0.62));
             p.stroke(Path()
                          .moveTo(p.at(0.05, 0.78))
                          .curveTo(p.at(0.2, 0.6), p.at(0.3, 0.95), p.at(0.45, 0.8))
                          .curveTo(p.at(0.55, 0.7), p.at(0.62, 0.9), p.at(0.75, 0.82)));
         }},
        // The Option key's sign: a switch that turns aside.
        {"option",
         [](const Pen& p) {
             p.polyline({{0.08, 0.25}, {0.34, 0.25}, {0.66, 0.75}, {0.92, 0.75}});
             p.polyline({{0.6, 0.25}, {0.92, 0.25}});
         }},
        {"accessibility",
         [](const Pen& p) {
             p.fill(Path().addEllipse(p.rect(0.42, 0.05, 0.16, 0.16)));
             p.polyline({{0.15, 0.32}, {0.85, 0.32}});
             p.polyline({{0.5, 0.32}, {0.5, 0.6}, {0.3, 0.92}});
             p.polyline({{0.5, 0.6}, {0.7, 0.92}});
         }},
        {"clock",
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.08, 0.08, 0.84, 0.84)));
             p.polyline({{0.5, 0.25}, {0.5, 0.5}, {0.68, 0.62}});
         }},
        {"wind",
         [](const Pen& p) {
             p.polyline({{0.05, 0.35}, {0.7, 0.35}, {0.8, 0.25}});
             p.polyline({{0.05, 0.55}, {0.85, 0.55}});
             p.polyline({{0.05, 0.75}, {0.6, 0.75}, {0.7, 0.85}});
         }},
        {"battery",
         [](const Pen& p) {
             // Symbols::draw() lays the charge bar inside this outline at u 0.1 to 0.8 and v 0.34
             // to 0.66. Those numbers are tied to this rectangle, so change them together.
             p.stroke(Path().addRoundedRect(p.rect(0.05, 0.28, 0.8, 0.44), p.line * 1.5));
             p.fill(Path().addRect(p.rect(0.88, 0.42, 0.07, 0.16)));
         }},
        {"moon", [](const Pen& p) { p.body(Path().addEllipse(p.rect(0.1, 0.1, 0.8, 0.8))); }},
        // A compass: the ring and its needle, one half filled.
        {"safari",
         [](const Pen& p) {
             p.stroke(Path().addEllipse(p.rect(0.06, 0.06, 0.88, 0.88)));
             p.fill(Path().moveTo(p.at(0.68, 0.32)).lineTo(p.at(0.56, 0.56)).lineTo(p.at(0.44, 0.44)).close());
             p.polyline({{0.44, 0.44}, {0.32, 0.68}, {0.56, 0.56}}, true);
         }},
    };
    return *table;
}

// Guards the list returned by unknownList(), since symbols may be drawn from more than one thread.
std::mutex unknownMutex;
// Hands out the list itself, so the caller must hold unknownMutex for as long as it uses the
// reference.
std::vector<std::string>& unknownList() {
    static std::vector<std::string> names;
    return names;
}

// What a symbol name asks for. With no glyph, no grid and a base other than "circle", the name is
// unknown.
struct Parsed {
    // Points into the table of glyphs(), which lasts as long as the program, so there is nothing
    // to free.
    const Glyph* glyph = nullptr;
    std::string base;
    bool circle = false, square = false, fill = false;
    // Above zero only for a "square.grid.CxR" name, in which case `glyph` stays null.
    int gridCols = 0, gridRows = 0;
    // From 0 to 1 for ordinary names; negative means that no charge was given and no bar is drawn.
    double batteryLevel = -1;
    // The text after "moonphase.", such as "waxing.crescent"; empty for other symbols.
    std::string moonPhase;
};

// Peels a name from the outside in. "xmark.circle.fill" loses ".fill", then ".circle", and "xmark"
// is looked up; "battery.75percent" sets a level of 0.75 and looks up "battery". It reports
// nothing itself: an unmatched name simply comes back with a null glyph and an empty base.
Parsed parse(std::string_view name) {
    Parsed p;
    std::string n(name);
    auto strip = [&](std::string_view suffix) {
        // Demands that something remain in front of the suffix, so a name consisting of the suffix
        // alone is left whole.
        if (n.size() > suffix.size() && n.ends_with(suffix)) {
            n.resize(n.size() - suffix.size());
            return true;
        }
        return false;
    };
    // Must come first, because ".fill" stands last, behind the enclosure. Names ending in
    // ".filled", like the inset halves, do not match and reach the table intact.
    p.fill = strip(".fill");
    if (strip(".circle"))
        p.circle = true;
    else if (strip(".square"))
        p.square = true;
    if (n.starts_with("square.grid.")) {
        int c = 0, r = 0;
        // Both numbers must lie between 1 and 9. Anything else, such as "square.grid.0x2", falls
        // through to the table lookup.
        if (std::sscanf(n.c_str(), "square.grid.%dx%d", &c, &r) == 2 && c > 0 && r > 0 && c < 10 && r < 10) {
            p.gridCols = c;
            p.gridRows = r;
            return p;
        }
    }
    if (n.starts_with("battery.")) {
        int level = 0;
        // Without a readable number the level stays negative and the plain battery is drawn.
        // Values above 100 pass through here and are limited when the bar is drawn.
        if (std::sscanf(n.c_str(), "battery.%dpercent", &level) == 1) p.batteryLevel = level / 100.0;
        n = "battery";
    }
    if (n.starts_with("moonphase.")) {
        // 10 is the length of "moonphase.". The phase is kept aside because one disc glyph serves
        // them all and the lit part is added in draw().
        p.moonPhase = n.substr(10);
        n = "moon";
    }
    // Only the whole name: a first word stands for a different symbol
    // ("arrow.right.to.line" is not "arrow.right").
    const auto& table = glyphs();
    if (auto it = table.find(n); it != table.end()) {
        p.glyph = &it->second;
        p.base = n;
        return p;
    }
    // "xmark.circle" parsed the enclosure off; "circle" alone is a plain circle.
    if (n == "circle" || (n.empty() && p.circle)) p.base = "circle";
    return p;
}

}  // namespace

// Uses the same parsing as draw(), so a name accepted here does not end up as a placeholder there.
// Asking does not add the name to the unknown list.
bool Symbols::knows(std::string_view name) {
    Parsed p = parse(name);
    return p.glyph || p.gridCols > 0 || p.base == "circle";
}

// Settles the name in order: grids, then unknown names, then enclosed symbols, then plain glyphs.
// The first three return early, so the battery and moon overlays at the end apply to plain glyphs
// alone.
void Symbols::draw(Canvas& canvas, std::string_view name, const Rect& box, RGBA color, int weight) {
    Parsed p = parse(name);
    // Weight is held to 100 to 900 and sets the line between 6% and 15.6% of the box height. At
    // weight 400 and height 16 that is 16 * 0.096, about 1.54. The floor of 0.75 keeps tiny
    // symbols visible: height 10 at weight 100 would otherwise give 0.6.
    double line = std::max(0.75, box.height() * (0.06 + 0.00012 * (std::clamp(weight, 100, 900) - 100)));
    Pen pen{canvas, box, color, line, p.fill};
    if (p.gridCols > 0) return gridGlyph(pen, p.gridCols, p.gridRows, p.fill);
    if (!p.glyph && p.base != "circle") {
        {
            // The lock covers the list and the message but is released before the placeholder is
            // drawn.
            std::lock_guard lock(unknownMutex);
            auto& names = unknownList();
            // The full name is compared, suffixes included, so a symbol redrawn many times is
            // logged once while its ".fill" form counts as another name.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.emplace_back(name);
                // A string_view need not end in a zero byte, so the length is passed along with
                // the pointer.
                std::fprintf(stderr, "render: no pictogram for symbol \"%.*s\"; drawing a placeholder\n",
                             int(name.size()), name.data());
            }
        }
        canvas.stroke(Path().addRect(box.insetBy(line, line)), {.lineWidth = line, .dash = {line * 2, line * 2}},
                      Paint::solid(color));
        // The cross sits in the middle half of the box, a quarter in from the edges, clear of the
        // dashed frame.
        Pen inner{canvas, box.insetBy(box.width() * 0.25, box.height() * 0.25), color, line};
        inner.polyline({{0, 0}, {1, 1}});
        inner.polyline({{1, 0}, {0, 1}});
        return;
    }
    if (p.circle || p.square || p.base == "circle") {
        // Inset by half a line so that a stroke along this path stays inside the box instead of
        // spilling half its width over the edge.
        Path enclosure = p.square ? Path().addRoundedRect(box.insetBy(line / 2, line / 2), box.width() * 0.2)
                                  : Path().addEllipse(box.insetBy(line / 2, line / 2));
        // The glyph gets the middle 52% of the box: 24% comes off at either side, so a box 20 wide
        // leaves 10.4. The line width is not reduced, so glyph and ring match in thickness.
        Rect inner = box.insetBy(box.width() * 0.24, box.height() * 0.24);
        if (p.fill) {
            // The glyph is cut out of the filled enclosure.
            canvas.beginLayer();
            canvas.fill(enclosure, Paint::solid(color));
            // A plain "circle.fill" has no glyph, so nothing is cut and the disc stays whole.
            if (p.glyph) {
                canvas.beginLayer();
                (*p.glyph)(Pen{canvas, inner, {0, 0, 0, 1}, line});
                // Takes the glyph's shape out of the enclosure's layer, leaving the canvas beneath
                // untouched. The glyph's pen is opaque black so that it cuts right through even
                // when the symbol's colour is translucent, and it has `filled` off because ".fill"
                // here applies to the enclosure.
                canvas.endLayer(1, BlendMode::destinationOut);
            }
            canvas.endLayer();
        } else {
            canvas.stroke(enclosure, pen.style(), Paint::solid(color));
            if (p.glyph) (*p.glyph)(Pen{canvas, inner, color, line});
        }
        return;
    }
    (*p.glyph)(pen);
    // The bar is at most 0.7 of the box wide, so 75% gives 0.525, starting at u = 0.1. The clamp
    // keeps a level above 100% from running out of the battery's outline.
    if (p.batteryLevel >= 0)
        canvas.fill(Path().addRect(pen.rect(0.1, 0.34, 0.7 * std::clamp(p.batteryLevel, 0.0, 1.0), 0.32)),
                    Paint::solid(color));
    // The glyph has already drawn the disc's outline; the lit part goes on top. A new moon has
    // none, so it is left as the glyph drew it.
    if (!p.moonPhase.empty() && p.moonPhase != "new.moon") {
        // The share of the disc's width that is lit. Matching on part of the text lets
        // "waxing.gibbous" and "waning.gibbous" share 0.75, and a phase that fits none of the
        // tests, crescents among them, gets 0.25.
        double lit = p.moonPhase == "full.moon"                         ? 1
                     : p.moonPhase.find("gibbous") != std::string::npos ? 0.75
                     : p.moonPhase.find("quarter") != std::string::npos ? 0.5
                                                                        : 0.25;
        // Decides the side: waxing phases are lit from the right, the rest from the left. For a
        // full moon the side makes no difference, as the strip covers the whole disc.
        bool waxing = p.moonPhase.starts_with("waxing") || p.moonPhase == "first.quarter";
        // The same 0.1 margin as the "moon" glyph, so the lit part lines up with its outline.
        Rect disc = box.insetBy(box.width() * 0.1, box.height() * 0.1);
        canvas.save();
        // A vertical strip of the disc, so the edge of the shadow is straight rather than curved.
        // In a box 20 wide starting at 0, the disc runs from 2 to 18, and a waxing crescent lights
        // the 4 units from 14 to 18.
        Rect half = waxing ? Rect(disc.maxX() - disc.width() * lit, disc.minY(), disc.width() * lit, disc.height())
                           : Rect(disc.minX(), disc.minY(), disc.width() * lit, disc.height());
        canvas.clip(Path().addRect(half));
        canvas.fill(Path().addEllipse(disc), Paint::solid(color));
        canvas.restore();
    }
}

std::vector<std::string> Symbols::unknownNames() {
    // The returned copy is made while the lock is still held, so the caller can read it freely
    // while other threads go on drawing.
    std::lock_guard lock(unknownMutex);
    return unknownList();
}

}  // namespace pellucor::platform::render
