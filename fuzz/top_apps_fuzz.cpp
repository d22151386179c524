// The top-applications probe's readers of outside text on any bytes: a
// process's stat and statm files (a command name may hold spaces and
// parentheses) give counters or nothing, and the owner rules over any path
// or name keep their own: bundles are absolute paths, a program has no
// slash in its name unless the path had no pieces, a usable identifier is
// short and plain.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch_folder.h"
#include "kit/system/apps/process_table.h"
#include "kit/system/apps/top_apps_owner.h"
#include "kit/system/screentime/knowledge_database.h"

namespace {

std::filesystem::path scratchRoot() {
    static const FuzzScratchFolder scratch("pellucor-top-apps-fuzz");
    static const std::filesystem::path root = [] {
        const auto& made = scratch.path;
        std::filesystem::create_directories(made / "7");
        return made;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellucor::kit;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = scratchRoot();
    for (const auto* file : {"7/stat", "7/statm"})
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << text;
    const ProcProcessTable table(root);
    const auto usage = table.usage(7);
    const auto parent = table.parent(7);
    if (usage.has_value() != parent.has_value()) std::abort();

    const TopAppsOwner owner = TopAppsGrouping::owner(text, {text});
    if ((owner.kind == TopAppsOwner::Kind::app || owner.kind == TopAppsOwner::Kind::bundle) &&
        !owner.identity.starts_with("/"))
        std::abort();
    if (owner.kind == TopAppsOwner::Kind::program && owner.identity.find('/') != std::string::npos &&
        owner.identity.find_first_not_of('/') != std::string::npos)
        std::abort();
    if (owner.kind == TopAppsOwner::Kind::system) std::abort();
    if (!text.empty() && TopAppsGrouping::readableName(text).empty()) std::abort();
    if (const auto match = TopAppsGrouping::app(text, {text, "a", text + " b"}); match && match->empty()) std::abort();
    if (MacScreenTime::isUsableBundleID(text) &&
        (text.size() > 255 || text.find(' ') != std::string::npos || text.find('\t') != std::string::npos))
        std::abort();
    return 0;
}
