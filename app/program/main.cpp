// mosaq: the window manager on its simulated desktop, driven by a script of
// commands (a file given as the argument, else standard input).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/core/app_delegate.h"
#include "app/core/mosaq_relaunch.h"
#include "app/core/mosaq_snap_engine.h"
#include "app/program/script/mosaq_script.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"

#ifndef PELLUCOR_DEFAULTS_TOOL
#define PELLUCOR_DEFAULTS_TOOL ""
#endif

namespace {

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "mosaq: %s\n", line.c_str());
    std::fflush(stderr);
}

// The script: the first argument that is not a "-key value" pair.
std::optional<std::string> scriptPath(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            ++i;
            continue;
        }
        return std::string(argv[i]);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pellucor;
    // Before any thread exists, so the signal restore can read them.
    platform::prepareSignalsAtStart();
    platform::UserDefaults::setLaunchArguments(argc, argv);

    std::ifstream file;
    std::istream* input = &std::cin;
    if (auto path = scriptPath(argc, argv)) {
        file.open(*path);
        if (!file) {
            printError("cannot read " + *path + ": " + std::strerror(errno));
            return 1;
        }
        input = &file;
    }

    // The program's clock: virtual, starting now, moved by `wait`.
    platform::VirtualMainLoop loop(platform::Date::now());
    platform::Desktop& world = platform::Desktop::current();
    MosaqScript::buildDefaultWorld(world);
    // On Linux the login item is the user's XDG autostart entry.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        world.setAutostartDirectory(std::filesystem::path(config) / "autostart");
    else if (const char* home = std::getenv("HOME"); home && *home)
        world.setAutostartDirectory(std::filesystem::path(home) / ".config" / "autostart");
    MosaqRelaunch::shared().readLaunchArguments();

    MosaqScript script(loop, printLine, printError);
    auto delegate = std::make_shared<AppDelegate>();
    delegate->watchdogToolPath = PELLUCOR_DEFAULTS_TOOL;
    delegate->makeEngine = [] {
        auto engine = std::make_shared<MosaqSnapEngine>();
        engine->setOnLog([](const std::string& line) { printLine("  engine: " + line); });
        return engine;
    };

    platform::Application& app = platform::Application::shared();
    app.setRunLoopHooks(
        [&] {
            loop.drain();
            script.runAll(*input);
            if (!script.hasQuit()) app.terminate();
        },
        [] {});
    runApplication(delegate);
    return 0;
}
