/*
 * Draws the window actions as groups of tiles above a caption line, and performs the action that
 * is clicked. Tiles and caption share one HoveredAction: a tile's hover handler writes it, the
 * tiles read their own part of it, and the caption reads the whole to show title and keys.
 * ActionSection derives from the controller state whether the grid is enabled and hands that down
 * through the environment, where the tiles pick it up. The display's proportions travel the same
 * way down, as an argument, to size the pictograms.
 */
#include "app/menubar/action_grid.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_pictogram.h"
#include "app/core/mosaq_preferences.h"
#include "app/menubar/mosaq_panel_controls.h"
#include "app/menubar/mosaq_panel_look.h"

namespace pellucor {

using namespace platform::ui;

// Publishes the new action and then tells only the two tiles concerned, the one left and the one
// entered, so the others are not drawn again. Setting the same action twice does nothing.
void HoveredAction::set(std::optional<WindowAction> action) {
    const std::optional<WindowAction> was = action_.value();
    if (was == action) return;
    action_.set(action);
    // Only parts a tile has read exist; one read later starts from the value.
    const auto tell = [this](const std::optional<WindowAction>& tile, bool lit) {
        if (!tile) return;
        if (auto part = hovered_.find(tile->value()); part != hovered_.end()) part->second.set(lit);
    };
    tell(was, false);
    tell(action, true);
}

// Creates the tile's part on first reading, starting from the current action, so a tile that
// appears under the pointer is lit at once. Later readings return the same part, which set() keeps
// up to date.
platform::Published<bool>& HoveredAction::isHovered(WindowAction action) {
    return hovered_.try_emplace(action.value(), value() == std::optional<WindowAction>(action)).first->second;
}

// With a pictogram aspect of 1.4 the room allows 29.4, rounded down to 29, and the height is then
// 20.7 of the 21 points. With 1.6 it would be 33, so the limit of 31 applies.
double ActionTile::pictogramWidth(double aspect) {
    constexpr double widest = 31;
    // A 44-point tile less its 11-point glyph line and 4 points between,
    // and 4 points of air above and below.
    constexpr double tallest = 21;
    // Rounded down, so the height the pictogram rounds to stays within the room.
    return std::min(widest, std::floor(tallest * pictogramAspect(aspect)));
}

View ActionTile::body() const {
    // Without a shared hover the tile is never lit. The part is observed before `enabled` is
    // asked, so a disabled tile still follows it.
    const bool enabled = environment().isEnabled;
    // Lit from the shared action, so one tile at most is lit whatever order the trackers report in.
    const bool lit = hovered && observe(hovered->isHovered(action)) && enabled;
    Shape tile = RoundedRectangle(10);
    View label = VStack(HorizontalAlignment::center, 4,
                        {ActionPictogram{action, aspect, pictogramWidth(aspect), lit},
                         showsKeys ? View(MosaqPanelGlyphs{shortcut, 9, lit}) : EmptyView()})
                     .frame(Frame().maxWidth(infinity))
                     .frame(std::nullopt, showsKeys ? 44 : 30)
                     .background(fill(tile, lit ? MosaqPanelPalette::accent() : Color::clear()))
                     .opacity(enabled ? 1 : 0.45)
                     .contentShape(tile);
    auto shared = hovered;
    auto mine = action;
    std::string title(action.title());
    return Button(label, perform)
        .buttonStyle(PlainButtonStyle())
        .onHover([shared, mine](bool entered) {
            // Going from tile A to tile B, the reports may come in either order. If B enters
            // first, A's exit finds B in the shared value and leaves it alone; if A exits first,
            // it clears the value and B then sets it.
            if (!shared) return;
            if (entered) {
                if (shared->value() != std::optional<WindowAction>(mine)) shared->set(mine);
            } else if (shared->value() == std::optional<WindowAction>(mine)) {
                // Another tile may have taken the pointer already.
                shared->set(std::nullopt);
            }
        })
        .help(title)
        .accessibilityLabel(title)
        .animation(PellucorMotion::quick(), lit);
}

bool ActionSection::isEnabled(const MosaqState& state) { return state.mayAct() && !state.frontAppIgnored; }

// The state is asked again at the click, since it may have changed after the tile was drawn.
// `done` runs whether or not the action was performed.
void ActionSection::perform(MosaqController& controller, WindowAction action, const std::function<void()>& done) {
    if (controller.currentState().mayAct()) controller.engine().perform(action);
    if (done) done();
}

View ActionSection::group(WindowAction::Group group, double aspect) const {
    auto actions = group.actions();
    const MosaqPreferences& preferences = controller->preferences();
    // Decided for the whole group: one action with a shortcut gives all its tiles the 44-point
    // height, so that they line up; a group without shortcuts keeps to 30.
    const bool showsKeys = std::any_of(actions.begin(), actions.end(),
                                       [&](WindowAction a) { return preferences.actionShortcut(a).has_value(); });
    std::vector<View> tiles;
    for (WindowAction action : actions) {
        // The click handler holds its own copies of the controller and `done`, as it outlives this
        // call.
        auto owner = controller;
        auto done = this->done;
        tiles.push_back(View(ActionTile{action, preferences.actionShortcut(action), aspect, showsKeys, *hovered,
                                        [owner, action, done] { perform(*owner, action, done); }})
                            .id(std::string(action.id())));
    }
    // Eight equal columns; a group with more actions runs on into another row.
    std::vector<GridItem> columns(8, GridItem::flexible(10, infinity, 4));
    return VStack(HorizontalAlignment::leading, 5,
                  {Text(std::string(group.title()))
                       .font(MosaqPanelFonts::section())
                       .foregroundStyle(MosaqPanelPalette::inkSecondary())
                       .padding(EdgeInsets{.top = group == WindowAction::Group::halves ? 0.0 : 5.0, .leading = 6}),
                   LazyVGrid(columns, HorizontalAlignment::center, 4, std::move(tiles))});
}

// While a tile is hovered the caption names its action, with the keys at the far end if it has a
// shortcut; otherwise it gives a hint that depends on whether the grid is enabled. The fixed
// height keeps the panel from jumping between the two.
View ActionCaption::body() const {
    std::optional<WindowAction> over = hovered ? observe(hovered->action()) : std::nullopt;
    View text = over ? Text(std::string(over->title()))
                           .font(MosaqPanelFonts::note().withWeight(Font::Weight::medium))
                           .foregroundStyle(MosaqPanelPalette::ink())
                     : Text(enabled ? "Click one to move the front window" : "Nothing moves while it’s off")
                           .font(MosaqPanelFonts::note())
                           .foregroundStyle(MosaqPanelPalette::inkSecondary());
    std::optional<KeyShortcut> keys = over ? controller->preferences().actionShortcut(*over) : std::nullopt;
    return HStack(VerticalAlignment::center, 6,
                  {text.contentTransition(ContentTransition::opacity()), Spacer(6),
                   keys ? View(MosaqPanelKeyCaps{keys->caps()}).transition(Transition::opacity()) : EmptyView()})
        .lineLimit(1)
        .frame(std::nullopt, 24)
        .padding(Edges::horizontal(), 6)
        .animation(PellucorMotion::quick(), over);
}

View ActionSection::body() const {
    const bool enabled = isEnabled(state);
    // All pictograms take their proportions from the first display, even when there are several.
    const double aspect = firstDisplayAspect(state.displays);
    std::vector<View> rows;
    for (const auto& group : WindowAction::Group::allCases())
        rows.push_back(this->group(group, aspect));
    rows.push_back(View(MosaqPanelHair{}).padding(Edges::top(), 6));
    rows.push_back(View(ActionCaption{*hovered, enabled, controller}));
    return VStack(HorizontalAlignment::leading, 5, std::move(rows))
        .disabled(!enabled)
        .padding(EdgeInsets{.top = 12, .leading = 10, .bottom = 6, .trailing = 10});
}

}  // namespace pellucor
