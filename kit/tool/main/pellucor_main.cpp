// pellucor: the kit's components on the command line. Each subcommand runs
// a component's real monitor and prints what it publishes: plain text, the
// same as JSON with --json, and each new snapshot with --watch until
// interrupted. `pellucor help` lists them.

#include <signal.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/process_locale.h"
#include "platform/foundation/serial_queue.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/time_zone_factory.h"

int main(int argc, char** argv) {
    using namespace pellucor;
    // Before any thread exists: Ctrl-C is then read, not delivered.
    platform::prepareSignalsAtStart();
    platform::ProcessLocale::install();
    platform::TimeZoneFactory::installHostZoneAsDefault();

    kit::ToolOptions options;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    while (!arguments.empty() && (arguments[0] == "--json" || arguments[0] == "--watch")) {
        (arguments[0] == "--json" ? options.json : options.watch) = true;
        arguments.erase(arguments.begin());
    }
    kit::ToolSession session(options, std::cout, std::cerr);
    if (arguments.empty()) {
        std::cerr << kit::toolHelp();
        return kit::exitUsage;
    }
    const kit::ToolCommand* command = kit::findToolCommand(arguments[0]);
    if (!command) return session.fail("unknown subcommand '" + arguments[0] + "'; see pellucor help", kit::exitUsage);

    platform::SerialQueue signals("app.ostermere.pellucor.signals");
    std::vector<std::unique_ptr<platform::SignalSource>> sources;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sources.push_back(platform::SignalSource::make(signal, signals, [] { kit::ToolSession::interrupt(); }));
    arguments.erase(arguments.begin());
    const int status = command->handler(session, arguments);
    sources.clear();
    return status;
}
