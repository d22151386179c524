#pragma once

// One run of the media helper: a child process whose standard output is
// read on a thread of its own and split into lines, each read's lines
// handed to the main loop together and in order; the next read waits until
// the main loop has taken them, so a helper that floods its output waits
// for us instead of filling our memory. The same thread watches the process
// itself, so its end is handed over when it ends even while a child of it
// keeps the output open; the helper's group is ended with it. Command lines
// go to its input without blocking, through a small buffer the thread
// empties as the helper reads; a line that does not fit is refused. A write
// to a helper that has died fails instead of raising SIGPIPE. A stop asks
// the group to terminate and kills it after a grace, off the main thread,
// and every helper is reaped. Every report carries the run's serial number,
// so a report of a run that was stopped or replaced can be told from the
// current one's.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/process.h"

namespace pellucor::kit {

class MediaHelperProcess {
  public:
    using Lines = std::function<void(std::uint64_t serial, std::vector<std::string> lines)>;
    using Ended = std::function<void(std::uint64_t serial, platform::ExitStatus status)>;

    // Bytes of command lines that may wait for the helper to read them.
    static constexpr std::size_t inputLimit = 64u << 10;
    static constexpr double terminationGrace = 2.0;

    // None when the child could not be started. The handlers run on the main loop.
    static std::shared_ptr<MediaHelperProcess> start(const std::vector<std::string>& arguments, bool withInput,
                                                     Lines onLines, Ended onEnd);
    // Waits at most `seconds` (real time) until every helper started has
    // been reaped; whether they all were. For a program about to exit.
    static bool waitUntilAllEnded(double seconds);
    ~MediaHelperProcess();
    MediaHelperProcess(const MediaHelperProcess&) = delete;
    MediaHelperProcess& operator=(const MediaHelperProcess&) = delete;

    std::uint64_t serial() const { return serial_; }
    // Started with an input pipe (the bridge), whether or not it is still open.
    bool takesInput() const { return takesInput_; }
    bool hasInput() const;
    // The line and a line feed; false when there is no input, the helper
    // has gone, or the line does not fit in what waits.
    bool writeLine(std::string_view line);
    // Bytes written but not yet taken by the helper, and how many times
    // what waited was all taken.
    std::size_t queuedInputBytes() const;
    std::uint64_t inputDrains() const;
    void closeInput();
    // SIGTERM to the helper's group, SIGKILL `grace` seconds later unless it
    // has ended; the reading thread does it and reaps.
    void terminate(double grace = terminationGrace);

    struct Shared;

  private:
    MediaHelperProcess(std::uint64_t serial, bool takesInput, std::shared_ptr<Shared> shared);
    std::uint64_t serial_;
    bool takesInput_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace pellucor::kit
