/*
 * Builds the engine, runs its life cycle and finds the connection for an application. make links
 * the parts back to the engine; start stores the preferences and begins observing, but hot keys
 * and drags wait for setActive(true), which needs a started engine. A pause lets open moves end
 * properly and can be undone, while stop takes the observers down too and renews the drag snapper
 * and the picker, so the engine can be started again. Layout requests are passed on to the layouts
 * object.
 */
#include "app/engine/mosaq_snap_engine.h"

#include <set>

#include "app/core/accessibility_access.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/engine/mosaq_size_picker.h"
#include "app/engine/window_server_window.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

namespace {

// Indexed by the enum's value, so the order must follow Source::Value: `test` is 3 and reads
// "test".
constexpr std::array<std::string_view, 7> sourceNames{"shortcut", "panel", "drag", "test", "todo", "picker", "layout"};

}  // namespace

// Matches the whole text: "picker" is entry 5 and becomes Value::picker, while an unknown name
// gives none.
std::optional<MosaqSnapEngine::Source> MosaqSnapEngine::Source::fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < sourceNames.size(); ++i)
        if (sourceNames[i] == text) return Source(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view MosaqSnapEngine::Source::rawValue() const { return sourceNames[static_cast<std::size_t>(value_)]; }

// The parts get their weak link here because inside the constructor no shared_ptr owns the engine
// yet.
std::shared_ptr<MosaqSnapEngine> MosaqSnapEngine::make(double messagingTimeout) {
    auto engine = std::shared_ptr<MosaqSnapEngine>(new MosaqSnapEngine(messagingTimeout));
    engine->drags_->engine = engine;
    engine->anywhere_->engine = engine;
    engine->layouts_->engine = engine;
    engine->picker_->engine = engine;
    return engine;
}

// picker_ is made here because the header only forward-declares its class.
MosaqSnapEngine::MosaqSnapEngine(double messagingTimeout)
    : animator_(MosaqAnimator::make()), picker_(MosaqSizePicker::make()) {
    // Set up before anyone can hold the engine: the blocks below reach it
    // only through the connections, which it owns.
    connections_ = std::make_unique<EngineConnections>([this](const std::string& line) { appendLog(line); },
                                                       [this](const WriteReport& report) { writeReported(report); },
                                                       messagingTimeout);
}

MosaqSnapEngine::~MosaqSnapEngine() {
    anywhere_->tap().stop();
    animator_->stop();
    animator_->onIdle = nullptr;
    removeInterruptMonitors();
    platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(screensObserver_, {}));
    hotKeys_.onPress = nullptr;
    hotKeys_.unregisterAll();
    // The connections' blocks hold a bare `this`, and members declared after connections_, such as
    // log_, would be destroyed before it. Dropping it here lets a last line or report still find
    // them.
    connections_.reset();
}

// Once a line makes 201, the oldest goes. onLog_ gets the line with its time in front.
void MosaqSnapEngine::appendLog(const std::string& text) {
    log_.push_back(MosaqStubEngine::timeOfDay() + " " + text);
    while (log_.size() > logLimit)
        log_.pop_front();
    if (onLog_) onLog_(log_.back());
}

std::optional<SpaceFlip> MosaqSnapEngine::displayFlip() { return SpaceFlip::primary(platform::Screen::screens()); }

// Stands in for an application that reports no pid of its own; without a name it gives up at once.
std::optional<std::int32_t> MosaqSnapEngine::windowServerPid(const platform::RunningApplication& app) {
    if (!app.localizedName()) return std::nullopt;
    const auto apps = platform::Workspace::shared().runningApplications();
    // The same bundle running under a pid of its own is the surest match.
    if (const auto& bundle = app.bundleIdentifier()) {
        for (const auto& other : apps)
            if (other.get() != &app && other->bundleIdentifier() == bundle && other->processIdentifier() > 0)
                return other->processIdentifier();
    }
    // A window whose pid belongs to a listed application is that application's, even when the
    // owner name matches, so those pids are ruled out.
    std::set<std::int32_t> running;
    for (const auto& other : apps)
        running.insert(other->processIdentifier());
    for (const WindowServerWindow& window : WindowServerWindow::allWindows())
        if (window.ownerName == app.localizedName() && window.pid > 0 && !running.contains(window.pid))
            return window.pid;
    return std::nullopt;
}

// Null when no pid can be found. A fallback pid is logged only while it has no connection, so
// repeated lookups do not fill the log.
std::shared_ptr<AXAppConnection> MosaqSnapEngine::connection(const platform::RunningApplication& app) {
    std::int32_t pid = app.processIdentifier();
    if (pid < 1) {
        auto fallback = windowServerPid(app);
        if (!fallback || *fallback < 1) return nullptr;
        pid = *fallback;
        // Matched by name only: say which process was taken.
        if (!connections_->connections().contains(pid))
            appendLog(app.localizedName().value_or("") + " has no pid of its own; window-server pid " +
                      std::to_string(pid));
    }
    return connections_->connection(app, pid);
}

// A second call without a stop between does nothing. `preferences` is kept as a pointer, so it
// must outlive the engine's use of it.
void MosaqSnapEngine::start(const std::vector<MosaqDisplay>& displays, MosaqPreferences& preferences) {
    if (started_) return;
    started_ = true;
    preferences_ = &preferences;
    std::weak_ptr<MosaqSnapEngine> weak = weak_from_this();
    hotKeys_.onPress = [weak](const ShortcutTarget& target) {
        if (auto self = weak.lock()) self->shortcutPressed(target);
    };
    animator_->enabled = preferences.animates();
    animator_->onIdle = [weak] {
        if (auto self = weak.lock()) self->removeInterruptMonitors();
    };
    connectTodo();
    connections_->observeWorkspace();
    // Stored before the observer is added, so the first change already has earlier screens to
    // compare with.
    screens_ = snapScreens();
    screensObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NSApplicationDidChangeScreenParametersNotification, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->screensChanged();
        });
    appendLog("start: " + std::to_string(displays.size()) + " displays, accessibility " +
              (AccessibilityAccess::isGranted() ? "true" : "false") + ", hot keys wanted");
    updateReport();
}

// Activation is ignored before start and when already active; a pause runs its steps every time,
// even when already paused.
void MosaqSnapEngine::setActive(bool active, std::optional<MosaqPause> pause) {
    pause_ = pause;
    if (active) {
        if (isActive_ || !started_) return;
        isActive_ = true;
        appendLog("listening");
        registerHotKeys();
        updateDrags();
        updateAnywhere();
    } else {
        isActive_ = false;
        appendLog("paused: " + (pause ? std::string(pause->rawValue()) : std::string("?")));
        // Glides end where they were going, so no window is left half-way
        // and every open move gets its report.
        animator_->finishAll();
        picker_->cancel();
        drags_->stop();
        anywhere_->tap().stop();
        anywhere_->cancelGesture();
        hotKeys_.unregisterAll();
        // Comes after finishAll, so the glides' final writes are under way before the connections
        // are told to go.
        connections_->dropConnectionsAfterWrites();
    }
    updateReport();
}

void MosaqSnapEngine::stop() {
    if (!started_) return;
    started_ = false;
    // A stopped engine listens to nothing, whatever it is told afterwards.
    isActive_ = false;
    animator_->stop();
    drags_->stop();
    // A stopped engine keeps no window: the preview's panel goes now, while
    // the view layer is still there, not at the process's exit.
    drags_ = MosaqDragSnapper::make();
    // A later start does not set this link, so the new snapper gets it here, as in make; the new
    // picker below likewise.
    drags_->engine = weak_from_this();
    anywhere_->tap().stop();
    anywhere_->cancelGesture();
    // Cancelled before it is replaced, so an open session ends and is logged instead of vanishing
    // with its panel.
    picker_->cancel();
    picker_ = MosaqSizePicker::make();
    picker_->engine = weak_from_this();
    hotKeys_.unregisterAll();
    removeInterruptMonitors();
    platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(screensObserver_, {}));
    connections_->dropConnections();
    connections_->stopObserving();
    // Scans of the Todo strip still under way find no engine when they return.
    todoBridge_.reset();
    appendLog("stop");
}

// Only logs the names; the glides, the picker and a drag are dealt with in screensChanged, which
// the screen notification calls.
void MosaqSnapEngine::displaysChanged(const std::vector<MosaqDisplay>& displays) {
    std::vector<std::string> names;
    for (const auto& display : displays)
        names.push_back(display.name);
    appendLog("displays: " + MosaqStubEngine::quotedList(names));
}

void MosaqSnapEngine::captureLayout(std::optional<std::string> displayUUID,
                                    std::function<void(std::optional<LayoutCapture>)> completion) {
    layouts_->capture(std::move(displayUUID), std::move(completion));
}

void MosaqSnapEngine::restoreLayout(const SavedLayout& layout, std::optional<std::string> displayUUID,
                                    const std::string& reason) {
    layouts_->restore(layout, std::move(displayUUID), reason);
}

}  // namespace pellucor
