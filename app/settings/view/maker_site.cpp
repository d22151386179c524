#include "app/settings/view/maker_site.h"

#include <algorithm>
#include <cctype>

#include "app/lifecycle/mosaq_updater.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

std::string MakerSite::host() { return FeedOverrideRules::ofThisBuild().makerDomain; }

std::optional<std::string> MakerSite::page(std::string_view path, std::string_view host) {
    // Only a path of plain letters after one slash: nothing that could
    // carry a query, a fragment or another host.
    if (!path.empty()) {
        if (path.front() != '/') return std::nullopt;
        for (char c : path.substr(1))
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return std::nullopt;
    }
    const std::string address = "https://" + std::string(host) + std::string(path);
    auto parsed = FeedAddress::parse(address);
    // The host alone: no port, no brackets, nothing the parser read otherwise.
    const bool sameHost =
        parsed && std::equal(parsed->host.begin(), parsed->host.end(), host.begin(), host.end(),
                             [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (!sameHost) return std::nullopt;
    return address;
}

bool MakerSite::open(std::string_view path) {
    auto address = page(path);
    if (!address) return false;
    platform::Workspace::shared().openURL(*address);
    return true;
}

}  // namespace pellucor
