/*
 * Turns the platform's click signals into opening and closing the owner's panel. A signal arrives
 * either at clickedButton or, where sessions are used, at sessionBegan and sessionEnded; each asks
 * rules_ for a step and carries it out through tryOpen or close. rules_.isOpen is the shared
 * record of the panel's state, and the owner must report openings and closings of its own through
 * opened and closed to keep it true. Closings pass through recordClose, which also ends the
 * session or updates the highlight.
 */
#include "kit/menubar/menu_bar_item_clicks.h"

#include "platform/desktop/local_event_monitor.h"
#include "platform/desktop/operating_system.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using Step = MenuBarClickRules::Step;

// Forwards session callbacks to the click logic. The logic owns this delegate, so the pointer back
// is weak to avoid a cycle.
class MenuBarItemClicks::SessionDelegate : public platform::StatusItemSessionDelegate {
  public:
    explicit SessionDelegate(std::weak_ptr<MenuBarItemClicks> clicks) : clicks_(std::move(clicks)) {}
    void sessionDidBegin(platform::StatusItem&) override {
        if (auto clicks = clicks_.lock()) clicks->sessionBegan();
    }
    void sessionDidEnd(platform::StatusItem&, bool) override {
        if (auto clicks = clicks_.lock()) clicks->sessionEnded();
    }

  private:
    std::weak_ptr<MenuBarItemClicks> clicks_;
};

namespace {

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

std::shared_ptr<MenuBarItemClicks> MenuBarItemClicks::make(Actions actions, System system) {
    return std::shared_ptr<MenuBarItemClicks>(new MenuBarItemClicks(std::move(actions), std::move(system)));
}

std::shared_ptr<MenuBarItemClicks> MenuBarItemClicks::make(const std::shared_ptr<platform::StatusItem>& item,
                                                           Actions actions) {
    std::weak_ptr<platform::StatusItem> weakItem = item;
    System system;
    // Decided once, at creation; wire and the later branches rely on it not changing.
    system.usesSessions = platform::OperatingSystem::isAtLeast({27, 0, 0});
    system.cancelSession = [weakItem] {
        if (auto i = weakItem.lock()) i->cancelExpandedInterfaceSession();
    };
    system.highlight = [weakItem](bool on) {
        auto i = weakItem.lock();
        if (!i || !i->button()) return;
        i->button()->highlighted = on;
        i->sync();
    };
    system.mouseIsDown = [] { return platform::WindowList::current().pressedMouseButtons() != 0; };
    system.now = [] { return platform::Clock::current().uptime(); };
    auto clicks = make(std::move(actions), std::move(system));
    // wire reads item_ and sessionDelegate_, so both must be set before it runs.
    clicks->item_ = item;
    if (clicks->system_.usesSessions) clicks->sessionDelegate_ = std::make_shared<SessionDelegate>(clicks);
    clicks->wire();
    return clicks;
}

MenuBarItemClicks::~MenuBarItemClicks() = default;

void MenuBarItemClicks::write(const std::string& line) const {
    if (log) log(line);
}

// Brings the item in line with takesClicks_. It runs at creation and after each change of that
// flag, and does nothing once the item is gone.
void MenuBarItemClicks::wire() {
    auto item = item_.lock();
    if (!item) return;
    if (system_.usesSessions) {
        item->expandedInterfaceDelegate = takesClicks_ ? sessionDelegate_ : nullptr;
        return;
    }
    auto* button = item->button();
    if (!button) return;
    if (takesClicks_) {
        std::weak_ptr<MenuBarItemClicks> weak = weak_from_this();
        button->action = [weak] {
            if (auto self = weak.lock()) self->clickedButton();
        };
        // The action fires on release of either button, so a right click takes the same path as a
        // left one.
        button->sendActionOn = platform::eventMask(platform::DesktopEvent::Type::leftMouseUp) |
                               platform::eventMask(platform::DesktopEvent::Type::rightMouseUp);
    } else {
        button->action = nullptr;
        button->sendActionOn = 0;
    }
    if (!button->cellHighlightsBy) return;
    if (takesClicks_) {
        if (highlightsBy_) button->cellHighlightsBy = *highlightsBy_;
    } else {
        // The mask is saved once, before it is zeroed. With a mask of 3, turning clicks off stores
        // 3 and sets 0, and turning them on puts 3 back; later rounds keep the stored 3.
        if (!highlightsBy_) highlightsBy_ = *button->cellHighlightsBy;
        button->cellHighlightsBy = 0;
    }
}

void MenuBarItemClicks::setTakesClicks(bool takes) {
    if (takes == takesClicks_) return;
    // Closed while the item is still wired, so the panel isn't left open with no click able to
    // close it.
    if (!takes) close();
    takesClicks_ = takes;
    wire();
}

void MenuBarItemClicks::refreshHighlight() {
    if (system_.highlight) system_.highlight(rules_.isOpen);
    std::weak_ptr<MenuBarItemClicks> weak = weak_from_this();
    // The button drops its own highlight after the action; set ours again after it.
    platform::RunLoop::main().async([weak] {
        auto self = weak.lock();
        // The state is read when this runs, not when it was queued, so a panel closed in between
        // doesn't get its highlight back.
        if (self && self->system_.highlight) self->system_.highlight(self->rules_.isOpen);
    });
}

void MenuBarItemClicks::recordClose() {
    // The button state and time go to the rules with the close, which lets them judge a click that
    // follows right after it.
    const bool down = system_.mouseIsDown && system_.mouseIsDown();
    const double now = system_.now ? system_.now() : 0;
    // Makes a second report of the same close harmless.
    if (!rules_.isOpen) return;
    rules_.closed(down, now);
    if (system_.usesSessions) {
        if (system_.cancelSession) system_.cancelSession();
    } else {
        refreshHighlight();
    }
}

void MenuBarItemClicks::close() {
    if (!rules_.isOpen) return;
    // The owner's action may release the last reference to this object, and recordClose still has
    // to run.
    auto keep = shared_from_this();
    if (actions_.close) actions_.close();
    // The close action may have reported the close already.
    recordClose();
}

void MenuBarItemClicks::opened() {
    rules_.opened();
    if (!system_.usesSessions) refreshHighlight();
}

void MenuBarItemClicks::closed() { recordClose(); }

// The panel counts as open only if the owner says so. On a refusal, or with no open action, rules_
// is left as it was and a running session is cancelled, since there is no panel to go with it.
void MenuBarItemClicks::tryOpen() {
    if (actions_.open && actions_.open()) {
        rules_.opened();
        if (!system_.usesSessions) refreshHighlight();
        return;
    }
    write("the panel didn't open");
    if (system_.usesSessions && system_.cancelSession) system_.cancelSession();
}

void MenuBarItemClicks::clickedButton() {
    const double now = system_.now ? system_.now() : 0;
    switch (rules_.stepForClick(now)) {
        case Step::close:
            close();
            break;
        case Step::open:
            tryOpen();
            break;
        case Step::none:
        // Ending a session has no meaning for a button click, so it is ignored like none.
        case Step::endSession:
            break;
    }
}

void MenuBarItemClicks::sessionBegan() {
    auto keep = shared_from_this();
    const double now = system_.now ? system_.now() : 0;
    const Step step = rules_.stepForSessionBegin(now);
    // The clock is read a second time for the log line alone; the step was already chosen with the
    // first reading.
    const double later = system_.now ? system_.now() : 0;
    write(std::string("session began, open ") + text(rules_.isOpen) + ", just closed " +
          text(rules_.justClosed(later)));
    if (step == Step::open) {
        tryOpen();
    } else if (step == Step::endSession) {
        // close() returns at once if the panel doesn't count as open, so the session is cancelled
        // here first to end it in either case.
        if (system_.cancelSession) system_.cancelSession();
        close();
    }
}

void MenuBarItemClicks::sessionEnded() {
    auto keep = shared_from_this();
    // The pointer and the button are sampled before the rules decide; a missing function counts as
    // false.
    const bool inPanel = actions_.pointerIsInPanel && actions_.pointerIsInPanel();
    const bool down = system_.mouseIsDown && system_.mouseIsDown();
    write(std::string("session ended, open ") + text(rules_.isOpen) + ", in panel " + text(inPanel) + ", mouse down " +
          text(down));
    if (rules_.stepForSessionEnd(inPanel, down) == Step::close) close();
}

}  // namespace pellucor
