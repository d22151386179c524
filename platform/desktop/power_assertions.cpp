#include "platform/desktop/power_assertions.h"

namespace pellucor::platform {

PowerAssertions& PowerAssertions::shared() {
    static PowerAssertions assertions;
    return assertions;
}

std::optional<std::uint32_t> PowerAssertions::create(const std::string& type, int level, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (refusing_ || (type != preventUserIdleDisplaySleep && type != preventUserIdleSystemSleep)) return std::nullopt;
    if (next_ == 0) next_ = 1;  // 0 stands for no assertion
    const std::uint32_t identifier = next_++;
    held_[identifier] = Assertion{type, level, name};
    return identifier;
}

bool PowerAssertions::release(std::uint32_t identifier) {
    std::lock_guard lock(mutex_);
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

}  // namespace pellucor::platform
