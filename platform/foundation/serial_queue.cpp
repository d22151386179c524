/*
 * Puts immediate and delayed blocks on one owned thread's run loop, which keeps them from
 * overlapping.
 */
#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

SerialQueue::SerialQueue(std::string label, Clock& clock) : thread_(std::move(label), clock) { thread_.start(); }

SerialQueue::~SerialQueue() { thread_.finish(); }

bool SerialQueue::async(Block block) { return thread_.perform(std::move(block)); }

WorkItem SerialQueue::after(double seconds, Block block) {
    if (auto loop = thread_.runLoop()) return loop->after(seconds, std::move(block));
    // With no loop the block is dropped and the empty handle is never pending.
    return {};
}

}  // namespace pellucor::platform
