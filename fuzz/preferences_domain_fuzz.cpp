// A domain file as another process or a damaged disk may leave it. Reading
// it and then writing one key must either keep every key that was read, or
// set the file aside with its bytes untouched: the user's settings are never
// lost to a write.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch_folder.h"
#include "platform/foundation/preferences_storage.h"

using namespace pellucor::platform;

namespace {

// Every input is written and flushed: in memory, where the system has a RAM folder.
const std::string& folder() {
    static const FuzzScratchFolder scratch("pellucor-fuzz");
    static const std::string path = scratch.path.string();
    return path;
}

std::vector<std::string> filesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void clear() {
    for (const auto& name : filesIn(folder()))
        unlink((folder() + "/" + name).c_str());
    unlink((folder() + "/.app.fuzz.lock").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = folder() + "/app.fuzz.plist";
    std::ofstream(file, std::ios::binary) << bytes;

    PropertyDictionary before;
    {
        PreferencesStorage storage(folder());
        before = storage.copyDomain("app.fuzz");
        storage.setAppValue("fuzz.written", PropertyValue(std::int64_t(1)), "app.fuzz");
        storage.appSynchronize("app.fuzz");
    }
    PreferencesStorage reader(folder());
    PropertyDictionary after = reader.copyDomain("app.fuzz");
    bool everyKeyKept = true;
    for (const auto& [key, value] : before)
        if (key != "fuzz.written" && !after.contains(key)) everyKeyKept = false;
    if (!everyKeyKept) __builtin_trap();
    if (!bytes.empty() && !decodePropertyList(bytes)) {
        // Unreadable: its bytes must be kept aside whole, never written over.
        bool keptAside = false;
        for (const auto& name : filesIn(folder()))
            if (name != "app.fuzz.plist" && contents(folder() + "/" + name) == bytes) keptAside = true;
        if (!keptAside) __builtin_trap();
    }
    return 0;
}
