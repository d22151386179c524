/*
 * Decodes a binary property list held in memory into a tree of values, or gives the first error
 * found. Checking comes before building: the trailer yields the sizes and the offset table, each
 * object is located and bounded, the spans are tested for overlap, and a walk from the top object
 * checks references, cycles, nesting and decoded size. Only then are values copied out. The steps
 * share the member tables and must run in this order, because later ones read without repeating
 * the earlier checks.
 */
#include "platform/foundation/binary_property_list_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/foundation/property_list_limits.h"
#include "platform/foundation/utf8.h"

namespace pellucor::platform {

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

enum class ObjectKind : std::uint8_t { boolean, integer, real, date, data, ascii, utf16, array, dictionary };

bool isContainer(ObjectKind kind) { return kind == ObjectKind::array || kind == ObjectKind::dictionary; }
bool isText(ObjectKind kind) { return kind == ObjectKind::ascii || kind == ObjectKind::utf16; }

// Where one object lies and what it holds; values are built from these only
// once the whole table has been checked.
struct ObjectRecord {
    ObjectKind kind = ObjectKind::boolean;
    // Kept because the kind alone does not tell true (0x09) from false (0x08).
    std::uint8_t marker = 0;
    std::size_t start = 0;    // the marker byte
    std::size_t payload = 0;  // first byte after the marker and any length
    std::uint64_t count = 0;  // bytes, UTF-16 units, elements or entries
    // For a container this covers its references only, not the objects they name.
    std::size_t end = 0;      // one past the last byte
};

class BinaryPropertyListReader {
  public:
    // Only a view of the bytes is kept, so they must outlive the reader. The budget depends on the
    // length of the input.
    explicit BinaryPropertyListReader(std::string_view bytes)
        : bytes_(bytes), budget_(PropertyListLimits::decodedBudget(bytes.size())) {}

    Result<PropertyValue, PropertyListError> read() {
        if (!readTrailer() || !readObjects() || !checkNoOverlap()) return fail(PropertyListError{error_});
        // These tables are sized only now, when the object count is known to match the offset
        // table and to stay within the budget.
        cost_.assign(objectCount_, 0);
        height_.assign(objectCount_, 0);
        state_.assign(objectCount_, State::unvisited);
        if (!measure(top_, 1) || !checkAllReached()) {
            return fail(PropertyListError{error_});
        }
        auto root = build(top_);
        if (!root) return fail(PropertyListError{error_});
        return std::move(*root);
    }

  private:
    // The first message wins, so a caller that fails because of an inner failure cannot hide its
    // cause. Returning false lets checks end with one return statement.
    bool failWith(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

    // Big-endian unsigned of `size` bytes, which the caller has bounds-checked.
    std::uint64_t unsignedAt(std::size_t at, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | byte(at + i);
        return value;
    }

    // True when `count` units of `unit` bytes from `at` end before the offset table.
    bool fits(std::size_t at, std::uint64_t count, std::uint64_t unit) const {
        // Dividing the room left, rather than multiplying the count, keeps a huge count from
        // overflowing; testing the start first keeps the subtraction from wrapping. With 100 bytes
        // left and a unit of 2, a count of 50 fits and 51 does not. The unit must not be zero.
        return at <= tableOffset_ && count <= (tableOffset_ - at) / unit;
    }

    bool readTrailer() {
        // Has to come first: without it the trailer's position below could wrap below zero.
        if (bytes_.size() < headerSize + 1 + trailerSize) return failWith("too short for a binary property list");
        if (bytes_.substr(0, headerSize) != "bplist00") return failWith("not a binary property list of version 00");
        // The two sizes are single bytes at 6 and 7 of the trailer, followed by three 8-byte
        // big-endian numbers: object count, top object and offset of the table. The first six
        // bytes are not looked at.
        std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = byte(trailer + 6);
        referenceSize_ = byte(trailer + 7);
        objectCount_ = unsignedAt(trailer + 8, 8);
        std::uint64_t top = unsignedAt(trailer + 16, 8);
        std::uint64_t table = unsignedAt(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) {
            return failWith("offset or reference size out of range");
        }
        if (objectCount_ == 0 || top >= objectCount_) return failWith("object count or top object out of range");
        // The offset table runs from after the first object up to the trailer, exactly.
        if (table < headerSize + 1 || table >= trailer || (trailer - table) % offsetSize_ != 0 ||
            (trailer - table) / offsetSize_ != objectCount_) {
            return failWith("offset table does not end at the trailer");
        }
        // Each object must be reached in the end and costs at least bytesPerValue, so a larger
        // count could not pass measure anyway. Refusing it here comes before any table is
        // allocated for it.
        if (objectCount_ > budget_ / PropertyListLimits::bytesPerValue) return failWith("too many objects");
        tableOffset_ = static_cast<std::size_t>(table);
        top_ = top;
        return true;
    }

    bool readObjects() {
        objects_.resize(objectCount_);
        for (std::uint64_t index = 0; index < objectCount_; ++index) {
            // Needs no bounds check, because readTrailer made sure that the table holds exactly
            // objectCount_ entries.
            std::uint64_t offset = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
            // Offsets count from the start of the input. This test is what lets readObject read
            // the marker byte unchecked.
            if (offset < headerSize || offset >= tableOffset_) {
                return failWith("object " + std::to_string(index) + " lies outside the object area");
            }
            if (!readObject(index, static_cast<std::size_t>(offset))) return false;
        }
        return true;
    }

    // A length in the marker's low nibble, or (nibble 0xF) an integer object after it.
    bool readLength(ObjectRecord& object) {
        std::size_t at = object.start + 1;
        std::uint64_t small = object.marker & 0x0F;
        // Marker 0x53 means a count of 3 with the payload right after it. The bytes 0x5F 0x10 0x14
        // mean a count of 20, with the payload three bytes after the start.
        if (small != 0x0F) {
            object.count = small;
            object.payload = at;
            return true;
        }
        if (at >= tableOffset_) return false;
        std::uint8_t lengthMarker = byte(at);
        // Only integers of 1, 2, 4 or 8 bytes serve as a length, so the count fits 64 bits.
        if ((lengthMarker & 0xF0) != 0x10 || (lengthMarker & 0x0F) > 3) return false;
        std::size_t size = std::size_t{1} << (lengthMarker & 0x0F);
        if (!fits(at + 1, size, 1)) return false;
        object.count = unsignedAt(at + 1, size);
        object.payload = at + 1 + size;
        return true;
    }

    // Fills one record from its marker and checks that the object ends before the offset table.
    // The first switch matches whole marker bytes, whose size is fixed; the second matches the
    // high nibble, where the low one is a length. References inside containers are bounded here
    // but not followed.
    bool readObject(std::uint64_t index, std::size_t start) {
        ObjectRecord& object = objects_[index];
        object.start = start;
        object.marker = byte(start);
        object.payload = start + 1;
        auto bad = [&](const char* what) { return failWith("object " + std::to_string(index) + " " + what); };
        auto fixed = [&](ObjectKind kind, std::size_t size) {
            object.kind = kind;
            if (!fits(object.payload, size, 1)) return bad("runs into the offset table");
            object.end = object.payload + size;
            return true;
        };
        auto counted = [&](ObjectKind kind, std::uint64_t unit) {
            object.kind = kind;
            if (!readLength(object)) return bad("has a bad length");
            if (!fits(object.payload, object.count, unit)) return bad("runs into the offset table");
            // The product cannot overflow here: fits has just shown that it is no larger than the
            // bytes left.
            object.end = object.payload + static_cast<std::size_t>(object.count * unit);
            return true;
        };
        switch (object.marker) {
            case 0x08:
            case 0x09:
                return fixed(ObjectKind::boolean, 0);
            case 0x10:
            case 0x11:
            case 0x12:
            case 0x13:
                // The low nibble is a power of two: 0x12 has 1 << 2 = 4 bytes.
                return fixed(ObjectKind::integer, std::size_t{1} << (object.marker & 0x0F));
            case 0x14: {
                // 16-byte integers come from writers that keep 64 bits unsigned:
                // the high half is a zero or sign extension, or the value is not ours.
                if (!fixed(ObjectKind::integer, 16)) return false;
                std::uint64_t high = unsignedAt(object.payload, 8);
                bool negative = byte(object.payload + 8) & 0x80;
                // An all-ones high half passes only if the low half has its top bit set. So -1
                // passes, while a number below the signed 64-bit range is refused.
                if (high != 0 && !(negative && high == ~std::uint64_t{0})) return bad("is an integer past 64 bits");
                return true;
            }
            case 0x22:
                return fixed(ObjectKind::real, 4);
            case 0x23:
                return fixed(ObjectKind::real, 8);
            case 0x33:
                return fixed(ObjectKind::date, 8);
            default:
                break;
        }
        switch (object.marker >> 4) {
            case 0x4:
                return counted(ObjectKind::data, 1);
            case 0x5:
                if (!counted(ObjectKind::ascii, 1)) return false;
                // Other writers put UTF-8 here too; anything else would change on the way back.
                if (!isWellFormedUtf8(bytes_.substr(object.payload, object.count)))
                    return bad("is text that is not UTF-8");
                return true;
            case 0x6:
                if (!counted(ObjectKind::utf16, 2)) return false;
                // Must follow counted, which fills in and bounds the payload that this check
                // reads.
                if (!isWellFormedUtf16(object)) return bad("is text with an unpaired surrogate");
                return true;
            case 0xA:
                return counted(ObjectKind::array, referenceSize_);
            case 0xD:
                // An entry takes two references. All the keys' references come first, then all the
                // values' in the same order.
                return counted(ObjectKind::dictionary, 2 * std::uint64_t{referenceSize_});
            default:
                return bad("is of a kind we do not read");
        }
    }

    char16_t unitAt(std::size_t at) const { return static_cast<char16_t>(byte(at) << 8 | byte(at + 1)); }

    bool isWellFormedUtf16(const ObjectRecord& object) const {
        for (std::uint64_t i = 0; i < object.count; ++i) {
            char16_t unit = unitAt(object.payload + 2 * i);
            // A low surrogate met here has no high one before it, since the branch below consumes
            // both halves of a pair.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // Steps on to the second half of the pair; a high surrogate in the last place has
                // none.
                if (++i == object.count) return false;
                char16_t low = unitAt(object.payload + 2 * i);
                if (low < 0xDC00 || low > 0xDFFF) return false;
            }
        }
        return true;
    }

    // Two table entries naming one object, or one object inside another,
    // means the table was damaged.
    bool checkNoOverlap() {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        spans.reserve(objects_.size());
        for (const auto& object : objects_)
            spans.emplace_back(object.start, object.end);
        // Once sorted by start, comparing neighbours is enough: a span that ends before the next
        // one starts cannot reach any later one. Touching is allowed, so 8 to 10 and 10 to 13
        // pass, while 8 to 10 and 9 to 13 fail.
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i) {
            if (spans[i].first < spans[i - 1].second || spans[i].first == spans[i - 1].first) {
                return failWith("objects overlap");
            }
        }
        return true;
    }

    // A UTF-16 unit becomes at most three bytes of UTF-8.
    static std::uint64_t payloadCost(const ObjectRecord& object) {
        switch (object.kind) {
            case ObjectKind::data:
            case ObjectKind::ascii:
                return object.count;
            case ObjectKind::utf16:
                // An upper bound: a surrogate pair is counted as 6 bytes but becomes 4.
                return 3 * object.count;
            default:
                return 0;
        }
    }

    // In a dictionary of n entries, slots 0 to n - 1 are keys and slot n + i is the value of key
    // i.
    std::uint64_t reference(const ObjectRecord& object, std::uint64_t slot) const {
        return unsignedAt(object.payload + slot * referenceSize_, referenceSize_);
    }

    // Walks the graph from the top object once per object, checking references,
    // keys and nesting, and adds up what building it would cost; shared objects
    // are counted at every use, which is what building copies.
    bool measure(std::uint64_t index, int depth) {
        // References come straight from the input, so the index is tested before it is used on any
        // table.
        if (index >= objectCount_) return failWith("a reference points past the object table");
        // Meeting an object still being measured means the walk came back to one of its own
        // ancestors; build would follow such a loop without end.
        if (state_[index] == State::measuring) return failWith("an object contains itself");
        // A shared object is not walked again; its stored cost and height stand for each further
        // use.
        if (state_[index] == State::measured) return true;
        const ObjectRecord& object = objects_[index];
        std::uint64_t cost = PropertyListLimits::bytesPerValue;
        // Container levels from this object down: 0 for a number, 1 for an array of numbers, 2 for
        // an array of such arrays.
        int height = 0;
        if (!isContainer(object.kind)) {
            cost += payloadCost(object);
        } else {
            // Tested on the way down so that it bounds the recursion itself; the height is known
            // only on the way back up.
            if (depth > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
            state_[index] = State::measuring;
            bool dictionary = object.kind == ObjectKind::dictionary;
            std::uint64_t slots = dictionary ? 2 * object.count : object.count;
            for (std::uint64_t slot = 0; slot < slots; ++slot) {
                std::uint64_t child = reference(object, slot);
                if (!measure(child, depth + 1)) return false;
                // Comes after the child's measure, which has shown that its index is inside the
                // table.
                if (dictionary && slot < object.count && !isText(objects_[child].kind)) {
                    return failWith("a dictionary key is not text");
                }
                // A key is charged one bytesPerValue on top of its own cost.
                cost += cost_[child] + (dictionary && slot < object.count ? PropertyListLimits::bytesPerValue : 0);
                // Tested after every child, so that the sum stops at the first one that exceeds
                // the budget, however many references remain.
                if (cost > budget_) return failWith("decodes to more than " + std::to_string(budget_) + " bytes");
                height = std::max(height, height_[child]);
            }
            // A shared object reached from deeper down nests deeper there too.
            if (++height > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
        }
        if (cost > budget_) return failWith("decodes to more than " + std::to_string(budget_) + " bytes");
        cost_[index] = cost;
        height_[index] = height;
        // Set only once everything below has passed, so a measured object is one that build can
        // follow without checks.
        state_[index] = State::measured;
        return true;
    }

    // Every writer we know of writes only what the top object reaches; an
    // object nobody refers to is what a damaged count or reference leaves.
    bool checkAllReached() {
        for (std::uint64_t index = 0; index < objectCount_; ++index) {
            if (state_[index] != State::measured)
                return failWith("object " + std::to_string(index) + " is not referred to");
        }
        return true;
    }

    std::string text(const ObjectRecord& object) const {
        // Copied as it stands, since readObject has checked that these bytes are UTF-8.
        if (object.kind == ObjectKind::ascii) return std::string(bytes_.substr(object.payload, object.count));
        std::string out;
        out.reserve(object.count);
        for (std::uint64_t i = 0; i < object.count; ++i) {
            std::uint32_t c = unitAt(object.payload + 2 * i);
            if (c >= 0xD800 && c <= 0xDBFF) {
                // The increment consumes the low half, which isWellFormedUtf16 has shown to be
                // there. For D83D DE00 the result is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                std::uint32_t low = unitAt(object.payload + 2 * ++i);
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, c);
        }
        return out;
    }

    double real(const ObjectRecord& object) const {
        // The payload size tells the formats apart: marker 0x22 has 4 bytes, while 0x23 and dates
        // have 8.
        if (object.end - object.payload == 4) {
            auto bits = static_cast<std::uint32_t>(unsignedAt(object.payload, 4));
            float narrow;
            // Copies the bit pattern; a cast would convert the integer's value instead. unsignedAt
            // has already dealt with the byte order.
            std::memcpy(&narrow, &bits, 4);
            return narrow;
        }
        std::uint64_t bits = unsignedAt(object.payload, 8);
        double wide;
        std::memcpy(&wide, &bits, 8);
        return wide;
    }

    // Runs after measure: references, kinds and nesting are known good.
    std::optional<PropertyValue> build(std::uint64_t index) {
        // The recursion ends because measure has ruled out cycles and bounded the nesting. An
        // object used in several places is built anew for each of them.
        const ObjectRecord& object = objects_[index];
        switch (object.kind) {
            case ObjectKind::boolean:
                return PropertyValue(object.marker == 0x09);
            case ObjectKind::integer: {
                // Our values are signed 64 bits; 8- and 16-byte integers carry
                // them as two's complement in their last 8 bytes.
                std::size_t size = std::min<std::size_t>(object.end - object.payload, 8);
                // Shorter integers are zero-extended, so one byte 0xFF is 255, while eight of them
                // are -1. For a 16-byte integer, end - 8 picks the low half.
                return PropertyValue(static_cast<std::int64_t>(unsignedAt(object.end - size, size)));
            }
            case ObjectKind::real:
                return PropertyValue(real(object));
            case ObjectKind::date:
                // Stored like an 8-byte real, and handed to Date without conversion.
                return PropertyValue(Date(real(object)));
            case ObjectKind::data: {
                auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(object.payload);
                return PropertyValue(Data(begin, begin + static_cast<std::ptrdiff_t>(object.count)));
            }
            case ObjectKind::ascii:
            case ObjectKind::utf16:
                return PropertyValue(text(object));
            case ObjectKind::array: {
                PropertyArray array;
                array.reserve(object.count);
                for (std::uint64_t slot = 0; slot < object.count; ++slot) {
                    auto element = build(reference(object, slot));
                    if (!element) return std::nullopt;
                    array.push_back(std::move(*element));
                }
                return PropertyValue(std::move(array));
            }
            case ObjectKind::dictionary: {
                PropertyDictionary dictionary;
                for (std::uint64_t slot = 0; slot < object.count; ++slot) {
                    // Read directly with text, as measure has checked that each key is a text
                    // object.
                    std::string key = text(objects_[reference(object, slot)]);
                    auto value = build(reference(object, object.count + slot));
                    if (!value) return std::nullopt;
                    // Keys are compared after decoding, so the same text stored once as ASCII and
                    // once as UTF-16 counts as a repeat. This cannot be seen earlier, because the
                    // walk looks only at the kind of a key.
                    if (!dictionary.emplace(std::move(key), std::move(*value)).second) {
                        failWith("a dictionary holds a key twice");
                        return std::nullopt;
                    }
                }
                return PropertyValue(std::move(dictionary));
            }
        }
        return std::nullopt;
    }

    // An object is in the measuring state while it lies on the path from the top object to the one
    // being visited.
    enum class State : std::uint8_t { unvisited, measuring, measured };

    std::string_view bytes_;
    std::uint64_t budget_;
    std::uint8_t offsetSize_ = 0;
    std::uint8_t referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t top_ = 0;
    // Also the end of the object area, the limit that fits tests against.
    std::size_t tableOffset_ = 0;
    // This table and the three after it are indexed by object number, the same number that
    // references hold.
    std::vector<ObjectRecord> objects_;
    // The cost of one use of the object, everything below it included.
    std::vector<std::uint64_t> cost_;
    std::vector<int> height_;
    std::vector<State> state_;
    std::string error_;
};

}  // namespace

// The result holds copies, so the bytes are needed only during the call.
Result<PropertyValue, PropertyListError> readBinaryPropertyList(std::string_view bytes) {
    return BinaryPropertyListReader(bytes).read();
}

}  // namespace pellucor::platform
