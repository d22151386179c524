#include "kit/ui/house_glass.h"

#include "platform/ui/visual_effect.h"

namespace pellucor {

using namespace platform::ui;

View TopEdgeHighlight::body() const {
    // Fades out over the top 22% of the height, whatever the view's size.
    LinearGradient fade = LinearGradient::evenly({color, color.opacity(0)}, UnitPoint::top(), UnitPoint{0.5, 0.22});
    return strokeBorder(shape, fade, 1).allowsHitTesting(false);
}

View HouseFrost::body() const {
    return VisualEffect{VisualEffect::Material::popover, VisualEffect::BlendingMode::behindWindow,
                        VisualEffect::State::active};
}

View HouseGlass::body() const {
    std::vector<View> layers;
    if (shadow) {
        layers.push_back(fill(shape, House::glassShadow()).blur(35).offset(0, 30).padding(Edges::horizontal(), 8));
    }
    layers.push_back(View(HouseFrost{}).clipShape(shape));
    layers.push_back(fill(shape, House::glassTint()));
    layers.push_back(fill(shape, House::glassFill()));
    layers.push_back(TopEdgeHighlight{shape, House::highlight()});
    layers.push_back(strokeBorder(shape, House::glassRim(), 0.5));
    // Just outside the outline: centred on the shape grown by half a point.
    layers.push_back(stroke(shape.inset(-0.5), House::glassEdge(), 0.5));
    return ZStack(Alignment::center(), std::move(layers));
}

View HouseModule::body() const {
    const Color& fillColor = pressed ? House::modulePressed() : hovering ? House::moduleHover() : House::moduleFill();
    // The shadow stays when not lifted, only clear, so toggling changes no layout.
    return ZStack(Alignment::center(),
                  {fill(shape, fillColor).shadow(lifted ? House::moduleShadow() : Color::clear(), 8, 0, 6),
                   TopEdgeHighlight{shape, House::highlight()}, strokeBorder(shape, House::moduleRim(), 0.5)});
}

View houseModule(const View& view, double cornerRadius, bool hovering, bool lifted) {
    return view.background(HouseModule{RoundedRectangle(cornerRadius), hovering, false, lifted});
}

}  // namespace pellucor
