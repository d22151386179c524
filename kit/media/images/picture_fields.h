#pragma once

// Bounds-checked fields of a picture header's bytes: a field outside the
// bytes given reads as 0 and marks them failed, so a short box or chunk is
// refused, never read past. Used by the header readers only.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellucor::kit {

class PictureFields {
  public:
    explicit PictureFields(std::string_view bytes) : bytes_(bytes) {}
    std::size_t size() const { return bytes_.size(); }
    bool failed() const { return failed_; }
    std::uint32_t byteAt(std::size_t at) const {
        if (at >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<unsigned char>(bytes_[at]);
    }
    std::uint32_t bigEndian16(std::size_t at) const { return byteAt(at) << 8 | byteAt(at + 1); }
    std::uint32_t bigEndian32(std::size_t at) const { return bigEndian16(at) << 16 | bigEndian16(at + 2); }
    std::uint32_t littleEndian16(std::size_t at) const { return byteAt(at) | byteAt(at + 1) << 8; }
    std::uint32_t littleEndian24(std::size_t at) const { return littleEndian16(at) | byteAt(at + 2) << 16; }
    std::uint32_t littleEndian32(std::size_t at) const { return littleEndian24(at) | byteAt(at + 3) << 24; }
    // `length` bytes at `at`, fewer at the end, which marks the bytes failed.
    std::string_view text(std::size_t at, std::size_t length) const {
        if (at > bytes_.size() || length > bytes_.size() - at) failed_ = true;
        return at > bytes_.size() ? std::string_view() : bytes_.substr(at, length);
    }

  private:
    std::string_view bytes_;
    mutable bool failed_ = false;
};

}  // namespace pellucor::kit
