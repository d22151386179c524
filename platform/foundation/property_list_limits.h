#pragma once

// What a property list may decode to, in one place: the readers refuse more
// and the writer never produces a file its own reader would refuse.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pellucor::platform {

struct PropertyListLimits {
    // Containers inside containers; settings need a handful.
    static constexpr int maximumNesting = 256;
    // Every value, key and dictionary entry is charged this much on top of
    // its bytes, near what it costs in memory once decoded.
    static constexpr std::uint64_t bytesPerValue = 64;
    // A file may decode to this many times its own size, but always to the
    // floor and never past the ceiling.
    static constexpr std::uint64_t decodedBytesPerFileByte = 64;
    static constexpr std::uint64_t decodedBytesFloor = std::uint64_t{8} << 20;
    static constexpr std::uint64_t decodedBytesCeiling = std::uint64_t{128} << 20;
    // XML is parsed into a tree of its own before we see it.
    static constexpr std::size_t maximumXmlBytes = std::size_t{8} << 20;

    static constexpr std::uint64_t decodedBudget(std::size_t fileBytes) {
        std::uint64_t relative =
            fileBytes > decodedBytesCeiling ? decodedBytesCeiling : std::uint64_t{fileBytes} * decodedBytesPerFileByte;
        return std::min(std::max(relative, decodedBytesFloor), decodedBytesCeiling);
    }
};

}  // namespace pellucor::platform
