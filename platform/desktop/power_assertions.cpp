/*
 * Hands out numbered assertions and, when the login manager backs them, keeps for each the
 * descriptor that holds its inhibitor lock. A create checks the type and the refusing flag, then
 * takes the lock, and records the assertion last, so a refusal leaves no entry behind. One mutex
 * guards the maps, the counter and the refusal text.
 */
#include "platform/desktop/power_assertions.h"

#include <unistd.h>

#include <variant>

#include "platform/desktop/login_inhibitor.h"

namespace pellucor::platform {

PowerAssertions& PowerAssertions::shared() {
    static PowerAssertions assertions(Backing::loginManager);
    return assertions;
}

PowerAssertions::~PowerAssertions() {
    for (const auto& [identifier, descriptor] : locks_)
        ::close(descriptor);
}

std::optional<std::uint32_t> PowerAssertions::create(const std::string& type, int level, const std::string& name) {
    const bool display = type == preventUserIdleDisplaySleep;
    if (!display && type != preventUserIdleSystemSleep) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (refusing_) {
            lastRefusal_ = "the power manager refused";
            return std::nullopt;
        }
    }
    std::optional<int> descriptor;
    if (backing_ == Backing::loginManager) {
        // Not under the lock: this asks another process.
        auto taken = LoginInhibitor::take(
            {.what = display ? "idle" : "idle:sleep", .who = "Pellucor", .why = name, .busAddress = busAddress_});
        if (auto* refusal = std::get_if<std::string>(&taken)) {
            std::lock_guard lock(mutex_);
            lastRefusal_ = *refusal;
            return std::nullopt;
        }
        descriptor = std::get<int>(taken);
    }
    std::lock_guard lock(mutex_);
    // The counter is unsigned, so after 4294967295 it wraps to 0, and this moves it on to 1.
    if (next_ == 0) next_ = 1;  // 0 stands for no assertion
    const std::uint32_t identifier = next_++;
    held_[identifier] = Assertion{type, level, name};
    if (descriptor) locks_[identifier] = *descriptor;
    lastRefusal_.clear();
    return identifier;
}

// Closing the descriptor gives the inhibitor lock back. The result comes from held_, which has an
// entry with either backing, so a second release of one identifier closes nothing and returns
// false.
bool PowerAssertions::release(std::uint32_t identifier) {
    std::lock_guard lock(mutex_);
    if (const auto found = locks_.find(identifier); found != locks_.end()) {
        ::close(found->second);
        locks_.erase(found);
    }
    return held_.erase(identifier) > 0;
}

void PowerAssertions::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

std::map<std::uint32_t, PowerAssertions::Assertion> PowerAssertions::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::string PowerAssertions::lastRefusal() const {
    std::lock_guard lock(mutex_);
    return lastRefusal_;
}

}  // namespace pellucor::platform
