/*
 * Derives the values shown for one server entry from its stored fields: an identity, an address, a
 * web link, a title and an application bundle. Each is computed anew on every call, so a changed
 * field shows at once. Services are titled through a table of command prefixes, other entries by
 * their project or, without one, their command name.
 */
#include "kit/dev/servers/local_server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {

namespace {

// Keys are compared as prefixes of the lowercased command, so they must be lowercase, and the
// first match wins. "redis" also covers "redis-server".
constexpr std::pair<std::string_view, std::string_view> serviceNames[] = {
    {"postgres", "PostgreSQL"}, {"mysqld", "MySQL"},
    {"mariadbd", "MariaDB"},    {"redis", "Redis"},
    {"valkey", "Valkey"},       {"mongod", "MongoDB"},
    {"memcached", "Memcached"}, {"adb", "Android Debug Bridge"},
    {"ollama", "Ollama"},       {"clickhouse", "ClickHouse"},
    {"beam.smp", "Erlang"},     {"epmd", "Erlang"},
    {"minio", "MinIO"},         {"etcd", "etcd"},
    {"consul", "Consul"},       {"nats-server", "NATS"},
    {"influxd", "InfluxDB"},    {"cockroach", "CockroachDB"},
    {"dragonfly", "Dragonfly"},
};

// What a web address's host may hold: a name or IPv4 address of letters,
// digits, "-" and "."; or an IPv6 address (with an optional zone) in brackets.
bool isWebHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // Three characters are the least that leaves something between the brackets, so "[]"
        // fails.
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](unsigned char c) {
            return std::isxdigit(c) || c == ':' || c == '.' || c == '%' || std::isalnum(c);
        });
    }
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; });
}

}  // namespace

std::string LocalServer::id() const { return std::to_string(pid) + ":" + std::to_string(port); }

std::string LocalServer::address() const { return host + ":" + std::to_string(port); }

std::optional<std::string> LocalServer::url() const {
    // A host such as "*" fails the character test, so the entry keeps its address but offers no
    // link.
    if (!isWebHost(host) || port < 0 || port > 65535) return std::nullopt;
    return "http://" + address();
}

std::string LocalServer::title() const {
    if (isService) return serviceName(name);
    return project.value_or(name);
}

std::optional<std::string> LocalServer::appPath() const {
    if (!path) return std::nullopt;
    const auto found = path->find(".app/");
    if (found == std::string::npos) return std::nullopt;
    // Adding 4 keeps ".app" and drops the slash: "/Applications/Foo.app/Contents/MacOS/Foo" gives
    // "/Applications/Foo.app". Searching from the front picks the outermost of nested bundles.
    return path->substr(0, found + 4);
}

std::string LocalServer::serviceName(const std::string& name) {
    const std::string lower = lowercased(name);
    for (const auto& [prefix, display] : serviceNames)
        if (lower.starts_with(prefix)) return std::string(display);
    return name;
}

}  // namespace pellucor::kit
