#pragma once

// The licence notices of the open-source code the application carries: one
// UTF-8 text file per notice in the bundle's "Acknowledgements" resource
// folder, read afresh each time and put in the order the notices sheet shows.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellucor {

struct MosaqAcknowledgements {
    MosaqAcknowledgements() = delete;

    struct Notice {
        // The file name without its extension; it names the notice.
        std::string file;
        std::string text;

        friend bool operator==(const Notice&, const Notice&) = default;
    };

    // The notices that lead the list, in this order.
    static constexpr const char* ownNotice = "Tessel";
    static constexpr const char* updateFrameworkNotice = "SoftwareUpdater";

    // The folder inside the main bundle's resources; none without them.
    static std::optional<std::filesystem::path> folderURL();
    // Never fails: what cannot be listed or read is left out.
    static std::vector<Notice> load(const std::optional<std::filesystem::path>& folder);
    // The sheet's order: the own notice, the update framework's, then the
    // rest by file name in scalar order of their canonical forms.
    static bool precedes(const Notice& a, const Notice& b);
};

}  // namespace pellucor
