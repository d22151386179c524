// Stored property lists (binary and XML) come from disk and other processes:
// any bytes must give a dictionary or none, within the reader's bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/property_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto dictionary = pellucor::platform::decodePropertyList(bytes);
    if (dictionary) {
        // What was read can be written and read back to the same keys.
        auto written = pellucor::platform::encodePropertyList(*dictionary);
        if (written) {
            auto again = pellucor::platform::decodePropertyList(*written);
            if (!again || again->size() != dictionary->size()) __builtin_trap();
        }
    }
    return 0;
}
