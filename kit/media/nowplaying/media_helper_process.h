#pragma once

// One run of the media helper: a child process whose standard output is
// read on a thread of its own and split into lines, each read's lines
// handed to the main loop together and in order, and whose end is handed
// there too. With an input pipe, command lines are written to it; a write
// to a helper that has died fails instead of raising SIGPIPE. Every report
// carries the run's serial number, so a report of a run that was stopped
// or replaced can be told from the current one's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/process.h"

namespace pellucor::kit {

class MediaHelperProcess {
  public:
    using Lines = std::function<void(std::uint64_t serial, std::vector<std::string> lines)>;
    using Ended = std::function<void(std::uint64_t serial, platform::ExitStatus status)>;

    // None when the child could not be started. The handlers run on the main loop.
    static std::shared_ptr<MediaHelperProcess> start(const std::vector<std::string>& arguments, bool withInput,
                                                     Lines onLines, Ended onEnd);
    ~MediaHelperProcess();
    MediaHelperProcess(const MediaHelperProcess&) = delete;
    MediaHelperProcess& operator=(const MediaHelperProcess&) = delete;

    std::uint64_t serial() const { return serial_; }
    bool hasInput() const;
    // The line and a line feed; false when there is no input or the write failed.
    bool writeLine(std::string_view line);
    void closeInput();
    // SIGTERM to the helper's group, unless it has ended already.
    void terminate();

    struct Shared;

  private:
    MediaHelperProcess(std::uint64_t serial, std::shared_ptr<Shared> shared);
    std::uint64_t serial_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace pellucor::kit
