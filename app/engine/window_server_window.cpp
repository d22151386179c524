/*
 * Turns the window server's property dictionaries into WindowServerWindow values and answers
 * queries over them. fromDescription is the single gate: list and describe pass each dictionary
 * through it and drop what it rejects, and atPoint and visibleStageStrips then work through the
 * on-screen list in the order it came. No window is cached, so two queries in a row may see
 * different windows. Stage Manager's settings come from the given storage, where a value of an
 * unexpected type is treated as absent.
 */
#include "app/engine/window_server_window.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_server.h"

namespace pellucor {

namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

// The pointer leads into the dictionary, so it is valid only while that entry lives. Null means a
// missing key, which the readers below accept.
const PropertyValue* find(const PropertyDictionary& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? nullptr : &it->second;
}

// An integer that is stored as one, not a real that happens to be whole.
std::optional<std::int64_t> integer(const PropertyValue* value) {
    if (!value) return std::nullopt;
    if (auto i = value->asInteger()) return *i;
    return std::nullopt;
}

// A number of either kind; a Boolean is not one here.
std::optional<double> real(const PropertyValue* value) {
    if (!value) return std::nullopt;
    // Infinities and NaN are turned down here, as they would upset later comparisons of edges and
    // distances.
    if (auto d = value->asReal(); d && std::isfinite(*d)) return *d;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    return std::nullopt;
}

// The window server's bounds are top-left.
std::optional<TopLeftRect> boundsOf(const PropertyValue* value) {
    if (!value) return std::nullopt;
    auto d = value->asDictionary();
    if (!d) return std::nullopt;
    double parts[4];
    const char* keys[] = {"X", "Y", "Width", "Height"};
    // One missing or mistyped part discards the whole rectangle, so a partly filled one is never
    // returned.
    for (int i = 0; i < 4; ++i) {
        auto number = real(find(*d, keys[i]));
        if (!number) return std::nullopt;
        parts[i] = *number;
    }
    return TopLeftRect(parts[0], parts[1], parts[2], parts[3]);
}

constexpr unsigned excludeDesktop = platform::WindowListOption::excludeDesktopElements;
constexpr unsigned onScreenOnly = platform::WindowListOption::onScreenOnly;

// Returns whether a Boolean was stored and leaves value untouched otherwise, so the caller's
// initial value stands. A stored number or text counts as absent.
bool boolean(platform::PreferencesStorage& storage, const char* key, const char* domain, bool& value) {
    auto v = storage.copyAppValue(key, domain);
    if (!v) return false;
    auto b = v->asBool();
    if (!b) return false;
    value = *b;
    return true;
}

}  // namespace

std::optional<WindowServerWindow> WindowServerWindow::fromDescription(const PropertyDictionary& info) {
    auto number = integer(find(info, platform::kWindowNumber));
    auto owner = integer(find(info, platform::kWindowOwnerPID));
    // The ranges are checked before the casts narrow the numbers: 4294967338 would otherwise be
    // cut to 42 and name a different window.
    if (!number || *number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (!owner || *owner < std::numeric_limits<std::int32_t>::min() ||
        *owner > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    WindowServerWindow w;
    w.windowID = static_cast<std::uint32_t>(*number);
    w.pid = static_cast<std::int32_t>(*owner);
    // From here on a bad entry costs only its own field. Unreadable bounds become an empty
    // rectangle at the origin, and the window is kept.
    w.bounds = boundsOf(find(info, platform::kWindowBounds)).value_or(TopLeftRect(0, 0, 0, 0));
    w.level = integer(find(info, platform::kWindowLayer)).value_or(0);
    // A value of another type leaves the member's default: not on screen here, and no owner name
    // below.
    if (auto on = find(info, platform::kWindowIsOnscreen); on && on->asBool()) w.onScreen = *on->asBool();
    if (auto name = find(info, platform::kWindowOwnerName); name && name->asString()) w.ownerName = *name->asString();
    w.alpha = real(find(info, platform::kWindowAlpha)).value_or(1.0);
    return w;
}

// An unanswered request gives an empty vector, so callers can't tell it from there being no
// windows. The order of the descriptions is kept, and atPoint depends on it.
std::vector<WindowServerWindow> WindowServerWindow::list(unsigned options) {
    std::vector<WindowServerWindow> out;
    auto descriptions = platform::copyWindowListDescriptions(options);
    if (!descriptions) return out;
    for (const auto& d : *descriptions)
        if (auto w = fromDescription(d)) out.push_back(*w);
    return out;
}

std::vector<WindowServerWindow> WindowServerWindow::allWindows() { return list(excludeDesktop); }

std::vector<WindowServerWindow> WindowServerWindow::onScreenWindows() { return list(onScreenOnly | excludeDesktop); }

// A requested number without an accepted description has no entry in the map, so callers must look
// each one up rather than assume it is there.
std::map<std::uint32_t, WindowServerWindow> WindowServerWindow::describe(const std::vector<std::uint32_t>& windows) {
    std::map<std::uint32_t, WindowServerWindow> out;
    if (windows.empty()) return out;
    auto descriptions = platform::copyWindowDescriptions(windows);
    if (!descriptions) return out;
    for (const auto& d : *descriptions)
        if (auto w = fromDescription(d)) out.try_emplace(w->windowID, *w);
    return out;
}

std::optional<WindowServerWindow> WindowServerWindow::atPoint(TopLeftPoint point) {
    const std::int32_t self = ::getpid();
    // Taking the first match gives the front-most window because the list runs from front to back.
    // This process's own windows are skipped, not treated as cover, so a window behind one of them
    // can still be the answer.
    for (const auto& w : onScreenWindows())
        if (w.level == 0 && w.pid != self && w.bounds.containsInclusive(point)) return w;
    return std::nullopt;
}

bool WindowServerWindow::isOtherApp(std::int32_t pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    auto& desktop = platform::Desktop::current();
    auto app = desktop.application(pid);
    auto ours = desktop.bundleIdentifier();
    // Whatever can't be compared counts as another application: a process the desktop doesn't
    // know, one without a bundle identifier, or a missing identifier of our own.
    if (!app || !app->bundleIdentifier() || !ours) return true;
    return *app->bundleIdentifier() != *ours;
}

bool WindowServerWindow::stageManagerEnabled(platform::PreferencesStorage& storage) {
    // Re-read, so a change made in the system's settings is seen.
    storage.appSynchronize("com.apple.WindowManager");
    bool enabled = false;
    // A missing or mistyped setting means off.
    return boolean(storage, "GloballyEnabled", "com.apple.WindowManager", enabled) && enabled;
}

// A missing or mistyped setting means shown, the opposite default to stageManagerEnabled.
// visibleStageStrips calls that one first, and its synchronizing covers the domain read here.
bool WindowServerWindow::stageStripShown(platform::PreferencesStorage& storage) {
    bool hides = false;
    if (!boolean(storage, "AutoHide", "com.apple.WindowManager", hides)) return true;
    return !hides;
}

bool WindowServerWindow::stageStripOnRight(platform::PreferencesStorage& storage, bool rightToLeftLanguage) {
    auto value = storage.copyAppValue("orientation", "com.apple.dock");
    auto text = value ? value->asString() : nullptr;
    // The strip gives way to a Dock on the left.
    if (text && *text == "left") return true;
    // A Dock on the right sends the strip left even in a right-to-left language. With the Dock
    // elsewhere, or no side stored, the language decides.
    if (text && *text == "right") return false;
    return rightToLeftLanguage;
}

bool currentLanguageIsRightToLeft() {
    static const char* const rightToLeft[] = {"ar", "he", "iw", "fa", "ur", "yi", "ps", "sd", "ug", "ckb", "dv"};
    // The first variable that is set and not empty decides alone; the later ones aren't consulted.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string language(value);
        // Keeps what precedes the first separator: "ar_EG.UTF-8" gives "ar" and the list "he:en"
        // gives "he". Without a separator the whole text is kept.
        language = language.substr(0, language.find_first_of(":_.@-"));
        if (language == "C" || language == "POSIX") return false;
        for (const char* code : rightToLeft)
            if (language == code) return true;
        return false;
    }
    return false;
}

// Assigns each on-screen Stage Manager window to the screen whose strip edge is nearest, then
// reports the screens that were given at least two.
std::map<int, StageStrip> visibleStageStrips(const std::vector<Rect>& screens, const SpaceFlip& flip,
                                             platform::PreferencesStorage& storage, bool rightToLeftLanguage) {
    std::map<int, StageStrip> out;
    if (!WindowServerWindow::stageManagerEnabled(storage) || !WindowServerWindow::stageStripShown(storage)) return out;
    bool right = WindowServerWindow::stageStripOnRight(storage, rightToLeftLanguage);
    std::vector<int> counts(screens.size(), 0);
    for (const auto& w : WindowServerWindow::onScreenWindows()) {
        if (w.ownerName != stageManagerOwnerName) continue;
        // The screens are bottom-left, so the bounds are flipped first: at a flip height of 1000,
        // a window 100 high at top-left y 600 gets minY 300.
        const Rect r = flip.bottomLeft(w.bounds);
        std::optional<std::size_t> chosen;
        double best = 0;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const Rect& s = screens[i];
            // The window must fit between the screen's bottom and top edges. Its horizontal
            // position isn't a condition and only enters through the distance.
            if (!(s.minY() <= r.minY() && s.maxY() >= r.maxY())) continue;
            double distance = right ? std::abs(s.maxX() - r.maxX()) : std::abs(s.minX() - r.minX());
            // The strict comparison lets the earlier screen win a tie.
            if (!chosen || distance < best) {
                chosen = i;
                best = distance;
            }
        }
        if (!chosen) continue;
        // Screens with the same frame share the window, as the frames are what is compared.
        for (std::size_t i = 0; i < screens.size(); ++i)
            if (screens[i] == screens[*chosen]) ++counts[i];
    }
    // A single window isn't taken for a strip. The counts run parallel to the screens, so the
    // map's keys are indices into the caller's vector.
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (counts[i] > 1)
            out[static_cast<int>(i)] =
                StageStrip{right ? StageStrip::Side::right : StageStrip::Side::left, StageStrip::standardSize};
    return out;
}

}  // namespace pellucor
