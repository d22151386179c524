// The pointer and the keyboard: presses, moves and releases of the mouse,
// drags in steps at the display's refresh rate on the program's clock, clicks
// on the menu-bar item or anywhere, hovering, keys for the key window, and
// answers to alerts. Points are the calculator's (origin at the bottom-left
// of the main display).

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/menubar/menu_bar_controller.h"
#include "app/program/script/key_combination.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_duration.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/alert.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/mouse.h"
#include "platform/ui/text_measurer.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;
using Type = platform::DesktopEvent::Type;

// Longest drag a script may ask for, so a typo cannot stall the run.
constexpr double longestDrag = 60;

// Parses one coordinate, while `whole` is the full argument, quoted in the message so the user
// sees what was typed.
platform::Result<double, std::string> number(std::string_view text, std::string_view whole) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end test refuses "12px". It
    // also accepts "inf" and "nan", which the finite test refuses.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || std::fabs(value) > 1e6)
        return platform::fail("'" + std::string(whole) + "' is not a point X,Y");
    return value;
}

// Splits at the first comma, so "1,2,3" leaves "2,3" for y and fails there, as does an empty half
// such as "5,".
platform::Result<Point, std::string> point(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return platform::fail("'" + std::string(text) + "' is not a point X,Y");
    auto x = number(text.substr(0, comma), text);
    if (!x) return platform::fail(x.error());
    auto y = number(text.substr(comma + 1), text);
    if (!y) return platform::fail(y.error());
    return Point{*x, *y};
}

// What may follow the points: "right", "with MODS", "over SECONDS".
struct Options {
    // Which button to use; false means the left one.
    bool right = false;
    unsigned flags = 0;
    // Stays empty when no duration was given, so the caller can choose its own default.
    std::optional<double> over;
};

// Reads the words from index `from` on, in whatever order they come. `takesOver` is true for
// commands that last some time; for the others "over" is wrong usage. A second "with" or "over"
// replaces the first.
platform::Result<Options, std::string> options(const Arguments& arguments, std::size_t from, bool takesOver) {
    Options parsed;
    for (std::size_t i = from; i < arguments.size(); ++i) {
        const std::string word = asciiLowercased(arguments[i]);
        // A second "right" fails this test and the two below it, so it ends as wrong usage, as
        // does a "with" that has no word after it.
        if (word == "right" && !parsed.right) {
            parsed.right = true;
        } else if (word == "with" && i + 1 < arguments.size()) {
            // The increment steps onto the value, so the loop does not read it again as an option.
            auto modifiers = KeyCombination::parseModifiers(arguments[++i]);
            if (!modifiers) return platform::fail(modifiers.error());
            parsed.flags = KeyCombination::eventFlags(*modifiers);
        } else if (word == "over" && takesOver && i + 1 < arguments.size()) {
            auto seconds = parseDuration(arguments[++i]);
            // Zero is refused and exactly 60 seconds is accepted. `i` already stands on the value,
            // so the message quotes that and not "over".
            if (!seconds || *seconds <= 0 || *seconds > longestDrag)
                return platform::fail("'" + arguments[i] + "' is not a duration up to a minute");
            parsed.over = *seconds;
        } else {
            return ScriptCommand::wrongUsage();
        }
    }
    return parsed;
}

Type pressType(bool right) { return right ? Type::rightMouseDown : Type::leftMouseDown; }
Type dragType(bool right) { return right ? Type::rightMouseDragged : Type::leftMouseDragged; }
Type releaseType(bool right) { return right ? Type::rightMouseUp : Type::leftMouseUp; }

// Tap deliveries and window reads come back through the main queue.
void post(ScriptSession& session, Type type, Point at, unsigned flags) {
    // Settling after each event lets the engine react to it before the next one is posted, so a
    // drag is followed step by step.
    platform::Mouse::post(type, at, flags);
    session.settleEngine();
}

Outcome mouseDown(ScriptSession& session, const Arguments& arguments) {
    auto at = point(arguments[0]);
    if (!at) return platform::fail(at.error());
    auto parsed = options(arguments, 1, false);
    if (!parsed) return platform::fail(parsed.error());
    // One button at a time: `mouse move` and `mouse up` work out the button from the pressed mask,
    // which would be ambiguous with two held.
    if (platform::Mouse::pressedButtons()) return platform::fail("a mouse button is down already");
    post(session, pressType(parsed->right), *at, parsed->flags);
    return {};
}

Outcome mouseMove(ScriptSession& session, const Arguments& arguments) {
    auto at = point(arguments[0]);
    if (!at) return platform::fail(at.error());
    // With a button held a move is a drag of that button.
    const unsigned held = platform::Mouse::pressedButtons();
    // A held mask without the left bit is taken as the right button. The modifiers are those the
    // mouse reports, since `mouse move` takes none of its own.
    const Type type = !held ? Type::mouseMoved : dragType(!(held & platform::Mouse::left));
    post(session, type, *at, platform::Mouse::modifierFlags());
    return {};
}

// Takes no point: the release happens where the pointer last was, with the button found from the
// mask as in mouseMove.
Outcome mouseUp(ScriptSession& session, const Arguments&) {
    const unsigned held = platform::Mouse::pressedButtons();
    if (!held) return platform::fail("no mouse button is down");
    const bool right = !(held & platform::Mouse::left);
    post(session, releaseType(right), platform::Mouse::location(), platform::Mouse::modifierFlags());
    return {};
}

// The four arguments `down` allows are the point, "right", "with" and its MODS; "over" is not
// among them because a press takes no time.
constexpr ScriptSubcommand mouseActions[] = {
    {"down", "X,Y [right] [with MODS]", ArgumentCount::between(1, 4), mouseDown},
    {"move", "X,Y", ArgumentCount::exactly(1), mouseMove},
    {"up", "", ArgumentCount::none, mouseUp},
};

// The rate of the first display, whichever display the drag crosses. With no display, or a rate
// that is zero, negative, infinite or NaN, it falls back to 60, so the division by the rate in
// `drag` is sound.
double refreshRate(ScriptSession& session) {
    const auto& displays = session.world().displays();
    const double rate = displays.empty() ? 60 : displays.front().maximumFramesPerSecond;
    return rate > 0 && std::isfinite(rate) ? rate : 60;
}

// Everything is parsed and checked before the press is posted, so a refused drag leaves no button
// held down.
Outcome drag(ScriptSession& session, const Arguments& arguments) {
    if (arguments.size() < 3 || asciiLowercased(arguments[1]) != "to") return ScriptCommand::wrongUsage();
    auto from = point(arguments[0]);
    if (!from) return platform::fail(from.error());
    auto to = point(arguments[2]);
    if (!to) return platform::fail(to.error());
    auto parsed = options(arguments, 3, true);
    if (!parsed) return platform::fail(parsed.error());
    if (platform::Mouse::pressedButtons()) return platform::fail("a mouse button is down already");

    const double rate = refreshRate(session);
    const double seconds = parsed->over.value_or(0.25);
    // A quarter of a second at 60 frames a second gives 15 steps. A 1 ms drag would round to 0, so
    // at least one step is kept, which also protects the division by `steps` below.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * rate)));
    post(session, pressType(parsed->right), *from, parsed->flags);
    for (int step = 1; step <= steps; ++step) {
        // The clock moves before each drag event, so the first one comes a full frame after the
        // press.
        session.loop().advance(1.0 / rate);
        // Computed from the step number and not by adding up increments, so the last step has t
        // exactly 1. From x 100 to 200 in 15 steps, step 1 gives 106.67, posted as 107, and step
        // 15 gives 200.
        const double t = static_cast<double>(step) / steps;
        post(session, dragType(parsed->right),
             {std::round(from->x + (to->x - from->x) * t), std::round(from->y + (to->y - from->y) * t)}, parsed->flags);
    }
    // The release uses the point as typed, while the drag events before it were rounded to whole
    // points.
    post(session, releaseType(parsed->right), *to, parsed->flags);
    return {};
}

// Prints the alerts that ran since `before`, as the user would have seen them.
void printAlerts(ScriptSession& session, std::size_t before) {
    // `before` is the length of this list taken ahead of the input, so the entries from that index
    // on are the ones the input caused.
    const auto& shown = platform::Alert::shown();
    for (std::size_t i = before; i < shown.size(); ++i)
        session.print("  alert: " + shown[i].messageText + " " + shown[i].informativeText);
}

// A plain press and its release (no modifier keys held) through the mouse's
// delivery, so the global monitors hear a press in another application.
void clickAt(ScriptSession& session, Point at, bool right) {
    const std::size_t alerts = platform::Alert::shown().size();
    // Goes to the mouse directly and not through `post` above, so that press and release are both
    // delivered before the engine settles.
    platform::Mouse::post(pressType(right), at);
    platform::Mouse::post(releaseType(right), at);
    printAlerts(session, alerts);
    session.settleEngine();
}

Outcome click(ScriptSession& session, const Arguments& arguments) {
    if (arguments.empty()) {
        // A bare `click` has no point, so it skips the mouse and reports the press to the event
        // monitors alone.
        platform::EventMonitor::postMouseDown(platform::MouseEventType::leftMouseDown);
        session.settleEngine();
        return {};
    }
    if (arguments[0] == "menubar") {
        if (arguments.size() > 1) return ScriptCommand::wrongUsage();
        auto* icon = MenuBarController::shared().icon();
        // Both a missing icon and an item without a button window end as an empty optional, so a
        // single test covers them.
        auto window = icon ? icon->item().buttonWindow() : std::nullopt;
        if (!window) return platform::fail(std::string("the menu-bar item is not in the menu bar"));
        clickAt(session, {window->frame.midX(), window->frame.midY()}, false);
        return {};
    }
    auto at = point(arguments[0]);
    // The table allows at most two arguments, so a second one can only be "right". An unreadable
    // point gives the usage line here and not the message from `point`.
    if (!at.ok() || (arguments.size() > 1 && arguments[1] != "right")) return ScriptCommand::wrongUsage();
    clickAt(session, *at, arguments.size() > 1);
    return {};
}

// What a key types: the key's own character, or the control character of a named key.
std::string charactersOf(std::string_view combination) {
    // The key is what follows the last plus: "cmd+," gives ",". When the plus is the final
    // character the whole text is kept, so a lone "+" types itself.
    const auto plus = combination.rfind('+');
    std::string_view key =
        plus == std::string_view::npos || plus + 1 == combination.size() ? combination : combination.substr(plus + 1);
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"esc", "\x1b"}, {"escape", "\x1b"}, {"return", "\r"},   {"enter", "\r"},
        {"tab", "\t"},   {"space", " "},     {"delete", "\x7f"},
    };
    for (const auto& [name, characters] : named)
        if (key == name) return std::string(characters);
    // The size is in bytes, so a name missing from the table, or a character outside ASCII, types
    // nothing. The cast to unsigned char is needed because tolower is undefined for negative
    // values.
    return key.size() == 1 ? std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))))
                           : std::string();
}

// Sends modifiers down, key down, key up and modifiers up to the window list, then prints alerts
// and settles once at the end.
Outcome key(ScriptSession& session, const Arguments& arguments) {
    auto combination = KeyCombination::parse(arguments[0]);
    if (!combination) return platform::fail(combination.error());
    platform::DesktopEvent event;
    event.type = Type::keyDown;
    event.keyCode = static_cast<std::uint16_t>(combination->keyCode);
    event.modifierFlags = KeyCombination::eventFlags(combination->modifiers);
    event.characters = charactersOf(arguments[0]);
    auto& list = platform::WindowList::current();
    const std::size_t alerts = platform::Alert::shown().size();
    // The modifiers go down before the key and up after it, as typed.
    auto modifiersChange = [&list](unsigned flags) {
        platform::DesktopEvent change;
        change.type = Type::flagsChanged;
        change.modifierFlags = flags;
        list.post(change);
    };
    if (event.modifierFlags) modifiersChange(event.modifierFlags);
    // A key nobody takes is reported in the output but is not an error, and the key up and
    // modifier release still follow, so no modifier stays down.
    if (!list.post(event)) session.print("  (no window of ours takes keys)");
    event.type = Type::keyUp;
    list.post(event);
    if (event.modifierFlags) modifiersChange(0);
    printAlerts(session, alerts);
    session.settleEngine();
    return {};
}

// Types text into the key window, one key press per character.
Outcome type(ScriptSession& session, const Arguments& arguments) {
    const std::string text = joinedArguments(arguments);
    auto& list = platform::WindowList::current();
    // Goes by code point and not by byte, so a character outside ASCII arrives whole in one key
    // press.
    for (const std::string& character : platform::ui::codePoints(text)) {
        platform::DesktopEvent event;
        event.type = Type::keyDown;
        event.characters = character;
        if (character == " ") event.keyCode = 49;
        // Stops at the first character refused, so a long text without a key window prints the
        // note once.
        if (!list.post(event)) {
            session.print("  (no window of ours takes keys)");
            break;
        }
        event.type = Type::keyUp;
        list.post(event);
    }
    session.settleEngine();
    return {};
}

// Turns the scroll wheel over a point: DY points, positive towards the end.
Outcome scroll(ScriptSession& session, const Arguments& arguments) {
    auto at = point(arguments[0]);
    if (!at.ok()) return ScriptCommand::wrongUsage();
    double points = 0;
    const std::string& text = arguments[1];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(points) || std::fabs(points) > 1e5)
        return platform::fail("'" + text + "' is not a number of points");
    // The pointer moves there first, so the mouse's position agrees with the location the wheel
    // event carries.
    platform::Mouse::post(Type::mouseMoved, *at);
    platform::DesktopEvent event;
    event.type = Type::scrollWheel;
    event.location = *at;
    event.deltaY = points;
    platform::WindowList::current().post(event);
    session.settleEngine();
    return {};
}

// Posts a plain move even while a button is held, where `mouse move` would post a drag.
Outcome hover(ScriptSession& session, const Arguments& arguments) {
    auto at = point(arguments[0]);
    if (!at.ok()) return ScriptCommand::wrongUsage();
    platform::Mouse::post(Type::mouseMoved, *at);
    session.settleEngine();
    return {};
}

Outcome answer(ScriptSession& session, const Arguments& arguments) {
    int button = 0;
    const std::string& text = arguments[0];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), button);
    // Parsing into an int leaves ".5" of "1.5" unread, which the end test refuses. The buttons
    // count from 1 and the return codes from alertFirstButtonReturn, so button 3 becomes that
    // value plus 2.
    if (error != std::errc() || end != text.data() + text.size() || button < 1 || button > 9)
        return platform::fail("an alert's button is 1 to 9, not '" + text + "'");
    // The sheet waiting now, else the next alert.
    const platform::AlertAnswer chosen{platform::alertFirstButtonReturn + button - 1};
    if (!platform::Alert::answerSheet(chosen)) platform::Alert::answerNext(chosen);
    session.settleEngine();
    return {};
}

// Handlers read arguments[0] or more on the strength of the counts given here, so a lower minimum
// needs a check in the handler too. The drag's eight are both points, "to", "right", and "with"
// and "over" with their values.
const ScriptCommand commands[] = {
    ScriptCommand::withSubcommands("mouse", mouseActions, "press, move or release the mouse (MODS like ctrl+opt)"),
    {"drag", "X,Y to X,Y [right] [with MODS] [over SECONDS]", ArgumentCount::between(3, 8), drag,
     "drag with the mouse in steps at the display's refresh rate"},
    {"click", "[menubar | X,Y [right]]", ArgumentCount::between(0, 2), click,
     "click the menu-bar item or a point; alone, a press in another application"},
    {"key", "KEYS", ArgumentCount::exactly(1), key, "type a key for the key window, as esc or cmd+,"},
    {"type", "TEXT", ArgumentCount::atLeast(1), type, "type TEXT into the key window, a key press a character"},
    {"hover", "X,Y", ArgumentCount::exactly(1), hover, "move the pointer to a point"},
    {"scroll", "X,Y POINTS", ArgumentCount::exactly(2), scroll,
     "turn the scroll wheel over a point, POINTS towards the end (negative: back)"},
    {"answer", "BUTTON", ArgumentCount::exactly(1), answer,
     "answer the alert sheet showing, else the next alert, with its button 1, 2, …; unanswered, an alert takes its "
     "first"},
};

}  // namespace

std::span<const ScriptCommand> pointerCommands() { return commands; }

}  // namespace pellucor
