// Datagrams on the notification bus come from any process of the user: any
// bytes must decode to a post or none, and a decoded post encodes to itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/distributed_notification_center.h"

using pellucor::platform::DistributedNotificationCenter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto post = DistributedNotificationCenter::decode(bytes);
    if (post) {
        auto again =
            DistributedNotificationCenter::decode(DistributedNotificationCenter::encode(post->name, post->object));
        if (!again || again->name != post->name || again->object != post->object) __builtin_trap();
    }
    return 0;
}
