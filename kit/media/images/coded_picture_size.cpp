/*
 * Walks the framing around HEVC and AV1 units to a sequence header, then steps through that header
 * bit by bit to the width and height. The HEVC entry points pass units of type 33 to spsSize, and
 * av1 passes the first unit of type 1 to sequenceHeaderSize. Both parsers must pass over each
 * earlier field at its exact length, as one bit too many or too few shifts the size. A read past
 * the end yields 0 and sets a flag that stays set, so the parsers test it once, before returning a
 * size.
 */
#include "kit/media/images/coded_picture_size.h"

#include <cstdint>
#include <string>

#include "kit/media/images/picture_fields.h"

namespace pellucor::kit {

namespace {

// Bits, most significant first; `failed` once past the end.
class BitReader {
  public:
    explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
    bool failed() const { return failed_; }
    std::uint64_t bits(int count) {
        std::uint64_t value = 0;
        for (int k = 0; k < count; ++k) {
            if (at_ >= bytes_.size() * 8) {
                failed_ = true;
                return 0;
            }
            value = value << 1 | (static_cast<unsigned char>(bytes_[at_ / 8]) >> (7 - at_ % 8) & 1);
            ++at_;
        }
        return value;
    }
    // The position moves on even past the end, so later reads fail too; the min keeps the unsigned
    // subtraction from wrapping once it is there.
    void skip(std::size_t count) {
        if (count > bytes_.size() * 8 - std::min(at_, bytes_.size() * 8)) failed_ = true;
        at_ += count;
    }
    // Exp-Golomb, as HEVC codes its sizes; more than 31 leading zeros is no
    // value a picture has.
    std::uint64_t unsignedGolomb() {
        // The loop also consumes the 1 that ends the zeros. For 00101, zeros is 2 and the last two
        // bits give 1, so the value is 3 + 1 = 4.
        int zeros = 0;
        while (!failed_ && bits(1) == 0)
            if (++zeros > 31) failed_ = true;
        return failed_ ? 0 : (std::uint64_t(1) << zeros) - 1 + bits(zeros);
    }
    // AV1's variable-length code, the same shape.
    std::uint64_t unsignedVariable() { return unsignedGolomb(); }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// A NAL unit's payload without its emulation prevention bytes.
std::string payloadOf(std::string_view unit) {
    std::string payload;
    int zeros = 0;
    for (const char c : unit) {
        // The bytes 00 00 03 01 become 00 00 01. The count restarts after a dropped byte, so the
        // next 03 goes only after two more zeros.
        if (zeros >= 2 && c == '\x03') {
            zeros = 0;
            continue;
        }
        zeros = c == '\0' ? zeros + 1 : 0;
        payload.push_back(c);
    }
    return payload;
}

std::optional<Size> spsSize(std::string_view unit) {
    const std::string payload = payloadOf(unit);
    BitReader bits(payload);
    bits.skip(16);  // the NAL header
    bits.skip(4);   // the video parameter set's id
    const int subLayers = int(bits.bits(3));
    bits.skip(1);
    // profile_tier_level: the general profile and level, then each sub-layer's.
    bits.skip(88 + 8);
    bool profiles[8] = {}, levels[8] = {};
    for (int layer = 0; layer < subLayers; ++layer) {
        profiles[layer] = bits.bits(1) != 0;
        levels[layer] = bits.bits(1) != 0;
    }
    // The flag pairs are padded to eight when there are any sub-layers: three take 6 bits, then 10
    // bits of padding.
    if (subLayers > 0) bits.skip(2 * (8 - subLayers));
    for (int layer = 0; layer < subLayers; ++layer)
        bits.skip((profiles[layer] ? 88 : 0) + (levels[layer] ? 8 : 0));
    bits.unsignedGolomb();  // its own id
    // Chroma format 3 (4:4:4) alone is followed by a separate colour plane flag.
    if (bits.unsignedGolomb() == 3) bits.skip(1);
    // These are the coded sides, before the cropping window that follows them, so they can exceed
    // the size shown.
    const std::uint64_t width = bits.unsignedGolomb(), height = bits.unsignedGolomb();
    if (bits.failed() || width == 0 || height == 0) return std::nullopt;
    return Size{double(width), double(height)};
}

std::optional<Size> sequenceHeaderSize(std::string_view header) {
    BitReader bits(header);
    bits.skip(3);  // profile
    bits.skip(1);  // still picture
    if (bits.bits(1) != 0) {
        bits.skip(5);  // the reduced header's level
    } else {
        const bool timing = bits.bits(1) != 0;
        bool decoderModel = false;
        int delayBits = 0;
        if (timing) {
            bits.skip(64);
            if (bits.bits(1) != 0) bits.unsignedVariable();
            decoderModel = bits.bits(1) != 0;
            if (decoderModel) {
                // Kept for the operating points below, whose delay fields are this many bits long.
                delayBits = int(bits.bits(5)) + 1;
                bits.skip(32 + 5 + 5);
            }
        }
        const bool displayDelay = bits.bits(1) != 0;
        const int points = int(bits.bits(5)) + 1;
        for (int point = 0; point < points && !bits.failed(); ++point) {
            bits.skip(12);
            // Only levels above 7 are followed by a tier bit.
            if (bits.bits(5) > 7) bits.skip(1);
            // Two delays and a flag: with delayBits 10, that is 21 bits.
            if (decoderModel && bits.bits(1) != 0) bits.skip(2 * delayBits + 1);
            if (displayDelay && bits.bits(1) != 0) bits.skip(4);
        }
    }
    // Field lengths and sides are both stored less one: a stored 10 means an 11-bit field, and
    // 1919 in it means 1920.
    const int widthBits = int(bits.bits(4)) + 1, heightBits = int(bits.bits(4)) + 1;
    const std::uint64_t width = bits.bits(widthBits) + 1, height = bits.bits(heightBits) + 1;
    if (bits.failed()) return std::nullopt;
    return Size{double(width), double(height)};
}

}  // namespace

std::optional<Size> CodedPictureSize::hevc(std::string_view configuration) {
    const PictureFields fields(configuration);
    // Byte 22 counts the arrays, which start at byte 23, each with a type byte and a 16-bit unit
    // count.
    const std::uint32_t arrays = fields.byteAt(22);
    std::size_t at = 23;
    for (std::uint32_t array = 0; array < arrays && !fields.failed(); ++array) {
        const std::uint32_t type = fields.byteAt(at) & 0x3F, units = fields.bigEndian16(at + 1);
        at += 3;
        for (std::uint32_t unit = 0; unit < units && !fields.failed(); ++unit) {
            const std::uint32_t length = fields.bigEndian16(at);
            const std::string_view bytes = fields.text(at + 2, length);
            if (fields.failed()) return std::nullopt;
            // The first SPS decides, even when no size can be read from it.
            if (type == 33) return spsSize(bytes);
            at += 2 + length;
        }
    }
    return std::nullopt;
}

std::optional<Size> CodedPictureSize::hevcUnits(std::string_view data, std::size_t lengthBytes) {
    const PictureFields fields(data);
    std::optional<Size> largest;
    for (std::size_t at = 0; at + lengthBytes < data.size();) {
        std::uint64_t length = 0;
        for (std::size_t k = 0; k < lengthBytes; ++k)
            length = length << 8 | fields.byteAt(at + k);
        at += lengthBytes;
        // The data may be cut short, so a unit running past its end stops the walk and keeps what
        // was found so far.
        if (length == 0 || length > data.size() - at) break;
        const std::string_view unit = data.substr(at, std::size_t(length));
        // The type is the six bits below the top one: 0x42 >> 1 is 33. Sides are then maximised
        // separately, so 400 × 100 and 100 × 300 give 400 × 300.
        if ((static_cast<unsigned char>(unit[0]) >> 1 & 0x3F) == 33)
            if (const auto size = spsSize(unit))
                largest = largest ? Size{std::max(largest->width, size->width), std::max(largest->height, size->height)}
                                  : *size;
        at += std::size_t(length);
    }
    return largest;
}

std::optional<Size> CodedPictureSize::av1(std::string_view units) {
    const PictureFields fields(units);
    for (std::size_t at = 0; at < units.size();) {
        const std::uint32_t header = fields.byteAt(at);
        const std::uint32_t type = header >> 3 & 15;
        // Bit 4 of the header marks an extension byte, which comes before the size.
        std::size_t next = at + 1 + ((header & 4) != 0 ? 1 : 0);
        // Every unit here carries its size.
        if ((header & 2) == 0) return std::nullopt;
        std::uint64_t size = 0;
        for (int k = 0; k < 8; ++k) {
            const std::uint32_t byte = fields.byteAt(next++);
            // Seven bits a byte, lowest first: 0x8A 0x01 is 10 + 128 = 138.
            size |= std::uint64_t(byte & 0x7F) << (7 * k);
            if ((byte & 0x80) == 0) break;
        }
        if (fields.failed() || size > units.size() - std::min(next, units.size())) return std::nullopt;
        if (type == 1) return sequenceHeaderSize(units.substr(next, size));
        // Only a temporal delimiter or padding may come before it.
        if (type != 2 && type != 15) return std::nullopt;
        at = next + size;
    }
    return std::nullopt;
}

}  // namespace pellucor::kit
