#pragma once

// A private dbus-daemon for a test, in a folder of its own, and stand-in
// services started on it, each writing what it is asked to a log the test
// reads. Skips the test where dbus-daemon is not installed. Ends the daemon
// and every stand-in it started, by id.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform::testing {

class PrivateBus {
  public:
    static bool installed() { return ::access("/usr/bin/dbus-daemon", X_OK) == 0; }

    // Call from SetUp, then ASSERT_TRUE(started()).
    void start() {
        address_ = "unix:path=" + folder_ / "bus";
        std::ofstream(folder_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << address_
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        auto daemon = ChildProcess::spawn(
            {.executable = "/usr/bin/dbus-daemon",
             .arguments = {"dbus-daemon", "--config-file=" + folder_ / "bus.conf", "--nofork", "--print-address=1"},
             .standardOutput = ProcessStream::pipe(),
             .grouping = ProcessOptions::Grouping::processGroup});
        if (!daemon) return;
        daemon_.emplace(std::move(*daemon));
        // The daemon prints its address once it listens.
        pollfd ready{daemon_->standardOutput(), POLLIN, 0};
        started_ = ::poll(&ready, 1, 10000) == 1;
    }
    bool started() const { return started_; }

    ~PrivateBus() {
        for (auto& service : services_)
            service.terminate(1);
        if (daemon_) daemon_->terminate(1);
    }

    const std::string& address() const { return address_; }
    std::string log() const {
        std::ifstream file(folder_ / "service.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A stand-in taking the bus's address and the log as its first two
    // arguments; true once it says "ready".
    bool startService(const std::string& program, const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments{program, address_, folder_ / "service.log"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        auto started = ChildProcess::spawn({.executable = program, .arguments = arguments});
        if (!started) return false;
        services_.push_back(std::move(*started));
        return logSays("ready");
    }

    // A stand-in is a real process: its log is waited for, with a deadline.
    bool logSays(const std::string& line) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    TemporaryFolder folder_;
    std::string address_;
    bool started_ = false;
    std::optional<ChildProcess> daemon_;
    std::vector<ChildProcess> services_;
};

}  // namespace pellucor::platform::testing
