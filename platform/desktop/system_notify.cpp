/*
 * Keeps named registrations in a map under one mutex; a post collects weak references to the
 * matching handlers under the lock, then queues one main-loop task for each after releasing it.
 */
#include "platform/desktop/system_notify.h"

#include <vector>

#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

SystemNotify& SystemNotify::shared() {
    static auto* service = new SystemNotify;  // never destroyed: posts may come during exit
    return *service;
}

std::optional<SystemNotify::Token> SystemNotify::registerDispatch(std::string name, Handler handler) {
    std::lock_guard lock(mutex_);
    if (refusing_ || name.empty() || !handler) return std::nullopt;
    Token token = next_++;
    // The shared pointer lets a running task keep its handler alive, even when that handler
    // cancels its own token.
    registrations_.emplace(token, Registration{std::move(name), std::make_shared<Handler>(std::move(handler))});
    return token;
}

void SystemNotify::cancel(Token token) {
    std::lock_guard lock(mutex_);
    registrations_.erase(token);
}

void SystemNotify::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

void SystemNotify::post(const std::string& name) {
    // The map stays the only lasting owner, so cancelling between the post and the task makes
    // lock() return null.
    std::vector<std::weak_ptr<Handler>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, registration] : registrations_)
            if (registration.name == name) handlers.push_back(registration.handler);
    }
    // A registration cancelled before its turn hears nothing.
    for (auto& handler : handlers)
        RunLoop::main().async([handler] {
            if (auto live = handler.lock()) (*live)();
        });
}

}  // namespace pellucor::platform
