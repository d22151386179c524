#include "kit/media/images/picture_header.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "kit/media/images/coded_picture_size.h"
#include "kit/media/images/picture_fields.h"
#include "kit/media/images/raster_picture_headers.h"

namespace pellucor::kit {

namespace {

using Kind = PictureHeader::Kind;

using Fields = PictureFields;

// Coded items whose headers a HEIF's read looks at: a grid of 32 × 32
// tiles, more than any picture within the pixel bound needs.
constexpr std::size_t maxCodedItems = 1024;

PictureHeader unreadable() { return PictureHeader{}; }

PictureHeader picture(Kind kind, std::int64_t width, std::int64_t height) {
    PictureHeader header;
    header.kind = kind;
    header.size = Size{double(width), double(height)};
    return header;
}

// JPEG ---------------------------------------------------------------------

struct JpegComponent {
    int horizontal = 1, vertical = 1;
};

bool isFrameMarker(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Baseline, extended and progressive, Huffman or arithmetic: what the JPEG
// loader decodes (no lossless or hierarchical frames).
bool isDecodedFrame(std::uint32_t marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

std::int64_t roundedUp(std::int64_t value, std::int64_t step) { return (value + step - 1) / step * step; }

// The loader's coefficient buffers: whole blocks of each component, in
// rows and columns of its sampling factors.
std::int64_t coefficientBytes(std::int64_t width, std::int64_t height, const std::vector<JpegComponent>& components) {
    int most = 1, mostVertical = 1;
    for (const auto& component : components) {
        most = std::max(most, component.horizontal);
        mostVertical = std::max(mostVertical, component.vertical);
    }
    std::int64_t bytes = 0;
    for (const auto& component : components) {
        const std::int64_t columns = (width * component.horizontal + most * 8 - 1) / (most * 8);
        const std::int64_t rows = (height * component.vertical + mostVertical * 8 - 1) / (mostVertical * 8);
        bytes += roundedUp(columns, component.horizontal) * roundedUp(rows, component.vertical) * 64 * 2;
    }
    return bytes;
}

// Segments are skipped by their lengths up to the frame header, then up to
// the first scan, which tells whether the picture comes in several scans.
PictureHeader readJpeg(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    std::uint64_t offset = 2;
    std::optional<PictureHeader> frame;
    std::vector<JpegComponent> components;
    bool progressive = false;
    while (offset < fileBytes) {
        const auto head = reader(offset, 4);
        if (!head || head->size() < 2) return unreadable();
        const Fields headFields(*head);
        const std::uint32_t marker = headFields.byteAt(1);
        const bool stray = headFields.byteAt(0) != 0xFF;
        if (stray || marker == 0xFF) {
            // Fill bytes before a marker, any number of them, and stray
            // bytes, which the loader passes over with a warning: on to the
            // last 0xFF before the marker.
            const auto after = reader(offset + 1, 64u << 10);
            if (!after || after->empty()) return unreadable();
            const auto run = stray ? after->find('\xff') : after->find_first_not_of('\xff');
            offset += run == std::string_view::npos ? after->size() : stray ? run + 1 : run;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            offset += 2;
            continue;
        }
        if (marker == 0xD9 || head->size() < 4) return unreadable();
        const std::uint32_t length = headFields.bigEndian16(2);
        if (length < 2) return unreadable();
        if (marker == 0xDA) {
            if (!frame) return unreadable();
            const auto scan = reader(offset + 4, 1);
            if (!scan || scan->empty()) return unreadable();
            // A first scan of fewer components than the frame's: more scans follow.
            if (progressive || Fields(*scan).byteAt(0) < components.size())
                frame->coefficientBytes =
                    coefficientBytes(std::int64_t(frame->size.width), std::int64_t(frame->size.height), components);
            return *frame;
        }
        if (isFrameMarker(marker)) {
            if (frame || !isDecodedFrame(marker) || length < 8) return unreadable();
            const auto payload = reader(offset + 4, length - 2);
            if (!payload || payload->size() < length - 2) return unreadable();
            const Fields fields(*payload);
            const std::uint32_t precision = fields.byteAt(0);
            const std::uint32_t height = fields.bigEndian16(1), width = fields.bigEndian16(3);
            const std::size_t count = fields.byteAt(5);
            // The loader reads 8-bit samples only; a height given later (DNL)
            // and 2 or 5+ components are not decoded.
            if (fields.failed() || precision != 8 || width == 0 || height == 0 ||
                !(count == 1 || count == 3 || count == 4) || payload->size() < 6 + 3 * count)
                return unreadable();
            for (std::size_t index = 0; index < count; ++index) {
                const std::uint32_t sampling = fields.byteAt(6 + 3 * index + 1);
                const JpegComponent component{int(sampling >> 4), int(sampling & 15)};
                if (component.horizontal < 1 || component.horizontal > 4 || component.vertical < 1 ||
                    component.vertical > 4)
                    return unreadable();
                components.push_back(component);
            }
            progressive = marker == 0xC2 || marker == 0xCA;
            frame = picture(Kind::jpeg, width, height);
        }
        offset += 2 + length;
    }
    return unreadable();
}

// WebP ---------------------------------------------------------------------

struct Chunk {
    std::string fourcc;
    std::uint32_t size = 0;
    std::uint64_t payload = 0;
};

std::optional<Chunk> chunkAt(const PictureHeader::Reader& reader, std::uint64_t offset) {
    const auto head = reader(offset, 8);
    if (!head || head->size() < 8) return std::nullopt;
    const Fields fields(*head);
    return Chunk{std::string(fields.text(0, 4)), fields.littleEndian32(4), offset + 8};
}

std::uint64_t afterChunk(const Chunk& chunk) { return chunk.payload + chunk.size + (chunk.size & 1); }

PictureHeader readVp8(const PictureHeader::Reader& reader, const Chunk& chunk) {
    const auto payload = reader(chunk.payload, 10);
    if (!payload || chunk.size < 10) return unreadable();
    // A key frame and its start code.
    const Fields fields(*payload);
    if ((fields.byteAt(0) & 1) != 0 || fields.text(3, 3) != std::string_view("\x9d\x01\x2a", 3)) return unreadable();
    // 14 bits of each side, then 2 of its scale.
    const std::uint32_t width = fields.littleEndian16(6) & 0x3FFF;
    const std::uint32_t height = fields.littleEndian16(8) & 0x3FFF;
    if (fields.failed() || width == 0 || height == 0) return unreadable();
    return picture(Kind::webpLossy, width, height);
}

PictureHeader readVp8l(const PictureHeader::Reader& reader, const Chunk& chunk) {
    const auto payload = reader(chunk.payload, 5);
    if (!payload || chunk.size < 5) return unreadable();
    const Fields fields(*payload);
    const std::uint32_t bits = fields.littleEndian32(1);
    if (fields.failed() || fields.byteAt(0) != 0x2F || bits >> 29 != 0) return unreadable();
    return picture(Kind::webpLossless, (bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
}

PictureHeader readWebp(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    const auto first = chunkAt(reader, 12);
    // A picture cut short is not shown.
    if (!first || afterChunk(*first) > fileBytes + 1) return unreadable();
    if (first->fourcc == "VP8 ") return readVp8(reader, *first);
    if (first->fourcc == "VP8L") return readVp8l(reader, *first);
    if (first->fourcc != "VP8X" || first->size < 10) return unreadable();
    const auto extended = reader(first->payload, 10);
    if (!extended || extended->size() < 10) return unreadable();
    const Fields fields(*extended);
    const bool animated = (fields.byteAt(0) & 0x02) != 0;
    PictureHeader canvas = picture(Kind::webpAnimated, std::int64_t(fields.littleEndian24(4)) + 1,
                                   std::int64_t(fields.littleEndian24(7)) + 1);
    if (fields.failed()) return unreadable();
    canvas.frames = 0;
    bool alpha = false;
    for (std::uint64_t offset = afterChunk(*first); offset < fileBytes;) {
        const auto chunk = chunkAt(reader, offset);
        if (!chunk) break;
        if (animated && chunk->fourcc == "ANMF") ++canvas.frames;
        alpha = alpha || chunk->fourcc == "ALPH";
        if (!animated && (chunk->fourcc == "VP8 " || chunk->fourcc == "VP8L")) {
            if (afterChunk(*chunk) > fileBytes + 1) return unreadable();
            PictureHeader still = chunk->fourcc == "VP8L" ? readVp8l(reader, *chunk) : readVp8(reader, *chunk);
            // The loader refuses a canvas its picture does not fill exactly.
            if (still.kind == Kind::unreadable || still.size != canvas.size) return unreadable();
            still.alpha = alpha;
            return still;
        }
        offset = afterChunk(*chunk);
    }
    if (!animated || canvas.frames == 0) return unreadable();
    return canvas;
}

// HEIF and AVIF -----------------------------------------------------------

struct Box {
    std::string type;
    std::uint64_t start = 0, content = 0, end = 0;
};

// The box at `offset` within `limit`; none when it does not fit.
std::optional<Box> boxAt(const PictureHeader::Reader& reader, std::uint64_t offset, std::uint64_t limit) {
    const auto head = reader(offset, 16);
    if (!head || head->size() < 8) return std::nullopt;
    const Fields fields(*head);
    std::uint64_t size = fields.bigEndian32(0);
    std::uint64_t content = offset + 8;
    if (size == 1) {
        size = std::uint64_t(fields.bigEndian32(8)) << 32 | fields.bigEndian32(12);
        content += 8;
    } else if (size == 0) {
        size = limit - offset;
    }
    if (fields.failed() || size < content - offset || size > limit - offset) return std::nullopt;
    return Box{std::string(fields.text(4, 4)), offset, content, offset + size};
}

// Boxes within one box's bytes, already read.
std::vector<std::pair<std::string, std::string_view>> children(std::string_view bytes) {
    std::vector<std::pair<std::string, std::string_view>> found;
    const Fields fields(bytes);
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::size_t size = fields.bigEndian32(at);
        if (size < 8 || size > bytes.size() - at) break;
        found.emplace_back(std::string(fields.text(at + 4, 4)), fields.text(at + 8, size - 8));
        at += size;
    }
    return found;
}

bool isHeifBrand(std::string_view brand) {
    static constexpr std::array<std::string_view, 12> brands{"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                             "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

// Reads big-endian fields of 0 to 8 bytes in turn; `failed` once past the end.
struct FieldReader {
    std::string_view bytes;
    std::size_t at = 0;
    bool failed = false;

    std::uint64_t next(std::size_t size) {
        if (failed || size > 8 || bytes.size() - at < size) {
            failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < size; ++k)
            value = value << 8 | Fields(bytes).byteAt(at + k);
        at += size;
        return value;
    }
    std::size_t left() const { return failed ? 0 : bytes.size() - at; }
};

// Where an item's data starts: in the file, or within `idat`.
struct ItemData {
    bool inData = false;
    std::uint64_t offset = 0, length = 0;
};

// The item locations, when every extent they give in this file lies
// within it (a file cut short keeps its header, not its pictures): where
// each item's first extent is.
std::optional<std::map<std::uint32_t, ItemData>> itemLocations(std::string_view locations, std::uint64_t fileBytes) {
    FieldReader field{locations};
    const auto version = field.next(1);
    field.next(3);
    const auto sizes = field.next(1), moreSizes = field.next(1);
    const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
    const std::size_t indexSize = version == 1 || version == 2 ? moreSizes & 15 : 0;
    const auto items = field.next(version < 2 ? 2 : 4);
    std::map<std::uint32_t, ItemData> found;
    for (std::uint64_t item = 0; item < items && !field.failed; ++item) {
        const auto id = std::uint32_t(field.next(version < 2 ? 2 : 4));
        const auto method = version == 1 || version == 2 ? field.next(2) & 15 : 0;
        const auto reference = field.next(2);
        const auto base = field.next(baseSize);
        // Extents of no bytes each would be walked without reading one: a
        // count past what the box holds is a lie.
        const auto extents = field.next(2);
        const std::size_t perExtent = indexSize + offsetSize + lengthSize;
        if (perExtent == 0 ? extents > 1 : extents > field.left() / perExtent) return std::nullopt;
        for (std::uint64_t extent = 0; extent < extents && !field.failed; ++extent) {
            field.next(indexSize);
            const auto offset = field.next(offsetSize), length = field.next(lengthSize);
            if (extent == 0 && method <= 1 && reference == 0) found[id] = ItemData{method == 1, base + offset, length};
            if (method != 0 || reference != 0) continue;
            if (base > fileBytes || offset > fileBytes - base || length > fileBytes - base - offset)
                return std::nullopt;
        }
    }
    if (field.failed) return std::nullopt;
    return found;
}

// Each item's type, from `iinf`'s entries (of version 2 or 3).
std::map<std::uint32_t, std::string> itemTypes(std::string_view information) {
    std::map<std::uint32_t, std::string> types;
    const Fields head(information);
    const std::size_t skipped = head.byteAt(0) == 0 ? 6 : 8;
    for (const auto& [type, entry] : children(information.substr(std::min(skipped, information.size())))) {
        const Fields fields(entry);
        if (type != "infe" || fields.byteAt(0) < 2) continue;
        const bool wide = fields.byteAt(0) >= 3;
        const std::uint32_t id = wide ? fields.bigEndian32(4) : fields.bigEndian16(4);
        const std::string_view itemType = fields.text(wide ? 10 : 8, 4);
        if (!fields.failed()) types[id] = std::string(itemType);
    }
    return types;
}

// The properties `ipma` associates with `item`, as indices into `ipco`'s.
// Each item's property indices, from every `ipma` in one pass.
std::map<std::uint32_t, std::vector<std::size_t>> associationsByItem(
    const std::vector<std::string_view>& associations) {
    std::map<std::uint32_t, std::vector<std::size_t>> found;
    for (const std::string_view box : associations) {
        const Fields fields(box);
        const bool wideItems = fields.byteAt(0) >= 1, wideIndices = (fields.byteAt(3) & 1) != 0;
        const std::uint32_t entries = fields.bigEndian32(4);
        std::size_t at = 8;
        for (std::uint32_t entry = 0; entry < entries && !fields.failed(); ++entry) {
            const std::uint32_t id = wideItems ? fields.bigEndian32(at) : fields.bigEndian16(at);
            at += wideItems ? 4 : 2;
            const std::uint32_t count = fields.byteAt(at++);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint32_t index =
                    wideIndices ? fields.bigEndian16(at + 2 * k) & 0x7FFF : fields.byteAt(at + k) & 0x7F;
                if (index != 0 && !fields.failed()) found[id].push_back(index - 1);
            }
            at += count * (wideIndices ? 2 : 1);
        }
    }
    return found;
}

Size larger(Size a, Size b) { return Size{std::max(a.width, b.width), std::max(a.height, b.height)}; }
std::optional<Size> larger(std::optional<Size> a, std::optional<Size> b) {
    if (!a || !b) return a ? a : b;
    return larger(*a, *b);
}

struct Property {
    std::string type;
    std::string_view content;
};

// A coded item's size as shown (its `ispe`, else its coded picture's) and
// as its decoder makes it (the larger of the two); none without a
// configuration whose coded size is read here.
std::optional<std::pair<Size, Size>> codedItemSize(const std::vector<Property>& properties,
                                                   const std::vector<std::size_t>& indices,
                                                   const std::optional<std::string_view>& data) {
    std::optional<Size> coded, claimed;
    for (const std::size_t index : indices) {
        if (index >= properties.size()) continue;
        const auto& [type, content] = properties[index];
        // The decoder is given the configuration's headers, then the data,
        // whose own headers it takes last: the larger of the two.
        if (type == "hvcC") {
            const std::size_t lengthBytes = (Fields(content).byteAt(21) & 3) + 1;
            coded = larger(CodedPictureSize::hevc(content),
                           data ? CodedPictureSize::hevcUnits(*data, lengthBytes) : std::nullopt);
        }
        if (type == "av1C")
            coded = larger(CodedPictureSize::av1(content.substr(std::min<std::size_t>(4, content.size()))),
                           data ? CodedPictureSize::av1(*data) : std::nullopt);
        const Fields size(content);
        if (type == "ispe") claimed = Size{double(size.bigEndian32(4)), double(size.bigEndian32(8))};
        if (type == "ispe" && size.failed()) return std::nullopt;
    }
    if (!coded) return std::nullopt;
    return std::pair{claimed.value_or(*coded), larger(*coded, claimed.value_or(*coded))};
}

// The primary item's size, shown and as its decoder makes it, when the
// items' data lie in the file: a coded picture's (HEVC or AV1), or a
// grid's, whose tiles are decoded whole.
PictureHeader readHeifMeta(const PictureHeader::Reader& reader, std::string_view meta, std::uint64_t fileBytes) {
    std::optional<std::uint32_t> primary;
    std::vector<Property> properties;
    std::vector<std::string_view> associations;
    std::optional<std::string_view> locations, inlineData;
    std::map<std::uint32_t, std::string> types;
    for (const auto& [type, content] : children(meta.substr(std::min<std::size_t>(4, meta.size())))) {
        if (type == "iloc") locations = content;
        if (type == "idat") inlineData = content;
        if (type == "iinf") types = itemTypes(content);
        if (type == "pitm") {
            const Fields item(content);
            const std::uint32_t id = item.byteAt(0) == 0 ? item.bigEndian16(4) : item.bigEndian32(4);
            if (!item.failed()) primary = id;
        }
        if (type != "iprp") continue;
        for (const auto& [inner, box] : children(content)) {
            if (inner == "ipco")
                for (const auto& [propertyType, property] : children(box))
                    properties.push_back(Property{propertyType, property});
            if (inner == "ipma") associations.push_back(box);
        }
    }
    if (!primary || !locations) return unreadable();
    const auto where = itemLocations(*locations, fileBytes);
    if (!where) return unreadable();
    // The first bytes of an item's data, up to `length`.
    std::string read;
    const auto dataOf = [&](std::uint32_t item, std::size_t length) -> std::optional<std::string_view> {
        const auto found = where->find(item);
        if (found == where->end()) return std::nullopt;
        const ItemData& data = found->second;
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(length, data.length ? data.length : length));
        if (data.inData) {
            if (!inlineData || data.offset > inlineData->size()) return std::nullopt;
            return inlineData->substr(data.offset, wanted);
        }
        const auto bytes = reader(data.offset, wanted);
        if (!bytes) return std::nullopt;
        read.assign(*bytes);
        return std::string_view(read);
    };
    const auto typeOf = types.find(*primary);
    if (typeOf == types.end()) return unreadable();
    const auto byItem = associationsByItem(associations);
    const auto propertiesOf = [&](std::uint32_t item) {
        const auto found = byItem.find(item);
        return found == byItem.end() ? std::vector<std::size_t>{} : found->second;
    };
    const auto isCoded = [](const std::string& type) { return type == "hvc1" || type == "av01"; };
    std::optional<std::pair<Size, Size>> size;
    if (isCoded(typeOf->second)) size = codedItemSize(properties, propertiesOf(*primary), dataOf(*primary, 1024));
    if (typeOf->second == "grid") {
        // Its data: version, flags, rows and columns less one, then the
        // output's size in 16 or 32 bits.
        const auto grid = dataOf(*primary, 12);
        if (!grid) return unreadable();
        const Fields fields(*grid);
        const bool wide = (fields.byteAt(1) & 1) != 0;
        const Size output = wide ? Size{double(fields.bigEndian32(4)), double(fields.bigEndian32(8))}
                                 : Size{double(fields.bigEndian16(4)), double(fields.bigEndian16(6))};
        if (fields.failed()) return unreadable();
        size = std::pair{output, output};
    }
    // Another kind of item (an overlay, a derived or uncompressed picture)
    // has no size read here.
    if (!size || size->first.width < 1 || size->first.height < 1) return unreadable();
    // Any coded item may be decoded with it (a grid's tiles, its alpha), each
    // at the size its own headers give.
    std::size_t coded = 0;
    for (const auto& [item, type] : types) {
        if (!isCoded(type)) continue;
        if (++coded > maxCodedItems) return unreadable();
        const auto decoded = codedItemSize(properties, propertiesOf(item), dataOf(item, 1024));
        if (!decoded) return unreadable();
        size->second = larger(size->second, decoded->second);
    }
    PictureHeader header = picture(Kind::heif, std::int64_t(size->first.width), std::int64_t(size->first.height));
    header.codedSize = size->second;
    return header;
}

std::optional<PictureHeader> readHeif(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    const auto type = boxAt(reader, 0, fileBytes);
    if (!type || type->type != "ftyp" || type->end - type->content < 8 ||
        type->end - type->content > PictureHeader::maxBoxBytes)
        return std::nullopt;
    const auto brands = reader(type->content, type->end - type->content);
    if (!brands) return std::nullopt;
    bool heif = isHeifBrand(Fields(*brands).text(0, 4));
    for (std::size_t at = 8; at + 4 <= brands->size(); at += 4)
        heif = heif || isHeifBrand(Fields(*brands).text(at, 4));
    if (!heif) return std::nullopt;
    for (std::uint64_t offset = type->end; offset < fileBytes;) {
        const auto box = boxAt(reader, offset, fileBytes);
        if (!box) break;
        if (box->type == "meta") {
            if (box->end - box->content > PictureHeader::maxBoxBytes) return unreadable();
            const auto meta = reader(box->content, box->end - box->content);
            if (!meta || meta->size() < box->end - box->content) return unreadable();
            // A view of the reader's lasts only until its next read.
            const std::string copied(*meta);
            return readHeifMeta(reader, copied, fileBytes);
        }
        offset = box->end;
    }
    return unreadable();
}

}  // namespace

std::optional<PictureHeader> PictureHeader::read(const Reader& reader, std::uint64_t fileBytes) {
    const auto start = reader(0, 12);
    if (!start) return std::nullopt;
    if (start->starts_with("\xff\xd8")) return readJpeg(reader, fileBytes);
    if (start->size() >= 12 && start->starts_with("RIFF") && start->substr(8, 4) == "WEBP")
        return readWebp(reader, fileBytes);
    if (start->size() >= 8 && start->substr(4, 4) == "ftyp") return readHeif(reader, fileBytes);
    namespace raster = raster_picture_headers;
    if (start->starts_with("\x89PNG\r\n\x1a\n")) return raster::readPng(reader);
    if (start->starts_with("GIF87a") || start->starts_with("GIF89a")) return raster::readGif(reader);
    if (start->starts_with("BM")) return raster::readBmp(reader, fileBytes);
    if (start->starts_with(std::string_view("II*\0", 4)) || start->starts_with(std::string_view("MM\0*", 4)))
        return raster::readTiff(reader, fileBytes);
    if (start->size() >= 3 && start->front() == 'P' && (*start)[1] >= '1' && (*start)[1] <= '6' &&
        std::isspace(static_cast<unsigned char>((*start)[2])))
        return raster::readPnm(reader);
    // A TGA has no signature: a header its loader takes is one.
    if (const auto tga = raster::readTga(reader, fileBytes); tga.kind != Kind::unreadable) return tga;
    return std::nullopt;
}

}  // namespace pellucor::kit
