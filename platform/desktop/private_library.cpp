#include "platform/desktop/private_library.h"

namespace pellucor::platform {

// Never a dlopen: a path here must not load code from outside the platform.
std::unique_ptr<PrivateLibrary> PrivateLibrary::open(const std::string&) { return nullptr; }

}  // namespace pellucor::platform
