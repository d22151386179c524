/*
 * Builds what the panel shows from the controller's state: a header with the main switch, an
 * access prompt when needed, the front application's row, the action grid, the layouts and the
 * list of commands. The content observes the state and the preferences, so a change to either
 * evaluates it again. Switches write to the preferences and read back from the state, while
 * commands that leave the panel call the callbacks handed in by its owner. With a height limit,
 * measured heights feed back into the layout and the middle part scrolls. The root view adds the
 * margin and the entrance, and reports size changes so that the window can follow.
 */
#include "app/menubar/menu_bar_panel_view.h"

#include "app/components/mosaq_app_icon.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_updater.h"
#include "app/menubar/access_module.h"
#include "app/menubar/action_grid.h"
#include "app/menubar/mosaq_panel_controls.h"
#include "app/menubar/mosaq_panel_look.h"
#include "app/menubar/panel_layouts_module.h"
#include "app/menubar/preference_changes.h"
#include "kit/ui/house_switch.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using namespace platform::ui;

namespace {

std::shared_ptr<MosaqController> orShared(const std::shared_ptr<MosaqController>& controller) {
    return controller ? controller : MosaqController::sharedPointer();
}

}  // namespace

View PanelRow::body() const {
    // A disabled row stays unlit even with the pointer over it, as the size picker's row does
    // while it cannot be used.
    const bool lit = *hovering && environment().isEnabled;
    View label =
        HStack({Text(title)
                    .font(MosaqPanelFonts::row())
                    .foregroundStyle(lit ? MosaqPanelPalette::onAccent() : MosaqPanelPalette::ink()),
                Spacer(8),
                Text(shortcut)
                    .font(MosaqPanelFonts::figures())
                    .foregroundStyle(lit ? MosaqPanelPalette::onAccentSoft() : MosaqPanelPalette::inkSecondary())})
            .padding(Edges::horizontal(), 10)
            .frame(std::nullopt, 30);
    return panelHoverRow(label, 9, lit, action, hovering);
}

std::string MenuBarPanelContent::sizePickerKeys(const MosaqPreferences& preferences) {
    auto keys = preferences.shortcut(ShortcutTarget::sizePicker());
    // Modifier glyphs come first, then the key's name; with no shortcut the row's right side is
    // blank text.
    return keys ? keys->modifiers.glyphs() + keys->key.name() : "";
}

void MenuBarPanelContent::setEnabled(MosaqController& controller, bool enabled) {
    controller.preferences().setEnabled(enabled);
}

void MenuBarPanelContent::setIgnored(MosaqController& controller, const MosaqFrontApp& drawn, bool ignored) {
    const auto& front = controller.currentState().frontApp;
    // The front application may have changed since the row was drawn: never
    // ignore one the user did not see named.
    if (!front || front->bundleID != drawn.bundleID) return;
    controller.preferences().setIgnored(front->bundleID, ignored);
}

View MenuBarPanelContent::header(const MosaqState& state) const {
    auto owner = orShared(controller);
    // The getter reads the controller's state but the setter writes a preference, so the new value
    // is answered once the state has followed. The binding shares ownership of the controller and
    // can outlive this evaluation.
    Binding<bool> enabled([owner] { return owner->currentState().isEnabled; },
                          [owner](bool on) { setEnabled(*owner, on); });
    return HStack(
               VerticalAlignment::center, 12,
               {MosaqMarkTile{34},
                VStack(HorizontalAlignment::leading, 2,
                       {Text("Pellucor Mosaq").font(MosaqPanelFonts::title()).foregroundStyle(MosaqPanelPalette::ink()),
                        Text(state.statusText())
                            .font(MosaqPanelFonts::body())
                            .foregroundStyle(MosaqPanelPalette::inkSecondary())
                            .contentTransition(ContentTransition::opacity())})
                    .lineLimit(1),
                Spacer(8),
                View(HouseSwitch{"Pellucor Mosaq", enabled, 40, 24})
                    .help(state.isEnabled ? "Turn shortcuts and snap areas off for now"
                                          : "Turn shortcuts and snap areas on again")})
        .padding(EdgeInsets{.leading = 16, .trailing = 14})
        .frame(std::nullopt, 62);
}

View MenuBarPanelContent::frontAppRow(const MosaqFrontApp& app, bool ignored) const {
    auto owner = orShared(controller);
    // The getter answers the value the row was drawn with; a later evaluation makes a new binding.
    // `app` is copied so that `setIgnored` can compare it with whatever is in front when the
    // switch is used.
    Binding<bool> ignoring([ignored] { return ignored; }, [owner, app](bool on) { setIgnored(*owner, app, on); });
    return HStack(
               VerticalAlignment::center, 12,
               {View(MosaqAppIcon{app.bundleID, 30}).frame(34, std::nullopt),
                VStack(HorizontalAlignment::leading, 2,
                       {Text("Ignore " + app.name)
                            .font(MosaqPanelFonts::rowTitle())
                            .foregroundStyle(MosaqPanelPalette::ink()),
                        Text(ignored ? "Its windows stay where you put them" : "Its windows move with Pellucor Mosaq")
                            .font(MosaqPanelFonts::detail())
                            .foregroundStyle(MosaqPanelPalette::inkSecondary())
                            .contentTransition(ContentTransition::opacity())})
                    .lineLimit(1),
                Spacer(8),
                View(HouseSwitch{"Ignore " + app.name, ignoring, 40, 24})
                    .help(ignored ? "Move " + app.name + "’s windows again"
                                  : "Leave " + app.name + "’s windows where you put them")})
        .padding(EdgeInsets{.leading = 16, .trailing = 14})
        .frame(std::nullopt, 56)
        .animation(PellucorMotion::standard(), ignored);
}

View MenuBarPanelContent::commands(const MosaqState& state) const {
    auto owner = orShared(controller);
    // Copied into a local so that the closures hold the callback itself and not a pointer to this
    // view value, which may be gone when a row is clicked.
    auto done = this->done;
    // The picker needs a front application that is not ignored, besides a product that may act;
    // otherwise its row is disabled and dimmed.
    const bool picks = state.mayAct() && !state.frontAppIgnored;
    View sizePicker = View(PanelRow{"Size picker…", sizePickerKeys(owner->preferences()),
                                    [owner, done] {
                                        if (done) done();
                                        // Opening waits for a later turn of the main run loop, so
                                        // that `done` has closed the panel first.
                                        platform::RunLoop::main().async([owner] {
                                            // Asked again because the state may have changed
                                            // between the click and this turn.
                                            if (owner->currentState().mayAct()) owner->engine().openSizePicker();
                                        });
                                    }})
                          .disabled(!picks)
                          .opacity(picks ? 1 : 0.45);
    // Without a configured updater the row is an empty view and takes no place in the list.
    View updates = MosaqUpdater::isConfigured() ? View(PanelRow{"Check for Updates…", "",
                                                                [done] {
                                                                    if (done) done();
                                                                    MosaqUpdater::shared().checkNow();
                                                                }})
                                                : EmptyView();
    // The keys given here are just labels. The controller's `handleLocalEvent` acts on
    // Command-comma and Command-Q while the panel is up.
    return VStack(HorizontalAlignment::center, 0,
                  {sizePicker, PanelRow{"Settings…", "⌘,", openSettings}, updates,
                   PanelRow{"Hide menu bar icon…", "", hideIcon},
                   View(MosaqPanelHair{}).padding(EdgeInsets{.top = 5, .leading = 10, .bottom = 5, .trailing = 10}),
                   PanelRow{"Quit Pellucor Mosaq", "⌘Q", quit}})
        .padding(6);
}

// Requires `maxHeight` to be set, as it is dereferenced without a check; `body` calls this in that
// case alone.
View MenuBarPanelContent::cappedColumn(const MosaqState& state, View prompt, View front) const {
    auto owner = orShared(controller);
    // Makes a callback that stores a view's measured height. Writing only a changed value matters:
    // each write can cause another evaluation, which measures again, and equal heights have to end
    // that loop.
    auto measured = [](const State<double>& height) {
        auto binding = height.binding();
        return [binding](Size size) {
            if (binding.get() != size.height) binding.set(size.height);
        };
    };
    // Measured inside the scroll view, so `middleHeight` is the full height of the content even
    // while the scroll view around it is cut down.
    View middle = VStack(HorizontalAlignment::leading, 0,
                         {std::move(prompt), std::move(front), MosaqPanelHair{}, ActionSection{state, done, owner},
                          MosaqPanelHair{}, PanelLayoutsModule{state.mayAct(), done, owner}})
                      .onSizeChange(measured(middleHeight));
    // The header and the commands stay; what lies between scrolls once the
    // whole would pass the limit (measured heights come a pass later).
    View scrolled = ScrollView(Axis::vertical, std::move(middle));
    // With a limit of 782, a header of 62 and commands of 200, the room is 520, so a middle of 600
    // scrolls within 520. On the first pass all three heights are 0 and nothing is cut. The
    // minimum beats the limit: with 300 the remainder is 38, yet 120 is kept and the column ends
    // up 382 high.
    const double room = std::max(minimumScrollHeight, *maxHeight - *headerHeight - *commandsHeight);
    if (*middleHeight > room) scrolled = scrolled.frame(std::nullopt, room);
    // The hairline sits inside the measured commands block, so its height is taken off the room as
    // well.
    return VStack(HorizontalAlignment::leading, 0,
                  {header(state).onSizeChange(measured(headerHeight)), std::move(scrolled),
                   VStack(HorizontalAlignment::leading, 0, {MosaqPanelHair{}, commands(state)})
                       .onSizeChange(measured(commandsHeight))});
}

View MenuBarPanelContent::body() const {
    auto owner = orShared(controller);
    const MosaqState& state = observe(owner->state());
    // Observed separately because some of what is drawn, such as the size picker's keys, is read
    // from the preferences and not from the state.
    observe(PreferenceChanges{&owner->preferences()});
    const bool active = state.mayAct();
    // The first reason that applies wins: switched off, then missing access, then locked. The
    // value serves as the trigger of the animation at the end, so passing from one reason to
    // another animates too.
    std::optional<MosaqPause> pause = !state.isEnabled          ? std::optional(MosaqPause(MosaqPause::off))
                                      : !state.hasAccessibility ? std::optional(MosaqPause(MosaqPause::noAccessibility))
                                      : state.isLocked          ? std::optional(MosaqPause(MosaqPause::locked))
                                                                : std::nullopt;
    // Asks for access only while the product is switched on; when it is off, the header's status
    // has to do.
    View prompt = state.isEnabled && !state.hasAccessibility
                      ? VStack(HorizontalAlignment::leading, 0, {MosaqPanelHair{}, AccessModule{done}})
                            .transition(Transition::opacity())
                      : EmptyView();
    View front = state.frontApp ? VStack(HorizontalAlignment::leading, 0,
                                         {MosaqPanelHair{}, frontAppRow(*state.frontApp, state.frontAppIgnored)})
                                : EmptyView();
    // Both branches keep the same order of parts, so a part added to one belongs in the other too.
    View column =
        maxHeight
            ? cappedColumn(state, prompt, front)
            : VStack(HorizontalAlignment::leading, 0,
                     {header(state), prompt, front, MosaqPanelHair{}, ActionSection{state, done, owner},
                      MosaqPanelHair{}, PanelLayoutsModule{active, done, owner}, MosaqPanelHair{}, commands(state)});
    column = column.frame(width, std::nullopt).foregroundStyle(MosaqPanelPalette::ink());
    return mosaqPanelGlass(column, 26).animation(PellucorMotion::standard(), pause);
}

View MenuBarPanelView::body() const {
    // A copy for the appear callback, which may run after this view value is gone; setting
    // `appeared` through it has to reach the state read below.
    auto self = *this;
    auto resized = this->resized;
    // Grows from 94 percent to full size about the top edge, so the panel seems to come out of the
    // item. The margins must equal the controller's `panelRoom`, which `placePanel` takes off the
    // window to find the visible panel: 364 + 48 + 48 makes a window 460 wide. The fixed size
    // keeps the content at its own measure whatever the window's current size.
    return View(MenuBarPanelContent{openSettings, hideIcon, quit, done, controller, maxContentHeight})
        .scaleEffect(*appeared ? 1 : 0.94, UnitPoint::top())
        .padding(EdgeInsets{.top = marginTop, .leading = marginSides, .bottom = marginBottom, .trailing = marginSides})
        .fixedSize()
        .onAppear([self] { withAnimation(PellucorMotion::standard(), [&] { self.appeared.set(true); }); })
        .onSizeChange([resized](Size) {
            // The window refits after this pass has laid out.
            if (resized) platform::RunLoop::main().async(resized);
        });
}

}  // namespace pellucor
