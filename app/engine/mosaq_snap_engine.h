#pragma once

// The engine that moves other applications' windows: takes a pressed
// shortcut, a panel action or a Todo command, checks the front application,
// reads its window on that application's connection thread, asks the snap
// calculator where it goes, records the move and hands it to the animator.
// Final writes come back as reports that complete the move and teach size
// limits. Main thread only; every deferred block holds the engine weakly.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/mosaq_hot_key_center.h"
#include "app/core/mosaq_window_engine.h"
#include "app/engine/engine_connections.h"
#include "app/engine/mosaq_animator.h"
#include "app/engine/mosaq_anywhere.h"
#include "app/engine/mosaq_drag_snapper.h"
#include "app/engine/mosaq_layouts.h"
#include "app/engine/mosaq_todo.h"
#include "app/engine/move_refusal.h"
#include "layout/size_grid.h"
#include "layout/size_limits.h"
#include "layout/snap_history.h"
#include "layout/window_rules.h"
#include "platform/desktop/event_monitor.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"

namespace pellucor {

class MosaqSizePicker;

class MosaqSnapEngine : public MosaqWindowEngine, public std::enable_shared_from_this<MosaqSnapEngine> {
  public:
    static constexpr std::size_t logLimit = 200;
    static constexpr std::size_t moveLimit = 200;
    static constexpr double almostMaximizeShare = 0.9;
    static constexpr double sizeStep = 30;
    // Within this in every component a window is already where it would go.
    static constexpr double alreadyThere = 1.0;

    class Source {
      public:
        enum class Value : std::uint8_t { shortcut, panel, drag, test, todo, picker, layout };
        using enum Value;
        constexpr Source(Value value) : value_(value) {}
        constexpr operator Value() const { return value_; }
        static std::optional<Source> fromRawValue(std::string_view text);
        std::string_view rawValue() const;

      private:
        Value value_;
    };

    struct MoveRecord {
        WindowKey key;
        std::optional<WindowAction> action;
        std::optional<WindowAction> resulting;
        std::string title;
        Source source = Source::test;
        std::string app;
        std::optional<std::string> windowTitle;
        platform::Date started;
        TopLeftRect from;
        TopLeftRect calculated;
        TopLeftRect asked;
        int screen = 0;
        std::optional<TopLeftRect> got;
        std::optional<TopLeftRect> fitted;
        std::optional<double> finishedAfter;
    };

    // What the size picker hands over with a pick.
    struct PickTarget {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        TopLeftRect frame;
        Rect current;
        std::optional<std::string> title;
        bool resizable = true;
        std::optional<SizeLimits> limits;
        std::optional<std::string> bundleID;
        std::string appName;
    };

    static std::shared_ptr<MosaqSnapEngine> make(
        double messagingTimeout = platform::AXElement::defaultMessagingTimeout);
    ~MosaqSnapEngine() override;
    MosaqSnapEngine(const MosaqSnapEngine&) = delete;
    MosaqSnapEngine& operator=(const MosaqSnapEngine&) = delete;

    // The engine interface.
    void setOnReportChange(std::function<void()> callback) override { onReportChange_ = std::move(callback); }
    const MosaqEngineReport& report() const override { return report_; }
    void start(const std::vector<MosaqDisplay>& displays, MosaqPreferences& preferences) override;
    void stop() override;
    void setActive(bool active, std::optional<MosaqPause> pause) override;
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override;
    void displaysChanged(const std::vector<MosaqDisplay>& displays) override;
    void perform(WindowAction action) override { perform(action, Source::panel); }
    void todoCommand(TodoCommand command) override;
    void openSizePicker() override;
    void captureLayout(std::optional<std::string> displayUUID,
                       std::function<void(std::optional<LayoutCapture>)> completion) override;
    void restoreLayout(const SavedLayout& layout, std::optional<std::string> displayUUID,
                       const std::string& reason) override;
    void suspendShortcuts(bool suspended) override;
    void remakeEventTap() override;
    void setShortcutFilter(std::function<bool(const ShortcutTarget&)> filter) override {
        shortcutFilter_ = std::move(filter);
    }
    void setOnToggleTodo(std::function<void()> callback) override { onToggleTodo_ = std::move(callback); }

    // Dispatch.
    void shortcutPressed(const ShortcutTarget& target);
    void perform(WindowAction action, Source source);
    // The action step, with the window as read.
    void apply(WindowAction action, const std::optional<WindowSnapshot>& snapshot,
               const std::shared_ptr<AXAppConnection>& connection, Source source, std::optional<int> screenIndex);
    void moveToPick(const GridPick& pick, const PickTarget& target);
    // A move to `rect`, worked out as `calculated` inside `bounds`, of a
    // window read at `from` and standing at `current`.
    struct Move {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        SpaceFlip flip;
        TopLeftRect from;
        Rect current;
        Rect rect;
        Rect calculated;
        Rect bounds;
        std::optional<WindowAction> action;
        std::optional<WindowAction> resulting;
        std::optional<SubAction> subAction;
        std::string title;
        Source source = Source::test;
        std::optional<std::string> windowTitle;
        int screen = 0;
        // The report's last action and its application follow the move.
        bool reportsLastAction = true;
    };
    // Records the move in the history and the moves and starts its glide:
    // the one start of every road's moves. False when the window is already
    // there, which the history records; the road logs the refusal.
    bool startMove(const Move& move);
    // The gap and repeat mode from the preferences, with the engine's share and step.
    SnapSettings snapSettings() const;
    void recordMove(MoveRecord record);
    void watchInterrupts();
    void removeInterruptMonitors();
    void writeReported(const WriteReport& report);

    // Screens and report.
    std::vector<SnapScreen> snapScreens() override;
    // Heard at once when the displays change, before they settle: a glide
    // toward a display that went ends where a window resting there is
    // gathered (one whose top-left space moved, where it was going), and
    // the size picker and a drag follow the screens there are.
    void screensChanged();
    // Where a window resting at `rect` (top-left space of `before`) stands
    // in the top-left space of `after`: on a display that went, gathered as
    // the platform gathers it, as far from the main screen's visible
    // top-left corner as it stood from its own, cut to that room and moved
    // into it; on one still there, the same place; none when that is the
    // same rectangle. A window that keeps a larger size is fitted by its write.
    static std::optional<TopLeftRect> gathered(const TopLeftRect& rect, const std::vector<SnapScreen>& before,
                                               const std::vector<SnapScreen>& after);
    // About the platform's primary display; none without displays.
    static std::optional<SpaceFlip> displayFlip();
    void updateReport();
    void publishReport(MosaqEngineReport report);
    void registerHotKeys();

    void appendLog(const std::string& text) override;
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app);
    // The drop road: the completion of a dropped window's read, on the
    // connection's thread; the action step runs on the main queue.
    static std::function<void(std::optional<WindowSnapshot>)> droppedWindowRead(
        const std::weak_ptr<MosaqSnapEngine>& engine, WindowAction action,
        const std::shared_ptr<AXAppConnection>& connection, Source source, std::optional<int> screenIndex);
    // Starts or stops following title-bar drags with the activity and the setting.
    void updateDrags();

    const std::deque<std::string>& log() const override { return log_; }
    // Called with each line as it is logged (the program prints them).
    void setOnLog(std::function<void(const std::string&)> onLog) { onLog_ = std::move(onLog); }
    bool isActive() const { return isActive_; }
    bool isStarted() const { return started_; }
    const std::deque<MoveRecord>& moves() const { return moves_; }
    const std::unordered_map<std::uint32_t, SizeLimits>& limits() const { return limits_; }
    const SnapHistory& history() const { return history_; }
    SnapHistory& history() { return history_; }
    const MosaqPreferences* preferences() const { return preferences_; }
    MosaqDragSnapper& drags() { return *drags_; }
    MosaqAnywhere& anywhere() { return *anywhere_; }
    MosaqLayouts& layouts() { return *layouts_; }
    const MosaqTodo& todo() const { return *todo_; }
    MosaqAnimator& animator() { return *animator_; }
    MosaqSizePicker& picker() { return *picker_; }
    MosaqHotKeyCenter& hotKeys() { return hotKeys_; }
    EngineConnections& connections() { return *connections_; }
    std::size_t interruptMonitorCount() const { return interruptMonitors_.size(); }

  private:
    explicit MosaqSnapEngine(double messagingTimeout);

    void focusedWindowRead(WindowAction action, const std::optional<WindowSnapshot>& snapshot,
                           const std::shared_ptr<AXAppConnection>& connection, Source source);
    void pickerWindowRead(const std::optional<WindowSnapshot>& snapshot,
                          const std::shared_ptr<AXAppConnection>& connection);

    // A window read and fit to move: its key, the screens and the flip
    // between their space and the window's, and where it stands (the
    // glide's target while one runs).
    struct ReadyWindow {
        WindowKey key;
        std::vector<SnapScreen> screens;
        SpaceFlip flip;
        Rect current;
    };
    // The checks every road passes once the window is read: none, with the
    // refusal logged, when it is not to be moved. `verb`: what the road does
    // to it ("move", "size").
    std::optional<ReadyWindow> readyWindow(std::string_view road, std::string_view verb,
                                           const std::optional<WindowSnapshot>& snapshot,
                                           const AXAppConnection& connection);

    // The front application a window road may act on, or the refusal logged
    // with `subject` ("leftHalf", "size picker").
    std::shared_ptr<AXAppConnection> frontConnection(const std::string& subject);
    std::optional<std::int32_t> windowServerPid(const platform::RunningApplication& app);
    void updateReportStrips(const std::vector<SnapScreen>& screens);
    void updateAnywhere();
    void publishLastAction(std::optional<WindowAction> action, const std::string& app);
    // As read, with the level the window server gives the window.
    static WindowTraits windowTraits(const WindowSnapshot& snapshot);

    std::function<void()> onReportChange_;
    MosaqEngineReport report_;
    std::shared_ptr<MosaqAnimator> animator_;
    MosaqHotKeyCenter hotKeys_;
    // The Todo strip asks the engine through this, which it holds weakly.
    class TodoBridge;
    void connectTodo();
    std::shared_ptr<MosaqTodo> todo_ = MosaqTodo::make();
    std::shared_ptr<TodoBridge> todoBridge_;
    std::function<bool(const ShortcutTarget&)> shortcutFilter_;
    std::function<void()> onToggleTodo_;
    MosaqPreferences* preferences_ = nullptr;
    std::unique_ptr<EngineConnections> connections_;
    SnapHistory history_;
    std::unordered_map<std::uint32_t, SizeLimits> limits_;
    bool isActive_ = false;
    std::optional<MosaqPause> pause_;
    bool started_ = false;
    std::vector<platform::EventMonitor::Token> interruptMonitors_;
    // The screens as last heard, to know where a gone display stood.
    std::vector<SnapScreen> screens_;
    platform::NotificationCenter::Token screensObserver_;
    bool shortcutsSuspended_ = false;
    std::deque<MoveRecord> moves_;
    std::deque<std::string> log_;
    std::function<void(const std::string&)> onLog_;
    std::shared_ptr<MosaqDragSnapper> drags_ = MosaqDragSnapper::make();
    std::shared_ptr<MosaqAnywhere> anywhere_ = MosaqAnywhere::make();
    std::shared_ptr<MosaqLayouts> layouts_ = MosaqLayouts::make();
    std::shared_ptr<MosaqSizePicker> picker_;
};

}  // namespace pellucor
