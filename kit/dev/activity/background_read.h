#pragma once

// A monitor's read run off the main thread, its answer handed to the main
// loop. When no thread can be had (a process limit), the answer is one
// made from the reason instead, also handed over on the main loop, so the
// monitor says why rather than waiting for an answer that never comes.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

template <typename Answer>
void readInBackground(std::function<Answer()> read, std::function<void(Answer)> deliver,
                      std::function<Answer(const std::string& why)> unstarted) {
    auto handOver = std::make_shared<std::function<void(Answer)>>(std::move(deliver));
    const auto started = platform::startDetachedThread([read = std::move(read), handOver] {
        auto answer = read();
        platform::RunLoop::main().async(
            [handOver, answer = std::move(answer)]() mutable { (*handOver)(std::move(answer)); });
    });
    if (started) return;
    platform::RunLoop::main().async(
        [handOver, answer = unstarted(started.error().message)]() mutable { (*handOver)(std::move(answer)); });
}

}  // namespace pellucor::kit
