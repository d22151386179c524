/*
 * Maps each saved window through the layout's unitRect and draws the results, in saved order, on a
 * screen of the layout's own aspect.
 */
#include "app/settings/pages/layout_scene.h"

#include "app/components/layout_pictogram.h"
#include "app/components/screen_scene.h"

namespace pellucor {

using namespace platform::ui;

View LayoutScene::body() const {
    std::vector<Rect> places;
    for (const LayoutWindow& window : layout.windows)
        places.push_back(layout.unitRect(window));
    return ScreenScene{std::move(places), layoutAspect(layout), layout.name, std::nullopt, std::nullopt, 10, 14};
}

}  // namespace pellucor
