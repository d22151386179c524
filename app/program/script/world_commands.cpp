// The simulated world around the window manager: the session, accessibility
// trust, displays and applications.

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/core/mosaq_controller.h"
#include "app/program/script/display_size.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "layout/unicode_text.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/window_list.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Each of these is a pair of commands, one for either answer.
template <bool locked>
Outcome screenLocked(ScriptSession& session, const Arguments&) {
    // The answer is a template argument, so each instantiation is a plain function with the
    // signature the command table takes, and the words of the command need no parsing.
    session.world().setScreenLocked(locked);
    return {};
}

template <bool asleep>
Outcome systemAsleep(ScriptSession& session, const Arguments&) {
    // System and displays change together, so `sleep` and `wake` leave no state in which only one
    // of them sleeps.
    session.world().setSystemAsleep(asleep);
    session.world().setScreensAsleep(asleep);
    return {};
}

template <bool trusted>
Outcome accessibilityTrusted(ScriptSession& session, const Arguments&) {
    session.world().setTrusted(trusted);
    return {};
}

// How many last words spell a size apart ("1920 1080", "1920 x 1080"); 0
// when they do not.
std::size_t sizeWords(const Arguments& arguments) {
    // "Desk 1920 x 1080" ends in a number with a sign and another number before it, so the answer
    // is 3; "Desk 1920 1080" gives 2. "Desk 2" gives 0, since "Desk" is neither number nor sign,
    // and so stays usable as a name.
    const std::size_t n = arguments.size();
    if (n < 2 || !DisplaySize::looksLikeNumber(arguments.back())) return 0;
    if (DisplaySize::looksLikeNumber(arguments[n - 2])) return 2;
    const std::string_view between = arguments[n - 2];
    const bool sign = between == "x" || between == "X" || between == "\u00D7";
    return n >= 3 && sign && DisplaySize::looksLikeNumber(arguments[n - 3]) ? 3 : 0;
}

// A display's name is bounded as an application's is.
constexpr std::size_t longestDisplayName = 255;

// Refuses misplaced sizes first, then takes the size off the end, checks the name that is left,
// and only then touches the world. A name that matches a disconnected display brings that one back
// with its identifier; any other name makes a new display. Every failure returns before anything
// has changed.
Outcome connect(ScriptSession& session, const Arguments& arguments) {
    // A last word written as a size is the display's size, not its name.
    std::optional<Size> size;
    // Counts the leading words that make up the name: all of them, or one fewer once the last
    // proves to be a size. "Desk 1920x1080" goes from 2 to 1, leaving "Desk".
    std::size_t nameWords = arguments.size();
    // A size written as two words, or three with the sign between, is no
    // name either.
    if (std::size_t words = sizeWords(arguments))
        return platform::fail("'" + joinedArguments(arguments, arguments.size() - words) +
                              "' is not a display size: WxH in points, as 1920x1080");
    // Nor is a size among the name's words, which a typo or a stray word
    // after it would otherwise turn into a name.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (DisplaySize::looksLikeSize(arguments[i]))
            return platform::fail("'" + arguments[i] + "' is not a display's last word: its size comes after its name");
    // Looking like a size is not enough: parse() may still refuse it, and its own message is then
    // passed on instead of the word being taken as a name.
    if (DisplaySize::looksLikeSize(arguments.back())) {
        if (arguments.size() == 1) return platform::fail("a display's name comes before its size");
        auto parsed = DisplaySize::parse(arguments.back());
        if (!parsed) return platform::fail(parsed.error());
        size = *parsed;
        --nameWords;
    }
    const std::string name =
        joinedArguments(Arguments(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(nameWords)));
    // The limit counts bytes, not characters, so a letter that takes two bytes in UTF-8 counts
    // twice. An empty name is possible when the argument itself is empty.
    if (name.empty() || name.size() > longestDisplayName) return platform::fail("a display's name has 1 to 255 bytes");
    if (showsNothing(name)) return platform::fail("a display's name shows nothing");
    if (const auto* same = session.findDisplay(name))
        return platform::fail("display '" + same->name + "' is connected already");
    // A reference to the session's own list, so that erasing an entry below also takes it off the
    // session's record of disconnected displays.
    auto& gone = session.disconnectedDisplays();
    const auto& connected = session.world().displays();
    // A display goes right of the others unless it comes back to a place
    // that is free.
    double right = 0;
    // The right edge of the rightmost display: with edges at 1920 and 3840 the next one starts at
    // 3840. With none connected it stays 0.
    for (const auto& d : connected)
        right = std::max(right, d.frame.maxX());
    // Both sides are reduced by lookAlikeName before they are compared, so a display comes back
    // under any spelling with the same key, and keeps its stored name rather than the one typed.
    const std::string key = lookAlikeName(name);
    auto found = std::find_if(gone.begin(), gone.end(), [&](const auto& d) { return lookAlikeName(d.name) == key; });
    if (found != gone.end()) {
        // Copied before the erase, which invalidates the iterator.
        platform::DisplayConfig display = *found;
        gone.erase(found);
        const Size back = size.value_or(display.frame.size);
        const Rect place(display.frame.origin, back);
        // Tested with the size it will have, not the one it had. A display once at 0 and 1920
        // wide, with a neighbour from 1920 to 3840, would overlap that neighbour when it returns
        // 2560 wide, so it goes to 3840 instead.
        const bool taken =
            std::any_of(connected.begin(), connected.end(), [&](const auto& d) { return d.frame.intersects(place); });
        // Connected again at another size or place: the same display, set to it.
        if (size || taken)
            display = DisplaySize::display(display.id, display.name, taken ? Point(right, 0) : display.frame.origin,
                                           back, display.builtIn);
        // With no size given and its old place free, the stored configuration goes back exactly as
        // it was.
        session.world().connectDisplay(display);
        return {};
    }
    // A new display, under an identifier none had.
    platform::DisplayID id = 1;
    // One above the highest identifier among connected and disconnected displays: with 1 and 2
    // connected and 3 disconnected, the new one gets 4. Leaving out the disconnected ones would
    // let a returning display share an identifier with a new one.
    for (const auto& d : connected)
        id = std::max(id, d.id + 1);
    for (const auto& d : gone)
        id = std::max(id, d.id + 1);
    session.world().connectDisplay(
        DisplaySize::display(id, name, {right, 0}, size.value_or(DisplaySize::connectedDefault)));
    return {};
}

Outcome disconnect(ScriptSession& session, const Arguments& arguments) {
    const std::string name = joinedArguments(arguments);
    const platform::DisplayConfig* display = session.findDisplay(name);
    if (!display) return platform::fail("no display named '" + name + "'");
    // The whole configuration is kept before the display goes, because connect() later takes its
    // identifier, place and size from this list.
    session.disconnectedDisplays().push_back(*display);
    session.world().disconnectDisplay(display->id);
    return {};
}

// The words are joined into one name, so an application whose name has spaces needs no quoting.
Outcome front(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(joinedArguments(arguments));
    if (!app) return platform::fail("no application named '" + joinedArguments(arguments) + "'");
    session.world().activate(app->processIdentifier());
    return {};
}

Outcome quitApp(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(joinedArguments(arguments));
    if (!app) return platform::fail("no application named '" + joinedArguments(arguments) + "'");
    // Acts on the process, not the name: the lookup only yields the identifier that is ended.
    session.world().terminate(app->processIdentifier());
    return {};
}

// A name as the file manager would take it.
constexpr std::size_t longestApplicationName = 255;

// Takes exactly two arguments, so a name with spaces must arrive as one argument here, unlike in
// `front` or `quit-app`. The checks come first, then the bundle, then the running copy, then the
// controller; if the bundle cannot be read or written, the running application keeps its old name.
Outcome renameApp(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(arguments[0]);
    if (!app) return platform::fail("no application named '" + arguments[0] + "'");
    const std::string& name = arguments[1];
    if (name.empty() || name.size() > longestApplicationName)
        return platform::fail("an application's name has 1 to 255 bytes");
    if (showsNothing(name)) return platform::fail("an application's name shows nothing");
    // The script finds applications by name: two of one name would be one.
    if (auto other = session.findApplication(name); other && other != app)
        return platform::fail("another running application is named '" +
                              other->localizedName().value_or(other->bundleIdentifier().value_or(name)) + "'");
    // Its bundle first, so what reads the name from there agrees.
    if (const auto identifier = app->bundleIdentifier()) {
        // An application without an identifier, or without a known location, has no bundle to
        // change, and only its running copy is renamed.
        if (const auto url = session.world().applicationURL(*identifier)) {
            const auto path = platform::pathFromFileURL(*url);
            auto bundle = path ? platform::ApplicationBundle::open(*path) : std::nullopt;
            if (!bundle)
                return platform::fail("cannot read the bundle of " + app->localizedName().value_or(*identifier));
            platform::PropertyDictionary info = bundle->infoDictionary();
            // The rest of the dictionary is carried over. The display name is replaced only where
            // the bundle already has one, since it would otherwise go on showing the old name;
            // none is added.
            info["CFBundleName"] = platform::PropertyValue(name);
            if (info.contains("CFBundleDisplayName")) info["CFBundleDisplayName"] = platform::PropertyValue(name);
            if (!platform::writeApplicationBundle(*path, info))
                return platform::fail("cannot write the bundle at " + *path);
        }
    }
    session.world().renameApplication(app->processIdentifier(), name);
    // No notification tells of a new name: what shows the front application
    // reads it again now.
    auto& controller = session.controller();
    // Only the front application needs this, and there may be none; the process identifier
    // decides, as the name has just changed.
    if (controller.frontApp() && controller.frontApp()->pid == app->processIdentifier()) {
        controller.updateFrontApp(app);
        controller.refresh();
    }
    return {};
}

// Goes by owner process and leaves out windows with a delegate, which are this program's own. An
// application without windows is no failure: the line then says 0 windows.
Outcome recreate(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(joinedArguments(arguments));
    if (!app) return platform::fail("no application named '" + joinedArguments(arguments) + "'");
    auto& list = platform::WindowList::current();
    int count = 0;
    for (const auto& window : list.snapshot(true)) {
        if (window.ownerPID != app->processIdentifier() || window.delegate) continue;
        list.recreate(window.number);
        ++count;
    }
    session.print(app->localizedName().value_or(joinedArguments(arguments)) + " closed and reopened " +
                  std::to_string(count) + (count == 1 ? " window" : " windows"));
    return {};
}

Outcome loginApproval(ScriptSession& session, const Arguments& arguments) {
    // The match is exact, so "On" counts as wrong usage. Reading arguments[0] relies on the table
    // asking for exactly one argument.
    if (arguments[0] != "on" && arguments[0] != "off") return ScriptCommand::wrongUsage();
    session.world().requireLoginItemApproval(arguments[0] == "on");
    return {};
}

Outcome approveLogin(ScriptSession& session, const Arguments&) {
    // The world says whether an item was waiting, so approving with none pending fails instead of
    // passing silently.
    if (!session.world().approveLoginItem()) return platform::fail("no login item waits for approval");
    return {};
}

// Handlers that read arguments by index or call back() count on the minimum given here. Names of
// several words work where the count is atLeast(1), because those handlers join the words.
const ScriptCommand commands[] = {
    {"lock", "", ArgumentCount::none, screenLocked<true>, "lock the screen"},
    {"unlock", "", ArgumentCount::none, screenLocked<false>, "unlock the screen"},
    {"sleep", "", ArgumentCount::none, systemAsleep<true>, "put the system and its displays to sleep"},
    {"wake", "", ArgumentCount::none, systemAsleep<false>, "wake the system and its displays"},
    {"grant", "", ArgumentCount::none, accessibilityTrusted<true>, "grant accessibility trust"},
    {"revoke", "", ArgumentCount::none, accessibilityTrusted<false>, "revoke accessibility trust"},
    {"connect", "DISPLAY [WxH]", ArgumentCount::atLeast(1), connect,
     "connect a display again, or a new one of that name (1920x1080 unless a size in points is given)"},
    {"disconnect", "DISPLAY", ArgumentCount::atLeast(1), disconnect, "disconnect a display"},
    {"front", "APP", ArgumentCount::atLeast(1), front, "bring an application to the front"},
    {"quit-app", "APP", ArgumentCount::atLeast(1), quitApp, "quit an application"},
    {"rename-app", "APP NAME", ArgumentCount::exactly(2), renameApp,
     "rename an application's bundle and its running copy"},
    {"recreate", "APP", ArgumentCount::atLeast(1), recreate,
     "have an application close and reopen its windows (same numbers, new generation)"},
    {"login-approval", "on|off", ArgumentCount::exactly(1), loginApproval,
     "make a new login item wait for approval in System Settings"},
    {"approve-login", "", ArgumentCount::none, approveLogin, "approve the waiting login item in System Settings"},
};

}  // namespace

std::span<const ScriptCommand> worldCommands() { return commands; }

}  // namespace pellucor
