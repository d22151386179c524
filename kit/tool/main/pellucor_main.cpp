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
    // Before any thread exists: Ctrl-C is then read, not delivered.
    platform::prepareSignalsAtStart();
    // What a program the run starts leaves behind comes back to us, so an
    // interrupt can end it too; after the signals, so its thread takes none.
    platform::becomeChildSubreaper();
    platform::ProcessLocale::install();
    platform::TimeZoneFactory::installHostZoneAsDefault();

    std::error_code noFolder;
    auto read = kit::readToolInvocation(std::vector<std::string>(argv + 1, argv + argc),
                                        std::filesystem::current_path(noFolder));
    if (auto* error = std::get_if<kit::ToolInvocationError>(&read)) {
        kit::ToolSession session({}, std::cout, std::cerr);
        return session.fail(error->message, error->status);
    }
    auto& invocation = std::get<kit::ToolInvocation>(read);
    kit::ToolSession session(invocation.options, std::cout, std::cerr, STDOUT_FILENO);
    if (invocation.help || !invocation.command) {
        // `pellucor` alone is a usage error; asked for, the help is an answer.
        if (!invocation.help) {
            std::cerr << kit::toolHelp();
            return kit::exitUsage;
        }
        kit::printToolHelp(session, invocation.command);
        return session.finish(0);
    }
    const kit::ToolCommand* command = invocation.command;
    auto& arguments = invocation.arguments;

    platform::SerialQueue signals("app.ostermere.pellucor.signals");
    std::vector<std::unique_ptr<platform::SignalSource>> sources;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        auto source = signals.isRunning() ? platform::SignalSource::make(
                                                signal, signals, [signal] { kit::ToolSession::interrupt(signal); })
                                          : nullptr;
        // A signal nothing reads would stay blocked for good: left to end
        // the tool as it would any program.
        if (!source) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        }
        sources.push_back(std::move(source));
    }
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
