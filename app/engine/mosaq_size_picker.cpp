/*
 * Lets the user choose a window's new place and size on a grid. open turns the window's frame into
 * a first selection, fills the shared model and shows the panel; keys and the model's press, drag
 * and release callbacks then lead back into select, which works out the pick and publishes it to
 * the model and the preview. commit and cancel both end in close, which drops the session before
 * the panel fades, so late input finds none to act on. The model and the panel outlive the
 * session.
 */
#include "app/engine/mosaq_size_picker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/mosaq_preferences.h"
#include "app/engine/size_picker/size_picker_view.h"
#include "kit/ui/house.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/state.h"

namespace pellucor {

using platform::ui::withAnimation;

namespace {

// The platform's own ease-in-out, for the panel's fades.
constexpr platform::ui::UnitCurve easeInOut{0.42, 0, 0.58, 1};

enum class KeyEffect { commit, cancel, move };

struct KeyRule {
    std::uint16_t keyCode;
    KeyEffect effect;
    GridKeyCase direction = GridKeyCase::left;
};

// Virtual key codes the panel answers; every other key passes on.
constexpr std::array<KeyRule, 7> keyRules{{
    {36, KeyEffect::commit},  // Return
    {76, KeyEffect::commit},  // keypad Enter
    {53, KeyEffect::cancel},  // Escape
    {123, KeyEffect::move, GridKeyCase::left},
    {124, KeyEffect::move, GridKeyCase::right},
    {125, KeyEffect::move, GridKeyCase::down},
    {126, KeyEffect::move, GridKeyCase::up},
}};

}  // namespace

// The constructor is private, so make_shared cannot reach it. Shared ownership is required,
// because weak_from_this supplies the callbacks' pointers.
std::shared_ptr<MosaqSizePicker> MosaqSizePicker::make() {
    return std::shared_ptr<MosaqSizePicker>(new MosaqSizePicker());
}

MosaqSizePicker::~MosaqSizePicker() { removeMonitors(); }

// Keeps the usable area's proportions; a height over the cap shrinks both sides. Usable and
// visible frames of 1600×1000 give 480×300. At 600×1000 the width is raised to 360, its height of
// 600 passes the cap of 500, and the result is 300×500, so the cap may take the width below the
// minimum.
Size MosaqSizePicker::gridSize(const Rect& usable, const Rect& visible) {
    const double aspect = usable.width() / std::max(1.0, usable.height());
    double width = std::clamp(visible.width() * 0.3, minimumGridWidth, maximumGridWidth);
    double height = width / aspect;
    const double cap = std::max(minimumGridHeightCap, visible.height() / 2);
    if (height > cap) {
        height = cap;
        width = cap * aspect;
    }
    return {std::round(width), std::round(height)};
}

// The part outside `usable` is cut off first; no overlap gives none. The incoming y grows upward,
// so the top is measured down from maxY: in a usable area of 1000×800 at the origin, a window at
// 0,400 of 500×400 gives 0, 0, 0.5, 0.5.
std::optional<Rect> MosaqSizePicker::unitPlace(const Rect& window, const Rect& usable) {
    const Rect inside = window.intersection(usable);
    if (inside.isNull()) return std::nullopt;
    return Rect{(inside.minX() - usable.minX()) / usable.width(), (usable.maxY() - inside.maxY()) / usable.height(),
                inside.width() / usable.width(), inside.height() / usable.height()};
}

// A session already open is closed before the checks, so even a refused call ends it, with no
// cancelled entry in the log.
bool MosaqSizePicker::open(const Target& target, const std::vector<SnapScreen>& screens, int screenIndex) {
    if (session_) close();
    auto owner = engine.lock();
    if (!owner || screenIndex < 0 || screenIndex >= static_cast<int>(screens.size())) return false;
    const SnapScreen& screen = screens[static_cast<std::size_t>(screenIndex)];
    const Rect usable = screen.usableFrame();
    // Written as a negation so that NaN is refused too; unitPlace divides by both sides.
    if (!(usable.width() > 0) || !(usable.height() > 0)) return false;

    const MosaqPreferences* preferences = owner->preferences();
    const PickerGrid chosen = preferences ? preferences->pickerGrid() : PickerGrid::standard();
    const PickerGrid grid = chosen.oriented(usable);
    const GridSelection first = SizeGrid::selection(grid.columns, grid.rows, target.current, usable);
    session_ = Session{.target = target,
                       .screens = screens,
                       .screenIndex = screenIndex,
                       .chosen = chosen,
                       .grid = grid,
                       .selection = first,
                       .pick = std::nullopt,
                       .dragging = false};

    model_->grid.set(grid);
    model_->gridSize.set(gridSize(usable, screen.visibleFrame));
    model_->window.set(unitPlace(target.current, usable));
    model_->appName.set(target.appName);
    model_->windowTitle.set(target.title && !target.title->empty() ? target.title : std::nullopt);
    model_->bundleID.set(target.bundleID);
    model_->hovered.set(std::nullopt);
    std::weak_ptr<MosaqSizePicker> weak = weak_from_this();
    model_->onPress = [weak](GridCell cell) {
        if (auto self = weak.lock()) self->pressCell(cell);
    };
    model_->onDrag = [weak](GridCell cell) {
        if (auto self = weak.lock()) self->dragCell(cell);
    };
    model_->onRelease = [weak] {
        if (auto self = weak.lock()) self->releaseCell();
    };
    // Comes before showPanel, which sizes the window by the content the model holds by then.
    select(first.anchor, first.active, false);
    // A panel that cannot be shown leaves nothing behind: no preview, no
    // session waiting for keys that never come.
    if (!showPanel(screen)) {
        cancel();
        return false;
    }
    return true;
}

// Cells outside the grid are clamped. Without an engine nothing changes and the last selection
// stays.
void MosaqSizePicker::select(GridCell anchor, GridCell active, bool animated) {
    if (!session_) return;
    auto owner = engine.lock();
    if (!owner) return;
    Session& session = *session_;
    const GridSelection selection = GridSelection(anchor, active).clamped(session.grid.columns, session.grid.rows);
    const MosaqPreferences* preferences = owner->preferences();
    const SnapSettings settings = owner->snapSettings();
    session.selection = selection;
    // The selection counts cells of the oriented grid, while the pick is worked out with the grid
    // as set in the preferences. The result is stored, so commit places exactly what was last
    // previewed.
    session.pick = SizeGrid::pick(selection, session.chosen, session.target.current, session.screens,
                                  session.screenIndex, session.target.limits, session.target.resizable, settings);
    const std::optional<GridPick>& pick = session.pick;
    auto publish = [&] {
        model_->selection.set(selection);
        model_->title.set(pick ? pick->title : selection.sizeTitle());
        model_->isAction.set(pick && pick->action.has_value());
    };
    if (animated)
        withAnimation(PellucorMotion::quick(), publish);
    else
        publish();
    // Without a pick a commit cancels, so the screen shows no place either.
    if (pick)
        preview_->show(pick->title, preferences ? preferences->showsLabel() : true, pick->rect);
    else
        preview_->hide();
}

void MosaqSizePicker::makeWindow() {
    window_ = std::make_unique<SizePickerWindow>();
    std::weak_ptr<MosaqSizePicker> weak = weak_from_this();
    window_->onKey = [weak](std::uint16_t keyCode, bool shift) {
        auto self = weak.lock();
        return self ? self->handleKey(keyCode, shift) : false;
    };
    window_->setContentView(SizePickerView{model_}, false);
}

bool MosaqSizePicker::showPanel(const SnapScreen& screen) {
    if (!window_) makeWindow();
    const Size fitting = window_->host()->fittingSize();
    const Size size{std::ceil(fitting.width), std::ceil(fitting.height)};
    if (!(size.width > 0) || !(size.height > 0)) return false;
    const Rect& visible = screen.visibleFrame;
    const Point origin{std::round(visible.midX() - size.width / 2), std::round(visible.midY() - size.height / 2)};
    window_->setFrame({origin, size});
    // Transparent and not yet appeared before it is ordered in, so the fade and the content's
    // animation both start from the hidden state.
    window_->setAlphaValue(0);
    model_->appeared.set(false);
    window_->takesKey = true;
    std::weak_ptr<MosaqSizePicker> weak = weak_from_this();
    window_->onResign = [weak] {
        if (auto self = weak.lock()) self->cancel();
    };
    window_->makeKeyAndOrderFront();

    removeMonitors();
    using platform::EventMonitor;
    using platform::MouseEventType;
    auto token = EventMonitor::addGlobalMonitor(
        platform::eventMask(MouseEventType::leftMouseDown) | platform::eventMask(MouseEventType::rightMouseDown),
        [weak](MouseEventType) {
            // Put off to a later turn of the main loop, because cancel removes this very monitor
            // and would otherwise do so from inside its handler.
            platform::RunLoop::main().async([weak] {
                if (auto self = weak.lock()) self->cancel();
            });
        });
    if (token) monitors_.push_back(*token);

    window_->animate(fadeInDuration, easeInOut, std::nullopt, 1.0);
    withAnimation(PellucorMotion::standard(), [&] { model_->appeared.set(true); });
    return true;
}

// True means the key is used up. Keys in the table are swallowed even without a session, so an
// arrow pressed during the fade-out goes no further.
bool MosaqSizePicker::handleKey(std::uint16_t keyCode, bool shift) {
    const auto rule =
        std::find_if(keyRules.begin(), keyRules.end(), [keyCode](const KeyRule& r) { return r.keyCode == keyCode; });
    if (rule == keyRules.end()) return false;
    if (!session_) return true;
    switch (rule->effect) {
        case KeyEffect::commit:
            commit();
            break;
        case KeyEffect::cancel:
            cancel();
            break;
        case KeyEffect::move: {
            const Session& session = *session_;
            // The next selection is computed in full as a value of its own before select
            // overwrites the one it came from.
            const GridKey key(rule->direction);
            const GridSelection next = shift ? session.selection.extended(key, session.grid.columns, session.grid.rows)
                                             : session.selection.moved(key, session.grid.columns, session.grid.rows);
            select(next.anchor, next.active, true);
            break;
        }
    }
    return true;
}

// The pressed cell becomes the anchor that dragCell keeps, so a later drag selects from here to
// the cell under the pointer.
void MosaqSizePicker::pressCell(GridCell cell) {
    if (!session_) return;
    session_->dragging = true;
    select(cell, cell, true);
}

void MosaqSizePicker::dragCell(GridCell cell) {
    if (!session_ || !session_->dragging) return;
    select(session_->selection.anchor, cell, true);
}

// Needs a press in this same session: a button let go after the session closed commits nothing.
void MosaqSizePicker::releaseCell() {
    if (!session_ || !session_->dragging) return;
    session_->dragging = false;
    commit();
}

void MosaqSizePicker::commit() {
    if (!session_) return;
    // Copied because close resets session_, while the pick and the target are still needed after
    // it.
    const Session session = *session_;
    close();
    if (!session.pick) return logCancelled();
    if (auto owner = engine.lock()) owner->moveToPick(*session.pick, session.target);
}

// A click elsewhere can arrive both as lost key status and through the monitor; the second call
// finds no session, so only one cancellation is logged.
void MosaqSizePicker::cancel() {
    if (!session_) return;
    close();
    logCancelled();
}

void MosaqSizePicker::screensChanged(const std::vector<SnapScreen>& screens) {
    if (!session_) return;
    const SnapScreen was = session_->screens[static_cast<std::size_t>(session_->screenIndex)];
    const auto now =
        std::find_if(screens.begin(), screens.end(), [&](const SnapScreen& screen) { return screen.id == was.id; });
    // The grid and the preview stand for that screen's room only, and the
    // window's frame for a top-left space about the same main screen.
    if (now == screens.end() || now->frame != was.frame || now->visibleFrame != was.visibleFrame ||
        SpaceFlip::primary(screens) != SpaceFlip::primary(session_->screens))
        return cancel();
    session_->screens = screens;
    // List and index are replaced together: if the display was second and is now first, the index
    // goes from 1 to 0, and select works the pick out again from the new list.
    session_->screenIndex = static_cast<int>(now - screens.begin());
    select(session_->selection.anchor, session_->selection.active, false);
}

void MosaqSizePicker::logCancelled() {
    lastOutcome_ = "cancelled";
    if (auto owner = engine.lock()) owner->appendLog("size picker: cancelled");
}

// Ends the session without logging. onResign is cleared before the window is ordered out, so the
// panel's own closing is not taken for a cancel.
void MosaqSizePicker::close() {
    session_.reset();
    preview_->hide();
    removeMonitors();
    model_->onPress = nullptr;
    model_->onDrag = nullptr;
    model_->onRelease = nullptr;
    if (!window_) return;
    window_->onResign = nullptr;
    std::weak_ptr<MosaqSizePicker> weak = weak_from_this();
    window_->animate(fadeOutDuration, easeInOut, std::nullopt, 0.0, [weak] {
        // A session opened during the fade keeps the panel.
        auto self = weak.lock();
        if (self && !self->session_ && self->window_) self->window_->orderOut();
    });
}

// The tokens are cleared once removed, so the destructor's call after a close removes nothing
// twice.
void MosaqSizePicker::removeMonitors() {
    for (auto token : monitors_)
        platform::EventMonitor::removeMonitor(token);
    monitors_.clear();
}

}  // namespace pellucor
