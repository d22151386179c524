#pragma once

// A fixture home folder of real files for the usage readers and counters,
// with builders of the tools' log lines as the tools write them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/files.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit::testing {

class UsageFixtureHome {
  public:
    const std::string& path() const { return folder_.path(); }
    std::string operator/(const std::string& relative) const { return folder_ / relative; }

    // Writes the file anew (same inode), making its folders.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string file = folder_ / relative;
        platform::createFolders(file.substr(0, file.rfind('/')));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }
    std::string append(const std::string& relative, const std::string& bytes) const {
        const std::string file = folder_ / relative;
        platform::createFolders(file.substr(0, file.rfind('/')));
        std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
        return file;
    }
    // Writes a new file beside it and renames it over the old one.
    std::string replace(const std::string& relative, const std::string& bytes) const {
        const std::string file = folder_ / relative;
        write(relative + ".new", bytes);
        ::rename((file + ".new").c_str(), file.c_str());
        return file;
    }
    void setModified(const std::string& relative, platform::Date date) const {
        const double unix = date.unixTime();
        const timespec times[2] = {{static_cast<time_t>(unix), 0}, {static_cast<time_t>(unix), 0}};
        ::utimensat(AT_FDCWD, (folder_ / relative).c_str(), times, 0);
    }

  private:
    platform::testing::TemporaryFolder folder_;
};

// A reply line of a session log: usage split over the four counts as the
// tool writes them, padded with content to about `padding` bytes.
inline std::string claudeLine(const std::string& messageID, const std::string& requestID, platform::Date time,
                              std::int64_t input, std::int64_t output, std::size_t padding = 0) {
    return R"({"parentUuid":"p-1","isSidechain":false,"userType":"external","cwd":"/home/u/project",)"
           R"("sessionId":"s-1","version":"2.0.1","gitBranch":"main","message":{"id":")" +
           messageID + R"(","type":"message","role":"assistant","model":"model-x","content":[{"type":"text","text":")" +
           std::string(padding, 'x') + R"( {\"nested\": [1, \"]\"]}"}],"stop_reason":null,"usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":)" +
           std::to_string(output) + R"(,"service_tier":"standard"}},"requestId":")" + requestID +
           R"(","type":"assistant","uuid":"u-1","timestamp":")" + time.iso8601() + "\"}\n";
}

inline std::string claudeUserLine(platform::Date time) {
    return R"({"parentUuid":null,"type":"user","message":{"role":"user","content":"hello"},"uuid":"u-0","timestamp":")" +
           time.iso8601() + "\"}\n";
}

}  // namespace pellucor::kit::testing
