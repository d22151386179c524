/*
 * Gets the container list from the engine over its Unix socket, with a small HTTP/1 client instead
 * of the docker executable. scan checks whether there is a socket to ask, exchange sends the
 * request and collects the raw bytes, and decodeResponse turns them into a status and a body for
 * the JSON reader. While reading, exchange asks isComplete whether to stop, so the end of a
 * response and its content are both judged by responseHead. A refused connection becomes a stopped
 * engine, and any other failure of the exchange becomes no answer.
 */
#include "kit/dev/containers/container_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/containers/container_engine.h"
#include "kit/shared/text_rules.h"
#include "platform/foundation/clock.h"

namespace pellucor::kit {

namespace {

// length counts only with Framing::length. bodyStart is an offset into the raw bytes, not into the
// decoded text, whose length may differ. untilClose is the default because a head with neither
// framing header gives no other sign of the end.
struct Head {
    int status = 0;
    enum class Framing { length, chunked, untilClose } framing = Framing::untilClose;
    std::size_t length = 0;
    std::size_t bodyStart = 0;
};

constexpr std::string_view headEnd = "\r\n\r\n";
constexpr std::string_view lastChunk = "0\r\n\r\n";
constexpr std::size_t receiveBuffer = 65536;
constexpr double longestWait = 3600000;

double now() { return platform::Clock::real().uptime(); }

std::optional<Head> responseHead(std::string_view bytes) {
    const auto end = bytes.find(headEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string text = decodedUtf8(bytes.substr(0, end));
    std::vector<std::string_view> lines;
    for (std::string_view rest = text;;) {
        const auto at = rest.find("\r\n");
        lines.push_back(rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 2);
    }
    // The status line: at most three pieces split at spaces.
    std::vector<std::string_view> parts;
    // HTTP/1.1 404 Not Found gives HTTP/1.1, 404 and Not Found; the third piece keeps its spaces.
    // The reason may be absent, so two pieces are enough below.
    for (std::string_view rest = lines.front(); !rest.empty() && parts.size() < 3;) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        if (parts.size() == 2) {
            parts.push_back(rest);
            break;
        }
        const auto space = rest.find(' ');
        parts.push_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
    }
    if (parts.size() < 2 || !parts[0].starts_with("HTTP/1.") || parts[1].size() != 3) return std::nullopt;
    Head head;
    auto [codeEnd, codeError] = std::from_chars(parts[1].data(), parts[1].data() + 3, head.status);
    if (codeError != std::errc() || codeEnd != parts[1].data() + 3) return std::nullopt;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lowercased(trimmedWhitespaceAndNewlines(lines[i].substr(0, colon)));
        const std::string value = lowercased(trimmedWhitespaceAndNewlines(lines[i].substr(colon + 1)));
        // Chunked wins in either order: here it replaces a length already read, and below a length
        // is read only while the framing is still untilClose. Only the last coding in the list
        // counts, so "gzip, chunked" is chunked and "chunked, gzip" is not.
        if (name == "transfer-encoding") {
            std::string_view last;
            for (std::string_view rest = value;;) {
                const auto comma = rest.find(',');
                if (auto piece = rest.substr(0, comma); !piece.empty()) last = piece;
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            if (trimmedWhitespaceAndNewlines(last) == "chunked") head.framing = Head::Framing::chunked;
        } else if (name == "content-length" && head.framing == Head::Framing::untilClose) {
            std::string_view digits = value;
            // std::from_chars takes no plus sign. A value with other characters in it, or too
            // large for size_t, leaves the framing as it was.
            if (digits.starts_with('+')) digits.remove_prefix(1);
            std::size_t length = 0;
            auto [lengthEnd, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
            if (!digits.empty() && error == std::errc() && lengthEnd == digits.data() + digits.size()) {
                head.framing = Head::Framing::length;
                head.length = length;
            }
        }
    }
    // These statuses have no body, whatever the headers say. Left at untilClose, a 204 would keep
    // exchange reading until the peer closed or the deadline passed.
    if (head.status == 204 || head.status == 304 || head.status < 200) {
        head.framing = Head::Framing::length;
        head.length = 0;
    }
    head.bodyStart = end + headEnd.size();
    return head;
}

// Ready, or not before the deadline.
bool wait(int fd, short events, double deadline) {
    for (;;) {
        const double remaining = deadline - now();
        if (remaining <= 0) return false;
        pollfd entry{fd, events, 0};
        // Rounded up, so that 0.4 ms left waits 1 ms and does not give up early; capped so that
        // the cast stays within int. After a signal the remaining time is computed anew.
        const int timeout = static_cast<int>(std::min(std::ceil(remaining * 1000), longestWait));
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        // Also true for an error or a hang-up, which the caller's next socket call reports.
        return ready > 0;
    }
}

bool sendAll(int fd, std::string_view bytes, double deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error, where SIGPIPE would by default end
        // the process. After a short send the loop goes on with the rest.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
        } else if (sent == 0) {
            return false;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// Joins the chunk data, or gives none for a malformed or unfinished body. 4\r\nabcd\r\n0\r\n\r\n
// yields abcd; a size line of 1a;x=1 loses its extension and means 26 bytes. The zero chunk ends
// the body, and what follows it is not looked at.
std::optional<std::string> ContainerSocket::dechunk(std::string_view bytes) {
    std::string body;
    std::size_t position = 0;
    for (;;) {
        const auto lineEnd = bytes.find("\r\n", position);
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string line = decodedUtf8(bytes.substr(position, lineEnd - position));
        line = trimmedWhitespaceAndNewlines(line.substr(0, line.find(';')));
        if (line.empty()) return std::nullopt;
        std::string_view digits = line;
        const bool negative = digits.starts_with('-');
        if (digits.starts_with('+') || negative) digits.remove_prefix(1);
        std::size_t size = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        if (negative && size != 0) return std::nullopt;
        const std::size_t data = lineEnd + 2;
        if (size == 0) return body;
        // Subtracting keeps a huge size from wrapping round, as data + size could. The 2 is the
        // line break that must follow the data.
        if (bytes.size() - data < size || bytes.size() - data - size < 2) return std::nullopt;
        body.append(bytes.substr(data, size));
        if (bytes.substr(data + size, 2) != "\r\n") return std::nullopt;
        position = data + size + 2;
    }
}

std::optional<ContainerSocket::Response> ContainerSocket::decodeResponse(std::string_view bytes) {
    auto head = responseHead(bytes);
    if (!head) return std::nullopt;
    const std::string_view rest = bytes.substr(head->bodyStart);
    switch (head->framing) {
        case Head::Framing::length:
            if (rest.size() < head->length) return std::nullopt;
            return Response{head->status, std::string(rest.substr(0, head->length))};
        case Head::Framing::chunked:
            if (auto body = dechunk(rest)) return Response{head->status, std::move(*body)};
            return std::nullopt;
        case Head::Framing::untilClose:
            // Nothing marks the end here, so the body is whole only once the peer has closed;
            // isComplete therefore says no to this framing.
            return Response{head->status, std::string(rest)};
    }
    return std::nullopt;
}

bool ContainerSocket::isComplete(std::string_view bytes) {
    auto head = responseHead(bytes);
    if (!head) return false;
    switch (head->framing) {
        case Head::Framing::length:
            return bytes.size() - head->bodyStart >= head->length;
        case Head::Framing::chunked:
            // The ending is a quick first test but no proof: 5\r\n0\r\n\r\n ends the same way
            // while its five data bytes still lack their line break, and only decoding tells.
            return bytes.ends_with(lastChunk) && decodeResponse(bytes).has_value();
        case Head::Framing::untilClose:
            return false;
    }
    return false;
}

std::variant<std::string, ContainerSocket::Failure> ContainerSocket::exchange(const std::string& path, double timeout) {
    // Shared by connecting, sending and receiving, so slow steps do not add up. A timeout of zero
    // or less still lets through what needs no waiting.
    const double deadline = now() + std::max(timeout, 0.0);
    auto address = ContainerEngine::unixAddress(path);
    if (!address) return Failure::failed;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure::failed;
    // From here on each early return goes through this, which closes the descriptor.
    auto fail = [fd](Failure failure) {
        ::close(fd);
        return failure;
    };
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
        error = errno;
        if (error == EINTR || error == EAGAIN || error == EINPROGRESS) {
            if (!wait(fd, POLLOUT, deadline)) return fail(Failure::failed);
            // Writable says only that connecting has ended; SO_ERROR tells how, and puts a late
            // result through the same checks as an immediate one.
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
    }
    // No file or no listener means the engine is down. Other errors, such as a denied permission,
    // leave its state open and count as failed.
    if (error == ENOENT || error == ENOTDIR || error == ECONNREFUSED) return fail(Failure::refused);
    if (error != 0) return fail(Failure::failed);
    if (!sendAll(fd, request, deadline)) return fail(Failure::failed);
    std::string response;
    std::string buffer(receiveBuffer, '\0');
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received > 0) {
            response.append(buffer.data(), static_cast<size_t>(received));
            if (response.size() > responseLimit) return fail(Failure::failed);
            if (isComplete(response)) break;
        } else if (received == 0) {
            // The peer closed; whether the response was cut short is left to decodeResponse.
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait(fd, POLLIN, deadline)) return fail(Failure::failed);
        } else {
            return fail(Failure::failed);
        }
    }
    ::close(fd);
    return response;
}

bool ContainerSocket::engineInstalled() {
    return ContainerEngine::dockerExecutable() || exists("/Applications/Docker.app") ||
           exists("/Applications/OrbStack.app");
}

ContainerSocketScan ContainerSocket::scan(double timeout) { return scan(ContainerEngine::socketPath(), timeout); }

ContainerSocketScan ContainerSocket::scan(const std::optional<std::string>& path, double timeout) {
    using Kind = ContainerSocketScan::Kind;
    // An installed engine without a socket counts as stopped, and this is the one place that can
    // give notInstalled.
    if (!path || !exists(*path)) return {engineInstalled() ? Kind::stopped : Kind::notInstalled, {}};
    auto outcome = exchange(*path, timeout);
    if (auto* failure = std::get_if<Failure>(&outcome))
        return {*failure == Failure::refused ? Kind::stopped : Kind::noAnswer, {}};
    auto response = decodeResponse(std::get<std::string>(outcome));
    if (!response || response->status != 200) return {Kind::noAnswer, {}};
    auto containers = containersFromEngineJSON(response->body);
    if (!containers) return {Kind::noAnswer, {}};
    return {Kind::running, std::move(*containers)};
}

}  // namespace pellucor::kit
