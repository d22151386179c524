/*
 * Checks the client that speaks HTTP to an engine's socket itself, without the docker tool. The
 * framing test feeds raw bytes to decodeResponse and isComplete; the scanning tests run whole
 * scans against EngineTestServer, whose raw answers cover broken, slow and oversized replies. What
 * a scan reports separates an engine that answers badly (noAnswer) from a socket with no listener
 * (stopped) and from no engine on the machine (notInstalled).
 */
#include "kit/dev/containers/container_socket.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine_test_server.h"

namespace pellucor::kit {
namespace {

using SocketKind = ContainerSocketScan::Kind;

TEST(ContainerSocketResponses, Framing) {
    struct Case {
        std::string bytes;
        // None means the bytes were refused, which differs from an empty body: the 204 row decodes
        // to "" although its header claims ten bytes.
        std::optional<std::string> body;
        // Whether reading can stop before the connection closes. The HTTP/1.0 row has no length,
        // so its body decodes while this stays false.
        bool complete;
    };
    // Chunked framing counts only as the last encoding, in any letter case: "gzip, CHUNKED"
    // overrides the length of 99, while "chunked, gzip" falls back to the length of 1. Bytes past
    // the stated length are cut off, a chunk extension is ignored, and a missing last chunk or a
    // size that is not hex refuses the whole response.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]extra", "[]", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n[]", std::nullopt, false},
        {"HTTP/1.1 200 OK\r\ncontent-length: 99\r\nTransfer-Encoding: gzip, CHUNKED\r\n\r\n2\r\n[]\r\n0\r\n\r\n", "[]",
         true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 1\r\n\r\n[", "[", true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;ext=1\r\n[\r\n1\r\n]\r\n0\r\n\r\n", "[]", true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n[\r\n", std::nullopt, false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[\r\n0\r\n\r\n", std::nullopt, false},
        {"HTTP/1.0 200 OK\r\n\r\n[1]", "[1]", false},
        {"HTTP/2 200 OK\r\n\r\n[]", std::nullopt, false},
        {"HTTP/1.1 2000 OK\r\n\r\n[]", std::nullopt, false},
        {"HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", "", true},
        {"garbage", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto response = ContainerSocket::decodeResponse(c.bytes);
        EXPECT_EQ(response ? std::optional(response->body) : std::nullopt, c.body) << c.bytes;
        EXPECT_EQ(ContainerSocket::isComplete(c.bytes), c.complete) << c.bytes;
    }
}

TEST(ContainerSocketScanning, AgainstOurEngine) {
    EngineTestServer server;
    server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour"}});
    auto scan = ContainerSocket::scan(server.path, 5);
    ASSERT_EQ(scan.kind, SocketKind::running);
    ASSERT_EQ(scan.containers.size(), 1u);
    EXPECT_EQ(scan.containers[0].name, "web");
    // The whole target is recorded, so equality also shows that the request has no version prefix
    // and no query.
    EXPECT_EQ(server.requests().back(), "GET /containers/json");

    // Short enough for the stalling server; the 16 MiB answers below get longer, since a sanitized
    // build moves them slowly.
    auto answering = [&](std::string raw, double timeout = 0.5) {
        // The raw text is captured by value because a server thread calls the function later. It
        // replaces the answer of the previous check.
        server.answer([raw](const std::string&, const std::string&) { return raw; });
        return ContainerSocket::scan(server.path, timeout).kind;
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n[\r\n1\r\n]\r\n0\r\n\r\n";
    EXPECT_EQ(answering(chunked), SocketKind::running);
    // Without a length the body ends where the connection does. The server closes after sending
    // when the request asked for "Connection: close".
    EXPECT_EQ(answering("HTTP/1.1 200 OK\r\n\r\n[]"), SocketKind::running);  // until close
    EXPECT_EQ(answering("HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\n[]"), SocketKind::noAnswer);
    // Valid JSON with a good status is still no answer if it is not a list.
    EXPECT_EQ(answering("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"), SocketKind::noAnswer);
    EXPECT_EQ(answering("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n[]"), SocketKind::noAnswer);  // closed early
    EXPECT_EQ(answering(""), SocketKind::noAnswer);
    EXPECT_EQ(answering("\x01\x02 garbage\r\n\r\n"), SocketKind::noAnswer);
    EXPECT_EQ(answering("stall"), SocketKind::noAnswer);

    // The cap: a response of exactly 16 MiB is read, one byte more is not.
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    // The limit counts the head as well: 19 bytes of head, two brackets and the spaces between
    // them add up to it. Spaces keep the body a valid empty list, so the byte inserted below
    // changes the size and nothing else.
    std::string body = "[" + std::string(ContainerSocket::responseLimit - head.size() - 2, ' ') + "]";
    EXPECT_EQ(answering(head + body, 30), SocketKind::running);
    body.insert(1, " ");
    EXPECT_EQ(answering(head + body, 30), SocketKind::noAnswer);
}

TEST(ContainerSocketScanning, MissingStoppedAndLongPaths) {
    EngineTestServer server;
    // Lies in the server's folder, so the server's destructor removes it.
    const std::string left = server.folder + "/left.sock";
    {
        // A socket file nothing listens on any more.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, left.c_str(), sizeof address.sun_path - 1);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(fd);
    }
    EXPECT_EQ(ContainerSocket::scan(left, 1).kind, SocketKind::stopped);
    // This result depends on the machine the test runs on, so the expectation asks
    // engineInstalled. Having no path at all must give the same result as a path with no file.
    const auto absent = ContainerSocket::scan(server.folder + "/absent.sock", 1).kind;
    EXPECT_EQ(absent, ContainerSocket::engineInstalled() ? SocketKind::stopped : SocketKind::notInstalled);
    EXPECT_EQ(ContainerSocket::scan(std::nullopt, 1).kind, absent);
    // No time at all: no answer, even from an engine that would answer (it
    // stalls here, so a fast machine cannot answer within the zero allowance).
    server.answer([](const std::string&, const std::string&) { return std::string("stall"); });
    EXPECT_EQ(ContainerSocket::scan(server.path, 0).kind, SocketKind::noAnswer);

    // 104 bytes: too long for an address, though the file is there.
    std::string longPath = server.folder + "/";
    // Pads to exactly 104 whatever the folder's length: "/tmp/pellucor-engine-XXXXXX/" has 28
    // bytes, so 76 are added. The folder must stay shorter than 104, or the unsigned subtraction
    // would wrap.
    longPath += std::string(104 - longPath.size(), 'x');
    { std::ofstream(longPath) << ""; }
    EXPECT_EQ(ContainerSocket::scan(longPath, 1).kind, SocketKind::noAnswer);
}

}  // namespace
}  // namespace pellucor::kit
