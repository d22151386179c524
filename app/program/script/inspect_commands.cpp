// What the script can look at: the published state, the engine's log and a
// picture of the screen.

#include <sstream>

#include "app/core/mosaq_controller.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "app/program/script/window_listing.h"
#include "kit/lifecycle/app_version.h"
#include "platform/render/screen_picture.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

std::string yesNo(bool value) { return value ? "yes" : "no"; }

// Gives the origin, then the size, as "0,25 1920×1055". The stream's default format drops trailing
// zeros and keeps six significant digits, so 1234.567 prints as 1234.57.
std::string rectText(const Rect& r) {
    auto n = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    return n(r.minX()) + "," + n(r.minY()) + " " + n(r.width()) + "\u00D7" + n(r.height());
}

// Builds the whole report from one snapshot, so its lines agree with each other. Sections that
// follow a list open with their own newline, because the list leaves its last line unfinished; the
// returned text likewise ends without a newline.
std::string describe(const MosaqState& s) {
    std::ostringstream out;
    out << "state: " << s.statusText() << "\n";
    out << "  enabled " << yesNo(s.isEnabled) << ", accessibility " << yesNo(s.hasAccessibility) << ", locked "
        << yesNo(s.isLocked) << ", Stage Manager " << yesNo(s.stageManagerOn) << "\n";
    out << "  displays:";
    // Stays on the heading's line, whereas each display starts a new one.
    if (s.displays.empty()) out << " none";
    for (const auto& d : s.displays) {
        out << "\n    \"" << d.name << "\" " << rectText(d.frame) << ", visible " << rectText(d.visibleFrame);
        if (d.isMain) out << ", main";
        if (d.isBuiltIn) out << ", built in";
        out << " (" << d.uuid << ")";
    }
    out << "\n  front app: ";
    if (s.frontApp)
        out << s.frontApp->name << " (" << s.frontApp->bundleID << ", pid " << s.frontApp->pid << ")"
            << (s.frontAppIgnored ? ", ignored" : "");
    else
        out << "none";
    out << "\n  snap areas " << (s.snapAreasOn ? "on" : "off") << ", macOS tiling " << (s.macTilingOn ? "on" : "off")
        << (s.macTilingHeld ? " (held)" : "") << ", Todo " << (s.todoOn ? "on" : "off") << "\n";
    out << "  engine: shortcuts registered " << yesNo(s.engine.shortcutsRegistered) << ", taken:";
    if (s.engine.shortcutsTaken.empty()) out << " none";
    for (const auto& t : s.engine.shortcutsTaken)
        out << " " << t.rawValue();
    out << ", last action " << (s.engine.lastAction ? std::string(s.engine.lastAction->rawValue()) : "none");
    if (s.engine.lastActionApp) out << " on " << *s.engine.lastActionApp;
    out << "\n  engine: Todo screen " << s.engine.todoScreen.value_or("none") << ", Vesk strips:";
    if (s.engine.veskStrips.empty()) out << " none";
    for (const auto& [screen, strip] : s.engine.veskStrips)
        out << " " << screen << " " << strip.edge.rawValue() << " " << strip.inset;
    return out.str();
}

Outcome state(ScriptSession& session, const Arguments&) {
    // The flush has to come before currentState(), or the report could show what stood before it.
    session.flush();
    session.print(describe(session.controller().currentState()));
    return {};
}

Outcome log(ScriptSession& session, const Arguments&) {
    // As with the state, the flush comes before the log is read.
    session.flush();
    session.print("engine log:");
    for (const auto& line : session.controller().engine().log())
        session.print("  " + line);
    return {};
}

// Once the first check has passed, a given argument can only be "all" in some mix of case, so the
// listing's flag just asks whether there is one. A wrong word is refused before anything is
// flushed.
Outcome windows(ScriptSession& session, const Arguments& arguments) {
    if (!arguments.empty() && asciiLowercased(arguments[0]) != "all") return ScriptCommand::wrongUsage();
    session.flush();
    session.print(windowListing(platform::WindowList::current(), !arguments.empty()));
    return {};
}

// A scale is a number and an "x"; only some of them can be drawn.
bool looksLikeScale(std::string_view word) {
    // A lone "x" is too short to be a scale.
    if (word.size() < 2 || (word.back() != 'x' && word.back() != 'X')) return false;
    word.remove_suffix(1);
    // Loose on purpose of telling errors apart: "3x" and "1.5x" pass, and so would "..x". The
    // answer only picks which message the picture command gives.
    return word.find_first_not_of("0123456789.") == std::string_view::npos;
}

// The first argument is the path; the scale and display may follow in either order. If two words
// set the same option, the later one wins.
Outcome picture(ScriptSession& session, const Arguments& arguments) {
    platform::render::ScreenPictureOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string word = asciiLowercased(arguments[i]);
        // The drawable scales are tested before display names, so a display called "2x" cannot be
        // picked by that name. Other scales are tested after them, so one called "3x" can.
        if (word == "1x" || word == "2x") {
            options.scale = word == "2x" ? 2 : 1;
        } else if (auto display = session.findDisplay(arguments[i])) {
            // The display was looked up by the word as typed, not by its lowercased copy.
            options.display = display->id;
        } else if (looksLikeScale(word)) {
            return platform::fail("unknown scale '" + arguments[i] + "': 1x or 2x");
        } else {
            return platform::fail("no display '" + arguments[i] + "'");
        }
    }
    // Reached only when every word was understood, so a mistyped option writes no picture.
    session.flush();
    if (auto written = platform::render::writeScreenPicture(arguments[0], options); !written)
        return platform::fail("could not save a picture to '" + arguments[0] + "': " + written.error());
    session.print("picture saved to " + arguments[0]);
    return {};
}

// Every argument is parsed before anything is printed, so a bad second version gives an error
// alone. What is printed is each version's own text(), not the word typed.
Outcome version(ScriptSession& session, const Arguments& arguments) {
    std::vector<AppVersion> versions;
    for (const auto& text : arguments) {
        auto parsed = AppVersion::parse(text);
        if (!parsed) return platform::fail("not a version: '" + text + "'");
        versions.push_back(*parsed);
    }
    if (versions.size() == 1) {
        session.print(versions[0].text());
        return {};
    }
    // Reading the second element relies on the command table's limit of one or two arguments, as
    // the case of one has already returned.
    const auto order = versions[0] <=> versions[1];
    const char* relation = order < 0 ? " < " : order > 0 ? " > " : " = ";
    session.print(versions[0].text() + relation + versions[1].text());
    return {};
}

// The argument counts are preconditions of the functions: picture reads its first argument without
// checking, and version needs at least one. Loosen a count only together with its function.
const ScriptCommand commands[] = {
    {"state", "", ArgumentCount::none, state, "print the published state"},
    {"log", "", ArgumentCount::none, log, "print the engine's log"},
    {"windows", "[all]", ArgumentCount::between(0, 1), windows,
     "print every other application's window, front to back; all: this program's too"},
    {"picture", "PATH [1x|2x] [DISPLAY]", ArgumentCount::between(1, 3), picture,
     "save a picture of the simulated screen as a PNG"},
    {"version", "VERSION [OTHER]", ArgumentCount::between(1, 2), version,
     "print a release version as read, or how two versions order"},
};

}  // namespace

// The span refers to the static table, so it stays valid after the call.
std::span<const ScriptCommand> inspectCommands() { return commands; }

}  // namespace pellucor
