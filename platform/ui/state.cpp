/*
 * Maps the address ranges of live view values to their storage and tracks the animation
 * transaction in force. A host registers a range, and a `State` member later finds its slot by its
 * own address. All of it is thread-local, so registration, lookup and `withAnimation` must share a
 * thread. The registry holds storage weakly and does not keep it alive.
 */
#include "platform/ui/state.h"

#include <map>

#include "platform/ui/environment.h"

namespace pellucor::platform::ui {

namespace detail {
namespace {
struct Registration {
    std::size_t size;
    std::weak_ptr<ComponentStorage> storage;
};
std::map<std::uintptr_t, Registration>& registry() {
    static thread_local std::map<std::uintptr_t, Registration> r;
    return r;
}
thread_local ComponentStorage* current = nullptr;
thread_local std::optional<Animation> transaction;
thread_local int transactionDepth = 0;
thread_local std::optional<std::optional<Animation>> pending;
}  // namespace

void registerComponent(const void* start, std::size_t size, std::shared_ptr<ComponentStorage> storage) {
    registry()[reinterpret_cast<std::uintptr_t>(start)] = Registration{size, storage};
}

void unregisterComponent(const void* start) { registry().erase(reinterpret_cast<std::uintptr_t>(start)); }

std::shared_ptr<ComponentStorage> findComponent(const void* address, std::size_t& offset) {
    auto& r = registry();
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    // The range that could hold the address is the one before the first that starts after it. With
    // a range at 100 of size 32, address 108 gives offset 8 and address 132 misses.
    auto it = r.upper_bound(a);
    if (it == r.begin()) return nullptr;
    --it;
    if (a >= it->first + it->second.size) return nullptr;
    offset = a - it->first;
    return it->second.storage.lock();
}

ComponentStorage* currentStorage() { return current; }
void setCurrentStorage(ComponentStorage* storage) { current = storage; }

const std::optional<Animation>& transactionAnimation() { return transaction; }
bool inTransaction() { return transactionDepth > 0; }

std::optional<std::optional<Animation>> takePendingTransaction() {
    auto p = pending;
    pending.reset();
    return p;
}

}  // namespace detail

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    auto saved = detail::transaction;
    detail::transaction = animation;
    ++detail::transactionDepth;
    body();
    --detail::transactionDepth;
    detail::transaction = saved;
    // Left for a host to take once the body is done; an outer call overwrites what a nested one
    // left.
    detail::pending = animation;
}

}  // namespace pellucor::platform::ui
