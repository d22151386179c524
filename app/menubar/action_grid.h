#pragma once

// The panel's grid of every window action by family: small tiles with a
// pictogram and, where the family uses shortcuts, the keys; a click sends the
// action to the front window and closes the panel. Under the grid a caption
// names the tile under the pointer or says what a click does.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/core/mosaq_controller.h"
#include "layout/key_shortcut.h"
#include "layout/window_action.h"
#include "platform/foundation/published.h"
#include "platform/ui/view.h"

namespace pellucor {

// The action under the pointer: the tiles set it, the caption reads it, and
// each tile is lit from whether it is the one. It is shared rather than kept
// as the section's state, and a tile reads only its own part of it, so that
// moving from one tile to the next evaluates those two tiles and the caption,
// not the grid.
class HoveredAction {
  public:
    const std::optional<WindowAction>& value() const { return action_.value(); }
    // Tells the caption, and the tiles that light up or go dark.
    void set(std::optional<WindowAction> action);

    // What the caption reads.
    platform::Published<std::optional<WindowAction>>& action() { return action_; }
    // What a tile reads: whether `action` is the one under the pointer.
    platform::Published<bool>& isHovered(WindowAction action);

  private:
    platform::Published<std::optional<WindowAction>> action_;
    std::map<WindowActionCase, platform::Published<bool>> hovered_;
};

struct ActionTile {
    WindowAction action = WindowAction::leftHalf;
    std::optional<KeyShortcut> shortcut;
    double aspect = 1.6;
    bool showsKeys = false;
    std::shared_ptr<HoveredAction> hovered;
    std::function<void()> perform;

    // The pictogram's width on a screen of `aspect`: 31 points, less where
    // the screen stands so tall that the pictogram would reach past the room
    // the shortest tile leaves it (a 30-point tile, or a 44-point one less
    // its glyph line), so it never covers the heading or the keys.
    static double pictogramWidth(double aspect);

    platform::ui::View body() const;
};

// Under the grid: the hovered tile's title and keys, or what a click does.
struct ActionCaption {
    std::shared_ptr<HoveredAction> hovered;
    bool enabled = true;
    std::shared_ptr<MosaqController> controller;

    platform::ui::View body() const;
};

struct ActionSection {
    MosaqState state;
    std::function<void()> done;
    std::shared_ptr<MosaqController> controller;
    // Kept with the section so that it outlives evaluations of the panel.
    platform::ui::State<std::shared_ptr<HoveredAction>> hovered{std::make_shared<HoveredAction>()};

    // The product may act and the front application is not ignored.
    static bool isEnabled(const MosaqState& state);
    // Asks the engine only when the controller's current state may act; closes the panel always.
    static void perform(MosaqController& controller, WindowAction action, const std::function<void()>& done);

    platform::ui::View body() const;

  private:
    platform::ui::View group(WindowAction::Group group, double aspect) const;
};

}  // namespace pellucor
