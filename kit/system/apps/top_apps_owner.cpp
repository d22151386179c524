/*
 * Turns executable paths and application names into owners and readable names by looking at the
 * text alone. A path is cut into its components, and the bundle suffixes among them decide the
 * owner, applications before services and services before plain programs. The functions keep no
 * state, so equal arguments give equal results.
 */
#include "kit/system/apps/top_apps_owner.h"

#include <array>

namespace pellucor::kit {

namespace {

// The pieces are views into the text, which has to outlive them. Empty pieces are dropped, so
// repeated, leading and trailing separators make no difference: "//a//b/" gives "a" and "b".
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The index is inclusive and must be below the number of parts. {"Applications", "Viewer.app",
// "Contents"} through 1 gives "/Applications/Viewer.app".
std::string joinedPath(const std::vector<std::string_view>& parts, std::size_t through) {
    std::string path;
    for (std::size_t index = 0; index <= through; ++index) {
        path += '/';
        path += parts[index];
    }
    return path;
}

// Characters as code points: a longer name in bytes is not always longer.
std::size_t characters(std::string_view text) {
    // UTF-8 continuation bytes have 10 as their top bits and are not counted: in C3 9C only the
    // first byte counts.
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

// The closing slash keeps a folder such as "/usrdata" from matching.
constexpr std::array<std::string_view, 6> systemPrefixes = {"/System/", "/Library/Apple/", "/usr/",
                                                            "/bin/",    "/sbin/",          "/private/"};
constexpr std::array<std::string_view, 5> domainPrefixes = {"com", "org", "net", "io", "app"};

}  // namespace

TopAppsOwner TopAppsGrouping::owner(std::string_view executablePath, const std::set<std::string>& regularApps) {
    const auto parts = pieces(executablePath, '/');
    // Filled from left to right, so the front is the outermost bundle and the back the innermost.
    std::vector<std::size_t> apps;
    // Holds the first service on the path; a service nested in it does not replace it.
    std::optional<std::size_t> service;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (parts[index].ends_with(".app")) {
            apps.push_back(index);
        } else if (!service && (parts[index].ends_with(".xpc") || parts[index].ends_with(".appex"))) {
            service = index;
        }
    }
    if (!apps.empty()) {
        for (auto index = apps.rbegin(); index != apps.rend(); ++index) {
            std::string candidate = joinedPath(parts, *index);
            if (regularApps.contains(candidate)) return {TopAppsOwner::Kind::app, std::move(candidate)};
        }
        return {TopAppsOwner::Kind::app, joinedPath(parts, apps.front())};
    }
    if (service) {
        // Starts just before the service and goes towards the root, so the nearest enclosing
        // framework gives the name. The test comes before the decrement, so the unsigned index
        // does not wrap inside the loop.
        for (std::size_t index = *service; index-- > 0;) {
            if (parts[index].ends_with(".framework")) {
                const std::string_view name = parts[index];
                // Ten is the length of ".framework".
                return {TopAppsOwner::Kind::framework, std::string(name.substr(0, name.size() - 10))};
            }
        }
        return {TopAppsOwner::Kind::bundle, joinedPath(parts, *service)};
    }
    if (!parts.empty()) return {TopAppsOwner::Kind::program, std::string(parts.back())};
    return {TopAppsOwner::Kind::program, std::string(executablePath)};
}

bool TopAppsGrouping::isKnownApp(std::string_view path, const std::set<std::string>& regularApps) {
    if (regularApps.contains(std::string(path))) return true;
    // Has to come before the prefixes, since "/System/" would reject these applications.
    if (path.find("/System/Applications/") != std::string_view::npos) return true;
    if (path.find("/Library/Developer/CoreSimulator/") != std::string_view::npos) return false;
    for (std::string_view prefix : systemPrefixes)
        if (path.starts_with(prefix)) return false;
    return true;
}

std::string TopAppsGrouping::readableName(std::string_view name) {
    if (name.find(' ') != std::string_view::npos) return std::string(name);
    const auto parts = pieces(name, '.');
    if (parts.size() >= 3) {
        for (std::string_view prefix : domainPrefixes)
            if (parts.front() == prefix) return std::string(parts.back());
    }
    return std::string(name);
}

std::optional<std::string> TopAppsGrouping::app(std::string_view servedBy, const std::vector<std::string>& among) {
    // Spaces around both texts make a plain search match whole words, also at the start and the
    // end of the name.
    const std::string padded = " " + std::string(servedBy) + " ";
    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    for (const std::string& candidate : among) {
        const std::size_t length = characters(candidate);
        // Only a strictly longer candidate replaces the best one, so the first of equal length
        // stays.
        if (candidate.empty() || (best && length <= bestLength)) continue;
        if (padded.find(" " + candidate + " ") == std::string::npos) continue;
        best = &candidate;
        bestLength = length;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace pellucor::kit
