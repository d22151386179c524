#pragma once

// The system management controller's values under four-character keys
// ("TB0T", "FNum"): the reader opens the controller's user client, asks a
// key's size and type once (misses remembered too) and reads its bytes on
// request; the decoder turns bytes of a type into a number. Nothing writes
// to the controller. A reader may be used from any thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/io_registry.h"

namespace pellucor::kit {

namespace SMCDecoder {
// Exactly four bytes, each printable ASCII.
std::optional<std::uint32_t> code(std::string_view key);
// Unprintable bytes show as "?".
std::string text(std::uint32_t code);
// None for a type it does not know, a wrong byte count or a value that is
// not finite.
std::optional<double> value(std::span<const std::uint8_t> bytes, std::string_view type);
}  // namespace SMCDecoder

class SMCReader {
  public:
    struct KeyInfo {
        std::int64_t size = 0;
        std::string type;
        bool operator==(const KeyInfo&) const = default;
    };

    // None when there is no controller or its client does not open.
    static std::unique_ptr<SMCReader> open(platform::IORegistry& registry = platform::IORegistry::shared());
    ~SMCReader();
    SMCReader(const SMCReader&) = delete;
    SMCReader& operator=(const SMCReader&) = delete;

    std::optional<double> value(std::string_view key);
    std::optional<KeyInfo> info(std::string_view key);
    std::optional<std::pair<std::vector<std::uint8_t>, std::string>> read(std::string_view key);
    // Closes the client and forgets every description; later requests give
    // none.
    void close();

  private:
    using Record = std::array<std::uint8_t, 80>;
    SMCReader(platform::IORegistry& registry, platform::IORegistry::Connection connection)
        : registry_(registry), connection_(connection) {}
    std::optional<Record> callSMC(Record input, std::uint8_t command);
    std::optional<KeyInfo> cachedKeyInfo(std::uint32_t code);

    platform::IORegistry& registry_;
    std::mutex lock_;
    platform::IORegistry::Connection connection_ = 0;
    std::map<std::uint32_t, std::optional<KeyInfo>> infos_;
};

}  // namespace pellucor::kit
