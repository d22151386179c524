#pragma once

// The picture size a HEVC or AV1 decoder makes, from its own headers: the
// sequence parameter set in a HEIF item's `hvcC` or its data, the sequence
// header OBU in an AVIF item's `av1C` or at the start of its data. A HEIF item's `ispe`
// only claims a size; the decoder allocates what these say. Every field is
// read within the bytes given. Stateless.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/geometry/geometry.h"

namespace pellucor::kit {

struct CodedPictureSize {
    CodedPictureSize() = delete;

    // The content of an `hvcC` box; none when it holds no readable SPS.
    static std::optional<Size> hevc(std::string_view configuration);
    // The start of an HEVC item's data, NAL units each after its length in
    // `lengthBytes`: the largest SPS among those wholly within it, which the
    // decoder takes after the configuration's.
    static std::optional<Size> hevcUnits(std::string_view data, std::size_t lengthBytes);
    // OBUs, each with its size field: `av1C`'s after its first 4 bytes, or
    // an item's data; none when no sequence header comes first.
    static std::optional<Size> av1(std::string_view units);
};

}  // namespace pellucor::kit
