/*
 * One thread accepts connections and starts another for each, which reads request heads and
 * answers them until either side ends. An answer comes from the test's function if one is set and
 * returns text, otherwise from the built-in engine, whose actions change the container list that
 * later requests see. The test's thread and the connection threads share the answer, the
 * containers and the request log under one mutex. Shutdown goes through a pipe that every waiting
 * poll also watches.
 */
#pragma once

// A small container engine of the test's own on a Unix socket in a private
// temporary folder: the ping, the container list and the three actions,
// or whatever raw answer a test gives. Every request is recorded.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellucor::kit {

// The threads hold a pointer to this object, so it must stay in place; its mutex and atomic
// members rule out copying and moving.
class EngineTestServer {
  public:
    // The raw answer to one request ("" closes at once); none: the engine's own.
    using Answer = std::function<std::optional<std::string>(const std::string& method, const std::string& target)>;

    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once, even if the accepting thread has not run yet.
    explicit EngineTestServer(std::string apiVersion = "1.45") : apiVersion_(std::move(apiVersion)) {
        char pattern[] = "/tmp/pellucor-engine-XXXXXX";
        folder = ::mkdtemp(pattern);
        ::chmod(folder.c_str(), 0700);
        path = folder + "/engine.sock";
        // Close-on-exec keeps the listening socket out of the docker processes a test starts; an
        // inherited copy could keep it open after this server is gone.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        if (::pipe(stop_) != 0) return;
        thread_ = std::thread([this] { serve(); });
    }
    ~EngineTestServer() {
        // Order matters from here on: signal, join the threads, then close the descriptors they
        // use, then remove the folder.
        stopped_ = true;
        // Nobody reads this byte, so the pipe stays readable and the single write wakes every
        // thread that polls it.
        if (::write(stop_[1], "x", 1) != 1) {
        }
        // Only the accepting thread adds to connections_, so once it has ended the list can be
        // walked without a lock.
        thread_.join();
        for (auto& connection : connections_)
            connection.join();
        ::close(fd_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        std::filesystem::remove_all(folder);
    }

    // Holds for every later request, on open connections too, until it is replaced. The function
    // runs on a connection's thread.
    void answer(Answer answer) {
        std::lock_guard guard(lock_);
        answer_ = std::move(answer);
    }
    // Each container as the engine's list gives it: id, name, state, status
    // and the address its port 8080 is published on (JSON as written).
    struct Container {
        // These texts are pasted into the JSON without escaping, so a quote or backslash in one
        // would break the list.
        std::string id, name, state, status;
        std::string publishedOn = "0.0.0.0";
    };
    void setContainers(std::vector<Container> containers) {
        std::lock_guard guard(lock_);
        containers_ = std::move(containers);
    }
    // Returns a copy, since connection threads may append while the test looks through it.
    std::vector<std::string> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }
    std::vector<Container> containers() {
        std::lock_guard guard(lock_);
        return containers_;
    }

    std::string folder;
    std::string path;

  private:
    void serve() {
        for (;;) {
            pollfd entries[] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) continue;
            // Checked before accepting, so a stop wins over a connection that arrives at the same
            // time.
            if (entries[1].revents) return;
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Finished threads stay in the list until the destructor joins them.
            if (connection >= 0) connections_.emplace_back([this, connection] { talk(connection); });
        }
    }
    // Waits for input and returns false once the server is stopping. A hang-up or error also
    // counts as readable, and the recv that follows then reports it.
    bool readable(int fd) {
        for (;;) {
            pollfd entries[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(entries, 2, 100) < 0) continue;
            if (entries[1].revents || stopped_) return false;
            if (entries[0].revents) return true;
        }
    }
    void talk(int fd) {
        // Holds bytes received beyond the current head, so a second request that arrives in the
        // same read is not lost. Only heads are parsed, which means requests must come without a
        // body.
        std::string pending;
        for (;;) {
            auto end = pending.find("\r\n\r\n");
            while (end == std::string::npos) {
                char buffer[4096];
                if (!readable(fd)) return close(fd);
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return close(fd);
                pending.append(buffer, static_cast<size_t>(n));
                end = pending.find("\r\n\r\n");
            }
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            const auto space = head.find(' ');
            const std::string method = head.substr(0, space);
            // For "GET /containers/json HTTP/1.1" the spaces are at 3 and 20, so 16 characters are
            // taken from position 4.
            const std::string target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            Answer answer;
            {
                // The function is copied under the lock but called outside it, so it may take its
                // time or call back into this server, whose mutex cannot be locked twice by one
                // thread.
                std::lock_guard guard(lock_);
                requests_.push_back(method + " " + target);
                answer = answer_;
            }
            std::optional<std::string> raw = answer ? answer(method, target) : std::nullopt;
            if (!raw) raw = ownAnswer(method, target);
            if (raw->empty()) return close(fd);
            // Sends nothing but keeps the connection open, discarding input until the client
            // leaves or the server stops. The client has to run into its own timeout.
            if (*raw == "stall") {
                while (readable(fd)) {
                    char buffer[4096];
                    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
                }
                return close(fd);
            }
            for (std::string_view rest = *raw; !rest.empty();) {
                // A send may take only part of a large answer, hence the loop. MSG_NOSIGNAL turns
                // a client that hung up early into an error return instead of a SIGPIPE that would
                // end the test process.
                const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (n <= 0) return close(fd);
                rest.remove_prefix(static_cast<size_t>(n));
            }
            // Closing here is also what marks the end of an answer without a length.
            if (head.find("Connection: close") != std::string::npos) return close(fd);
        }
    }
    void close(int fd) { ::close(fd); }

    static std::string reply(const std::string& status, const std::string& body, bool head = false) {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               (head ? "" : body);
    }
    std::string ownAnswer(const std::string& method, const std::string& target) {
        // Matches with or without a version prefix. A HEAD reply announces the length but omits
        // the body, or the two extra bytes would be read as the start of the next response.
        if (target.ends_with("/_ping"))
            return "HTTP/1.1 200 OK\r\nApi-Version: " + apiVersion_ +
                   "\r\nOstype: linux\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n" +
                   (method == "HEAD" ? "" : "OK");
        std::lock_guard guard(lock_);
        // The query is ignored, so stopped containers are listed whether or not the request has
        // all=1.
        if (target.find("/containers/json") != std::string::npos) {
            std::string body = "[";
            for (const auto& c : containers_)
                body += std::string(body.size() > 1 ? "," : "") + R"({"Id":")" + c.id + R"(","Names":["/)" + c.name +
                        R"("],"Image":"nginx:latest","State":")" + c.state + R"(","Status":")" + c.status +
                        R"(","Ports":[{"IP":")" + c.publishedOn +
                        R"(","PrivatePort":80,"PublicPort":8080,"Type":"tcp"}],)"
                        R"("Labels":{"com.docker.compose.project":"shop"}})";
            return reply("200 OK", body + "]");
        }
        const auto at = target.find("/containers/");
        const auto idStart = at + std::strlen("/containers/");
        const auto idEnd = at == std::string::npos ? std::string::npos : target.find('/', idStart);
        if (method == "POST" && idEnd != std::string::npos) {
            const std::string id = target.substr(idStart, idEnd - idStart);
            // In "/containers/ab/stop" the id starts at 12 and ends at 14, and the action starts
            // at 15. Without a "?" the count becomes huge and substr simply takes the rest.
            const std::string action = target.substr(idEnd + 1, target.find('?') - idEnd - 1);
            for (auto& c : containers_) {
                // An id matches as a prefix, as short ids do. Every text starts with the empty
                // one, so an empty id has to be excluded.
                if (id.empty() || !c.id.starts_with(id)) continue;
                // Any action other than stop, restart included, leaves the container running.
                if (action == "stop") {
                    c.state = "exited";
                    c.status = "Exited (0) 1 second ago";
                } else {
                    c.state = "running";
                    c.status = "Up 1 second";
                }
                return "HTTP/1.1 204 No Content\r\n\r\n";
            }
        }
        return reply("404 Not Found", R"({"message":"No such container"})");
    }

    std::string apiVersion_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stopped_ = false;
    std::thread thread_;
    std::vector<std::thread> connections_;
    // Guards answer_, containers_ and requests_.
    std::mutex lock_;
    Answer answer_;
    std::vector<Container> containers_;
    std::vector<std::string> requests_;
};

}  // namespace pellucor::kit
