/*
 * Redirects the process-wide settings of SharedDocuments to a temporary folder for as long as a
 * fixture lives, and offers helpers to read, plant and list the files stored there. Because those
 * settings are global, two fixtures must not be alive at once. Tally is a strict value type for
 * documents, so damaged content is refused rather than partly read.
 */
#pragma once

// A private shared folder and notification bus for one test, and a small
// document value to store in it.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit::testing {

class SharedFolderFixture {
  public:
    SharedFolderFixture() {
        SharedDocuments::setBaseOverride(temporary.path());
        SharedDocuments::setNamespace(std::nullopt);
        center = std::make_shared<platform::DistributedNotificationCenter>(temporary / "bus");
        SharedDocuments::setNotificationCenter(center);
    }
    // Runs before the members are destroyed, so the global settings let go of the center and the
    // folder while both still exist.
    ~SharedFolderFixture() {
        SharedDocuments::setNotificationCenter(nullptr);
        SharedDocuments::setBaseOverride(std::nullopt);
        SharedDocuments::setNamespace(std::nullopt);
    }

    std::string sharedFolder() const { return temporary.path() + "/Pellucor/Shared"; }
    std::string fileText(const std::string& name) const {
        auto text = platform::readFile(sharedFolder() + "/" + name, 1 << 20);
        return text ? *text : std::string("<missing>");
    }
    void writeText(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(sharedFolder());
        (void)platform::writeFileAtomically(sharedFolder() + "/" + name, text, 0600);
    }
    // Sorted because directory order is unspecified; throws if the shared folder has not been
    // created yet.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sharedFolder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns 0 when the path cannot be examined, which looks the same as a file with no
    // permission bits.
    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // Declared first and therefore destroyed last, after the loop and the center whose bus lies
    // inside it.
    platform::testing::TemporaryFolder temporary;
    platform::VirtualMainLoop loop;
    std::shared_ptr<platform::DistributedNotificationCenter> center;
};

// Counts per writer, so a lost update shows as a missing count.
struct Tally {
    std::map<std::string, std::int64_t> counts;

    static std::optional<Tally> fromJson(const Json& json) {
        if (!json.is_object()) return std::nullopt;
        Tally tally;
        // One value that is not an integer rejects the whole tally, so a bad count cannot pass as
        // a missing one.
        for (const auto& [key, value] : json.items()) {
            auto count = integerFromJson(value);
            if (!count) return std::nullopt;
            tally.counts[key] = *count;
        }
        return tally;
    }
    Json toJson() const { return Json(counts); }
    friend bool operator==(const Tally&, const Tally&) = default;
};

}  // namespace pellucor::kit::testing
