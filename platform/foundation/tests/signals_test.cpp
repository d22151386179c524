/*
 * Checks that a signal sent to a process is handled on its signal queue, and that numbers which
 * are no signals give no source. The first test starts a helper program, waits for its ready line,
 * signals it and then reads from its preferences what it recorded before exiting. A fresh helper
 * and home folder serve each signal, so no round sees another's records.
 */
#include "platform/foundation/signals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/process.h"
#include "platform/foundation/user_defaults.h"
#include "temporary_folder.h"

namespace pellucor::platform {
namespace {

using testing::builtTool;
using testing::TemporaryFolder;

TEST(SignalsTest, TerminationSignalReachesItsHandlerOnTheSignalQueue) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TemporaryFolder home;
        ProcessOptions options;
        options.executable = builtTool("foundation_test_helper");
        options.arguments = {"foundation_test_helper", "signal-restore", "app.ostermere.mosaq"};
        // Points the helper's home at the fresh folder, where its preferences are read back below.
        options.environment = std::vector<std::string>{"HOME=" + home.path()};
        options.standardOutput = ProcessStream::pipe();
        auto spawned = ChildProcess::spawn(options);
        ASSERT_TRUE(spawned);
        ChildProcess child = std::move(spawned).value();
        std::string seen;
        char c;
        // Reads byte by byte up to the ready line, since a signal sent before the helper is
        // prepared could end it by default. End of file or an error ends the loop too, and the
        // assertion then reports what did arrive.
        while (seen != "ready\n" && ::read(child.standardOutput(), &c, 1) == 1)
            seen += c;
        ASSERT_EQ(seen, "ready\n");

        ::kill(child.pid(), signal);
        auto status = child.waitFor(20.0);
        // A helper still running after 20 seconds is ended here, so a failed round leaves no
        // process behind.
        if (!status) status = child.terminate(1.0);
        EXPECT_EQ(*status, (ExitStatus{ExitStatus::Kind::exited, 0}));

        UserDefaults written(std::make_shared<PreferencesStorage>(home / "Library/Preferences"), "app.ostermere.mosaq");
        EXPECT_EQ(written.boolean("held"), false) << "the state was not restored";
        EXPECT_EQ(written.integer("signal"), signal);
        EXPECT_EQ(written.string("thread"), "app.ostermere.m");  // the label as the OS keeps it
        EXPECT_EQ(written.boolean("onQueue"), true);
    }
}

TEST(SignalsTest, SignalOutsideTheSignalSetGivesNoSource) {
    SerialQueue queue("signals.test");
    for (int signal : {0, -1, 4096}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(SignalSource::make(signal, queue, [] {}), nullptr);
    }
}

}  // namespace
}  // namespace pellucor::platform
