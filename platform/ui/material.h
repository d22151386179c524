#pragma once

// The declarative framework's blur materials as a renderer node: a blur of
// what lies behind, tinted lighter or darker by the appearance, thicker
// materials hiding more of it. It takes the size it is offered.

#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct Material {
    enum class Thickness { ultraThin, thin, regular, thick, ultraThick };
    Thickness thickness = Thickness::regular;

    static Material ultraThin() { return {Thickness::ultraThin}; }
    static Material thin() { return {Thickness::thin}; }
    static Material regular() { return {Thickness::regular}; }

    View body() const { return ColorView(Color::clear()); }
    // Drawn by the renderer from the value itself: an equal one draws the same.
    friend bool operator==(const Material&, const Material&) = default;
};

}  // namespace pellucor::platform::ui
