/*
 * Draws a scaled-down screen from fractions of its size. The body takes the space it is offered,
 * fits the scene's ratio into it and draws at that size, so the lengths below follow from one
 * width and height. Static helpers turn unit places and a snap area into rectangles; the drawing
 * then stacks desktop, menu bar, frosted glass, windows from back to front and finally the marker.
 */
#include "app/components/screen_scene.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_pictogram.h"
#include "kit/ui/desktop_picture.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// Keeps NaN and infinity out of the geometry below, where one such value would spread to each
// length derived from it.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

// Tries the full width first and falls back to the full height. With a ratio of 1.6, an offer of
// 800 × 400 would need 500 points of height, so the result is 640 × 400. A negative or non-finite
// side counts as 0 and gives an empty size.
Size ScreenScene::fittedSize(Size offered, double aspect) {
    const double ratio = pictogramAspect(aspect);
    const double width = std::max(finiteOrZero(offered.width), 0.0),
                 height = std::max(finiteOrZero(offered.height), 0.0);
    if (width / ratio <= height) return {width, width / ratio};
    return {height * ratio, height};
}

// The floor of 6 points takes over in scenes lower than about 171 points.
double ScreenScene::menuBarHeight(double height) { return std::max(0.035 * height, 6.0); }

// Each window gives up half the gap on each side, so two neighbours end up a full gap apart. A gap
// of 10 in a scene 756 points wide scales to 5, an inset of 2.5; the scaled gap never drops below
// 1.5. Vertical fractions count from the bottom of the menu bar.
Rect ScreenScene::windowRect(const Rect& place, Size size, double gap) {
    const double W = size.width, H = size.height, bar = menuBarHeight(H);
    const double inset = std::max(finiteOrZero(gap) * W / 1512, 1.5) * 0.5;
    Rect r(W * finiteOrZero(place.minX()) + inset, bar + (H - bar) * finiteOrZero(place.minY()) + inset,
           W * finiteOrZero(place.width()) - 2 * inset, (H - bar) * finiteOrZero(place.height()) - 2 * inset);
    // A place smaller than its two insets would come out negative; the minimum grows it right and
    // down from its origin.
    return Rect(r.origin.x, r.origin.y, std::max(r.size.width, 4.0), std::max(r.size.height, 4.0));
}

// At a width of 500 the bar is 7 points thick and starts 50 points from the ends of its edge. The
// corner dot is 16.8 points across and 7 points from both edges, which is why its far position
// subtracts 3.4 thicknesses: 2.4 for the dot and 1 for the margin.
Rect ScreenScene::markerRect(SnapDirectional area, Size size) {
    const double W = size.width, H = size.height, e = 0.1 * W, t = std::max(0.014 * W, 4.0);
    if (area.isCorner()) {
        const bool left = area == SnapDirectional::topLeft || area == SnapDirectional::bottomLeft;
        const bool top = area == SnapDirectional::topLeft || area == SnapDirectional::topRight;
        return Rect(left ? t : W - 3.4 * t, top ? t : H - 3.4 * t, 2.4 * t, 2.4 * t);
    }
    switch (area.value()) {
        case SnapDirectional::top:
            return Rect(e, 0, W - 2 * e, t);
        case SnapDirectional::left:
            return Rect(0, e, t, H - 2 * e);
        case SnapDirectional::right:
            return Rect(W - t, e, t, H - 2 * e);
        // Takes the bottom edge and whatever other value is not a corner.
        default:
            return Rect(e, H - t, W - 2 * e, t);
    }
}

View ScreenScene::scene(Size size) const {
    const double W = size.width, H = size.height, c = W / 500, bar = menuBarHeight(H);
    const double k = std::max(10 * c, 4.0);
    // Offsets count from the top-left corner, so this holds only inside stacks aligned to the top
    // leading edge.
    auto at = [](View view, const Rect& r) { return view.frame(r.width(), r.height()).offset(r.minX(), r.minY()); };

    std::vector<Rect> rects;
    for (const Rect& place : places)
        rects.push_back(windowRect(place, size, gap));

    std::vector<View> mask;
    for (const Rect& r : rects)
        mask.push_back(at(fill(RoundedRectangle(k), Color::black()), r));
    // The frosted look is a second desktop picture, blurred and cut to the window shapes, laid
    // exactly over the sharp one.
    std::vector<View> layers{
        DesktopPicture{false},
        fill(Shape::rectangle(), Color::white().opacity(0.3)).frame(W, bar),
        View(DesktopPicture{false})
            .blur(std::max(9 * c, 4.0), true)
            .saturation(1.2)
            .mask(ZStack(Alignment::topLeading(), std::move(mask)).frame(W, H, Alignment::topLeading())),
    };
    // Counts down so that the front window, index 0, is added last and lies on top. The test comes
    // before the decrement, so an empty list ends at once without the unsigned index wrapping.
    for (std::size_t i = rects.size(); i-- > 0;) {
        const bool front = i == 0;
        Shape window = RoundedRectangle(k);
        std::vector<View> column;
        if (front && symbol) {
            // A label leaves less room for the symbol: a window of 200 × 150 gets a 30 point
            // symbol with a label and a 42 point one without.
            double f = label ? 0.2 : 0.28;
            column.push_back(Symbol(*symbol)
                                 .font(Font::system(std::max(std::min(rects[i].width(), rects[i].height()) * f, 10.0),
                                                    Font::Weight::semibold))
                                 .foregroundStyle(Color::white())
                                 .shadow(Color::black().opacity(0.25), 3));
        }
        // Windows of 90 points or less go without the label.
        if (front && label && rects[i].width() > 90) {
            column.push_back(Text(*label)
                                 .font(Font::system(11.5, Font::Weight::semibold))
                                 .foregroundStyle(Color::sRGB(0.1, 0.1, 0.1))
                                 .lineLimit(1)
                                 .padding(Edges::horizontal(), 10)
                                 .frame(std::nullopt, 24)
                                 .background(fill(Capsule(), Color::white().opacity(0.82)))
                                 .overlay(strokeBorder(Capsule(), Color::white(), 0.5))
                                 .shadow(Color::black().opacity(0.12), 4, 0, 1)
                                 .padding(6));
        }
        View body = ZStack({fill(window, Color::white().opacity(front ? 0.22 : 0.14)),
                            fill(window, House::accent().opacity(front ? 0.22 : 0.08)),
                            strokeBorder(window, Color::white().opacity(front ? 0.85 : 0.5), front ? 1.2 : 0.8),
                            VStack(HorizontalAlignment::center, 8, std::move(column))});
        layers.push_back(at(body, rects[i]).shadow(Color::black().opacity(front ? 0.18 : 0.08), 6 * c, 0, 2 * c));
    }
    if (area) {
        Rect r = markerRect(*area, size);
        Shape marker = area->isCorner() ? Circle() : Capsule();
        layers.push_back(at(fill(marker, Color::white()), r).shadow(House::accent().opacity(0.8), 6));
    }
    // The border is added after the clip, so the rounded cut does not trim it.
    return ZStack(Alignment::topLeading(), std::move(layers))
        .frame(W, H, Alignment::topLeading())
        .clipShape(RoundedRectangle(cornerRadius))
        .overlay(strokeBorder(RoundedRectangle(cornerRadius), House::hairline(), 0.5))
        .accessibilityHidden(true);
}

View ScreenScene::body() const {
    // The reader's closure holds a copy, so it does not depend on this object still existing when
    // the size arrives.
    auto self = *this;
    return GeometryReader([self](Size offered) { return self.scene(fittedSize(offered, self.aspect)); });
}

}  // namespace pellucor
