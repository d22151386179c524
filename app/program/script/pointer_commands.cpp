// The pointer and the keyboard of this application: clicks on the menu-bar
// item or anywhere on the screens, keys for the key window, and hovering.
// Points are in the screens' space (bottom-left origin), as frames print.

#include <charconv>
#include <cmath>

#include "app/menubar/menu_bar_controller.h"
#include "app/program/script/key_combination.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/alert.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/hot_key_service.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;
using Type = platform::DesktopEvent::Type;

std::optional<double> number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Point> point(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto x = number(std::string_view(text).substr(0, comma));
    auto y = number(std::string_view(text).substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// Prints the alerts that ran since `before`, as the user would have seen them.
void printAlerts(ScriptSession& session, std::size_t before) {
    const auto& shown = platform::Alert::shown();
    for (std::size_t i = before; i < shown.size(); ++i)
        session.print("  alert: " + shown[i].messageText + " " + shown[i].informativeText);
}

// A press and its release; a press that no window of ours took is one in
// another application, which the global monitors hear.
void clickAt(ScriptSession& session, Point at, bool right) {
    auto& list = platform::WindowList::current();
    const std::size_t alerts = platform::Alert::shown().size();
    platform::DesktopEvent event;
    event.type = right ? Type::rightMouseDown : Type::leftMouseDown;
    event.location = at;
    if (!list.post(event))
        platform::EventMonitor::postMouseDown(right ? platform::MouseEventType::rightMouseDown
                                                    : platform::MouseEventType::leftMouseDown);
    event.type = right ? Type::rightMouseUp : Type::leftMouseUp;
    list.post(event);
    printAlerts(session, alerts);
    session.settleEngine();
}

Outcome click(ScriptSession& session, const Arguments& arguments) {
    if (arguments.empty()) {
        platform::EventMonitor::postMouseDown(platform::MouseEventType::leftMouseDown);
        session.settleEngine();
        return {};
    }
    if (arguments[0] == "menubar") {
        if (arguments.size() > 1) return ScriptCommand::wrongUsage();
        auto* icon = MenuBarController::shared().icon();
        auto window = icon ? icon->item().buttonWindow() : std::nullopt;
        if (!window) return platform::fail(std::string("the menu-bar item is not in the menu bar"));
        clickAt(session, {window->frame.midX(), window->frame.midY()}, false);
        return {};
    }
    auto at = point(arguments[0]);
    if (!at || (arguments.size() > 1 && arguments[1] != "right")) return ScriptCommand::wrongUsage();
    clickAt(session, *at, arguments.size() > 1);
    return {};
}

// What a key types: the key's own character, or the control character of a named key.
std::string charactersOf(std::string_view combination) {
    const auto plus = combination.rfind('+');
    std::string_view key =
        plus == std::string_view::npos || plus + 1 == combination.size() ? combination : combination.substr(plus + 1);
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"esc", "\x1b"}, {"escape", "\x1b"}, {"return", "\r"},   {"enter", "\r"},
        {"tab", "\t"},   {"space", " "},     {"delete", "\x7f"},
    };
    for (const auto& [name, characters] : named)
        if (key == name) return std::string(characters);
    return key.size() == 1 ? std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))))
                           : std::string();
}

Outcome key(ScriptSession& session, const Arguments& arguments) {
    auto combination = KeyCombination::parse(arguments[0]);
    if (!combination) return platform::fail(combination.error());
    static const std::pair<std::uint32_t, unsigned> flags[] = {
        {platform::cmdKey, platform::DesktopEvent::commandFlag},
        {platform::shiftKey, platform::DesktopEvent::shiftFlag},
        {platform::optionKey, platform::DesktopEvent::optionFlag},
        {platform::controlKey, platform::DesktopEvent::controlFlag},
    };
    platform::DesktopEvent event;
    event.type = Type::keyDown;
    event.keyCode = static_cast<std::uint16_t>(combination->keyCode);
    for (const auto& [carbon, flag] : flags)
        if (combination->modifiers & carbon) event.modifierFlags |= flag;
    event.characters = charactersOf(arguments[0]);
    auto& list = platform::WindowList::current();
    const std::size_t alerts = platform::Alert::shown().size();
    if (!list.post(event)) session.print("  (no window of ours takes keys)");
    event.type = Type::keyUp;
    list.post(event);
    printAlerts(session, alerts);
    session.settleEngine();
    return {};
}

Outcome hover(ScriptSession& session, const Arguments& arguments) {
    auto at = point(arguments[0]);
    if (!at) return ScriptCommand::wrongUsage();
    platform::DesktopEvent event;
    event.type = Type::mouseMoved;
    event.location = *at;
    platform::WindowList::current().post(event);
    session.settleEngine();
    return {};
}

Outcome answer(ScriptSession&, const Arguments& arguments) {
    int button = 0;
    const std::string& text = arguments[0];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), button);
    if (error != std::errc() || end != text.data() + text.size() || button < 1 || button > 9)
        return platform::fail("an alert's button is 1 to 9, not '" + text + "'");
    platform::Alert::answerNext({platform::alertFirstButtonReturn + button - 1});
    return {};
}

const ScriptCommand commands[] = {
    {"click", "[menubar | X,Y [right]]", ArgumentCount::between(0, 2), click,
     "click the menu-bar item or a point; alone, a press in another application"},
    {"key", "KEYS", ArgumentCount::exactly(1), key, "type a key for the key window, as esc or cmd+,"},
    {"hover", "X,Y", ArgumentCount::exactly(1), hover, "move the pointer to a point"},
    {"answer", "BUTTON", ArgumentCount::exactly(1), answer,
     "answer the next alert with its button 1, 2, …; unanswered, an alert takes its first"},
};

}  // namespace

std::span<const ScriptCommand> pointerCommands() { return commands; }

}  // namespace pellucor
