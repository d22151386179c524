#pragma once

// The HID event system's client functions, as the platform's private IOKit
// library gives them to a program that looks them up by name. Objects are
// opaque pointers the library owns; copied services and events are the
// caller's to hand back with "CFRelease". On the simulated desktop the
// library never opens (see private_library.h), so these are the shapes a
// test's library fills in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"

namespace pellucor::platform::hid {

inline constexpr const char* libraryPath = "/System/Library/Frameworks/IOKit.framework/IOKit";

using Object = void*;
// (allocator) → client or null
using ClientCreate = Object (*)(Object allocator);
// (client, matching of text keys to numbers)
using ClientSetMatching = void (*)(Object client, const PropertyDictionary& matching);
// (client, services out) → false for a null list
using ClientCopyServices = bool (*)(Object client, std::vector<Object>& services);
// (service, usage page, usage)
using ServiceConformsTo = bool (*)(Object service, std::uint32_t page, std::uint32_t usage);
// (service, property name) → value or none
using ServiceCopyProperty = std::optional<PropertyValue> (*)(Object service, const std::string& key);
// (service, event type, options, timestamp) → event or null
using ServiceCopyEvent = Object (*)(Object service, std::int64_t type, std::int32_t options, std::int64_t timestamp);
// (event, field) → value
using EventGetFloatValue = double (*)(Object event, std::int32_t field);
using Release = void (*)(Object object);

}  // namespace pellucor::platform::hid
