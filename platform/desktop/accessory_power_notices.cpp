/*
 * Turns the power sources' change notice into system notices by comparing the new list of
 * accessories with the last one seen. The constructor takes the first list and start subscribes
 * afterwards, so check has a list to compare with from its first call.
 */
#include "platform/desktop/accessory_power_notices.h"

#include <algorithm>
#include <map>

namespace pellucor::platform {

namespace {

// A missing snapshot counts as an empty list, so check treats the accessories as gone.
std::vector<std::optional<PropertyValue>> accessories(const PowerSources& sources) {
    auto snapshot = sources.copyAccessories();
    return snapshot ? std::move(snapshot->descriptions) : std::vector<std::optional<PropertyValue>>{};
}

// How many sources carry each name; a source without one counts as "".
std::map<std::string, int> nameCounts(const std::vector<std::optional<PropertyValue>>& descriptions) {
    std::map<std::string, int> counts;
    for (const auto& description : descriptions) {
        std::string name;
        const auto* fields = description ? description->asDictionary() : nullptr;
        if (fields)
            if (auto found = fields->find("Name"); found != fields->end() && found->second.asString())
                name = *found->second.asString();
        ++counts[name];
    }
    return counts;
}

}  // namespace

std::unique_ptr<AccessoryPowerNotices> AccessoryPowerNotices::start(std::shared_ptr<PowerSources> sources,
                                                                    SystemNotify& notify,
                                                                    std::function<void()> beforePosting) {
    std::unique_ptr<AccessoryPowerNotices> notices(
        new AccessoryPowerNotices(std::move(sources), notify, std::move(beforePosting)));
    auto* raw = notices.get();
    // The plain pointer relies on the subscription being the object's last member, destroyed
    // before the members that check uses.
    auto subscription = notices->sources_->notifyOnChange([raw] { raw->check(); });
    if (!subscription) return nullptr;
    notices->subscription_ = std::move(*subscription);
    return notices;
}

AccessoryPowerNotices::AccessoryPowerNotices(std::shared_ptr<PowerSources> sources, SystemNotify& notify,
                                             std::function<void()> beforePosting)
    : sources_(std::move(sources)),
      notify_(notify),
      beforePosting_(std::move(beforePosting)),
      last_(accessories(*sources_)) {}

void AccessoryPowerNotices::check() {
    auto now = accessories(*sources_);
    if (now == last_) return;
    auto before = nameCounts(last_);
    auto after = nameCounts(now);
    // Counts are compared because accessories can share a name: going from one "Mouse" to two is
    // an attachment, from two to one is not. A renamed source counts as attached under its new
    // name.
    bool attached = std::ranges::any_of(after, [&](const auto& count) {
        auto found = before.find(count.first);
        return found == before.end() || found->second < count.second;
    });
    // Stored before the callback and the notices, so a check started from within them does not
    // report the same change again.
    last_ = std::move(now);
    if (beforePosting_) beforePosting_();
    if (attached) notify_.post(kAccessoryPowerSourceAttachNotification);
    notify_.post(kAccessoryPowerSourceNotification);
}

}  // namespace pellucor::platform
