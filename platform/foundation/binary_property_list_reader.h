#pragma once

// The binary property-list format, read strictly: a fault anywhere in the
// structure (header, trailer, offsets, references, lengths, kinds, keys,
// objects nobody refers to) makes the whole list unreadable rather than a
// smaller one, so a damaged settings file is set aside instead of being
// written back without the keys we could not read. What a list may expand to
// through shared references is bounded before anything is built.

#include <string_view>

#include "platform/foundation/property_value.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

Result<PropertyValue, PropertyListError> readBinaryPropertyList(std::string_view bytes);

}  // namespace pellucor::platform
