#pragma once

// The accessibility connection to one other application: its element, a
// thread of its own with a run loop on which every accessibility call for
// that application is made, a cache of its window elements by number, and
// the queue of window writes merged per window and applied in batches.
//
// Requests are made on the main thread and answered on the connection's
// thread; callers hop back themselves. A request that is refused (the
// connection is closed or its thread is gone) returns false and its
// completion never runs: callers count that as an empty answer. A request
// that was taken is always answered, with an empty answer if the thread ends
// before it runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/engine/pending_write.h"
#include "app/engine/window_key.h"
#include "app/engine/window_snapshot.h"
#include "platform/desktop/accessibility_element.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/run_loop_thread.h"

namespace pellucor {

class AXAppConnection : public std::enable_shared_from_this<AXAppConnection> {
  public:
    using OnWrite = std::function<void(const WriteReport&)>;
    // A final write that will never be reported (merged over by a step,
    // dropped by close, or its window gone), on the thread that dropped it.
    using OnFinalDropped = std::function<void(const WindowKey&)>;

    // None for this process, another copy of it, or a pid of 0 or less.
    // Calls wait up to `messagingTimeout` seconds for the application;
    // batches and the enhanced-interface restore are timed on `clock`.
    static std::shared_ptr<AXAppConnection> make(std::int32_t pid, std::optional<std::string> bundleID,
                                                 std::string name, OnWrite onWrite,
                                                 double messagingTimeout = platform::AXElement::defaultMessagingTimeout,
                                                 platform::Clock& clock = platform::Clock::current());
    ~AXAppConnection();
    AXAppConnection(const AXAppConnection&) = delete;
    AXAppConnection& operator=(const AXAppConnection&) = delete;

    std::int32_t pid() const { return pid_; }
    const std::optional<std::string>& bundleID() const { return bundleID_; }
    // The name its application goes by; main thread only.
    const std::string& name() const { return name_; }
    // The application renamed itself while it runs; its thread keeps the name it started with.
    void rename(std::string name) { name_ = std::move(name); }
    // "Pellucor Mosaq · " name " (" pid ")"; the OS gets its first 15 bytes.
    std::string threadName() const;
    bool restoresEnhancedUI() const { return restoresEnhancedUI_; }
    void setOnFinalDropped(OnFinalDropped onFinalDropped) { onFinalDropped_ = std::move(onFinalDropped); }

    // Starts the thread and returns once its loop runs; false when the
    // thread could not be made (no connection then).
    bool start();
    // Drops every pending write and ends the thread after what was handed
    // over before; later requests are refused.
    void close();
    // Applies the pending writes on the thread first, then closes.
    void closeAfterWrites();
    bool isClosed() const;
    // After `close`: waits until the thread has run what it was handed and
    // ended (at shutdown, and for tests).
    void join();
    // Waits, at most `limit` of real time, until the thread has run what it
    // was handed or waits for the program's clock (a simulated application
    // answering slowly, which time has to move for): for tests and the
    // program, before they move time on. False when the limit passed.
    bool settle(std::chrono::milliseconds limit);

    bool readFocusedWindow(std::function<void(std::optional<WindowSnapshot>)> completion);
    bool readWindow(std::uint32_t windowID, std::function<void(std::optional<WindowSnapshot>)> completion);
    bool scan(std::function<void(const AppScan&)> completion);
    // The body of `scan`, for blocks already on the connection's thread.
    void scanOnThread(const std::function<void(const AppScan&)>& completion);
    // The hand-off: runs `block` on the connection's thread, in order.
    bool perform(platform::Block block);

    // Merges a write and makes sure one drain is queued.
    void enqueue(std::uint32_t windowID, const PendingWrite& write);
    // For producers that take the lock themselves.
    std::mutex& writeLock() { return lock_; }
    struct MergeOutcome {
        bool queueDrain = false;
        bool droppedFinal = false;
    };
    MergeOutcome merge(std::uint32_t windowID, const PendingWrite& write);  // with writeLock held
    // Hands a drain to the thread; false when refused.
    bool queueDrain();
    // The longest batch since the last take, then 0; with writeLock held.
    double takeRecentBatchCost();
    // One batch; on the connection's thread only.
    void drain();

    // Size, position, size, then the frame read back; on the thread.
    struct FrameWrite {
        std::optional<TopLeftRect> got;
        platform::AXError error = 0;
    };
    FrameWrite writeFrame(const platform::AXElement& element, const TopLeftRect& frame);
    std::optional<TopLeftRect> readFrame(const platform::AXElement& element);

    // Browsers whose enhanced interface is left off after writes.
    static const std::set<std::string>& keepEnhancedUIOff();

  private:
    AXAppConnection(std::int32_t pid, std::optional<std::string> bundleID, std::string name, OnWrite onWrite,
                    double messagingTimeout, platform::Clock& clock);

    // On the connection's thread.
    std::optional<WindowSnapshot> snapshot(const platform::AXElement& element);
    std::optional<WindowSnapshot> focusedWindow();
    std::optional<WindowSnapshot> window(std::uint32_t windowID);
    // The cached element when it is still the window's, else the window
    // list's (`refetched` then says so); none when the window is not there.
    std::optional<platform::AXElement> liveElement(std::uint32_t windowID, bool* refetched = nullptr);
    std::optional<platform::AXElement> findElement(std::uint32_t windowID);
    std::vector<platform::AXElement> windowElements(platform::AXError* error = nullptr);
    // `refetched`: the element was looked up again for this write.
    void finalWrite(std::uint32_t windowID, const PendingWrite& write, platform::AXElement element, bool refetched);
    // A final write, begun at `since`, for a window that went away while it moved.
    void reportGone(std::uint32_t windowID, const TopLeftRect& asked, double since);
    void suspendEnhancedUI();
    void scheduleRestore();
    void restoreEnhancedUI();
    void endThread();
    void dropped(std::uint32_t windowID) const;

    const std::int32_t pid_;
    const std::optional<std::string> bundleID_;
    std::string name_;
    platform::AXElement app_;
    bool restoresEnhancedUI_ = true;
    OnWrite onWrite_;
    OnFinalDropped onFinalDropped_;
    platform::Clock& clock_;
    platform::RunLoopThread thread_;
    std::atomic<bool> closed_{false};

    // The connection's thread only.
    std::map<std::uint32_t, platform::AXElement> elements_;
    // Windows whose element went stale and were not found again.
    std::set<std::uint32_t> lost_;
    // The last step's position of each window in motion.
    std::map<std::uint32_t, TopLeftPoint> lastSteps_;
    bool enhancedUIOff_ = false;
    bool enhancedUIWasOn_ = false;
    platform::Timer restoreTimer_;
    bool hasRestoreTimer_ = false;

    // Under lock_, never held during an accessibility call.
    std::mutex lock_;
    std::map<std::uint32_t, PendingWrite> pending_;
    bool drainQueued_ = false;
    double recentBatchCost_ = 0;
};

}  // namespace pellucor
