#include "platform/foundation/run_loop_thread.h"

#include "platform/foundation/thread_name.h"
#include "platform/foundation/thread_start.h"

#include <future>

namespace pellucor::platform {

RunLoopThread::RunLoopThread(std::string name, Clock& clock) : name_(std::move(name)), clock_(clock) {}

RunLoopThread::~RunLoopThread() {
    stop();
    // Destroyed by one of its own blocks: the loop ends when that block
    // returns, with no one left to wait for it.
    if (thread_.joinable()) thread_.detach();
}

bool RunLoopThread::start() {
    std::promise<void> running;
    auto runningFuture = running.get_future();
    {
        std::lock_guard lock(mutex_);
        if (started_) return false;
        started_ = true;
        auto loop = std::make_shared<RunLoop>(clock_);
        // The first block runs only once the loop runs; that is what start
        // waits for.
        loop->async([&running] { running.set_value(); });
        auto thread = startThread([this, loop] {
            setCurrentThreadName(name_);
            loop->run();
        });
        // Out of threads: no loop to wait for.
        if (!thread) return false;
        thread_ = std::move(*thread);
        threadID_ = thread_.get_id();
        loop_ = loop;
    }
    runningFuture.wait();
    return true;
}

bool RunLoopThread::perform(Block block) {
    std::lock_guard lock(mutex_);
    if (!loop_) return false;
    loop_->async(std::move(block));
    return true;
}

void RunLoopThread::wake() {
    std::lock_guard lock(mutex_);
    if (loop_) loop_->wake();
}

void RunLoopThread::stop() {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        loop = std::move(loop_);
    }
    if (loop) loop->stop();
    join();
}

void RunLoopThread::finish() {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        loop = std::move(loop_);
        // Queued behind everything already handed over.
        if (loop) loop->async([raw = loop.get()] { raw->stop(); });
    }
    join();
}

void RunLoopThread::join() {
    // From the thread itself there is nothing to wait for: the loop ends when
    // the running block returns.
    if (std::this_thread::get_id() == threadID_.load()) return;
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

bool RunLoopThread::isRunning() const {
    std::lock_guard lock(mutex_);
    return loop_ != nullptr;
}

bool RunLoopThread::isCurrent() const { return std::this_thread::get_id() == threadID_.load(); }

std::shared_ptr<RunLoop> RunLoopThread::runLoop() const {
    std::lock_guard lock(mutex_);
    return loop_;
}

}  // namespace pellucor::platform
