/*
 * Runs a real socket server inside the test process. The constructor makes the certificate if
 * asked, binds a port and starts a thread in `acceptLoop`, which hands each accepted socket to a
 * new thread in `serve`; that one reads a request, records it, calls the handler and writes the
 * answer, over and over on one connection. Threads wait in `poll` on their socket together with
 * the stop pipe, so the destructor can wake them with one byte and then join them. `lock_` guards
 * the two vectors that threads share, while `port`, `folder` and `certificate` are set before the
 * first thread starts.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or over TLS with a
// self-signed certificate for localhost made when it starts. Every
// connection gets a thread of its own; the handler answers each request (or
// stalls it until the server stops). Nothing here reaches past loopback.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pellucor::kit {

class LoopbackHttpServer {
  public:
    struct Request {
        std::string method;
        std::string target;
        // Names in lower case.
        std::map<std::string, std::string> headers;
        std::string body;
    };
    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Never answered: the connection waits until the server stops.
        bool stall = false;
        // Sent as it is in place of an answer, and the connection closed.
        std::optional<std::string> raw;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, bool tls = false) : handler_(std::move(handler)) {
        char pattern[] = "/tmp/pellucor-http-XXXXXX";
        folder = ::mkdtemp(pattern);
        if (tls) makeTls();
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 256);
        // The port was left at zero, so the system picked a free one; it is read back here for
        // `url`.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // The pipe and, with TLS, the context must exist before the thread starts, as it and the
        // threads it makes use them from the beginning.
        if (::pipe2(stop_, O_CLOEXEC) != 0) std::abort();
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // Nobody reads the byte, so the pipe stays readable and a single write wakes every thread that
    // polls it, now or later. The accept thread is joined first; after that no connection can be
    // added.
    ~LoopbackHttpServer() {
        stopping_ = true;
        char byte = 1;
        [[maybe_unused]] auto written = ::write(stop_[1], &byte, 1);
        acceptor_.join();
        std::vector<std::thread> connections;
        {
            // The threads are taken out under the lock but joined without it, since `serve` needs
            // the lock to record a request and could otherwise never finish.
            std::lock_guard guard(lock_);
            connections.swap(connections_);
        }
        for (auto& connection : connections)
            connection.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        if (context_) SSL_CTX_free(context_);
        std::filesystem::remove_all(folder);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string url(const std::string& path = "/") const {
        return std::string(context_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
    }
    // A copy, as connection threads may still be adding. A request is recorded before its handler
    // runs, so a stalled one is included.
    std::vector<Request> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }

    int port = 0;
    std::string folder;
    // The PEM certificate clients are to trust (TLS only).
    std::string certificate;

  private:
    struct Connection {
        int fd;
        SSL* ssl;
        long read(char* buffer, int size) {
            if (ssl) return SSL_read(ssl, buffer, size);
            return ::recv(fd, buffer, static_cast<size_t>(size), 0);
        }
        // Loops because one call may take only part of the bytes. On a plain socket MSG_NOSIGNAL
        // turns a client that has gone into a failed write instead of a signal that ends the
        // process.
        bool write(const std::string& bytes) {
            size_t sent = 0;
            while (sent < bytes.size()) {
                long n = ssl ? SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                             : ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<size_t>(n);
            }
            return true;
        }
    };

    void makeTls() {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = X509_new();
        // Versions count from zero: 2 is X.509 v3, which extensions need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        // Clients match the host against the alternative names, so both the name and the number
        // that `url` uses are listed. CA:TRUE lets the certificate stand as its own root.
        for (auto [id, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                 std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, id, value);
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signed last, as the signature covers the fields set above.
        X509_sign(cert, key, EVP_sha256());
        certificate = folder + "/localhost.pem";
        FILE* file = std::fopen(certificate.c_str(), "w");
        PEM_write_X509(file, cert);
        std::fclose(file);
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context_, cert);
        SSL_CTX_use_PrivateKey(context_, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void acceptLoop() {
        while (!stopping_) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard guard(lock_);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Waits for the socket to have bytes, or for the server to stop.
    bool waitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        // Stop wins over waiting bytes. A client's hangup also ends the wait with true, and the
        // read that follows then reports the end.
        return !fds[1].revents;
    }

    void serve(int fd) {
        Connection connection{fd, nullptr};
        if (context_) {
            connection.ssl = SSL_new(context_);
            SSL_set_fd(connection.ssl, fd);
            if (!waitReadable(fd) || SSL_accept(connection.ssl) != 1) return finish(connection);
        }
        // Kept across requests: bytes read past one request are the start of the next.
        std::string buffer;
        char chunk[16384];
        while (!stopping_) {
            size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                // Decrypted bytes still held by OpenSSL are invisible to `poll`, so they are read
                // first; waiting on the socket for them could last until the server stops.
                if ((!connection.ssl || SSL_pending(connection.ssl) == 0) && !waitReadable(fd))
                    return finish(connection);
                long n = connection.read(chunk, sizeof chunk);
                if (n <= 0) return finish(connection);
                buffer.append(chunk, static_cast<size_t>(n));
            }
            Request request = parseHead(buffer.substr(0, end));
            buffer.erase(0, end + 4);
            size_t length = request.headers.contains("content-length")
                                ? std::strtoul(request.headers["content-length"].c_str(), nullptr, 10)
                                : 0;
            while (buffer.size() < length) {
                if ((!connection.ssl || SSL_pending(connection.ssl) == 0) && !waitReadable(fd))
                    return finish(connection);
                long n = connection.read(chunk, sizeof chunk);
                if (n <= 0) return finish(connection);
                buffer.append(chunk, static_cast<size_t>(n));
            }
            request.body = buffer.substr(0, length);
            buffer.erase(0, length);
            {
                // The lock is given up before the handler runs, so a handler may call `requests`.
                // Handlers of different connections can run at the same time and must guard what
                // they share.
                std::lock_guard guard(lock_);
                requests_.push_back(request);
            }
            Response response = handler_(request);
            if (response.stall) {
                waitReadableUntilStop();
                return finish(connection);
            }
            if (response.raw) {
                connection.write(*response.raw);
                return finish(connection);
            }
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Answer\r\n";
            for (const auto& [name, value] : response.headers)
                head += name + ": " + value + "\r\n";
            // Added to every answer built here, so a handler that sets it too would send it twice.
            // For HEAD it tells the size of the body that is then left out.
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
            if (!connection.write(head + (request.method == "HEAD" ? "" : response.body))) return finish(connection);
        }
        finish(connection);
    }

    void waitReadableUntilStop() {
        pollfd fd{stop_[0], POLLIN, 0};
        while (::poll(&fd, 1, -1) < 0) {
        }
    }

    // Takes the head without its closing blank line. A line without a colon is skipped, and of a
    // repeated header the last value stays.
    static Request parseHead(const std::string& head) {
        Request request;
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // What lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3 and
        // 6, so two characters from 4, "/a".
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size()) {
            size_t next = head.find("\r\n", at);
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(at, next - at);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                size_t value = line.find_first_not_of(' ', colon + 1);
                request.headers[name] = value == std::string::npos ? "" : line.substr(value);
            }
            at = next + 2;
        }
        return request;
    }

    void finish(Connection& connection) {
        if (connection.ssl) {
            // The TLS goodbye needs the socket still open, and SSL_free does not close a
            // descriptor given by SSL_set_fd, so the close comes after both.
            SSL_shutdown(connection.ssl);
            SSL_free(connection.ssl);
        }
        ::close(connection.fd);
    }

    Handler handler_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stopping_ = false;
    SSL_CTX* context_ = nullptr;
    std::thread acceptor_;
    mutable std::mutex lock_;
    std::vector<std::thread> connections_;
    std::vector<Request> requests_;
};

}  // namespace pellucor::kit
