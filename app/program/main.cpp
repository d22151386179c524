// mosaq: the window manager on its simulated desktop, driven by a script of
// commands (a file given as the argument, else standard input). `mosaq help`
// lists the commands, `mosaq --help` the command line's words.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app_delegate.h"
#include "app/core/settings_window_opener.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/lifecycle/mosaq_lifecycle.h"
#include "app/lifecycle/mosaq_relaunch.h"
#include "app/lifecycle/mosaq_updater.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/lifecycle/welcome/mosaq_welcome_surroundings.h"
#include "app/menubar/menu_bar_controller.h"
#include "app/program/script/default_applications.h"
#include "app/program/script/display_size.h"
#include "app/program/script/mosaq_script.h"
#include "app/program/script/relaunch_commands.h"
#include "app/program/script/script_command.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "kit/lifecycle/install_location.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/main_bundle.h"
#include "platform/desktop/process_lookup.h"
#include "platform/desktop/session_broadcast.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/process_locale.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/time_zone_factory.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/menu_bar_menus.h"

#ifndef PELLUCOR_RESOURCES
#define PELLUCOR_RESOURCES ""
#endif
#ifndef PELLUCOR_DEFAULTS_TOOL
#define PELLUCOR_DEFAULTS_TOOL ""
#endif

namespace {

// Each line of `text` on its own, escaped, so a NUL or a terminal escape in
// a script or a name shows as what it is.
void writeLines(std::FILE* stream, std::string_view prefix, std::string_view text) {
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        out += prefix;
        out += pellucor::platform::escapedForOneLine(text.substr(start, end - start));
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::fwrite(out.data(), 1, out.size(), stream);
    std::fflush(stream);
}

void printLine(const std::string& text) { writeLines(stdout, "", text); }

// The rest of the script in a memory file, for a new copy to read as its
// standard input; -1 when it cannot be handed on.
int scriptFile(const std::string& rest) {
    const int descriptor = memfd_create("mosaq-script", MFD_CLOEXEC);
    if (descriptor < 0) return -1;
    std::size_t written = 0;
    while (written < rest.size()) {
        const ssize_t wrote = ::write(descriptor, rest.data() + written, rest.size() - written);
        if (wrote <= 0) {
            ::close(descriptor);
            return -1;
        }
        written += static_cast<std::size_t>(wrote);
    }
    ::lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

// A copy that lingers after a relaunch (the script's `relaunch linger`)
// stays until the new copy says it is waiting for it, or the linger ends:
// without the word, how long the new copy takes to start would decide
// whether it finds this one still running.
constexpr std::string_view lingerSignalKey = "mosaqLingeringCopy";
volatile std::sig_atomic_t newCopyWaits = 0;

void lingerUntilSignalled(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!newCopyWaits && std::chrono::steady_clock::now() < deadline)
        ::usleep(10'000);
}

bool asksForLingerSignal() {
    const auto arguments = pellucor::platform::UserDefaults::launchArguments();
    const auto found = arguments.find(std::string(lingerSignalKey));
    return found != arguments.end() && found->second.asString() && *found->second.asString() == "YES";
}

void printError(const std::string& text) {
    std::fflush(stdout);
    writeLines(stderr, "mosaq: ", text);
}

// The arguments that are not "-key value" pairs: the script, or `help` and
// perhaps a command's name.
std::vector<std::string> plainArguments(int argc, char** argv) {
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            ++i;
            continue;
        }
        plain.emplace_back(argv[i]);
    }
    return plain;
}

constexpr std::string_view usage = "usage: mosaq [--built-in WxH] [-KEY VALUE]... [SCRIPT | help [COMMAND]]";
// What `--help` says beyond the usage.
constexpr std::string_view usageDetails =
    "  --built-in WxH   the built-in display's size in points (also --built-in=WxH)\n"
    "  -KEY VALUE       a launch default for the run, as -mosaq.gap 8; the word after -KEY is always\n"
    "                   its value, so in -KEY SCRIPT the script's path is the value\n"
    "  SCRIPT           the one script to run; without it, standard input\n"
    "  help [COMMAND]   the script's commands, or one of them\n"
    "  --help           this";

// Whether `--help` stands among the options (not as a launch default's value).
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") return true;
        if (word == "--built-in" || (word.size() > 1 && word[0] == '-' && !word.starts_with("--"))) ++i;
    }
    return false;
}

// The command line's words as the rest of the program reads them, with
// `--built-in=WxH` as `--built-in WxH`; or what is wrong with them: an
// option of another name, or a launch default (`-KEY VALUE`, as
// `-mosaq.gap 8`) without its value.
pellucor::platform::Result<std::vector<std::string>, std::string> launchWords(int argc, char** argv) {
    static constexpr std::string_view builtIn = "--built-in";
    std::vector<std::string> words{argc > 0 ? argv[0] : "mosaq"};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with(std::string(builtIn) + "=")) {
            words.emplace_back(builtIn);
            words.push_back(word.substr(builtIn.size() + 1));
        } else if (word == builtIn) {
            if (i + 1 >= argc) return pellucor::platform::fail(word + " needs a size, as 1024x640");
            words.push_back(word);
            words.emplace_back(argv[++i]);
        } else if (word.starts_with("--")) {
            return pellucor::platform::fail("unknown option '" + word + "'");
        } else if (word.size() > 1 && word[0] == '-') {
            if (i + 1 >= argc) return pellucor::platform::fail("'" + word + "' needs a value, as -mosaq.gap 8");
            words.push_back(word);
            words.emplace_back(argv[++i]);
        } else {
            words.push_back(word);
        }
    }
    return words;
}

// The built-in display's size as `--built-in WxH` sets it for the run (its
// words are also what a relaunched copy is handed); none: the usual one.
struct BuiltInDisplay {
    pellucor::Size size = pellucor::DisplaySize::builtInDefault;
    std::vector<std::string> arguments;
};

pellucor::platform::Result<BuiltInDisplay, std::string> builtInDisplay(int argc, char** argv) {
    static constexpr std::string_view option = "--built-in";
    BuiltInDisplay display;
    for (int i = 1; i < argc; ++i) {
        // Its value is there: the command line's words were read first.
        if (argv[i] != option || i + 1 >= argc) continue;
        auto size = pellucor::DisplaySize::parse(argv[i + 1]);
        if (!size) return pellucor::platform::fail(std::string(option) + ": " + size.error());
        display.size = *size;
        display.arguments = {std::string(option), argv[i + 1]};
        ++i;
    }
    return display;
}

}  // namespace

int main(int givenCount, char** given) {
    using namespace pellucor;
    // Before any thread exists, so the signal restore can read them.
    platform::prepareSignalsAtStart();
    if (asksForHelp(givenCount, given)) {
        printLine(std::string(usage) + "\n" + std::string(usageDetails));
        return 0;
    }
    auto words = launchWords(givenCount, given);
    if (!words) {
        printError(words.error());
        std::fprintf(stderr, "%s\n", std::string(usage).c_str());
        return 2;
    }
    std::vector<char*> argumentPointers;
    for (std::string& word : *words)
        argumentPointers.push_back(word.data());
    argumentPointers.push_back(nullptr);
    const int argc = static_cast<int>(words->size());
    char** argv = argumentPointers.data();
    platform::ProcessLocale::install();
    platform::TimeZoneFactory::installHostZoneAsDefault();
    platform::UserDefaults::setLaunchArguments(argc, argv);

    std::ifstream file;
    std::istream* input = &std::cin;
    std::string inputName = "standard input";
    const auto plain = plainArguments(argc, argv);
    const std::optional<std::string> path = plain.empty() ? std::nullopt : std::optional(plain.front());
    // A script file of that name is run as ./help.
    if (path == "help") {
        if (plain.size() < 2) {
            printLine(scriptHelp());
            return 0;
        }
        const ScriptCommand* command = findScriptCommand(plain[1]);
        if (!command) {
            printError("unknown command '" + plain[1] + "'");
            return 1;
        }
        printLine(scriptHelp(*command));
        return 0;
    }
    // A second script would be dropped without a word.
    if (plain.size() > 1) {
        printError("one script a run: '" + plain[1] + "' follows '" + *path + "'");
        std::fprintf(stderr, "%s\n", std::string(usage).c_str());
        return 2;
    }
    if (path) {
        std::error_code error;
        if (std::filesystem::is_directory(*path, error)) {
            printError("cannot read " + *path + ": it is a folder, not a script");
            return 1;
        }
        file.open(*path);
        if (!file) {
            printError("cannot read " + *path + ": " + std::strerror(errno));
            return 1;
        }
        input = &file;
        inputName = *path;
    }

    const auto builtIn = builtInDisplay(argc, argv);
    if (!builtIn) {
        printError(builtIn.error());
        return 1;
    }

    // The program's clock: virtual, starting now, moved by `wait`.
    platform::VirtualMainLoop loop(platform::Date::now());
    platform::Desktop& world = platform::Desktop::current();
    MosaqScript::buildDefaultWorld(world, builtIn->size);
    // Other programs of the user (the kit's tool) follow its sleep and session.
    auto sessionBroadcast = platform::SessionBroadcast::broadcast(platform::distributedNotificationCenter());
    // The world's bundle is not on disk; its resources (the notices) are built beside the program.
    {
        platform::MainBundle bundle = platform::MainBundle::current();
        bundle.resourcesFolder = PELLUCOR_RESOURCES;
        platform::MainBundle::setCurrent(std::move(bundle));
    }
    // The world's applications are installed from bundles in a folder of this run's own.
    std::string applicationsFolder = (std::filesystem::temp_directory_path() / "mosaq-applications-XXXXXX").string();
    if (::mkdtemp(applicationsFolder.data()) == nullptr || !installDefaultBundles(world, applicationsFolder))
        printError("cannot make the applications' bundles; they show by identifier");
    // The menu bar's titles open our menus as the screen picture draws them.
    platform::render::installMenuBarMenus();
    // On Linux the login item is the user's XDG autostart entry.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        world.setAutostartDirectory(std::filesystem::path(config) / "autostart");
    else if (const char* home = std::getenv("HOME"); home && *home)
        world.setAutostartDirectory(std::filesystem::path(home) / ".config" / "autostart");

    MosaqScript script(loop, printLine, printError);
    auto delegate = std::make_shared<AppDelegate>();
    delegate->watchdogToolPath = PELLUCOR_DEFAULTS_TOOL;
    delegate->makeEngine = [] {
        auto engine = MosaqSnapEngine::make();
        engine->setOnLog([](const std::string& line) { printLine("  engine: " + line); });
        return engine;
    };
    delegate->installMenuBar = [] { MenuBarController::shared().install(); };
    delegate->offerMove = [](const std::string& displayName) { InstallLocation::offerMove(displayName); };
    delegate->startUpdater = [] { MosaqUpdater::shared().start(); };
    // The settings window lives above the core and the menu bar, which open it through the opener.
    SettingsWindowOpener::shared().onShow = [](std::optional<MosaqSettingsPlace> place) {
        SettingsWindowController::shared().showPlace(place);
    };
    SettingsWindowController::shared().setRootView([](std::shared_ptr<MosaqSettingsRouter> router) {
        return platform::ui::View(MosaqSettingsView{std::move(router)});
    });
    SettingsWindowOpener::shared().onObserveHide = [] { SettingsWindowController::shared().observeHide(); };
    SettingsWindowOpener::shared().onCurrentPlace = [] { return SettingsWindowController::shared().relaunchPlace(); };
    delegate->lifecycle = std::make_shared<MosaqLifecycle>();
    // The welcome window's pages, the panel and the settings window live above the lifecycle.
    MosaqWelcomeWindowController::shared().setSurroundings(mosaqWelcomeSurroundings());
    // The simulated world cannot follow a grant into a new copy; the
    // script's `relaunch` starts one all the same.
    MosaqRelaunch::shared().keepThisCopyOnGrant("the script's world stays here; relaunch starts a new copy");
    // A relaunch hands the rest of the script to the new copy, which prints
    // where this one did.
    auto leftover = std::make_shared<std::stringbuf>();
    // The new copy's world has the same built-in display.
    MosaqRelaunch::shared().setLauncher(
        [input, leftover, sameDisplay = builtIn->arguments](std::vector<std::string> arguments,
                                                            bool) -> platform::Result<std::int32_t, std::string> {
            arguments.insert(arguments.end(), sameDisplay.begin(), sameDisplay.end());
            // A lingering copy waits to be told that the new one waits for it.
            if (relaunchLinger() > 0) {
                struct sigaction told {};
                told.sa_handler = [](int) { newCopyWaits = 1; };
                ::sigaction(SIGUSR1, &told, nullptr);
                arguments.insert(arguments.end(), {"-" + std::string(lingerSignalKey), "YES"});
            }
            // Typed commands keep coming from the terminal itself.
            if (input == &std::cin && ::isatty(STDIN_FILENO))
                return MosaqRelaunch::launchThisProgram(arguments, platform::ProcessStream::inherit());
            std::string rest{std::istreambuf_iterator<char>(*input), std::istreambuf_iterator<char>()};
            // When no new copy takes the rest, this copy runs it.
            auto keepRest = [&] {
                leftover->str(std::move(rest));
                input->rdbuf(leftover.get());
            };
            const int descriptor = scriptFile(rest);
            if (descriptor < 0) {
                keepRest();
                return platform::Failure<std::string>{"cannot hand the script on"};
            }
            std::fflush(stdout);
            std::fflush(stderr);
            auto launched = MosaqRelaunch::launchThisProgram(arguments, platform::ProcessStream::from(descriptor));
            ::close(descriptor);
            if (!launched) keepRest();
            return launched;
        });

    int status = 0;
    platform::Application& app = platform::Application::shared();
    app.setRunLoopHooks(
        [&] {
            loop.drain();
            // A relaunched copy waits for the one before in real time; the
            // program's clock follows it.
            MosaqRelaunch& relaunch = MosaqRelaunch::shared();
            if (relaunch.isWaiting() && asksForLingerSignal()) ::kill(*relaunch.relaunchedFrom(), SIGUSR1);
            while (relaunch.isWaiting()) {
                platform::ProcessLookup::waitForExit(*relaunch.relaunchedFrom(), MosaqRelaunch::pollInterval);
                loop.advance(MosaqRelaunch::pollInterval);
            }
            if (!script.runAll(*input)) {
                printError("cannot read " + inputName + " to its end");
                status = 1;
            }
            if (!script.hasQuit()) app.terminate();
        },
        [] {});
    runApplication(delegate);
    std::error_code removing;
    std::filesystem::remove_all(applicationsFolder, removing);
    if (const double linger = relaunchLinger(); linger > 0) {
        std::fflush(stdout);
        lingerUntilSignalled(linger);
    }
    return status;
}
