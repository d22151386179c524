#pragma once

// Byte counts as people read them: "1.23 GB", "12.3 MB", "999 bytes". The
// file style counts in thousands (1 KB is 1,000 bytes), the memory style in
// 1,024s. At least three significant digits, with fraction digits only as
// needed and never zero-padded; no count is shown in a unit where it would
// read 1,000 or more.

#include <cstdint>
#include <string>

namespace pellucor::platform {

class ByteCountFormatter {
  public:
    enum class Style { file, memory };

    static std::string string(std::int64_t bytes, Style style = Style::file);
    // A rate: the count per second, with "/s" after the unit.
    static std::string rate(double bytesPerSecond, Style style = Style::file);
};

}  // namespace pellucor::platform
