#pragma once

// The file work the token counters share: a file's attributes (with its birth
// time where the file system keeps one), a walk of a folder tree that leaves
// out hidden names, and reading the complete lines appended to a log in
// 1 MiB positional reads, without keeping the pages in the cache.

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

namespace pellucor::kit {

struct AIUsageFileInfo {
    platform::Date modified;
    // The distant past where the file system keeps no birth time.
    platform::Date created = platform::Date::distantPast();
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    bool isRegular = false;

    // Follows links; none when the path cannot be queried.
    static std::optional<AIUsageFileInfo> of(const std::string& path);
};

enum class AIUsageWalk { descend, skipDescendants };

// Visits every entry below `root` whose name does not begin with ".", parents
// before children; a folder link is visited but not entered. False when the
// root cannot be listed.
bool aiUsageWalkFolder(const std::string& root,
                       const std::function<AIUsageWalk(const std::string& path, bool isFolder)>& visit);

bool aiUsageEndsWith(std::string_view text, std::string_view suffix);

// The folder's real path, so that watched and walked paths agree; the path as
// given while it cannot be resolved (a folder not made yet).
std::string aiUsageResolvedFolder(const std::string& folder);

// A regular file opened read-only, close-on-exec, never blocking on what is
// at the path (a FIFO, a device). -1 when it cannot be opened or is no
// regular file.
int aiUsageOpenRegular(const std::string& path);

// A regular file opened as above to be read once, with the cache told not to
// keep its pages.
int aiUsageOpenLog(const std::string& path);

class AIUsageLineReader {
  public:
    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr std::size_t pageAlignment = 4096;
    // Longer lines are dropped whole, wherever the chunks cut them.
    static constexpr std::size_t longestLine = 16 << 20;

    AIUsageLineReader() = default;
    ~AIUsageLineReader();
    AIUsageLineReader(const AIUsageLineReader&) = delete;
    AIUsageLineReader& operator=(const AIUsageLineReader&) = delete;

    // The 1 MiB buffer, page-aligned, made on first use.
    char* buffer();
    void release();

    // Hands every complete line from `offset` on (without its line feed) to
    // `line`, calls `chunk` after each read, and gives the offset just after
    // the last line feed read; a partial last line is left for next time.
    template <typename Line, typename Chunk>
    std::uint64_t read(int fd, std::uint64_t offset, Line&& line, Chunk&& chunk);

  private:
    static long readAt(int fd, char* into, std::size_t count, std::uint64_t offset);

    char* buffer_ = nullptr;
    std::string carry_;
};

template <typename Line, typename Chunk>
std::uint64_t AIUsageLineReader::read(int fd, std::uint64_t offset, Line&& line, Chunk&& chunk) {
    char* bytes = buffer();
    if (bytes == nullptr) return offset;
    carry_.clear();
    bool dropping = false;
    std::uint64_t position = offset;
    std::uint64_t lineEnd = offset;
    while (true) {
        const long got = readAt(fd, bytes, chunkSize, position);
        if (got <= 0) break;
        const auto count = static_cast<std::size_t>(got);
        std::size_t index = 0;
        while (index < count) {
            const auto* feed = static_cast<const char*>(std::memchr(bytes + index, '\n', count - index));
            if (feed == nullptr) {
                if (dropping) {
                } else if (carry_.size() + (count - index) > longestLine) {
                    carry_.clear();
                    dropping = true;
                } else {
                    carry_.append(bytes + index, count - index);
                }
                break;
            }
            const std::size_t length = static_cast<std::size_t>(feed - (bytes + index));
            if (dropping) {
                dropping = false;
            } else if (carry_.empty()) {
                line(std::string_view(bytes + index, length));
            } else if (carry_.size() + length <= longestLine) {
                carry_.append(bytes + index, length);
                line(std::string_view(carry_));
                carry_.clear();
            } else {
                carry_.clear();
            }
            index += length + 1;
            lineEnd = position + index;
        }
        position += count;
        chunk();
    }
    carry_.clear();
    carry_.shrink_to_fit();
    return lineEnd;
}

}  // namespace pellucor::kit
