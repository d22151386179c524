/*
 * Runs a small HTTP server on a thread of its own, so that client code can be tested over a real
 * socket. The constructor has the port open before it returns, so baseURL() can be used at once.
 * The thread takes one connection at a time: it reads the request head, records target and agent,
 * asks the test's function for a reply, sends it and closes. The recorded lists are shared with
 * the test's thread under a lock.
 */
#pragma once

// A lyrics service of the test's own on a loopback port: each request's
// target ("/api/search?track_name=…") is recorded and answered by the
// test's function with a status and a body, a redirect, or a body that
// never ends (sent until the client hangs up, at most 64 MiB).

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellucor::kit::testing {

struct LyricsTestReply {
    int status = 404;
    std::string body;
    std::string location;
    bool endless = false;

    // Not explicit, so a test's function can return a plain pair of status and body.
    LyricsTestReply(std::pair<int, std::string> answer) : status(answer.first), body(std::move(answer.second)) {}
    static LyricsTestReply redirect(std::string location) {
        LyricsTestReply reply({302, ""});
        reply.location = std::move(location);
        return reply;
    }
    static LyricsTestReply endlessBody() {
        LyricsTestReply reply({200, ""});
        reply.endless = true;
        return reply;
    }
};

// The answer function runs on the service's thread, so whatever it shares with the test needs its
// own synchronisation.
class LyricsTestService {
  public:
    using Answer = std::function<LyricsTestReply(const std::string& target)>;

    explicit LyricsTestService(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The address was bound with port 0, which lets the system pick a free port; it has to be
        // read back for baseURL().
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 16);
        // Started last, when the socket is listening and the members that serve() uses are
        // initialised.
        thread_ = std::thread([this] { serve(); });
    }
    ~LyricsTestService() {
        // The flag must be set before the join, or serve() would not end, and the socket is closed
        // only once the thread no longer polls it.
        stopped_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }
    // Returns a copy, because the service's thread may add to the list at any moment.
    std::vector<std::string> targets() {
        std::lock_guard guard(lock_);
        return targets_;
    }
    std::vector<std::string> userAgents() {
        std::lock_guard guard(lock_);
        return agents_;
    }

  private:
    void serve() {
        while (!stopped_) {
            pollfd entry{fd_, POLLIN, 0};
            // The wait ends after 20 ms, so an idle service notices the stop flag soon.
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string request;
            char buffer[4096];
            // The head can arrive in several reads, so reading goes on until the blank line that
            // ends it; a client that closes early ends the loop too.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which leaves "/a".
            const auto start = request.find(' ') + 1;
            const std::string target = request.substr(start, request.find(' ', start) - start);
            std::string agent;
            if (auto at = request.find("User-Agent: "); at != std::string::npos)
                agent = request.substr(at + 12, request.find("\r\n", at) - at - 12);
            {
                // The lock is released before the answer function runs, so that function may
                // itself call targets() or userAgents().
                std::lock_guard guard(lock_);
                targets_.push_back(target);
                agents_.push_back(agent);
            }
            const LyricsTestReply reply = answer_(target);
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n";
            if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
            // An endless reply states no length, so the client reads on until the connection
            // closes.
            if (!reply.endless) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            if (send(connection, head + reply.body) && reply.endless) {
                const std::string chunk(1 << 20, 'x');
                for (int i = 0; i < 64 && !stopped_ && send(connection, chunk); ++i) {
                }
            }
            ::close(connection);
        }
    }

    static bool send(int connection, const std::string& bytes) {
        // A send may take only part of the bytes, so the rest is sent from where it stopped.
        // MSG_NOSIGNAL turns a client's hang-up into a failed call instead of a signal that would
        // end the test process.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> targets_;
    std::vector<std::string> agents_;
};

}  // namespace pellucor::kit::testing
