// The feed override is a stored string anyone with the user's account can
// write: it must parse or be refused, and an accepted one must be exactly the
// stored text, over https to the maker's domain or to a loopback host.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/lifecycle/mosaq_updater.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    if (auto address = FeedAddress::parse(stored)) {
        if (address->host.empty() || address->host.find('@') != std::string::npos) __builtin_trap();
        if (address->host.back() == '.') __builtin_trap();
    }
    const FeedOverrideRules rules{"ostermere.app", true};
    if (auto accepted = MosaqUpdater::feedOverride(stored, rules)) {
        if (*accepted != stored) __builtin_trap();
        auto address = FeedAddress::parse(stored);
        if (!address) __builtin_trap();
        const bool maker = address->scheme == "https" &&
                           (address->host == "ostermere.app" || address->host.ends_with(".ostermere.app"));
        const bool loopback = address->host == "localhost" || address->host == "127.0.0.1" || address->host == "::1";
        if (!maker && !loopback) __builtin_trap();
    }
    return 0;
}
