#include "platform/foundation/property_value.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace pellucor::platform {

std::optional<bool> PropertyValue::readBoolean() const {
    if (auto b = asBool()) return *b;
    if (auto i = asInteger()) {
        if (*i == 0 || *i == 1) return *i == 1;
    }
    if (auto r = asReal()) {
        if (*r == 0.0 || *r == 1.0) return *r == 1.0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> PropertyValue::readInteger() const {
    if (auto i = asInteger()) return *i;
    if (auto r = asReal()) {
        // 2^63 itself is not representable as int64, hence the strict bound.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -limit && *r < limit) {
            return static_cast<std::int64_t>(*r);
        }
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::readNumber() const {
    if (auto b = asBool()) return *b ? 1.0 : 0.0;
    if (auto i = asInteger()) return static_cast<double>(*i);
    if (auto r = asReal()) return *r;
    return std::nullopt;
}

std::optional<std::vector<std::string>> PropertyValue::readStrings() const {
    auto array = asArray();
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        auto text = element.asString();
        if (!text) return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

namespace {

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

Node toNode(const PropertyValue& value);

Node toNode(const PropertyDictionary& dictionary) {
    Node node(plist_new_dict());
    for (const auto& [key, element] : dictionary) {
        // The format's keys end at a NUL: cut, this key would replace another.
        if (key.find('\0') != std::string::npos) return nullptr;
        Node child = toNode(element);
        if (!child) return nullptr;
        plist_dict_set_item(node.get(), key.c_str(), child.release());
    }
    return node;
}

Node toNode(const PropertyValue& value) {
    switch (value.kind()) {
        case PropertyValue::Kind::boolean:
            return Node(plist_new_bool(*value.asBool() ? 1 : 0));
        case PropertyValue::Kind::integer:
            // The format keeps 64 bits; signedness travels as two's complement.
            return Node(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
        case PropertyValue::Kind::real:
            return Node(plist_new_real(*value.asReal()));
        case PropertyValue::Kind::text:
            // The format's strings end at a NUL; refuse rather than cut the text.
            if (value.asString()->find('\0') != std::string::npos) return nullptr;
            return Node(plist_new_string(value.asString()->c_str()));
        case PropertyValue::Kind::data: {
            const Data& data = *value.asData();
            return Node(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        case PropertyValue::Kind::date: {
            double seconds = value.asDate()->timeIntervalSinceReferenceDate();
            if (!std::isfinite(seconds)) return nullptr;
            double whole = std::floor(seconds);
            double micro = std::round((seconds - whole) * 1e6);
            if (micro >= 1e6) {
                whole += 1;
                micro = 0;
            }
            if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
                return nullptr;
            }
            return Node(plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(micro)));
        }
        case PropertyValue::Kind::array: {
            Node node(plist_new_array());
            for (const auto& element : *value.asArray()) {
                Node child = toNode(element);
                if (!child) return nullptr;
                plist_array_append_item(node.get(), child.release());
            }
            return node;
        }
        case PropertyValue::Kind::dictionary:
            return toNode(*value.asDictionary());
    }
    return nullptr;
}

std::optional<PropertyValue> fromNode(plist_t node, int depth);

std::optional<PropertyDictionary> dictionaryFromNode(plist_t node, int depth) {
    PropertyDictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    if (!iterator) return dictionary;
    for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iterator, &key, &child);
        if (!child) {
            std::free(key);
            break;
        }
        auto element = fromNode(child, depth + 1);
        if (element && key) dictionary.emplace(key, std::move(*element));
        std::free(key);
    }
    std::free(iterator);
    return dictionary;
}

// Kinds that have no counterpart among our values (UIDs, bare keys) are left
// out of their container rather than failing the whole file.
std::optional<PropertyValue> fromNode(plist_t node, int depth) {
    if (depth > 256) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PropertyValue(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return PropertyValue(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double r = 0;
            plist_get_real_val(node, &r);
            return PropertyValue(r);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return PropertyValue(std::string(text ? text : "", text ? length : 0));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            Data data;
            if (bytes) data.assign(bytes, bytes + length);
            return PropertyValue(std::move(data));
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micro = 0;
            plist_get_date_val(node, &seconds, &micro);
            return PropertyValue(Date(seconds + micro / 1e6));
        }
        case PLIST_ARRAY: {
            PropertyArray array;
            std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto element = fromNode(plist_array_get_item(node, i), depth + 1);
                if (element) array.push_back(std::move(*element));
            }
            return PropertyValue(std::move(array));
        }
        case PLIST_DICT: {
            auto dictionary = dictionaryFromNode(node, depth);
            if (!dictionary) return std::nullopt;
            return PropertyValue(std::move(*dictionary));
        }
        default:
            return std::nullopt;
    }
}

// libplist 2.2 reads binary dates wrongly (whatever was written comes back as
// half a second), so binary lists, the form we write, are read here.
class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<PropertyDictionary> read() {
        // Header "bplist00", at least one object, a 32-byte trailer.
        if (bytes_.size() < 8 + 1 + 32 || bytes_.substr(0, 6) != "bplist") return std::nullopt;
        size_t trailer = bytes_.size() - 32;
        offsetSize_ = byte(trailer + 6);
        referenceSize_ = byte(trailer + 7);
        auto count = unsignedAt(trailer + 8, 8);
        auto top = unsignedAt(trailer + 16, 8);
        auto table = unsignedAt(trailer + 24, 8);
        if (!count || !top || !table) return std::nullopt;
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return std::nullopt;
        if (*count == 0 || *count > trailer || *top >= *count || *table < 8 || *table > trailer ||
            (trailer - *table) / offsetSize_ < *count) {
            return std::nullopt;
        }
        objectCount_ = *count;
        tableOffset_ = *table;
        trailer_ = trailer;
        auto root = object(*top, 0);
        if (!root || !root->asDictionary()) return std::nullopt;
        return *root->asDictionary();
    }

  private:
    std::uint8_t byte(size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

    std::optional<std::uint64_t> unsignedAt(size_t at, size_t size) const {
        if (size > 8 || at > bytes_.size() || bytes_.size() - at < size) return std::nullopt;
        std::uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = value << 8 | byte(at + i);
        return value;
    }

    std::optional<size_t> offsetOf(std::uint64_t index) const {
        if (index >= objectCount_) return std::nullopt;
        auto offset = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset < 8 || *offset >= trailer_) return std::nullopt;
        return static_cast<size_t>(*offset);
    }

    // The length in a marker's low nibble, or an integer object after it.
    std::optional<std::uint64_t> length(size_t& at, std::uint8_t marker) const {
        std::uint64_t small = marker & 0x0F;
        if (small != 0x0F) return small;
        if (at >= trailer_) return std::nullopt;
        std::uint8_t intMarker = byte(at);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
        size_t size = size_t{1} << (intMarker & 0x0F);
        auto value = unsignedAt(at + 1, size);
        at += 1 + size;
        return value;
    }

    bool fits(size_t at, std::uint64_t count, std::uint64_t unit) const {
        return at <= trailer_ && unit != 0 && count <= (trailer_ - at) / unit;
    }

    std::optional<PropertyValue> object(std::uint64_t index, int depth) {
        // Objects may be shared; a budget keeps a file whose references fan
        // out level after level from expanding without end.
        if (depth > 256 || ++visits_ > objectCount_ * 4 + 1'000'000) return std::nullopt;
        auto start = offsetOf(index);
        if (!start) return std::nullopt;
        size_t at = *start;
        std::uint8_t marker = byte(at++);
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) return PropertyValue(marker == 0x09);
                return std::nullopt;
            case 0x1: {
                size_t size = size_t{1} << (marker & 0x0F);
                if (size > 16) return std::nullopt;
                // 16-byte integers carry the value in their low 8 bytes.
                auto value = unsignedAt(at + (size == 16 ? 8 : 0), size == 16 ? 8 : size);
                if (!value) return std::nullopt;
                return PropertyValue(static_cast<std::int64_t>(*value));
            }
            case 0x2:
            case 0x3: {
                size_t size = marker == 0x33 ? 8 : size_t{1} << (marker & 0x0F);
                if ((marker >> 4) == 0x3 && marker != 0x33) return std::nullopt;
                auto bits = unsignedAt(at, size);
                if (!bits || (size != 4 && size != 8)) return std::nullopt;
                double value;
                if (size == 4) {
                    auto narrow = static_cast<std::uint32_t>(*bits);
                    float f;
                    std::memcpy(&f, &narrow, 4);
                    value = f;
                } else {
                    std::memcpy(&value, &*bits, 8);
                }
                if (marker == 0x33) return PropertyValue(Date(value));
                return PropertyValue(value);
            }
            case 0x4: {
                auto count = length(at, marker);
                if (!count || !fits(at, *count, 1)) return std::nullopt;
                return PropertyValue(Data(bytes_.begin() + at, bytes_.begin() + at + *count));
            }
            case 0x5: {
                auto count = length(at, marker);
                if (!count || !fits(at, *count, 1)) return std::nullopt;
                return PropertyValue(std::string(bytes_.substr(at, *count)));
            }
            case 0x6: {
                auto count = length(at, marker);
                if (!count || !fits(at, *count, 2)) return std::nullopt;
                return PropertyValue(utf16ToUtf8(at, *count));
            }
            case 0xA: {
                auto count = length(at, marker);
                if (!count || !fits(at, *count, referenceSize_)) return std::nullopt;
                PropertyArray array;
                for (std::uint64_t i = 0; i < *count; ++i) {
                    auto reference = unsignedAt(at + i * referenceSize_, referenceSize_);
                    auto element = reference ? object(*reference, depth + 1) : std::nullopt;
                    if (element) array.push_back(std::move(*element));
                }
                return PropertyValue(std::move(array));
            }
            case 0xD: {
                auto count = length(at, marker);
                if (!count || !fits(at, *count, 2 * std::uint64_t{referenceSize_})) return std::nullopt;
                PropertyDictionary dictionary;
                for (std::uint64_t i = 0; i < *count; ++i) {
                    auto keyReference = unsignedAt(at + i * referenceSize_, referenceSize_);
                    auto valueReference = unsignedAt(at + (*count + i) * referenceSize_, referenceSize_);
                    auto key = keyReference ? object(*keyReference, depth + 1) : std::nullopt;
                    auto value = valueReference ? object(*valueReference, depth + 1) : std::nullopt;
                    if (key && key->asString() && value) dictionary.emplace(*key->asString(), std::move(*value));
                }
                return PropertyValue(std::move(dictionary));
            }
            default:
                // UIDs, sets and anything newer have no counterpart here.
                return std::nullopt;
        }
    }

    std::string utf16ToUtf8(size_t at, std::uint64_t units) const {
        std::string out;
        for (std::uint64_t i = 0; i < units; ++i) {
            std::uint32_t c = static_cast<std::uint32_t>(byte(at + 2 * i)) << 8 | byte(at + 2 * i + 1);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
                std::uint32_t low = static_cast<std::uint32_t>(byte(at + 2 * i + 2)) << 8 | byte(at + 2 * i + 3);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | c >> 6);
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | c >> 12);
                out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | c >> 18);
                out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
                out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    std::string_view bytes_;
    std::uint8_t offsetSize_ = 0;
    std::uint8_t referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    size_t tableOffset_ = 0;
    size_t trailer_ = 0;
    std::uint64_t visits_ = 0;
};

}  // namespace

std::optional<std::string> encodePropertyList(const PropertyDictionary& dictionary) {
    Node node = toNode(dictionary);
    if (!node) return std::nullopt;
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node.get(), &bytes, &length);
    if (!bytes) return std::nullopt;
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);
    return encoded;
}

std::optional<PropertyDictionary> decodePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (bytes.substr(0, 6) == "bplist") return BinaryReader(bytes).read();
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    Node owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    return dictionaryFromNode(root, 0);
}

}  // namespace pellucor::platform
