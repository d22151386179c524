#pragma once

// Writes values in the binary property-list format. Whatever the reader
// accepts is written back exactly (texts with NUL, any date), and the writer
// refuses, as a whole, what it cannot write or what the reader would not read
// back (text that is not UTF-8, deeper nesting, a larger result): a file is
// never written without one of its values.

#include <string>

#include "platform/foundation/property_value.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

Result<std::string, PropertyListError> writeBinaryPropertyList(const PropertyValue& root);
Result<std::string, PropertyListError> writeBinaryPropertyList(const PropertyDictionary& root);

}  // namespace pellucor::platform
