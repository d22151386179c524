/*
 * Talks to one other application through Accessibility on a thread of its own, so a slow
 * application holds up only its own connection. Reads are handed over as blocks and answer through
 * a completion. Writes gather in a map under a lock, merged per window, and a single queued drain
 * takes them as a batch: intermediate steps are written without a check, final frames are read
 * back, retried on a fresh element if need be, fitted and reported. Around the batches the
 * application's enhanced interface is switched off, and it returns half a second after the last
 * one. Closing restores it as well, then ends the thread.
 */
#include "app/engine/ax_app_connection.h"

#include <atomic>
#include <cmath>
#include <future>
#include <vector>

#include "app/engine/window_server_window.h"
#include "layout/snap_calculator.h"
#include "platform/desktop/desktop.h"

namespace pellucor {

namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace Code = platform::AXErrorCode;

// The order is a contract with snapshot(), which picks the values by index from 0 for the role to
// 6 for full screen.
const std::vector<std::string>& snapshotAttributes() {
    static const std::vector<std::string> names = {"AXRole", "AXSubrole",   "AXTitle",     "AXPosition",
                                                   "AXSize", "AXMinimized", "AXFullScreen"};
    return names;
}

// A completion that runs once: with the answer, or, once the hand-off took
// it, with the empty answer when the block holding it is dropped unrun, so no
// caller waits for ever. A refused hand-off leaves it unarmed: never called.
template <class T>
class Completion {
  public:
    Completion(std::function<void(T)> f, T empty) : box_(std::make_shared<Box>(std::move(f), std::move(empty))) {}
    void operator()(T value) const { box_->call(std::move(value)); }
    // Called while this copy still holds the box, so the box cannot be gone.
    bool armIf(bool handedOver) const {
        // Atomic because the caller sets it while the connection's thread may be dropping its
        // copy. If the block already ran, the function is empty by now and arming changes nothing.
        box_->armed = handedOver;
        return handedOver;
    }

  private:
    struct Box {
        Box(std::function<void(T)> f, T empty) : f(std::move(f)), empty(std::move(empty)) {}
        // Runs when the last copy goes. An armed box that still has its function was handed over
        // but did not answer, so it answers with the empty value now.
        ~Box() {
            if (armed && f) call(std::move(empty));
        }
        std::atomic<bool> armed{false};
        void call(T value) {
            // Emptied before the call, so neither a second call nor the destructor can run it
            // again.
            auto once = std::move(f);
            f = nullptr;
            if (once) once(std::move(value));
        }
        std::function<void(T)> f;
        T empty;
    };
    std::shared_ptr<Box> box_;
};

std::optional<std::string> text(const AXValue& v) {
    if (v.is(AXValue::Kind::text)) return v.text;
    return std::nullopt;
}

// Reads a switch given as a boolean or as a number, where anything but 0 is on; other kinds count
// as off.
bool flag(const AXValue& v) {
    if (v.is(AXValue::Kind::boolean)) return v.boolean;
    if (v.is(AXValue::Kind::number)) return v.number != 0;
    return false;
}

// Accessibility's points and sizes are top-left.
std::optional<TopLeftRect> frameOf(const AXValue& position, const AXValue& size) {
    if (!position.is(AXValue::Kind::point) || !size.is(AXValue::Kind::size)) return std::nullopt;
    return TopLeftRect(TopLeftPoint(position.point), size.size);
}

bool near(const TopLeftPoint& a, const TopLeftPoint& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

bool within(const TopLeftRect& a, const TopLeftRect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// Where a resize step's window goes for its kept corner to stay, given the
// size it took; `asked` when that size cannot be read.
TopLeftPoint keptCornerOrigin(const AXElement& element, const PendingWrite& write, TopLeftPoint asked) {
    auto read = platform::axCopyAttributeValue(element, "AXSize");
    if (read.error != Code::success || !read.value.is(AXValue::Kind::size)) return asked;
    const Size taken = read.value.size;
    const ResizeCorner kept = *write.keptCorner;
    const bool right = kept == ResizeCorner::topRight || kept == ResizeCorner::bottomRight;
    const bool bottom = kept == ResizeCorner::bottomLeft || kept == ResizeCorner::bottomRight;
    return TopLeftPoint(right ? asked.x + write.size->width - taken.width : asked.x,
                        bottom ? asked.y + write.size->height - taken.height : asked.y);
}

}  // namespace

// Bundle identifiers of applications whose enhanced interface stays off once a batch has switched
// it off; restoreEnhancedUI() skips the write for them.
const std::set<std::string>& AXAppConnection::keepEnhancedUIOff() {
    static const std::set<std::string> browsers = {
        "com.google.Chrome",        "com.google.Chrome.beta",     "com.google.Chrome.dev",
        "com.google.Chrome.canary", "org.chromium.Chromium",      "com.brave.Browser",
        "com.brave.Browser.beta",   "com.microsoft.edgemac",      "com.microsoft.edgemac.Beta",
        "com.vivaldi.Vivaldi",      "company.thebrowser.Browser", "com.operasoftware.Opera",
    };
    return browsers;
}

std::shared_ptr<AXAppConnection> AXAppConnection::make(std::int32_t pid, std::optional<std::string> bundleID,
                                                       std::string name, OnWrite onWrite, double messagingTimeout,
                                                       platform::Clock& clock) {
    // A process that does not count as another application gets no connection, so callers must
    // expect null.
    if (!WindowServerWindow::isOtherApp(pid)) return nullptr;
    // Once per process: the system-wide element's time-out is every element's default.
    static const bool defaultSet = [] {
        AXElement::systemWide().setMessagingTimeout(AXElement::defaultMessagingTimeout);
        return true;
    }();
    (void)defaultSet;
    // Has to be owned by a shared pointer from the start, because the queued blocks use
    // weak_from_this() and shared_from_this().
    return std::shared_ptr<AXAppConnection>(
        new AXAppConnection(pid, std::move(bundleID), std::move(name), std::move(onWrite), messagingTimeout, clock));
}

// The initialisers for the thread name and the restore rule read pid_, name_ and bundleID_, so
// those members have to be declared ahead of their users.
AXAppConnection::AXAppConnection(std::int32_t pid, std::optional<std::string> bundleID, std::string name,
                                 OnWrite onWrite, double messagingTimeout, platform::Clock& clock)
    : pid_(pid),
      bundleID_(std::move(bundleID)),
      name_(std::move(name)),
      app_(AXElement::application(pid)),
      restoresEnhancedUI_(!keepEnhancedUIOff().contains(bundleID_.value_or(""))),
      onWrite_(std::move(onWrite)),
      clock_(clock),
      thread_(threadName(), clock) {
    app_.setMessagingTimeout(messagingTimeout);
}

AXAppConnection::~AXAppConnection() { thread_.stop(); }

std::string AXAppConnection::threadName() const {
    return "Pellucor Mosaq \u00B7 " + name_ + " (" + std::to_string(pid_) + ")";
}

bool AXAppConnection::start() { return thread_.start(); }

// Also true while the thread is not running, even if nobody has called close().
bool AXAppConnection::isClosed() const { return closed_.load() || !thread_.isRunning(); }

// Returns false when the block was not accepted, in which case it will not run. Callers must treat
// that as their only notice.
bool AXAppConnection::perform(platform::Block block) {
    if (closed_.load()) return false;
    if (!thread_.perform(std::move(block))) {
        // Its thread is gone: nothing handed over will ever run.
        closed_ = true;
        return false;
    }
    thread_.wake();
    return true;
}

void AXAppConnection::close() {
    std::map<std::uint32_t, PendingWrite> dropped;
    {
        std::lock_guard guard(lock_);
        // Taken out under the lock but reported after it, so a callback may call enqueue() without
        // a deadlock.
        dropped.swap(pending_);
    }
    for (const auto& [windowID, write] : dropped)
        if (write.final) this->dropped(windowID);
    // The exchange lets one caller alone queue the end of the thread, however many close at the
    // same time. Pending writes are emptied on every call, before this test.
    bool wasOpen = !closed_.exchange(true);
    if (!wasOpen) return;
    // Held strongly: the application gets its enhanced interface back even
    // when the connection is dropped right after closing. The block's end
    // releases it, on the connection's own thread if it was the last.
    thread_.perform([self = shared_from_this()] { self->endThread(); });
    thread_.wake();
}

// Unlike close(), this lets writes already pending reach the application: the drain runs on the
// thread first, and close() then finds little or nothing to drop. If the thread refuses the block,
// the connection closes at once.
void AXAppConnection::closeAfterWrites() {
    if (closed_.load()) return;
    if (!thread_.perform([self = shared_from_this()] {
            self->drain();
            self->close();
        }))
        close();
    thread_.wake();
}

void AXAppConnection::join() { thread_.finish(); }

// Waits in real time until a marker block has run, meaning that the blocks queued before it are
// done. Returns false only when the limit passes; a connection that takes no more blocks counts as
// settled.
bool AXAppConnection::settle(std::chrono::milliseconds limit) {
    // Shared with the block, which may still run after this call has given up and returned.
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    if (!perform([ran] { ran->set_value(); })) return true;
    const auto app = platform::Desktop::current().application(pid_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        // An application waiting for the clock cannot go on until that clock moves, so waiting
        // longer here would gain nothing.
        if (app && app->waitsForTheClock()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return true;
}

// Runs on the connection's thread, which owns these caches and the timer without a lock. The
// interface is restored first, while the thread can still talk to the application.
void AXAppConnection::endThread() {
    restoreEnhancedUI();
    restoreTimer_.invalidate();
    hasRestoreTimer_ = false;
    elements_.clear();
    lost_.clear();
    lastSteps_.clear();
    thread_.stop();
}

// Tells the owner that a final frame will not be written. Runs on whichever thread noticed, so the
// callback must cope with the connection's thread as well as a caller's.
void AXAppConnection::dropped(std::uint32_t windowID) const {
    if (onFinalDropped_) onFinalDropped_(WindowKey{pid_, windowID});
}

// ---- Reads

bool AXAppConnection::readFocusedWindow(std::function<void(std::optional<WindowSnapshot>)> completion) {
    Completion<std::optional<WindowSnapshot>> answer(std::move(completion), std::nullopt);
    // Held weakly, so a queued read does not keep the connection alive; if it has gone, the answer
    // is empty. False from this method means the completion is not called.
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    return answer.armIf(perform([weak, answer] {
        auto self = weak.lock();
        answer(self ? self->focusedWindow() : std::nullopt);
    }));
}

bool AXAppConnection::readWindow(std::uint32_t windowID,
                                 std::function<void(std::optional<WindowSnapshot>)> completion) {
    Completion<std::optional<WindowSnapshot>> answer(std::move(completion), std::nullopt);
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    return answer.armIf(perform([weak, windowID, answer] {
        auto self = weak.lock();
        answer(self ? self->window(windowID) : std::nullopt);
    }));
}

bool AXAppConnection::scan(std::function<void(const AppScan&)> completion) {
    Completion<AppScan> answer([completion = std::move(completion)](AppScan scan) { completion(scan); },
                               AppScan{pid_, {}, std::nullopt, false, 0});
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    return answer.armIf(perform([weak, answer] {
        // When the connection has gone, the block ends without answering, and dropping it delivers
        // the empty scan prepared above.
        if (auto self = weak.lock()) self->scanOnThread([&](const AppScan& scan) { answer(scan); });
    }));
}

// The error tells a failed read from an application without windows, since both return an empty
// list.
std::vector<AXElement> AXAppConnection::windowElements(AXError* error) {
    auto windows = platform::axCopyAttributeValue(app_, "AXWindows");
    if (error) *error = windows.error;
    std::vector<AXElement> out;
    if (windows.error != Code::success) return out;
    for (const auto& item : windows.value.list)
        if (item.is(AXValue::Kind::element)) out.push_back(item.element);
    return out;
}

std::optional<WindowSnapshot> AXAppConnection::snapshot(const AXElement& element) {
    auto number = platform::axGetWindow(element);
    // Without a window number there is nothing to address later reads and writes to, so such
    // elements give no snapshot.
    if (number.error != Code::success || number.value == 0) return std::nullopt;
    elements_.insert_or_assign(number.value, element);

    // Already has one slot per attribute. If the combined read fails or returns another length,
    // these defaults stay and the indexing below remains valid.
    std::vector<AXValue> values(snapshotAttributes().size());
    auto read = platform::axCopyMultipleAttributeValues(element, snapshotAttributes());
    if (read.error == Code::success && read.value.is(AXValue::Kind::list) &&
        read.value.list.size() == snapshotAttributes().size())
        values = read.value.list;

    WindowSnapshot s;
    s.windowID = number.value;
    s.role = text(values[0]);
    s.subrole = text(values[1]);
    s.title = text(values[2]);
    s.frame = frameOf(values[3], values[4]);
    s.isMinimized = flag(values[5]);
    s.isFullScreen = flag(values[6]);
    auto position = platform::axIsAttributeSettable(element, "AXPosition");
    // A failed query counts as not settable.
    s.positionSettable = position.error == Code::success && position.value;
    auto size = platform::axIsAttributeSettable(element, "AXSize");
    s.sizeSettable = size.error == Code::success && size.value;
    return s;
}

std::optional<WindowSnapshot> AXAppConnection::focusedWindow() {
    auto focused = platform::axCopyAttributeValue(app_, "AXFocusedWindow");
    // No fallback to the first window when the focused one gives no snapshot.
    if (focused.error == Code::success && focused.value.is(AXValue::Kind::element))
        return snapshot(focused.value.element);
    // Reached when the application names no focused window at all; its first listed window then
    // stands in.
    auto windows = windowElements();
    if (windows.empty()) return std::nullopt;
    return snapshot(windows.front());
}

// Finds the element for a window number, from the cache if it still reads. A window that was
// cached and can no longer be found goes into lost_, whereas one not in the cache simply gives
// nothing; drain() needs that difference.
std::optional<AXElement> AXAppConnection::liveElement(std::uint32_t windowID, bool* refetched) {
    if (auto cached = elements_.find(windowID); cached != elements_.end()) {
        // The application may have made the window again under its number:
        // the old element's number no longer reads, a call that does not
        // wait for the application. Looked up again once.
        if (platform::axGetWindow(cached->second).error == Code::success) return cached->second;
        // Removed before the search, because findElement() changes the same map.
        elements_.erase(cached);
        if (auto fresh = findElement(windowID)) {
            if (refetched) *refetched = true;
            return fresh;
        }
        lost_.insert(windowID);
        return std::nullopt;
    }
    return findElement(windowID);
}

std::optional<AXElement> AXAppConnection::findElement(std::uint32_t windowID) {
    for (const auto& element : windowElements()) {
        auto number = platform::axGetWindow(element);
        if (number.error == Code::success && number.value != 0 && number.value == windowID) {
            elements_.insert_or_assign(windowID, element);
            // The window is back, so an earlier loss must not make a later final write report it
            // as gone.
            lost_.erase(windowID);
            return element;
        }
    }
    return std::nullopt;
}

std::optional<WindowSnapshot> AXAppConnection::window(std::uint32_t windowID) {
    if (auto found = liveElement(windowID)) return snapshot(*found);
    return std::nullopt;
}

void AXAppConnection::scanOnThread(const std::function<void(const AppScan&)>& completion) {
    double start = clock_.uptime();
    AXError error = Code::success;
    auto windows = windowElements(&error);
    // The no-value error is an ordinary answer from an application without windows. Other errors
    // make the scan report failure with an empty list.
    if (error != Code::success && error != Code::noValue) {
        completion(AppScan{pid_, {}, std::nullopt, false, clock_.uptime() - start});
        return;
    }
    AppScan scan{pid_, {}, std::nullopt, true, 0};
    for (const auto& element : windows)
        if (auto s = snapshot(element)) scan.windows.push_back(*s);
    auto focused = platform::axCopyAttributeValue(app_, "AXFocusedWindow");
    if (focused.error == Code::success && focused.value.is(AXValue::Kind::element)) {
        auto number = platform::axGetWindow(focused.value.element);
        // Taken from the element itself, so it may be a window that gave no snapshot above.
        if (number.error == Code::success && number.value != 0) scan.focusedWindowID = number.value;
    }
    scan.duration = clock_.uptime() - start;
    completion(scan);
}

// ---- Writes

AXAppConnection::MergeOutcome AXAppConnection::merge(std::uint32_t windowID, const PendingWrite& write) {
    auto it = pending_.find(windowID);
    std::optional<PendingWrite> old;
    if (it != pending_.end()) old = it->second;
    auto merged = PendingWrite::merged(old, write);
    pending_.insert_or_assign(windowID, merged.entry);
    MergeOutcome outcome{false, merged.droppedFinal};
    // One drain takes everything pending, so only the first write after a drain asks for another.
    if (!drainQueued_) {
        drainQueued_ = true;
        outcome.queueDrain = true;
    }
    return outcome;
}

void AXAppConnection::enqueue(std::uint32_t windowID, const PendingWrite& write) {
    MergeOutcome outcome;
    {
        std::lock_guard guard(lock_);
        outcome = merge(windowID, write);
    }
    if (outcome.droppedFinal) dropped(windowID);
    if (outcome.queueDrain) queueDrain();
}

bool AXAppConnection::queueDrain() {
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    return perform([weak] {
        if (auto self = weak.lock()) self->drain();
    });
}

double AXAppConnection::takeRecentBatchCost() {
    double cost = recentBatchCost_;
    recentBatchCost_ = 0;
    return cost;
}

void AXAppConnection::drain() {
    std::map<std::uint32_t, PendingWrite> batch;
    {
        std::lock_guard guard(lock_);
        batch.swap(pending_);
        // Cleared under the same lock as the swap: a write arriving after it finds an empty map
        // and queues its own drain.
        drainQueued_ = false;
    }
    // close() may have emptied the map after this drain was queued.
    if (batch.empty()) return;
    // Asked again for each batch, because the answer given when the connection was made may no
    // longer hold. The batch is not written then, and its final frames are reported as dropped.
    if (!WindowServerWindow::isOtherApp(pid_)) {
        for (const auto& [windowID, write] : batch)
            if (write.final) dropped(windowID);
        return;
    }
    double start = clock_.uptime();
    suspendEnhancedUI();
    for (const auto& [windowID, write] : batch) {
        bool refetched = false;
        std::optional<AXElement> element = liveElement(windowID, &refetched);
        if (!element) {
            // Example: window 12 vanishes during a resize step and enters lost_, then its final
            // frame finds no element either. The erase returns 1, so the frame is reported as
            // gone, not as dropped. A step without a final frame leaves the mark for later.
            if (write.final && lost_.erase(windowID)) {
                reportGone(windowID, *write.final, clock_.uptime());
                lastSteps_.erase(windowID);
            } else if (write.final) {
                dropped(windowID);
            }
            continue;
        }
        if (write.final) {
            finalWrite(windowID, write, *element, refetched);
            continue;
        }
        if (write.size) platform::axSetAttributeValue(*element, "AXSize", AXValue::of(*write.size));
        if (write.position) {
            TopLeftPoint position = *write.position;
            // The size is written first because the window may refuse it; the origin is then
            // worked out from the size it really took.
            if (write.size && write.keptCorner) position = keptCornerOrigin(*element, write, position);
            platform::axSetAttributeValue(*element, "AXPosition", AXValue::of(position.raw()));
            // Remembers the corrected origin, so finalWrite() can recognise a window still sitting
            // where the last step put it.
            lastSteps_.insert_or_assign(windowID, position);
        }
    }
    double cost = clock_.uptime() - start;
    {
        std::lock_guard guard(lock_);
        recentBatchCost_ = std::max(recentBatchCost_, cost);
    }
    scheduleRestore();
}

std::optional<TopLeftRect> AXAppConnection::readFrame(const AXElement& element) {
    auto read = platform::axCopyMultipleAttributeValues(element, {"AXPosition", "AXSize"});
    if (read.error != Code::success || read.value.list.size() != 2) return std::nullopt;
    return frameOf(read.value.list[0], read.value.list[1]);
}

AXAppConnection::FrameWrite AXAppConnection::writeFrame(const AXElement& element, const TopLeftRect& frame) {
    // Size first so the move is not refused for a window that would not fit,
    // then again for a size the old position clamped.
    platform::axSetAttributeValue(element, "AXSize", AXValue::of(frame.size()));
    // Only the error of the move is kept; whether the size took is judged from the frame read
    // back.
    AXError error = platform::axSetAttributeValue(element, "AXPosition", AXValue::of(frame.origin().raw()));
    platform::axSetAttributeValue(element, "AXSize", AXValue::of(frame.size()));
    return {readFrame(element), error};
}

// Reports a window that no longer exists: no frame read, a general failure as the error and the
// gone mark set.
void AXAppConnection::reportGone(std::uint32_t windowID, const TopLeftRect& asked, double since) {
    WriteReport report{pid_,         windowID,      asked, std::nullopt,
                       std::nullopt, Code::failure, false, clock_.uptime() - since};
    report.gone = true;
    if (onWrite_) onWrite_(report);
}

void AXAppConnection::finalWrite(std::uint32_t windowID, const PendingWrite& write, AXElement element, bool refetched) {
    double t1 = clock_.uptime();
    const TopLeftRect target = *write.final;
    std::optional<TopLeftPoint> lastStep;
    // Taken out whatever happens next, so the position of this move cannot affect the next one.
    if (auto it = lastSteps_.find(windowID); it != lastSteps_.end()) {
        lastStep = it->second;
        lastSteps_.erase(it);
    }
    auto [got, error] = writeFrame(element, target);

    // A write that did not take, or a window somewhere neither the move
    // started nor its last step put it: the element may be stale.
    const bool stale = platform::axGetWindow(element).error != Code::success;
    // The move claims success, yet the window is within 1 point of where it began although the
    // target lies more than 2 away. Starting at x 0 with target x 400 and reading back 0 is such a
    // case; a target of x 1 is not.
    const bool untaken = error == Code::success && write.before && got && within(*got, *write.before, 1) &&
                         !within(target, *write.before, 2);
    const bool elsewhere = got && !near(got->origin(), target.origin(), 2) &&
                           !(write.before && within(*got, *write.before, 1)) &&
                           !(lastStep && near(got->origin(), *lastStep, 1));
    if (stale || untaken || elsewhere) {
        auto fresh = findElement(windowID);
        if (!fresh) return reportGone(windowID, target, t1);
        // Where the window list's element sees the frame we read, the
        // cached one was sound and the window is where it says.
        if (stale || untaken || readFrame(*fresh) != got) {
            element = *fresh;
            auto again = writeFrame(element, target);
            got = again.got;
            error = again.error;
            // Lets the report show that the frame went through a second element.
            refetched = true;
        }
    }

    std::optional<TopLeftRect> fitted;
    // The window refused to shrink to its target, by more than 2 points. With a target width of
    // 640, a window that stays at 800 is placed anew, one at 641 is left alone.
    if (write.fit && got && (got->width() > target.width() + 2 || got->height() > target.height() + 2)) {
        const SpaceFlip& flip = write.fit->flip;
        // The calculator works from the bottom left and Accessibility from the top left, so both
        // frames are flipped on the way in and the result on the way out.
        const Rect placed = SnapCalculator::fit(flip.bottomLeft(target), flip.bottomLeft(*got), std::nullopt, true,
                                                write.fit->bounds, write.fit->gap);
        const TopLeftRect back = flip.topLeft(placed);
        // Skips the extra write when the window would move by half a point or less; the report
        // then carries no fitted frame.
        if (std::abs(back.minX() - got->minX()) > 0.5 || std::abs(back.minY() - got->minY()) > 0.5) {
            platform::axSetAttributeValue(element, "AXPosition", AXValue::of(back.origin().raw()));
            got = readFrame(element);
            fitted = back;
        }
    }
    if (onWrite_) onWrite_(WriteReport{pid_, windowID, target, got, fitted, error, refetched, clock_.uptime() - t1});
}

// ---- The enhanced interface

void AXAppConnection::suspendEnhancedUI() {
    if (enhancedUIOff_) return;
    enhancedUIOff_ = true;
    auto read = platform::axCopyAttributeValue(app_, "AXEnhancedUserInterface");
    if (read.error == Code::success && flag(read.value)) {
        platform::axSetAttributeValue(app_, "AXEnhancedUserInterface", AXValue::of(false));
        enhancedUIWasOn_ = true;
    }
}

void AXAppConnection::scheduleRestore() {
    auto loop = thread_.runLoop();
    if (!loop) return;
    // Each batch pushes the moment back: with batches at 0, 0.2 and 0.4 s, the interface returns
    // at 0.9 s and not between them.
    platform::Date when = loop->clock().now().addingTimeInterval(0.5);
    if (hasRestoreTimer_) {
        restoreTimer_.setFireDate(when);
        return;
    }
    // A strong reference here would keep the connection alive through its own thread's timer.
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    // Repeats in name only: each batch moves its next fire.
    restoreTimer_ = loop->every(1e9, 0, [weak] {
        if (auto self = weak.lock()) self->restoreEnhancedUI();
    });
    restoreTimer_.setFireDate(when);
    hasRestoreTimer_ = true;
}

// Does nothing unless a batch has switched the interface off, so the timer and endThread() may
// both call it. Writes true only if it was on before and the application is not in the keep-off
// list.
void AXAppConnection::restoreEnhancedUI() {
    if (!enhancedUIOff_) return;
    enhancedUIOff_ = false;
    if (enhancedUIWasOn_ && restoresEnhancedUI_)
        platform::axSetAttributeValue(app_, "AXEnhancedUserInterface", AXValue::of(true));
    // Forgotten for the listed applications too, so the next batch reads the state afresh.
    enhancedUIWasOn_ = false;
}

}  // namespace pellucor
