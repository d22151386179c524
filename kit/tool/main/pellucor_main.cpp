// pellucor: the kit's components on the command line. Each subcommand runs
// a component's real monitor and prints what it publishes: plain text, the
// same as JSON with --json, and each new snapshot with --watch until
// interrupted. `pellucor help` lists them.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kit/tool/terminal_job.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_invocation.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/process.h"
#include "platform/foundation/process_locale.h"
#include "platform/foundation/serial_queue.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/time_zone_factory.h"

int main(int argc, char** argv) {
    using namespace pellucor;
    // Before anything opens a file that could take a closed one's place.
    kit::ToolSession::holdStandardDescriptors();
    // Before any thread exists: Ctrl-C is then read, not delivered, and so
    // are the signals a shell passes on to a job, which go on to the run's.
    platform::prepareSignalsAtStart();
    platform::prepareJobControlAtStart();
    // What a program the run starts leaves behind comes back to us, so an
    // interrupt can end it too; after the signals, so its thread takes none.
    platform::becomeChildSubreaper();
    platform::ProcessLocale::install();
    platform::TimeZoneFactory::installHostZoneAsDefault();

    // Read before anything prints: a usage error or a help blocked on a
    // reader that never reads still ends within the grace of an interrupt.
    platform::SerialQueue signals("app.ostermere.pellucor.signals");
    std::vector<std::unique_ptr<platform::SignalSource>> sources;
    const auto watch = [&](int signal, platform::Block handler) {
        auto source = signals.isRunning() ? platform::SignalSource::make(signal, signals, std::move(handler)) : nullptr;
        if (source) {
            sources.push_back(std::move(source));
            return;
        }
        // A signal nothing reads (no thread could be had) would stay
        // blocked for good: left to act as it would on any program.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        watch(signal, [signal] { kit::ToolSession::interrupt(signal); });
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU})
        watch(signal, [signal] { kit::TerminalJob::stop(signal); });
    watch(SIGCONT, [] { kit::TerminalJob::resume(); });
    watch(SIGCHLD, [] { kit::TerminalJob::childChanged(); });

    std::error_code noFolder;
    auto read = kit::readToolInvocation(std::vector<std::string>(argv + 1, argv + argc),
                                        std::filesystem::current_path(noFolder));
    if (auto* error = std::get_if<kit::ToolInvocationError>(&read)) {
        kit::ToolSession session({}, std::cout, std::cerr);
        return session.finish(session.fail(error->message, error->status));
    }
    auto& invocation = std::get<kit::ToolInvocation>(read);
    kit::ToolSession session(invocation.options, std::cout, std::cerr, STDOUT_FILENO);
    if (invocation.help || !invocation.command) {
        // `pellucor` alone is a usage error; asked for, the help is an answer.
        if (!invocation.help) {
            std::cerr << kit::toolHelp();
            return session.finish(kit::exitUsage);
        }
        kit::printToolHelp(session, invocation.command);
        return session.finish(0);
    }
    const kit::ToolCommand* command = invocation.command;
    auto& arguments = invocation.arguments;

    int status = 0;
    try {
        status = command->handler(session, arguments);
    } catch (const kit::ToolInterrupted&) {
        // Ended by a signal: `finish` gives the status.
    }
    status = session.finish(status);
    sources.clear();
    return status;
}
