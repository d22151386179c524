#pragma once

// The bridge to the system's own glass: on systems from 26 on, views stand on
// the platform's glass; before, on a blur material with a light border.
// `systemGlass` puts glass behind any view, `cardGlass` a card background
// that follows the colour scheme, and `SystemGlass` hosts a glass view of the
// platform for places that need a real one.

#include <memory>

#include "kit/ui/house.h"
#include "platform/ui/glass_effect.h"
#include "platform/ui/view.h"
#include "platform/ui/visual_effect_view.h"

namespace pellucor {

using platform::ui::View;

enum class GlassClarity { regular, clear };

// Whether the running system has the platform's own glass.
bool systemHasGlass();

View systemGlass(const View& view, double cornerRadius, GlassClarity clarity = GlassClarity::regular);

struct CardGlass {
    double cornerRadius = 0;
    View content;
    View body() const;
};
View cardGlass(const View& view, double cornerRadius);

// A glass view that darkens itself in the dark appearance while it dims.
class AdaptiveGlassView : public platform::ui::GlassEffectView {
  public:
    bool dimsInDarkMode = false;
    void updateTint();

  protected:
    void viewDidChangeEffectiveAppearance() override;
};

struct SystemGlass {
    double cornerRadius = 0;
    GlassClarity clarity = GlassClarity::regular;

    static std::shared_ptr<platform::ui::PlatformView> makeView();
    static void updateView(platform::ui::PlatformView& view, double cornerRadius, GlassClarity clarity);

    View body() const;

    // The platform view of this place in the tree, made on first evaluation.
    struct Slot {
        std::shared_ptr<platform::ui::PlatformView> view;
    };
    platform::ui::State<std::shared_ptr<Slot>> slot{std::make_shared<Slot>()};
};

}  // namespace pellucor
