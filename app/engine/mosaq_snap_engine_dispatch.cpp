// The front door: pressed shortcuts sorted to their roads, and the checks a
// window road passes before the front window is read. Every refusal writes
// one log line and nothing else.

#include <algorithm>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_size_picker.h"
#include "app/engine/mosaq_snap_engine.h"
#include "layout/snap_geometry.h"
#include "layout/window_rules.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

void MosaqSnapEngine::shortcutPressed(const ShortcutTarget& target) {
    if (shortcutFilter_ && shortcutFilter_(target)) {
        appendLog(target.rawValue() + ": taken by the welcome");
        return;
    }
    if (auto command = target.todoCommand()) return todoCommand(*command);
    if (auto layoutID = target.layoutID()) {
        // Missing preferences and an unknown layout ID end in the same log line.
        auto layout = preferences_ ? preferences_->layout(*layoutID) : std::nullopt;
        if (!layout) return appendLog(target.rawValue() + ": no such layout");
        return restoreLayout(*layout, std::nullopt, "shortcut");
    }
    if (auto action = target.action()) return perform(*action, Source::shortcut);
    openSizePicker();
}

// Null means the reason is already logged under the given subject, so callers just return.
std::shared_ptr<AXAppConnection> MosaqSnapEngine::frontConnection(const std::string& subject) {
    if (!isActive_) {
        appendLog(subject + ": not listening");
        return nullptr;
    }
    auto front = platform::Workspace::shared().frontmostApplication();
    auto self = platform::RunningApplication::current();
    // The engine doesn't act on its own windows. With this process in front, the answer is the
    // same as with no app in front.
    if (!front || (self && front->processIdentifier() == self->processIdentifier())) {
        appendLog(subject + ": no app in front");
        return nullptr;
    }
    // The ignored list is matched by bundle identifier, so an app that has none skips this check
    // and goes on to connection().
    if (const auto& bundle = front->bundleIdentifier(); bundle && preferences_) {
        const auto& ignored = preferences_->ignoredApps();
        if (std::find(ignored.begin(), ignored.end(), *bundle) != ignored.end()) {
            appendLog(subject + ": " + front->localizedName().value_or(*bundle) + " is ignored");
            return nullptr;
        }
    }
    auto made = connection(*front);
    if (!made)
        appendLog(subject + ": " + front->localizedName().value_or("the front app") + " isn't one this build may move");
    return made;
}

// The window is read asynchronously, and the answer travels through focusedWindowRead to apply. A
// refusal in frontConnection ends the road before any read begins.
void MosaqSnapEngine::perform(WindowAction action, Source source) {
    // Another action ends the picker first.
    picker_->cancel();
    auto connection = frontConnection(std::string(action.rawValue()));
    if (!connection) return;
    std::weak_ptr<MosaqSnapEngine> weak = weak_from_this();
    // Both pointers are weak so that a pending read keeps neither the engine nor the connection
    // alive. If either is gone when the answer arrives, the action lapses silently.
    std::weak_ptr<AXAppConnection> weakConnection = connection;
    connection->readFocusedWindow([weak, weakConnection, action, source](std::optional<WindowSnapshot> snapshot) {
        // The answer is queued on the main run loop, and the pointers are locked only there, so an
        // object that goes away while the block waits is noticed.
        platform::RunLoop::main().async([weak, weakConnection, action, source, snapshot] {
            auto self = weak.lock();
            auto connection = weakConnection.lock();
            if (self && connection) self->focusedWindowRead(action, snapshot, connection, source);
        });
    });
}

// Makes the callback for a read that the caller starts itself. The caller chose the connection, so
// none of frontConnection's checks run here; apply still tests isActive_. The screen index is
// carried through to the calculator, whereas focusedWindowRead passes none.
std::function<void(std::optional<WindowSnapshot>)> MosaqSnapEngine::droppedWindowRead(
    const std::weak_ptr<MosaqSnapEngine>& engine, WindowAction action,
    const std::shared_ptr<AXAppConnection>& connection, Source source, std::optional<int> screenIndex) {
    std::weak_ptr<AXAppConnection> weakConnection = connection;
    return [engine, weakConnection, action, source, screenIndex](std::optional<WindowSnapshot> snapshot) {
        platform::RunLoop::main().async([engine, weakConnection, action, source, screenIndex, snapshot] {
            auto self = engine.lock();
            auto connection = weakConnection.lock();
            if (self && connection) self->apply(action, snapshot, connection, source, screenIndex);
        });
    };
}

void MosaqSnapEngine::focusedWindowRead(WindowAction action, const std::optional<WindowSnapshot>& snapshot,
                                        const std::shared_ptr<AXAppConnection>& connection, Source source) {
    apply(action, snapshot, connection, source, std::nullopt);
}

// No window is needed here, so the command skips frontConnection and tests isActive_ itself. A
// command other than reflow goes to the toggle callback, and without one nothing happens.
void MosaqSnapEngine::todoCommand(TodoCommand command) {
    if (!isActive_) return appendLog(std::string(command.rawValue()) + ": not listening");
    if (command == TodoCommand::reflowTodo) return todo_->reflow();
    if (onToggleTodo_) onToggleTodo_();
}

void MosaqSnapEngine::openSizePicker() {
    // The request toggles the picker.
    if (picker_->session()) return picker_->cancel();
    auto connection = frontConnection("size picker");
    if (!connection) return;
    std::weak_ptr<MosaqSnapEngine> weak = weak_from_this();
    std::weak_ptr<AXAppConnection> weakConnection = connection;
    connection->readFocusedWindow([weak, weakConnection](std::optional<WindowSnapshot> snapshot) {
        platform::RunLoop::main().async([weak, weakConnection, snapshot] {
            auto self = weak.lock();
            auto connection = weakConnection.lock();
            if (self && connection) self->pickerWindowRead(snapshot, connection);
        });
    });
}

void MosaqSnapEngine::pickerWindowRead(const std::optional<WindowSnapshot>& snapshot,
                                       const std::shared_ptr<AXAppConnection>& connection) {
    // The engine may have been switched off while the read was under way.
    if (!isActive_) return;
    auto ready = readyWindow("size picker", "size", snapshot, *connection);
    if (!ready) return;
    const std::vector<SnapScreen>& screens = ready->screens;
    const WindowKey key = ready->key;
    const Rect current = ready->current;
    // Since current can be the end of a running glide, the picker opens on the screen the window
    // is heading for, not the one it is leaving.
    const int screenIndex = SnapGeometry::screenIndex(current, screens);
    std::optional<SizeLimits> limits;
    if (auto it = limits_.find(snapshot->windowID); it != limits_.end()) limits = it->second;
    // Two places travel along: frame is the top-left rect as read, while current counts from the
    // bottom left and may be a glide's target.
    const MosaqSizePicker::Target target{.key = key,
                                         .connection = connection,
                                         .frame = *snapshot->frame,
                                         .current = current,
                                         .title = snapshot->title,
                                         .resizable = snapshot->sizeSettable,
                                         .limits = limits,
                                         .bundleID = connection->bundleID(),
                                         .appName = connection->name()};
    // A picker that could not open says so itself; only an open one is logged.
    if (!picker_->open(target, screens, screenIndex)) return;
    const PickerGrid grid = preferences_ ? preferences_->pickerGrid() : PickerGrid::standard();
    // Screens are indexed from 0 but logged from 1, so index 0 reads as screen 1.
    appendLog("size picker: open on " + connection->name() + " " + std::to_string(snapshot->windowID) + ", screen " +
              std::to_string(screenIndex + 1) + ", grid " + grid.title());
}

}  // namespace pellucor
