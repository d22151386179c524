// What the user types into an endpoint widget, and the list it stores: any
// text gives one canonical address or a problem, and an address given is
// checkable, carries no user name, password or fragment, normalizes to
// itself, and survives the stored list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/dev/endpoints/endpoint_url.h"
#include "kit/dev/endpoints/url_components.h"

using namespace pellucor;
using namespace pellucor::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const EndpointTransportPolicy local = [] {
        EndpointTransportPolicy policy;
        policy.allowsLocal = true;
        return policy;
    }();
    for (const auto* policy : {&EndpointTransportPolicy::current(), &local}) {
        auto normalized = EndpointURL::normalize(text, *policy);
        if (!normalized) continue;
        const std::string& url = *normalized;
        auto components = UrlComponents::parse(url);
        if (!components || !EndpointURL::isCheckable(url)) __builtin_trap();
        if (components->user || components->password || components->fragment) __builtin_trap();
        if (components->path.empty()) __builtin_trap();
        auto again = EndpointURL::normalize(url, *policy);
        if (!again || *again != url) __builtin_trap();
        if (EndpointURL::decode(EndpointURL::encode({url})) != std::vector<std::string>{url}) __builtin_trap();
        (void)EndpointURL::label(url);
    }
    if (auto components = UrlComponents::parse(text))
        if (auto built = components->string(); built && UrlComponents::parse(*built) != components) __builtin_trap();
    for (const auto& url : EndpointURL::decode(std::string(text)))
        if (!EndpointURL::isCheckable(url)) __builtin_trap();
    return 0;
}
