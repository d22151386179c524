#pragma once

// The soft edge of a scrolling page: a platform view that puts a variable
// blur behind the page's top or bottom edge, strongest at the edge and gone
// at the opposite side. The blur's backdrop layer and filter are facilities
// looked up by name; where either is missing the view shows nothing and the
// page works without blur.

#include <optional>
#include <vector>

#include "platform/ui/platform_view.h"
#include "platform/ui/view.h"

namespace pellucor {

using platform::ui::View;

enum class VerticalEdge { top, bottom };

// What the platform offers of the private facilities, looked up by name.
struct BlurFacilities {
    bool backdropLayer = true;
    bool variableBlurFilter = true;
    static BlurFacilities available() { return {}; }
};

struct VariableBlurFilter {
    double inputRadius = 0;
    // 64 opacities from the image's top row to its bottom; none when the mask
    // could not be drawn.
    std::optional<std::vector<double>> inputMaskImage;
    bool inputNormalizeEdges = false;
};

struct BackdropLayer {
    std::vector<VariableBlurFilter> filters;
    double scale = 1;
    Rect frame;
    int filterInstalls = 0;
};

class SoftEdgeBlurView : public platform::ui::PlatformView {
  public:
    explicit SoftEdgeBlurView(Rect frame = {}, BlurFacilities facilities = BlurFacilities::available());

    // The 1 × 64 alpha mask: opaque along the row at `edge`, clear at the other.
    static std::vector<double> mask(VerticalEdge edge);

    void configure(VerticalEdge edge, double radius);
    void installFilter();
    // After the view's own layout: the backdrop follows the bounds.
    void layout(Rect bounds);
    // On joining a window, or when the window moves to a screen of another
    // scale; none: not in a window.
    void backingPropertiesChanged(std::optional<double> windowScale);

    const std::optional<BackdropLayer>& backdrop() const { return backdrop_; }
    VerticalEdge edge() const { return edge_; }
    double radius() const { return radius_; }
    bool isFlipped() const { return true; }

    View content() const override;

  private:
    double backingScale() const { return windowScale_.value_or(2); }

    BlurFacilities facilities_;
    std::optional<BackdropLayer> backdrop_;
    VerticalEdge edge_ = VerticalEdge::top;
    double radius_ = 0;
    std::optional<double> windowScale_;
};

// The view value that keeps one `SoftEdgeBlurView` in its place of the tree.
struct SoftEdgeBlur {
    VerticalEdge edge = VerticalEdge::top;
    double radius = 0;

    struct Slot {
        std::shared_ptr<SoftEdgeBlurView> view;
    };
    platform::ui::State<std::shared_ptr<Slot>> slot{std::make_shared<Slot>()};

    View body() const;
};

}  // namespace pellucor
