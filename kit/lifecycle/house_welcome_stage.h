#pragma once

// The view that fills a welcome window: an optional frosted backdrop, a drawn
// card, the hosted content pinned to the top and centred across, and an
// optional accessory in the top-left corner, all cut to one rounded shape.
// While the window changes size the content keeps at least `heldSize`, so
// nothing inside reflows as the window's edges travel; a content larger than
// the stage overflows at the bottom, where the rounding cuts it off.
//
// Frames are the stage's own, as the platform lays subviews out: origin at
// the bottom left, y up. `view()` draws them in the view layer's terms.

#include <functional>
#include <memory>
#include <optional>

#include "kit/ui/house_glass.h"
#include "platform/ui/visual_effect.h"

namespace pellucor {

// The stage's default card: the glass fills, the top highlight and the rim,
// taking no clicks so everything behind and above stays reachable.
struct HouseWelcomeCard {
    double cornerRadius = 26;
    View body() const;
};

class HouseWelcomeStage {
  public:
    using Material = platform::ui::VisualEffect::Material;

    // One hosted view and the frame the stage gives it.
    struct Hosted {
        View view;
        Rect frame;
    };

    HouseWelcomeStage(View content, View card, std::optional<Material> material, std::optional<View> accessory,
                      Size accessorySize, double cornerRadius);
    // The kit's default: its card at radius 26 over a popover backdrop, no accessory.
    explicit HouseWelcomeStage(View content);

    double cornerRadius() const { return cornerRadius_; }
    const std::optional<platform::ui::VisualEffect>& glassEffect() const { return glassEffect_; }
    const std::optional<Hosted>& glass() const { return glass_; }
    const Hosted& card() const { return card_; }
    const Hosted& content() const { return content_; }
    const std::optional<Hosted>& accessory() const { return accessory_; }
    Size accessorySize() const { return accessorySize_; }
    Size heldSize() const { return heldSize_; }
    // How many times the content's frame was written.
    int contentFrameWrites() const { return contentFrameWrites_; }

    Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
    // The window's content size: the subviews are laid out again.
    void setFrameSize(Size size);
    void relayout();
    void hold(Size size);

    // What the window hosts: the layers at the frames above.
    View view();
    // Told when a hold changed the layout, so a host draws it again.
    std::function<void()> onLayoutChange;

  private:
    double cornerRadius_;
    std::optional<platform::ui::VisualEffect> glassEffect_;
    std::optional<Hosted> glass_;
    Hosted card_;
    Hosted content_;
    std::optional<Hosted> accessory_;
    Size accessorySize_;
    Size heldSize_{0, 0};
    Size size_{432, 400};
    int contentFrameWrites_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellucor
