#pragma once

// A child process of the test's own that listens on a loopback TCP port
// from a given working folder under a given command name, until killed.

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace pellucor::kit {

struct ListenerChild {
    struct Options {
        // Ignores SIGTERM, as a server that ends only on SIGKILL does.
        bool ignoresTerm = false;
        // Lets other listeners that share it take its port (SO_REUSEPORT).
        bool sharesPort = false;
        // 0 for any free port.
        int port = 0;
    };

    ListenerChild(const std::string& folder, const char* name) : ListenerChild(folder, name, Options{}) {}
    ListenerChild(const std::string& folder, const char* name, Options options) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            // Only async-signal-safe calls from here on.
            ::close(ready[0]);
            sigset_t all;
            sigemptyset(&all);
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
            ::signal(SIGTERM, options.ignoresTerm ? SIG_IGN : SIG_DFL);
            if (::chdir(folder.c_str()) != 0) ::_exit(1);
            ::prctl(PR_SET_NAME, name);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(options.port));
            const int one = 1;
            if (options.sharesPort) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            socklen_t length = sizeof address;
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                ::_exit(1);
            const int bound = ntohs(address.sin_port);
            if (::write(ready[1], &bound, sizeof bound) != sizeof bound) ::_exit(1);
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        if (::read(ready[0], &port, sizeof port) != sizeof port) port = 0;
        ::close(ready[0]);
    }
    ~ListenerChild() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ListenerChild(const ListenerChild&) = delete;
    ListenerChild& operator=(const ListenerChild&) = delete;

    // The signal that ended the child (blocking until it ends).
    int endingSignal() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    bool isRunning() {
        if (reaped) return false;
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

    pid_t pid = -1;
    int port = 0;
    bool reaped = false;
};

}  // namespace pellucor::kit
