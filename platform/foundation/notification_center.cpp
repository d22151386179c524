/*
 * Keeps observer blocks in the order they were added, behind a mutex, and hands each post to those
 * whose name and sender filters match. A post on the main thread runs them before returning; one
 * from another thread is matched only when the main loop delivers it. The mutex is released before
 * a block runs, so a block may add, remove or post without deadlock.
 */
#include "platform/foundation/notification_center.h"

#include "platform/foundation/run_loop.h"

#include <algorithm>

namespace pellucor::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter;  // never destroyed: posts may come during exit
    return *center;
}

NotificationCenter& NotificationCenter::workspaceCenter() {
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* object, Observer block) {
    // Calling an empty std::function would throw during delivery, so none is stored.
    if (!block) return {};
    std::lock_guard lock(state_->mutex);
    const uint64_t id = state_->nextID++;
    state_->entries.push_back({id, std::move(name), object, std::make_shared<Observer>(std::move(block))});
    return Token{id};
}

void NotificationCenter::removeObserver(Token token) {
    if (!token) return;
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->entries, [&](const Entry& e) { return e.id == token.id; });
}

void NotificationCenter::post(std::string name, const void* object, UserInfo userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::post(Notification notification) {
    if (RunLoop::isMainThread()) {
        deliver(state_, notification);
        return;
    }
    // A queued post does not keep the state alive: if the centre is destroyed first, the post is
    // dropped.
    std::weak_ptr<State> weak = state_;
    RunLoop::main().async([weak, notification = std::move(notification)] {
        if (auto state = weak.lock()) deliver(state, notification);
    });
}

void NotificationCenter::deliver(const std::shared_ptr<State>& state, const Notification& notification) {
    // Shared pointers keep a block alive while it runs, even if it removes itself. Observers added
    // during delivery miss this post.
    std::vector<std::pair<uint64_t, std::shared_ptr<Observer>>> matching;
    {
        std::lock_guard lock(state->mutex);
        for (const auto& e : state->entries) {
            if ((e.name.empty() || e.name == notification.name) && (!e.object || e.object == notification.object))
                matching.emplace_back(e.id, e.block);
        }
    }
    for (const auto& [id, block] : matching) {
        {
            std::lock_guard lock(state->mutex);
            // Looked up again before each block: if the first removes the second, the second is
            // skipped.
            const bool stillThere = std::any_of(state->entries.begin(), state->entries.end(),
                                                [id = id](const Entry& e) { return e.id == id; });
            if (!stillThere) continue;
        }
        (*block)(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

}  // namespace pellucor::platform
