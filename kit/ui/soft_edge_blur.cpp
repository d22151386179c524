/*
 * Produces a blur that fades from one vertical edge to the other, driven by a gradient mask.
 * `SoftEdgeBlur::body` keeps one `SoftEdgeBlurView` in its slot, configures it and then asks it
 * for content, in that order, because `content` reads the filter that `configure` installs. Where
 * the backdrop or the filter is unavailable the content is a clear colour.
 */
#include "kit/ui/soft_edge_blur.h"

#include <cmath>

#include "platform/ui/variable_blur.h"

namespace pellucor {

using namespace platform::ui;

namespace {
constexpr int maskRows = 64;
}

SoftEdgeBlurView::SoftEdgeBlurView(Rect, BlurFacilities facilities) : facilities_(facilities) {
    // The backdrop exists only when the platform offers one; the methods below check for it before
    // use.
    if (facilities_.backdropLayer) backdrop_.emplace();
}

std::vector<double> SoftEdgeBlurView::mask(VerticalEdge edge) {
    // A gradient from opaque to clear across the image, sampled at each row's
    // centre and kept in 8 bits as the bitmap would.
    std::vector<double> rows(maskRows);
    for (int i = 0; i < maskRows; ++i) {
        double fromTop = (i + 0.5) / maskRows;
        double alpha = edge == VerticalEdge::top ? 1 - fromTop : fromTop;
        // For the top edge, row 0 has alpha 0.992 and is stored as 253/255, and row 63 has 0.008,
        // stored as 2/255. The bottom edge gives the same values in reverse.
        rows[i] = std::round(alpha * 255) / 255;
    }
    return rows;
}

void SoftEdgeBlurView::configure(VerticalEdge edge, double radius) {
    // Skips rebuilding the mask when nothing changed. The test for an installed filter matters:
    // without it, a first call equal to the initial edge and radius would install nothing.
    if (edge == edge_ && radius == radius_ && backdrop_ && !backdrop_->filters.empty()) return;
    edge_ = edge;
    radius_ = radius;
    installFilter();
}

void SoftEdgeBlurView::installFilter() {
    if (!backdrop_) return;
    // Without the filter the backdrop keeps no filters, so the next update tries again.
    if (!facilities_.variableBlurFilter) return;
    VariableBlurFilter filter;
    filter.inputRadius = radius_;
    filter.inputMaskImage = mask(edge_);
    filter.inputNormalizeEdges = true;
    // Replaces the whole list, so repeated changes never stack blurs.
    backdrop_->filters = {filter};
    ++backdrop_->filterInstalls;
    backdrop_->scale = backingScale();
}

void SoftEdgeBlurView::layout(Rect bounds) {
    if (backdrop_) backdrop_->frame = Rect(0, 0, bounds.width(), bounds.height());
}

void SoftEdgeBlurView::backingPropertiesChanged(std::optional<double> windowScale) {
    windowScale_ = windowScale;
    if (backdrop_) backdrop_->scale = backingScale();
}

View SoftEdgeBlurView::content() const {
    // `content` relies on this check before taking the first filter, as `front` on an empty list
    // is undefined.
    if (!backdrop_ || backdrop_->filters.empty()) return ColorView(Color::clear());
    const auto& filter = backdrop_->filters.front();
    return VariableBlur{filter.inputRadius, filter.inputMaskImage.value_or(std::vector<double>{}),
                        filter.inputNormalizeEdges};
}

View SoftEdgeBlur::body() const {
    // A reference into the slot, so the view created on the first pass is stored there and found
    // again by later ones.
    auto& view = (*slot)->view;
    if (!view) view = std::make_shared<SoftEdgeBlurView>();
    view->configure(edge, radius);
    // The size callback does not keep the blur alive; if it is gone by then, the change is
    // ignored.
    std::weak_ptr<SoftEdgeBlurView> weak = view;
    return view->content().onSizeChange([weak](Size size) {
        if (auto blur = weak.lock()) blur->layout(Rect(0, 0, size.width, size.height));
    });
}

}  // namespace pellucor
