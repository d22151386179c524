/*
 * Encodes a property tree in two passes. The first walks the tree depth first and gives each value
 * and each dictionary key an index in one list, checking UTF-8 and nesting before any output
 * exists. The second writes the objects in index order, noting where each starts, then appends the
 * offset table and the trailer. A running cost grows through both passes and is compared at the
 * end with the budget for the finished size, so a failure at either stage yields an error and no
 * bytes.
 */
#include "platform/foundation/binary_property_list_writer.h"

#include <cstring>
#include <vector>

#include "platform/foundation/property_list_limits.h"
#include "platform/foundation/utf8.h"

namespace pellucor::platform {

namespace {

// Picks among the widths 1, 2, 4 and 8, so 255 takes one byte, 256 takes two and 65,536 takes
// four.
std::uint8_t bytesFor(std::uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFF) return 4;
    return 8;
}

class BinaryPropertyListWriter {
  public:
    Result<std::string, PropertyListError> write(const PropertyValue& root) {
        if (!add(root, 1)) return fail(PropertyListError{error_});
        return finish();
    }

    Result<std::string, PropertyListError> write(const PropertyDictionary& root) {
        // The root dictionary arrives without a PropertyValue around it, so its entry has neither
        // pointer set; finish() recognises it by that. It must be entry 0, the index passed to
        // addDictionary and named as root in the trailer.
        entries_.push_back({nullptr, nullptr, {}});
        cost_ += PropertyListLimits::bytesPerValue;
        if (!addDictionary(root, 1, 0)) return fail(PropertyListError{error_});
        return finish();
    }

  private:
    Result<std::string, PropertyListError> finish() {
        // References are indexes, so the largest is the entry count less one: 256 entries still
        // fit one byte, 257 need two. The root is always present, so the subtraction cannot wrap.
        // This has to be set before the first container is written.
        referenceSize_ = bytesFor(entries_.size() - 1);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(entries_.size());
        out_ = "bplist00";
        for (const auto& entry : entries_) {
            offsets.push_back(out_.size());
            if (entry.key) {
                writeText(*entry.key);
            } else if (!entry.value) {
                writeContainer(0xD, entry.children);
            } else {
                writeObject(entry);
            }
        }
        std::uint64_t tableOffset = out_.size();
        // Offsets only grow, so the last one decides the width for the whole table.
        std::uint8_t offsetSize = bytesFor(offsets.back());
        for (std::uint64_t offset : offsets)
            appendUnsigned(offset, offsetSize);
        // The trailer has a fixed size of 32 bytes: 6 of padding, 2 widths and three 8-byte
        // numbers.
        out_.append(6, '\0');
        out_ += static_cast<char>(offsetSize);
        out_ += static_cast<char>(referenceSize_);
        appendUnsigned(entries_.size(), 8);
        appendUnsigned(0, 8);  // the root is written first
        appendUnsigned(tableOffset, 8);
        // Checked last because text and data add to the cost while being written, and the budget
        // depends on the final size.
        if (cost_ > PropertyListLimits::decodedBudget(out_.size())) {
            return fail(PropertyListError{"too large to be read back"});
        }
        return std::move(out_);
    }

    // One object of the file: a value, a dictionary key, or (neither) the
    // root dictionary.
    struct Entry {
        // Both pointers borrow from the caller's tree, which must stay unchanged until finish()
        // has run.
        const PropertyValue* value = nullptr;
        const std::string* key = nullptr;
        std::vector<std::uint64_t> children;  // a dictionary's keys, then its values
    };

    // Lays the values out depth first, each object written once and referred
    // to once, so what the reader charges is what we add up here.
    bool add(const PropertyValue& value, int depth) {
        // Kept as an index, not a reference: adding children grows entries_ and may move its
        // elements.
        std::uint64_t index = entries_.size();
        entries_.push_back({&value, nullptr, {}});
        cost_ += PropertyListLimits::bytesPerValue;
        switch (value.kind()) {
            case PropertyValue::Kind::text:
                if (!isWellFormedUtf8(*value.asString())) return failWith("text that is not UTF-8");
                return true;
            case PropertyValue::Kind::array: {
                // The root has depth 1, and only containers are tested, so a plain value may sit
                // inside a container at the deepest allowed level.
                if (depth > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
                const PropertyArray& array = *value.asArray();
                std::vector<std::uint64_t> children;
                children.reserve(array.size());
                for (const auto& element : array) {
                    // add() appends its own entry before anything else, so the current size is the
                    // index the element is about to get. In [[x, y], z] the root is 0, the inner
                    // array 1, x 2, y 3 and z 4.
                    children.push_back(entries_.size());
                    if (!add(element, depth + 1)) return false;
                }
                entries_[index].children = std::move(children);
                return true;
            }
            case PropertyValue::Kind::dictionary:
                return addDictionary(*value.asDictionary(), depth, index);
            default:
                return true;
        }
    }

    bool addDictionary(const PropertyDictionary& dictionary, int depth, std::uint64_t index) {
        if (depth > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
        std::vector<std::uint64_t> keys, values;
        keys.reserve(dictionary.size());
        values.reserve(dictionary.size());
        for (const auto& [key, element] : dictionary) {
            if (!isWellFormedUtf8(key)) return failWith("a key that is not UTF-8");
            keys.push_back(entries_.size());
            entries_.push_back({nullptr, &key, {}});
            // Together with the charge add() makes for the element, a pair costs three values'
            // worth.
            cost_ += 2 * PropertyListLimits::bytesPerValue;  // the key and its entry
            values.push_back(entries_.size());
            if (!add(element, depth + 1)) return false;
        }
        // Entries alternate key and value, but references are grouped. For two pairs of plain
        // values under a root at 0, the keys are 1 and 3 and the values 2 and 4, giving children
        // 1, 3, 2, 4.
        keys.insert(keys.end(), values.begin(), values.end());
        entries_[index].children = std::move(keys);
        return true;
    }

    // Returns false so a check can record its message and stop in one statement; callers pass the
    // false up unchanged.
    bool failWith(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Most significant byte first: 0x0102 in two bytes becomes 01 02. The value must fit the size,
    // since higher bytes are dropped.
    void appendUnsigned(std::uint64_t value, std::size_t size) {
        for (std::size_t i = size; i-- > 0;)
            out_ += static_cast<char>(value >> (8 * i) & 0xFF);
    }

    // Counts up to 14 share the marker byte, so kind 5 with count 3 is 0x53. From 15 on, the low
    // half is all ones and the count follows as an integer object: 15 gives 0x5F 0x10 0x0F.
    void appendMarker(std::uint8_t kind, std::uint64_t count) {
        if (count < 0x0F) {
            out_ += static_cast<char>(kind << 4 | count);
            return;
        }
        out_ += static_cast<char>(kind << 4 | 0x0F);
        appendInteger(static_cast<std::int64_t>(count));
    }

    // The smallest unsigned form that holds it; negatives take 8 bytes.
    void appendInteger(std::int64_t value) {
        std::size_t size = value < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(value));
        // Indexed by byte size; the zeros fill sizes that bytesFor never returns. As the short
        // forms are unsigned, 200 is written as 0x10 0xC8.
        static constexpr std::uint8_t markers[] = {0, 0x10, 0x11, 0, 0x12, 0, 0, 0, 0x13};
        out_ += static_cast<char>(markers[size]);
        appendUnsigned(static_cast<std::uint64_t>(value), size);
    }

    void appendDouble(std::uint8_t marker, double value) {
        std::uint64_t bits;
        // Copies the bit pattern unchanged, so the number is not rounded on its way out.
        std::memcpy(&bits, &value, 8);
        out_ += static_cast<char>(marker);
        appendUnsigned(bits, 8);
    }

    // ASCII as it is, anything else as UTF-16, as the format's readers expect.
    void writeText(const std::string& text) {
        bool ascii = true;
        for (char c : text)
            ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
        if (ascii) {
            appendMarker(0x5, text.size());
            out_ += text;
            cost_ += text.size();
            return;
        }
        // The count written is of 16-bit units, not bytes: "é" is two bytes of UTF-8 but one unit,
        // written as 0x61 0x00 0xE9.
        std::u16string units = utf16FromUtf8(text);
        appendMarker(0x6, units.size());
        for (char16_t unit : units)
            appendUnsigned(unit, 2);
        // One UTF-16 unit becomes at most three bytes of UTF-8, so this charges an upper bound.
        cost_ += 3 * units.size();
    }

    // A dictionary's children are its keys and then its values.
    void writeContainer(std::uint8_t kind, const std::vector<std::uint64_t>& children) {
        // A dictionary counts pairs, so four children give 0xD2, while an array with four gives
        // 0xA4.
        appendMarker(kind, kind == 0xD ? children.size() / 2 : children.size());
        for (std::uint64_t child : children)
            appendUnsigned(child, referenceSize_);
    }

    void writeObject(const Entry& entry) {
        const PropertyValue& value = *entry.value;
        switch (value.kind()) {
            case PropertyValue::Kind::boolean:
                out_ += static_cast<char>(*value.asBool() ? 0x09 : 0x08);
                return;
            case PropertyValue::Kind::integer:
                appendInteger(*value.asInteger());
                return;
            case PropertyValue::Kind::real:
                appendDouble(0x23, *value.asReal());
                return;
            case PropertyValue::Kind::date:
                appendDouble(0x33, value.asDate()->timeIntervalSinceReferenceDate());
                return;
            case PropertyValue::Kind::data: {
                const Data& data = *value.asData();
                appendMarker(0x4, data.size());
                out_.append(reinterpret_cast<const char*>(data.data()), data.size());
                cost_ += data.size();
                return;
            }
            case PropertyValue::Kind::text:
                writeText(*value.asString());
                return;
            case PropertyValue::Kind::array:
                writeContainer(0xA, entry.children);
                return;
            case PropertyValue::Kind::dictionary:
                writeContainer(0xD, entry.children);
                return;
        }
    }

    std::vector<Entry> entries_;
    std::uint8_t referenceSize_ = 1;
    // Added to by both passes, and complete only once the last object is written.
    std::uint64_t cost_ = 0;
    std::string out_;
    std::string error_;
};

}  // namespace

Result<std::string, PropertyListError> writeBinaryPropertyList(const PropertyValue& root) {
    // A fresh writer for each call, because entries_ and cost_ are never reset.
    return BinaryPropertyListWriter().write(root);
}

Result<std::string, PropertyListError> writeBinaryPropertyList(const PropertyDictionary& root) {
    return BinaryPropertyListWriter().write(root);
}

}  // namespace pellucor::platform
