#pragma once

// A fresh folder under /tmp for one test, removed with everything in it.

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace pellucor::platform::testing {

class TemporaryFolder {
  public:
    TemporaryFolder() : TemporaryFolder("/tmp") {}
    // Under another folder, e.g. one on another file system.
    explicit TemporaryFolder(const std::string& base) {
        std::string pattern = base + "/pellucor-test-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TemporaryFolder() {
        if (path_.empty()) return;
        ::nftw(
            path_.c_str(), [](const char* file, const struct stat*, int, FTW*) { return ::remove(file); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A program built beside the tests (the `defaults` tool, the test helper).
inline std::string builtTool(const std::string& name) {
    if (const char* build = std::getenv("PELLUCOR_BUILD_DIR"); build && *build) {
        return std::string(build) + "/platform/foundation/" + name;
    }
#ifdef PELLUCOR_FOUNDATION_TOOLS_DIR
    return std::string(PELLUCOR_FOUNDATION_TOOLS_DIR) + "/" + name;
#else
    return name;
#endif
}

}  // namespace pellucor::platform::testing
