// Stored property lists (binary and XML) come from disk and other processes:
// any bytes must give a value or an error, within the reader's bounds, and a
// dictionary that was read writes back to the same dictionary.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/property_value.h"

using namespace pellucor::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = readPropertyList(bytes);
    if (!value.ok()) return 0;
    if (const PropertyDictionary* dictionary = value.value().asDictionary()) {
        auto written = encodePropertyList(*dictionary);
        if (!written) __builtin_trap();
        // Compared as bytes: a stored NaN is kept, and is not equal to itself.
        auto again = decodePropertyList(*written);
        if (!again || again->size() != dictionary->size() || encodePropertyList(*again) != written) __builtin_trap();
    }
    return 0;
}
