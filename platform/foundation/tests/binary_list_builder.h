/*
 * Objects are byte strings kept in the order they are added, and an object's index in that order
 * is what arrays and dictionaries refer to. Static helpers encode the leaves, the container
 * helpers encode references, and the final step writes header, objects, offset table and a 32-byte
 * trailer. Nothing is validated, so a reference may point forward, to nothing or in a circle.
 */
#pragma once

// Assembles binary property lists object by object, so a test can damage
// exactly one thing and name it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::platform::testing {

class BinaryListBuilder {
  public:
    explicit BinaryListBuilder(std::uint8_t referenceSize = 1) : referenceSize_(referenceSize) {}

    std::uint64_t add(std::string bytes) {
        objects_.push_back(std::move(bytes));
        return objects_.size() - 1;
    }

    // Counts up to 14 sit in the low nibble: kind 0xA with 3 elements gives A3. From 15 on the
    // nibble is F and an eight-byte integer follows, so 1000 elements give AF 13 and then 00 00 00
    // 00 00 00 03 E8.
    static std::string marker(std::uint8_t kind, std::uint64_t count) {
        if (count < 15) return std::string(1, static_cast<char>(kind << 4 | count));
        return std::string{static_cast<char>(kind << 4 | 0x0F), '\x13'} + bigEndian(count, 8);
    }
    static std::string ascii(std::string_view text) { return marker(0x5, text.size()) + std::string(text); }
    static std::string integer(std::uint8_t value) { return std::string{'\x10', static_cast<char>(value)}; }

    std::string array(const std::vector<std::uint64_t>& elements) const {
        return marker(0xA, elements.size()) + references(elements);
    }
    std::string dictionary(const std::vector<std::uint64_t>& keys, const std::vector<std::uint64_t>& values) const {
        return marker(0xD, keys.size()) + references(keys) + references(values);
    }

    // Offsets take 4 bytes, so fixtures of any size fit.
    std::string build(std::uint64_t top = 0) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        std::uint64_t table = out.size();
        for (auto offset : offsets)
            out += bigEndian(offset, 4);
        out += std::string(6, '\0') + static_cast<char>(4) + static_cast<char>(referenceSize_);
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

    static std::string bigEndian(std::uint64_t value, std::size_t size) {
        std::string out;
        for (std::size_t i = size; i-- > 0;)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
        return out;
    }

  private:
    // An index too wide for the reference size loses its high bytes, so a list of more than 256
    // objects needs a reference size of 2.
    std::string references(const std::vector<std::uint64_t>& indices) const {
        std::string out;
        for (auto index : indices)
            out += bigEndian(index, referenceSize_);
        return out;
    }

    std::uint8_t referenceSize_;
    std::vector<std::string> objects_;
};

}  // namespace pellucor::platform::testing
