/*
 * Turns a window action into a small drawing of a screen with a place on it. ActionPictogram::body
 * gets a unit rectangle from pictogramRect and an optional glyph from pictogramSymbol, then hands
 * both to PlacePictogram, which scales the rectangle to points and stacks the layers. The ratio
 * goes through pictogramAspect on both paths, so the place is worked out and drawn for the same
 * screen shape. Nothing is kept between calls.
 */
#include "app/components/action_pictogram.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_symbols.h"
#include "kit/ui/house.h"
#include "layout/snap_calculator.h"

namespace pellucor {

using namespace platform::ui;

double pictogramAspect(double aspect) {
    // NaN is tested first because it compares false with both bounds and clamp would hand it back.
    // Infinities need no test: they end at 0.1 or 3200.
    if (std::isnan(aspect)) return 1.6;
    // Beyond 3200 the pretend screen, 1600 points wide, would round to no height at all.
    return std::clamp(aspect, 0.1, 3200.0);
}

double pictogramHeight(double width, double aspect) {
    if (!std::isfinite(width) || width <= 0) return 0;
    return std::round(width / pictogramAspect(aspect));
}

Rect pictogramRect(WindowAction action, double aspect) {
    constexpr double width = 1600;
    // A ratio of 1.6 gives a height of 1000; at the limit of 3200 the height is 0.5, which still
    // rounds up to 1, so the divisions at the end never meet a zero.
    const double height = std::round(width / pictogramAspect(aspect));
    SnapScreen screen{.id = "pictogram", .frame = {0, 0, width, height}, .visibleFrame = {0, 0, width, height}};
    const double windowHeight = std::round(0.56 * height);
    // The sample window is centred: 432 + 736 + 432 = 1600 across, and for a height of 1000 it is
    // 560 tall with 220 above and below.
    const Rect window(432, std::round((1 - 0.56) * height * 0.5), 736, windowHeight);

    Rect place = window;
    switch (action.value()) {
        case WindowAction::larger:
        case WindowAction::smaller: {
            // Each edge moves by the same amount as its opposite, so the centre stays put. At
            // height 1000, larger gives 304, 140, 992 by 720 and smaller gives 560, 300, 480 by
            // 400.
            double grow = action == WindowAction::larger ? 1 : -1;
            place = Rect(window.minX() - grow * 128, window.minY() - grow * 0.08 * height, window.width() + grow * 256,
                         window.height() + grow * 0.16 * height);
            break;
        }
        // These keep the sample window as their place, so only the glyph tells them apart.
        case WindowAction::restore:
        case WindowAction::nextDisplay:
        case WindowAction::previousDisplay:
            break;
        default: {
            SnapRequest request{.action = action, .window = window, .screens = {screen}};
            request.settings = SnapSettings{
                .gap = 0, .repeatMode = RepeatMode::cycleSizes, .almostMaximizeShare = 0.9, .sizeStep = 30};
            // Without a result the place stays the centred sample window.
            if (auto result = SnapCalculator::calculate(request)) place = result->rect;
        }
    }
    // The y axis is flipped here: the top edge in the drawing is the distance from maxY to the
    // screen's height. For larger at height 1000, maxY is 860, so the unit rectangle is 0.19,
    // 0.14, 0.62 by 0.72.
    return Rect(place.minX() / width, (height - place.maxY()) / height, place.width() / width, place.height() / height);
}

View PlacePictogram::body() const {
    const double W = std::isfinite(width) && width > 0 ? width : 0;
    const double H = pictogramHeight(W, aspect);
    // Two points on each side are kept for the rim. The default width of 31 at ratio 1.6 gives a
    // height of 19 and an inner area of 27 by 15.
    const double innerWidth = std::max(W - 4, 0.0), innerHeight = std::max(H - 4, 0.0);
    // The place can be set by any caller, so a coordinate that is not finite counts as 0.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double x = finite(place.minX()) * innerWidth + 2;
    const double y = finite(place.minY()) * innerHeight + 2;
    // The floor of 2 keeps a tiny place visible and leaves at least 1 point after the fill below
    // is shrunk by 1.
    const double w = std::max(2.0, finite(place.width()) * innerWidth);
    const double h = std::max(2.0, finite(place.height()) * innerHeight);

    Shape screen = RoundedRectangle(0.11 * W);
    Shape placeShape = RoundedRectangle(std::max(0.05 * W, 1.5));
    std::vector<View> layers{
        fill(screen, onAccent ? Color::white().opacity(0.18) : House::tileFill()).frame(W, H),
        strokeBorder(screen, onAccent ? Color::white().opacity(0.7) : House::inkSecondary().opacity(0.45), 1)
            .frame(W, H),
        fill(placeShape, onAccent ? Color::white() : House::accent()).frame(w - 1, h - 1).offset(x + 0.5, y + 0.5),
    };
    if (symbol)
        layers.push_back(Symbol(*symbol)
                             .font(Font::system(std::max(std::min(w, h) * 0.62, 6.0), Font::Weight::bold))
                             .foregroundStyle(onAccent ? House::accent() : Color::white())
                             .frame(w, h)
                             .offset(x, y));
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H).accessibilityHidden(true);
}

View ActionPictogram::body() const {
    return PlacePictogram{pictogramRect(action, aspect), pictogramSymbol(action), aspect, width, onAccent};
}

}  // namespace pellucor
