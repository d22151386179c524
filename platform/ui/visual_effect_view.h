#pragma once

// The platform's visual-effect view: material, blending and state as the
// platform numbers them, and an optional layer whose corner radius, corner
// curve and masking round what the view shows. Every layer setter is counted.

#include "platform/ui/platform_view.h"
#include "platform/ui/visual_effect.h"

namespace pellucor::platform::ui {

struct Layer {
    enum class CornerCurve { circular, continuous };

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) {
        ++setterCalls_;
        cornerRadius_ = radius;
    }
    CornerCurve cornerCurve() const { return curve_; }
    void setCornerCurve(CornerCurve curve) {
        ++setterCalls_;
        curve_ = curve;
    }
    bool masksToBounds() const { return masks_; }
    void setMasksToBounds(bool masks) {
        ++setterCalls_;
        masks_ = masks;
    }
    int setterCalls() const { return setterCalls_; }

  private:
    double cornerRadius_ = 0;
    CornerCurve curve_ = CornerCurve::circular;
    bool masks_ = false;
    int setterCalls_ = 0;
};

class VisualEffectView : public PlatformView {
  public:
    VisualEffect effect;

    // Layer backing: off until asked for.
    Layer* layer() { return layer_ ? &*layer_ : nullptr; }
    const Layer* layer() const { return layer_ ? &*layer_ : nullptr; }
    void setWantsLayer(bool wants) {
        if (wants && !layer_) layer_.emplace();
        if (!wants) layer_.reset();
    }

    View content() const override {
        View v = effect;
        if (!layer_ || !layer_->masksToBounds()) return v;
        return v.clipShape(
            Shape::roundedRectangle(layer_->cornerRadius(), layer_->cornerCurve() == Layer::CornerCurve::continuous
                                                                ? RoundedCornerStyle::continuous
                                                                : RoundedCornerStyle::circular));
    }

  private:
    std::optional<Layer> layer_;
};

}  // namespace pellucor::platform::ui
