#pragma once

// Splits a helper's output into lines as it arrives: bytes up to each line
// feed become one line of text (ill-formed UTF-8 replaced, carriage returns
// kept, empty lines too). A line that grows past the cap without ending is
// dropped whole, so a helper that never ends a line cannot fill our memory.
// Safe to share between the reading threads of one helper.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

class LineReader {
  public:
    // Room for an artwork line of several megabytes.
    static constexpr std::size_t defaultCap = 16u << 20;

    explicit LineReader(std::size_t cap = defaultCap) : cap_(cap) {}

    // The lines the bytes complete, oldest first.
    std::vector<std::string> append(std::string_view bytes);
    std::size_t pendingBytes() const;

  private:
    const std::size_t cap_;
    mutable std::mutex lock_;
    std::string pending_;
    // The line now arriving passed the cap: its bytes go until its line feed.
    bool discarding_ = false;
};

}  // namespace pellucor::kit
