/*
 * Layout and drawing are separate: relayout computes every frame with y up, and view() turns those
 * frames into top-left offsets. Size comes from two sides, the host's through setFrameSize and the
 * resizer's through hold, and both end in relayout. The content gets the larger of the two in each
 * direction, while backdrop and card follow the host's size exactly.
 */
#include "kit/lifecycle/house_welcome_stage.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

using namespace platform::ui;

View HouseWelcomeCard::body() const {
    Shape shape = RoundedRectangle(cornerRadius);
    return ZStack(Alignment::center(),
                  {
                      fill(shape, House::glassTint()),
                      fill(shape, House::glassFill()),
                      TopEdgeHighlight{shape, House::highlight()},
                      strokeBorder(shape, House::glassRim(), 0.5),
                  })
        .allowsHitTesting(false);
}

HouseWelcomeStage::HouseWelcomeStage(View content, View card, std::optional<Material> material,
                                     std::optional<View> accessory, Size accessorySize, double cornerRadius)
    : cornerRadius_(cornerRadius),
      card_{std::move(card), {}},
      content_{std::move(content), {}},
      accessorySize_(accessorySize) {
    if (material) {
        glassEffect_ = VisualEffect{*material, VisualEffect::BlendingMode::behindWindow, VisualEffect::State::active};
        glass_ = Hosted{View(*glassEffect_), {}};
    }
    if (accessory) accessory_ = Hosted{std::move(*accessory), {}};
    // Gives every layer a frame at the initial 432 by 400, before any host has reported a size.
    relayout();
}

HouseWelcomeStage::HouseWelcomeStage(View content)
    : HouseWelcomeStage(std::move(content), HouseWelcomeCard{26}, Material::popover, std::nullopt, Size{96, 44}, 26) {}

void HouseWelcomeStage::setFrameSize(Size size) {
    // The host reports its size on each layout pass, so an unchanged one must cost nothing.
    if (size == size_) return;
    size_ = size;
    relayout();
}

void HouseWelcomeStage::relayout() {
    Rect b = bounds();
    if (glass_) glass_->frame = b;
    card_.frame = b;
    // Held 480 by 520 on a stage of 432 by 400 gives x -24 and y -120: the top stays at 400, and
    // the excess falls evenly to the sides and below.
    Size size{std::max(heldSize_.width, b.width()), std::max(heldSize_.height, b.height())};
    // Top edge on the stage's top edge; centred across, on whole points.
    Rect frame(std::round((b.width() - size.width) / 2), b.height() - size.height, size.width, size.height);
    if (frame != content_.frame) {
        content_.frame = frame;
        ++contentFrameWrites_;
    }
    if (accessory_)
        accessory_->frame = Rect(0, b.height() - accessorySize_.height, accessorySize_.width, accessorySize_.height);
}

// The new size replaces the held one, even when smaller. Only a changed content frame is reported;
// setFrameSize reports nothing, as it runs while the view is already being laid out.
void HouseWelcomeStage::hold(Size size) {
    heldSize_ = size;
    Rect before = content_.frame;
    relayout();
    if (content_.frame != before && onLayoutChange) onLayoutChange();
}

View HouseWelcomeStage::view() {
    // The closure may outlive the stage. The weak token expires with it, and the closure then
    // yields an empty view before touching `this`.
    std::weak_ptr<bool> alive = alive_;
    return GeometryReader([this, alive](Size size) -> View {
        if (alive.expired()) return EmptyView();
        // The host lays the stage out at the window's content size, also on
        // every frame of an animated resize.
        setFrameSize(size);
        double height = size_.height;
        auto place = [height](const Hosted& hosted) {
            const Rect& f = hosted.frame;
            // Flips y: a frame whose top edge equals the stage's height gets offset 0.
            return hosted.view.frame(f.width(), f.height()).offset(f.minX(), height - f.maxY());
        };
        // Back to front, so the accessory stays above the content.
        std::vector<View> layers;
        if (glass_) layers.push_back(place(*glass_));
        layers.push_back(place(card_));
        layers.push_back(place(content_));
        if (accessory_) layers.push_back(place(*accessory_));
        return ZStack(Alignment::topLeading(), std::move(layers))
            .frame(size_.width, size_.height, Alignment::topLeading())
            .clipShape(RoundedRectangle(cornerRadius_));
    });
}

}  // namespace pellucor
