#include "kit/tool/tool_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

#include "kit/shared/shared_documents.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/process.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

namespace {

// Ends the run's children and what they left behind: a process that left
// their group or session came back to us, the subreaper. Takes no lock of
// stdio's, so a write blocked on a reader that never reads holds none of it.
void endRunChildren(double grace) {
    platform::noteDescendants();
    platform::endLiveChildren(grace);
    platform::endAdoptedOrphans(0, grace);
}

// Writes what was printed and is still buffered, waiting at most `seconds`:
// a flush takes stdio's locks, which a write blocked on a reader that never
// reads holds, so it runs on a thread of its own that the exit need not wait for.
void flushBriefly(double seconds) {
    struct Flush {
        std::mutex mutex;
        std::condition_variable done;
        bool flushed = false;
    };
    auto flush = std::make_shared<Flush>();
    // Without a thread the flush could block the exit for good: what is
    // still buffered is given up instead.
    const auto started = platform::startDetachedThread([flush] {
        std::fflush(nullptr);
        std::lock_guard guard(flush->mutex);
        flush->flushed = true;
        flush->done.notify_all();
    });
    if (!started) return;
    std::unique_lock lock(flush->mutex);
    flush->done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return flush->flushed; });
}

// The interrupt's state; never destroyed, as the grace thread may outlive main.
struct ToolInterruption {
    std::atomic<int> signal{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool again = false;

    static ToolInterruption& shared() {
        static auto* interruption = new ToolInterruption;
        return *interruption;
    }

    // Waits for the run to end; exits for it when it does not in time.
    void awaitEnd(int ending) {
        std::unique_lock lock(mutex);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(ToolSession::interruptGrace);
        if (!changed.wait_until(lock, deadline, [&] { return finished || again; }) || again) {
            lock.unlock();
            endRunChildren(again ? 0.0 : ToolSession::childrenGrace);
            flushBriefly(again ? 0.0 : ToolSession::outputGrace);
            ::_exit(128 + ending);
        }
    }
};

// Tells when the reader of a pipe (or socket) has gone while nothing is
// written to it: poll reports POLLERR on a pipe's writing end once no reader
// is left. On anything else it does nothing.
class ReaderWatch {
  public:
    ReaderWatch(int descriptor, std::function<void()> gone) {
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0 ||
            !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
            return;
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        if (wake_ < 0) return;
        // Without a thread the reader's going is found at the next write.
        auto thread = platform::startThread([descriptor, wake = wake_, gone = std::move(gone)] {
            pollfd watched[2] = {{descriptor, 0, 0}, {wake, POLLIN, 0}};
            while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
            }
            if (!(watched[1].revents & POLLIN) && (watched[0].revents & (POLLERR | POLLHUP))) gone();
        });
        if (!thread) {
            ::close(std::exchange(wake_, -1));
            return;
        }
        thread_ = std::move(*thread);
    }
    ~ReaderWatch() {
        if (!thread_.joinable()) return;
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
        ::close(wake_);
    }
    ReaderWatch(const ReaderWatch&) = delete;
    ReaderWatch& operator=(const ReaderWatch&) = delete;

  private:
    int wake_ = -1;
    std::thread thread_;
};

}  // namespace

void ToolSession::print(const nlohmann::json& json, const std::string& text) {
    if (options.json) {
        write(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        return;
    }
    // A watch's snapshots each start with the local time, so a new one does
    // not read as more of the last.
    std::string heading;
    if (options.watch) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[16] = "";
        if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        heading = "--- " + std::string(stamp) + "\n";
    }
    write(heading + terminalSafe(text));
}

void ToolSession::printText(const std::string& text) { write(terminalSafe(text)); }

void ToolSession::write(const std::string& text) {
    if (outputError_.load()) return;
    errno = 0;
    out_ << text;
    out_.flush();
    if (!out_) outputFailed(errno ? errno : EIO);
}

void ToolSession::outputFailed(int error) {
    int none = 0;
    if (!outputError_.compare_exchange_strong(none, error)) return;
    // From a callback of the main loop's or the reader's thread alike.
    platform::RunLoop::main().async([] { platform::RunLoop::main().stop(); });
}

void ToolSession::holdStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, so this one: those below are taken.
        const int held = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != descriptor) {
            ::dup2(held, descriptor);
            ::close(held);
        }
    }
}

namespace {

// An error line that echoes a huge argument whole would bury the error: the
// middle of a line past the bound gives way to "…", its head and its tail
// (the folder or reason after the echo) kept, each cut on a character.
std::string_view lineHead(std::string_view line, std::size_t bytes) {
    while (bytes > 0 && bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80)
        --bytes;
    return line.substr(0, bytes);
}

std::string errorLine(std::string_view line) {
    constexpr std::size_t longest = 1024, headBytes = 768, tailBytes = 192;
    if (line.size() <= longest) return std::string(line);
    std::size_t tailStart = line.size() - tailBytes;
    while (tailStart < line.size() && (static_cast<unsigned char>(line[tailStart]) & 0xC0) == 0x80)
        ++tailStart;
    return std::string(lineHead(line, headBytes)) + "…" + std::string(line.substr(tailStart));
}

}  // namespace

int ToolSession::fail(const std::string& message, int status) {
    std::string_view rest = message;
    while (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    // A line each, so a usage under its error (or a tool's own lines) never
    // reads as one line with an escaped break in it.
    for (;;) {
        const auto end = rest.find('\n');
        errors_ << "pellucor: " << terminalSafe(errorLine(rest.substr(0, end)), true) << "\n";
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    errors_.flush();
    return status;
}

namespace {

// How many bytes at `at` spell a character that reorders text on a terminal:
// the bidirectional embeddings, overrides and isolates (U+202A–U+202E,
// U+2066–U+2069) and the marks U+200E, U+200F and U+061C; or one that ends a
// line for a reader but not for the terminal, the line and paragraph
// separators (U+2028, U+2029); or, within one line, one that shows as
// nothing (U+200B, U+FEFF), so two fields could pass for one another. Else 0.
std::size_t hiddenCharacterLength(std::string_view text, std::size_t at, bool oneLine) {
    auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    if (byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
    if (oneLine && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return 3;
    if (byte(0) != 0xE2) return 0;
    if (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xA8 && byte(2) <= 0xAE))) return 3;
    if (oneLine && byte(1) == 0x80 && byte(2) == 0x8B) return 3;
    if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
    return 0;
}

}  // namespace

std::string ToolSession::terminalSafe(std::string_view text, bool oneLine) {
    std::string safe;
    safe.reserve(text.size());
    auto escape = [&](unsigned char byte) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        safe += escaped;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool kept = !oneLine && (byte == '\n' || byte == '\t');
        if ((byte < 0x20 && !kept) || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080–U+009F: a terminal may take U+009B as the start of a command.
            escape(byte);
            escape(static_cast<unsigned char>(text[++i]));
        } else if (const std::size_t length = hiddenCharacterLength(text, i, oneLine)) {
            // Would print what follows reversed, break a line the terminal
            // does not, or not show at all: a title could pass for another.
            // Shown by its code point, as the log's lines show it.
            unsigned point = byte & (length == 2 ? 0x1F : 0x0F);
            for (std::size_t next = 1; next < length; ++next)
                point = point << 6 | (static_cast<unsigned char>(text[i + next]) & 0x3F);
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", point);
            safe += escaped;
            i += length - 1;
        } else {
            safe.push_back(text[i]);
        }
    }
    return safe;
}

bool ToolSession::runUntil(const std::function<bool()>& done, double seconds) {
    bool result = false;
    if (!interruption() && !outputError_.load()) {
        // A watched run ends once its reader has gone, also while what it
        // shows does not change and nothing new is written.
        std::optional<ReaderWatch> reader;
        if (options.watch) reader.emplace(outputDescriptor_, [this] { outputFailed(EPIPE); });
        result =
            platform::RunLoop::main().runUntil(done, std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    }
    if (const int signal = interruption(); signal || outputError_.load()) {
        // What the wait was for must not outlive it, nor keep the unwinding waiting.
        endRunChildren(childrenGrace);
        throw ToolInterrupted{signal};
    }
    return result;
}

void ToolSession::watch() {
    if (!interruption() && !outputError_.load()) {
        ReaderWatch reader(outputDescriptor_, [this] { outputFailed(EPIPE); });
        platform::RunLoop::main().run();
    }
    // A poll's child still running would hold up the unwinding past the grace.
    if (interruption() || outputError_.load()) endRunChildren(childrenGrace);
}

void ToolSession::interrupt(int signal) {
    // A change still waiting for a document's lock is given up, not written.
    SharedDocuments::setLockWaitsCancelled(true);
    auto& state = ToolInterruption::shared();
    int none = 0;
    if (!state.signal.compare_exchange_strong(none, signal)) {
        std::lock_guard guard(state.mutex);
        state.again = true;
        state.changed.notify_all();
        return;
    }
    platform::RunLoop::main().async([] { platform::RunLoop::main().stop(); });
    // Off the signals' queue, so a second signal is still read; with no
    // thread to be had the wait is done here, and its grace still ends it.
    if (!platform::startDetachedThread([&state, signal] { state.awaitEnd(signal); })) state.awaitEnd(signal);
}

int ToolSession::interruption() { return ToolInterruption::shared().signal.load(); }

int ToolSession::finish(int status) {
    auto& state = ToolInterruption::shared();
    {
        std::lock_guard guard(state.mutex);
        state.finished = true;
        state.changed.notify_all();
    }
    // The first signal's, however close a second came: that one's thread
    // exits with the same.
    if (const int signal = interruption()) return 128 + signal;
    write("");
    const int error = outputError_.load();
    if (error == EPIPE) return 128 + SIGPIPE;
    if (error) return fail("write error: " + std::string(std::strerror(error)), exitFailure);
    return status;
}

}  // namespace pellucor::kit
