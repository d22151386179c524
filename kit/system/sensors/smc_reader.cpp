/*
 * Turns a four-character key into a number by two calls to the controller's user client, one
 * describing the key's size and type, the next fetching its bytes, which the decoder then converts
 * by type. Requests and replies are fixed-size records with fields at set offsets. One lock covers
 * the connection and the remembered descriptions, so the private helpers expect it to be held.
 * Closing zeroes the connection, and from then on requests end before reaching the controller.
 */
#include "kit/system/sensors/smc_reader.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/desktop/system_management_controller.h"

namespace pellucor::kit {
namespace {

using platform::IORegistry;
using Controller = platform::SystemManagementController;

// The largest value size in bytes a description may claim; it bounds the copy out of the reply in
// read.
constexpr std::int64_t largestKey = 32;

// The first byte is the highest: 0x12, 0x34 gives 0x1234. Callers pass at most four bytes, so
// nothing is shifted out.
std::uint64_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t out = 0;
    for (const auto byte : bytes)
        out = out << 8 | byte;
    return out;
}

std::optional<int> hexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return std::nullopt;
}

// "fpIF" unsigned and "spIF" signed, I integer and F fraction bits in hex.
std::optional<double> decodeFixedPoint(std::span<const std::uint8_t> bytes, std::string_view type) {
    if (type.size() != 4 || bytes.size() != 2) return std::nullopt;
    const auto integer = hexDigit(type[2]), fraction = hexDigit(type[3]);
    if (!integer || !fraction) return std::nullopt;
    // For "sp78", bytes 0x1E 0x80 give 7808, and 7808 / 256 = 30.5. For "fpe2", 12000 / 4 = 3000.
    const auto raw = static_cast<std::uint16_t>(bigEndian(bytes));
    const double scale = std::ldexp(1.0, -*fraction);
    // The digits must account for all 16 bits; the signed form has 15 because one bit is the sign.
    if (type.starts_with("fp") && *integer + *fraction == 16) return raw * scale;
    if (type.starts_with("sp") && *integer + *fraction == 15) return static_cast<std::int16_t>(raw) * scale;
    return std::nullopt;
}

std::optional<double> decode(std::span<const std::uint8_t> bytes, std::string_view type) {
    const auto size = bytes.size();
    if (type == "flt ") {
        if (size != 4) return std::nullopt;
        return static_cast<double>(std::bit_cast<float>(Controller::field(bytes, 0)));
    }
    if (type == "ui8 " || type == "flag") return size == 1 ? std::optional<double>(bytes[0]) : std::nullopt;
    if (type == "ui16") return size == 2 ? std::optional<double>(static_cast<double>(bigEndian(bytes))) : std::nullopt;
    if (type == "ui32") return size == 4 ? std::optional<double>(static_cast<double>(bigEndian(bytes))) : std::nullopt;
    // Narrowing to the signed type before widening keeps the sign: 0xFF becomes -1, not 255.
    if (type == "si8 ") return size == 1 ? std::optional<double>(static_cast<std::int8_t>(bytes[0])) : std::nullopt;
    if (type == "si16")
        return size == 2 ? std::optional<double>(static_cast<std::int16_t>(bigEndian(bytes))) : std::nullopt;
    return decodeFixedPoint(bytes, type);
}

}  // namespace

std::optional<std::uint32_t> SMCDecoder::code(std::string_view key) {
    if (key.size() != 4) return std::nullopt;
    std::uint32_t out = 0;
    for (const char character : key) {
        // Going through an unsigned byte keeps a negative char from filling the upper bits with
        // ones. "TB0T" becomes 0x54423054.
        const auto byte = static_cast<std::uint8_t>(character);
        if (byte < 32 || byte > 126) return std::nullopt;
        out = out << 8 | byte;
    }
    return out;
}

// Trailing spaces are kept, which is why decode compares with "flt " and "ui8 ".
std::string SMCDecoder::text(std::uint32_t code) {
    std::string out;
    for (const int shift : {24, 16, 8, 0}) {
        const auto byte = static_cast<std::uint8_t>(code >> shift);
        out += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?';
    }
    return out;
}

std::optional<double> SMCDecoder::value(std::span<const std::uint8_t> bytes, std::string_view type) {
    const auto decoded = decode(bytes, type);
    // A four-byte float can hold NaN or infinity, which must not reach callers as a reading.
    if (!decoded || !std::isfinite(*decoded)) return std::nullopt;
    return decoded;
}

std::unique_ptr<SMCReader> SMCReader::open(IORegistry& registry) {
    const auto service = registry.matchingService(Controller::className);
    if (service == 0) return nullptr;
    const auto connection = registry.open(service, 0);
    // Released before the connection is tested, so a failed open does not leak the service.
    registry.release(service);
    if (connection == 0) return nullptr;
    return std::unique_ptr<SMCReader>(new SMCReader(registry, connection));
}

SMCReader::~SMCReader() { close(); }

void SMCReader::close() {
    std::lock_guard lock(lock_);
    if (connection_ != 0) registry_.close(connection_);
    // Zero marks the reader closed, so a second close, or the destructor after one, does not close
    // the connection again.
    connection_ = 0;
    infos_.clear();
}

// The caller holds the lock. The record is taken by value, so setting the command leaves the
// caller's copy alone. A reply counts when the call succeeds, fills the whole record and carries a
// zero result byte.
std::optional<SMCReader::Record> SMCReader::callSMC(Record input, std::uint8_t command) {
    if (connection_ == 0) return std::nullopt;
    input[Controller::commandAt] = command;
    Record output{};
    std::size_t outputSize = output.size();
    const auto result = registry_.callStructMethod(connection_, Controller::structSelector, input, output, outputSize);
    if (result != IORegistry::success || outputSize != output.size() || output[Controller::resultAt] != 0)
        return std::nullopt;
    return output;
}

std::optional<SMCReader::KeyInfo> SMCReader::cachedKeyInfo(std::uint32_t code) {
    if (const auto found = infos_.find(code); found != infos_.end()) return found->second;
    Record input{};
    Controller::setField(input, 0, code);
    std::optional<KeyInfo> info;
    if (const auto reply = callSMC(input, Controller::describeCommand)) {
        const auto size = static_cast<std::int64_t>(Controller::field(*reply, Controller::sizeAt));
        if (size >= 1 && size <= largestKey)
            info = KeyInfo{size, SMCDecoder::text(Controller::field(*reply, Controller::typeAt))};
    }
    // Stored even when empty: a key that failed once is not asked about again by this reader.
    infos_[code] = info;
    return info;
}

std::optional<SMCReader::KeyInfo> SMCReader::info(std::string_view key) {
    const auto code = SMCDecoder::code(key);
    std::lock_guard lock(lock_);
    // A closed reader has nothing to describe.
    if (!code || connection_ == 0) return std::nullopt;
    return cachedKeyInfo(*code);
}

std::optional<std::pair<std::vector<std::uint8_t>, std::string>> SMCReader::read(std::string_view key) {
    const auto code = SMCDecoder::code(key);
    if (!code) return std::nullopt;
    // Held across both calls, so close cannot come between the description and the read.
    std::lock_guard lock(lock_);
    if (connection_ == 0) return std::nullopt;
    const auto info = cachedKeyInfo(*code);
    if (!info) return std::nullopt;
    Record input{};
    Controller::setField(input, 0, *code);
    Controller::setField(input, Controller::sizeAt, static_cast<std::uint32_t>(info->size));
    const auto reply = callSMC(input, Controller::readCommand);
    if (!reply) return std::nullopt;
    const auto size = static_cast<std::size_t>(info->size);
    // Just the described bytes are copied, since the decoder refuses a wrong count.
    return std::pair{
        std::vector<std::uint8_t>(reply->begin() + Controller::dataAt, reply->begin() + Controller::dataAt + size),
        info->type};
}

// Takes no lock itself: read does, and the mutex is not recursive.
std::optional<double> SMCReader::value(std::string_view key) {
    const auto bytes = read(key);
    if (!bytes) return std::nullopt;
    return SMCDecoder::value(bytes->first, bytes->second);
}

}  // namespace pellucor::kit
