/*
 * Reads a script line by line and turns each line into a call on the simulated desktop. A line is
 * split into words, the first word picks an entry from the command table, the entry's argument
 * count is checked, and its handler runs against the one session the whole script shares. Mistakes
 * go to the error printer with their line number, and the run goes on until the script quits or
 * the input ends. The default world is built by a static function that needs no script object, so
 * a desktop can be set up before any line runs.
 */
#include "app/program/script/mosaq_script.h"

#include <istream>
#include <tuple>

#include "app/program/script/default_applications.h"
#include "app/program/script/display_size.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_line.h"
#include "platform/desktop/window_list.h"

namespace pellucor {

MosaqScript::MosaqScript(platform::VirtualMainLoop& loop, Print out, Print error)
    : session_(loop, std::move(out)), error_(std::move(error)) {}

void MosaqScript::buildDefaultWorld(platform::Desktop& world, Size builtIn) {
    world.connectDisplay(DisplaySize::display(1, "Built-in Retina Display", {0, 0}, builtIn, true));
    world.connectDisplay(DisplaySize::display(2, "Studio Display", {builtIn.width, 0}, {2560, 1440}));
    world.setTrusted(true);
    auto mail = world.launchApplication("com.example.mail", "Mail");
    world.launchApplication("com.example.notes", "Notes");
    world.launchApplication("com.example.browser", "Browser");
    world.launchApplication("com.example.clipper", "Clipper", platform::ActivationPolicy::accessory);
    world.activate(mail->processIdentifier());
    // Two of them have a window open, drawn in pictures of the screen.
    auto& windows = platform::WindowList::current();
    for (auto [app, title, frame] : {std::tuple{mail, "Inbox", platform::Rect(80, 260, 760, 560)},
                                     std::tuple{world.applicationWithBundleIdentifier("com.example.notes"),
                                                "Shopping list", platform::Rect(620, 140, 520, 460)}}) {
        platform::WindowInfo window;
        window.ownerPID = app->processIdentifier();
        window.ownerName = app->localizedName().value_or("");
        window.title = title;
        window.frame = frame;
        windows.orderBack(windows.add(window));
    }
    openDefaultApplications(world);
    // The windows stand as on the built-in display of the usual size: those
    // right of it follow the Studio Display, the others fit in the built-in's room.
    const Size usual = DisplaySize::builtInDefault;
    const Rect room = world.displays().front().visibleFrame;
    for (const auto& window : windows.snapshot(true)) {
        Rect frame = window.frame;
        // Say the usual width is 1500 and the built-in is 1700 wide: a window at x 1600 moves to
        // 1800 and keeps its distance from the Studio Display's left edge, while one at x 620 goes
        // through fittedInside instead.
        if (frame.minX() >= usual.width)
            frame.origin.x += builtIn.width - usual.width;
        else
            frame = platform::fittedInside(frame, room, window);
        windows.withWindow(window.number, [&](platform::WindowInfo& w) { w.frame = frame; });
    }
}

void MosaqScript::fail(int lineNumber, const std::string& message) {
    error_("line " + std::to_string(lineNumber) + ": " + message);
}

bool MosaqScript::runAll(std::istream& in) {
    std::string line;
    int number = 0;
    // Quit is tested before getline, so input after `quit` stays unread. Blank lines are counted
    // as well, which keeps the reported numbers in step with the script's own lines.
    while (!hasQuit() && std::getline(in, line))
        run(line, ++number);
    // Reaching the end sets eof and fail but not bad, so an ordinary end and a `quit` both give
    // true.
    return !in.bad();
}

bool MosaqScript::run(const std::string& line, int lineNumber) {
    if (hasQuit()) return false;
    auto read = ScriptLine::read(line);
    if (!read) {
        fail(lineNumber, read.error());
        return true;
    }
    if (read->words.empty()) return true;
    session_.print("> " + read->text);
    const auto& words = read->words;
    const ScriptCommand* command = findScriptCommand(words[0]);
    if (!command) {
        fail(lineNumber, "unknown command '" + words[0] + "'");
        return true;
    }
    const ScriptCommand::Arguments arguments(words.begin() + 1, words.end());
    // Handlers index their arguments without checking the count, so this test has to stay ahead of
    // the call.
    if (!command->arguments.admits(arguments.size())) {
        fail(lineNumber, command->usageLine());
        return true;
    }
    if (auto outcome = command->handler(session_, arguments); !outcome) {
        // An empty error text is how a handler asks for the command's usage line.
        fail(lineNumber, outcome.error().empty() ? command->usageLine() : outcome.error());
        return true;
    }
    if (hasQuit()) return false;
    session_.flush();
    return true;
}

}  // namespace pellucor
