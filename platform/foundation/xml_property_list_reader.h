#pragma once

// XML property lists, parsed by libplist and then held to the rules of our
// own binary reader: bounded in size and nesting before libplist sees them
// (its tree is freed recursively), every key kept (libplist drops a key
// without a value and keeps one of two equal keys), text UTF-8, and no
// kind we cannot write back.

#include <string_view>

#include "platform/foundation/property_value.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

Result<PropertyValue, PropertyListError> readXmlPropertyList(std::string_view bytes);

}  // namespace pellucor::platform
