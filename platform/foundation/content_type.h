#pragma once

// The content-type registry of the simulated Mac: the type a file-name
// extension stands for and what it conforms to (data, image, package).
// Unknown extensions have no type. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace pellucor::platform {

struct ContentType {
    std::string identifier;
    bool conformsToData = false;
    bool conformsToImage = false;
    bool conformsToPackage = false;

    // Case-insensitive.
    static std::optional<ContentType> forExtension(std::string_view extension);
};

}  // namespace pellucor::platform
