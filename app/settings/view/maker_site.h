#pragma once

// The maker's web site as the About pages link to it: its host name (a
// setting of the build) and the address of one of its pages. An address
// that does not read as a plain https address of that host is not formed,
// so nothing opens.

#include <optional>
#include <string>
#include <string_view>

namespace pellucor {

struct MakerSite {
    MakerSite() = delete;

    static std::string host();
    // "https://" host and `path` ("" for the home page, "/privacy", "/vesk").
    static std::optional<std::string> page(std::string_view path, std::string_view host = MakerSite::host());
    // Opens the page through the workspace; false when it was not formed.
    static bool open(std::string_view path);
};

}  // namespace pellucor
