#include "app/program/script/mosaq_script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <map>
#include <sstream>
#include <tuple>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/program/script/default_applications.h"
#include "app/program/script/window_listing.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/hot_key_service.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/uuid.h"
#include "platform/render/screen_picture.h"

namespace pellucor {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const std::map<std::string, std::uint32_t>& keyCodes() {
    static const std::map<std::string, std::uint32_t> codes = [] {
        std::map<std::string, std::uint32_t> m = {
            {"a", 0},        {"s", 1},          {"d", 2},
            {"f", 3},        {"h", 4},          {"g", 5},
            {"z", 6},        {"x", 7},          {"c", 8},
            {"v", 9},        {"b", 11},         {"q", 12},
            {"w", 13},       {"e", 14},         {"r", 15},
            {"y", 16},       {"t", 17},         {"1", 18},
            {"2", 19},       {"3", 20},         {"4", 21},
            {"6", 22},       {"5", 23},         {"=", 24},
            {"9", 25},       {"7", 26},         {"-", 27},
            {"8", 28},       {"0", 29},         {"]", 30},
            {"o", 31},       {"u", 32},         {"[", 33},
            {"i", 34},       {"p", 35},         {"return", 36},
            {"enter", 36},   {"l", 37},         {"j", 38},
            {"'", 39},       {"k", 40},         {";", 41},
            {"\\", 42},      {",", 43},         {"/", 44},
            {"n", 45},       {"m", 46},         {".", 47},
            {"tab", 48},     {"space", 49},     {"`", 50},
            {"delete", 51},  {"escape", 53},    {"esc", 53},
            {"left", 123},   {"right", 124},    {"down", 125},
            {"up", 126},     {"home", 115},     {"end", 119},
            {"pageup", 116}, {"pagedown", 121}, {"forwarddelete", 117},
        };
        const std::uint32_t f[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int i = 0; i < 20; ++i)
            m["f" + std::to_string(i + 1)] = f[i];
        return m;
    }();
    return codes;
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

std::string rectText(const Rect& r) {
    auto n = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    return n(r.minX()) + "," + n(r.minY()) + " " + n(r.width()) + "\u00D7" + n(r.height());
}

}  // namespace

MosaqScript::MosaqScript(platform::VirtualMainLoop& loop, Print out, Print error)
    : loop_(loop), out_(std::move(out)), error_(std::move(error)) {}

void MosaqScript::buildDefaultWorld(platform::Desktop& world) {
    world.connectDisplay(
        platform::DisplayConfig(1, "Built-in Retina Display", {0, 0, 1512, 982}, {0, 0, 1512, 944}, true));
    world.connectDisplay(platform::DisplayConfig(2, "Studio Display", {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415}));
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
}

std::optional<std::vector<std::string>> MosaqScript::split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            auto close = line.find('"', i + 1);
            if (close == std::string::npos) return std::nullopt;
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<MosaqScript::Combination> MosaqScript::parseCombination(const std::string& text) {
    Combination combination;
    std::string rest = lower(text);
    std::optional<std::uint32_t> key;
    std::size_t start = 0;
    while (start <= rest.size()) {
        // A "+" right after another separator, or at the end, is the plus key's
        // place; we have none, so it is an error like any unknown part.
        std::size_t plus = rest.find('+', start);
        std::string part = rest.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (part.empty() || key) return std::nullopt;
        if (part == "ctrl" || part == "control" || part == "⌃")
            combination.modifiers |= platform::controlKey;
        else if (part == "opt" || part == "option" || part == "alt" || part == "⌥")
            combination.modifiers |= platform::optionKey;
        else if (part == "shift" || part == "⇧")
            combination.modifiers |= platform::shiftKey;
        else if (part == "cmd" || part == "command" || part == "⌘")
            combination.modifiers |= platform::cmdKey;
        else if (auto it = keyCodes().find(part); it != keyCodes().end())
            key = it->second;
        else
            return std::nullopt;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    if (!key) return std::nullopt;
    combination.keyCode = *key;
    return combination;
}

std::optional<double> MosaqScript::parseDuration(const std::string& text) {
    std::string number = text;
    double scale = 1;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
        scale = 0.001;
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    }
    if (number.empty()) return std::nullopt;
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return std::nullopt;
    try {
        std::size_t used = 0;
        double value = std::stod(number, &used);
        if (used != number.size() || !std::isfinite(value)) return std::nullopt;
        return value * scale;
    } catch (...) {
        return std::nullopt;
    }
}

std::string MosaqScript::describe(const MosaqState& s) {
    std::ostringstream out;
    out << "state: " << s.statusText() << "\n";
    out << "  enabled " << yesNo(s.isEnabled) << ", accessibility " << yesNo(s.hasAccessibility) << ", locked "
        << yesNo(s.isLocked) << ", Stage Manager " << yesNo(s.stageManagerOn) << "\n";
    out << "  displays:";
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
    return out.str();
}

void MosaqScript::fail(int lineNumber, const std::string& message) {
    error_("line " + std::to_string(lineNumber) + ": " + message);
}

void MosaqScript::flush() {
    loop_.drain();
    // A marker of our own on the bus: once it is back, every post made before
    // it has been delivered.
    const std::string object = std::to_string(::getpid()) + "." + std::to_string(++flushes_);
    bool back = false;
    auto& bus = platform::distributedNotificationCenter();
    auto token = bus.addObserver("app.ostermere.mosaq.script.flush", object, [&](const auto&) { back = true; });
    bus.post("app.ostermere.mosaq.script.flush", object);
    loop_.runUntil([&] { return back; }, std::chrono::milliseconds(2000));
    bus.removeObserver(token);
    loop_.drain();
}

platform::RunningApplicationPtr MosaqScript::findApplication(const std::string& name) const {
    for (const auto& app : platform::Desktop::current().runningApplications()) {
        if ((app->localizedName() && lower(*app->localizedName()) == lower(name)) ||
            (app->bundleIdentifier() && *app->bundleIdentifier() == name))
            return app;
    }
    return nullptr;
}

const platform::DisplayConfig* MosaqScript::findDisplay(const std::string& name) const {
    for (const auto& d : platform::Desktop::current().displays())
        if (lower(d.name) == lower(name) || std::to_string(d.id) == name) return &d;
    return nullptr;
}

void MosaqScript::runAll(std::istream& in) {
    std::string line;
    int number = 0;
    while (!quit_ && std::getline(in, line))
        run(line, ++number);
}

bool MosaqScript::run(const std::string& line, int lineNumber) {
    if (quit_) return false;
    auto hash = line.find('#');
    std::string text = line.substr(0, hash);
    auto words = split(text);
    if (!words) {
        fail(lineNumber, "unclosed quote");
        return true;
    }
    if (words->empty()) return true;
    out_("> " + text.substr(text.find_first_not_of(" \t"),
                            text.find_last_not_of(" \t\r") - text.find_first_not_of(" \t") + 1));
    platform::Desktop& world = platform::Desktop::current();
    const std::string command = lower((*words)[0]);
    const std::vector<std::string> args(words->begin() + 1, words->end());
    auto joined = [&args](std::size_t from) {
        std::string s;
        for (std::size_t i = from; i < args.size(); ++i)
            s += (i > from ? " " : "") + args[i];
        return s;
    };
    auto expectArgs = [&](std::size_t count, const std::string& usage) {
        if (args.size() == count) return true;
        fail(lineNumber, "usage: " + usage);
        return false;
    };

    if (command == "press" || command == "take" || command == "release") {
        if (args.empty() || (command != "take" && args.size() != 1)) {
            fail(lineNumber, "usage: " + command + " KEYS" + (command == "take" ? " [OWNER]" : ""));
            return true;
        }
        auto combination = parseCombination(args[0]);
        if (!combination) {
            fail(lineNumber, "unknown key combination '" + args[0] + "'");
            return true;
        }
        if (command == "press") {
            if (!world.pressHotKey(combination->keyCode, combination->modifiers))
                out_("  (no hot key of ours on " + args[0] + ")");
        } else if (command == "take") {
            std::string owner = args.size() > 1 ? joined(1) : "another app";
            world.takeHotKey(combination->keyCode, combination->modifiers, owner);
            out_("  " + owner + " holds " + args[0]);
        } else {
            world.releaseHotKey(combination->keyCode, combination->modifiers);
        }
    } else if (command == "lock" || command == "unlock") {
        if (!expectArgs(0, command)) return true;
        world.setScreenLocked(command == "lock");
    } else if (command == "sleep" || command == "wake") {
        if (!expectArgs(0, command)) return true;
        world.setSystemAsleep(command == "sleep");
        world.setScreensAsleep(command == "sleep");
    } else if (command == "connect" || command == "disconnect") {
        if (args.empty()) {
            fail(lineNumber, "usage: " + command + " DISPLAY");
            return true;
        }
        std::string name = joined(0);
        if (command == "disconnect") {
            const platform::DisplayConfig* d = findDisplay(name);
            if (!d) {
                fail(lineNumber, "no display named '" + name + "'");
                return true;
            }
            gone_.push_back(*d);
            world.disconnectDisplay(d->id);
        } else {
            if (findDisplay(name)) {
                fail(lineNumber, "display '" + name + "' is connected already");
                return true;
            }
            auto it =
                std::find_if(gone_.begin(), gone_.end(), [&](const auto& d) { return lower(d.name) == lower(name); });
            if (it != gone_.end()) {
                platform::DisplayConfig d = *it;
                gone_.erase(it);
                world.connectDisplay(d);
            } else {
                double right = 0;
                platform::DisplayID id = 1;
                for (const auto& d : world.displays()) {
                    right = std::max(right, d.frame.maxX());
                    id = std::max(id, d.id + 1);
                }
                for (const auto& d : gone_)
                    id = std::max(id, d.id + 1);
                world.connectDisplay(platform::DisplayConfig(id, name, {right, 0, 1920, 1080}, {right, 0, 1920, 1055}));
            }
        }
    } else if (command == "grant" || command == "revoke") {
        if (!expectArgs(0, command)) return true;
        world.setTrusted(command == "grant");
    } else if (command == "front" || command == "quit-app") {
        if (args.empty()) {
            fail(lineNumber, "usage: " + command + " APP");
            return true;
        }
        auto app = findApplication(joined(0));
        if (!app) {
            fail(lineNumber, "no application named '" + joined(0) + "'");
            return true;
        }
        if (command == "front")
            world.activate(app->processIdentifier());
        else
            world.terminate(app->processIdentifier());
    } else if (command == "layout") {
        // layout NAME on DISPLAY [restores]
        bool restores = !args.empty() && lower(args.back()) == "restores";
        std::size_t end = args.size() - (restores ? 1 : 0);
        if (end != 3 || lower(args[1]) != "on") {
            fail(lineNumber, "usage: layout NAME on DISPLAY [restores]");
            return true;
        }
        const platform::DisplayConfig* d = findDisplay(args[2]);
        if (!d) {
            fail(lineNumber, "no display named '" + args[2] + "'");
            return true;
        }
        MosaqController& controller = MosaqController::shared();
        SavedLayout layout;
        layout.id = platform::UUID::random().uuidString();
        layout.name = args[0];
        layout.display = LayoutDisplay{*platform::displayUUIDString(d->id), d->name, d->frame, d->visibleFrame};
        if (auto front = controller.currentState().frontApp)
            layout.windows.push_back(LayoutWindow{front->bundleID, front->name, std::nullopt, d->visibleFrame, 0});
        layout.savedAt = platform::Date::now().timeIntervalSinceReferenceDate();
        MosaqPreferences& preferences = controller.preferences();
        // The layout of that name is replaced, so a script can run again.
        std::vector<std::string> same;
        for (const auto& existing : preferences.layouts())
            if (existing.name == layout.name) same.push_back(existing.id);
        for (const auto& id : same)
            preferences.deleteLayout(id);
        preferences.addLayout(layout);
        if (restores) preferences.setRestoresOnConnect(layout.id, true);
        controller.refresh();
        controller.engine().preferencesChanged(MosaqPreferenceChange::layouts, preferences);
    } else if (command == "wait") {
        if (!expectArgs(1, "wait SECONDS")) return true;
        auto seconds = parseDuration(args[0]);
        if (!seconds) {
            fail(lineNumber, "not a duration: '" + args[0] + "'");
            return true;
        }
        flush();
        loop_.advance(*seconds);
    } else if (command == "windows") {
        if (!expectArgs(0, "windows")) return true;
        out_(windowListing(platform::WindowList::current()));
    } else if (command == "state") {
        if (!expectArgs(0, "state")) return true;
        flush();
        out_(describe(MosaqController::shared().currentState()));
    } else if (command == "log") {
        if (!expectArgs(0, "log")) return true;
        flush();
        auto stub = std::dynamic_pointer_cast<MosaqStubEngine>(MosaqController::shared().enginePointer());
        out_("engine log:");
        if (stub)
            for (const auto& l : stub->log())
                out_("  " + l);
    } else if (command == "picture") {
        // picture PATH [1x|2x] [DISPLAY]: the screen as a PNG.
        if (args.empty() || args.size() > 3) {
            fail(lineNumber, "usage: picture PATH [1x|2x] [DISPLAY]");
            return true;
        }
        platform::render::ScreenPictureOptions options;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (lower(args[i]) == "1x" || lower(args[i]) == "2x") {
                options.scale = lower(args[i]) == "2x" ? 2 : 1;
            } else if (auto display = findDisplay(args[i])) {
                options.display = display->id;
            } else {
                fail(lineNumber, "no display '" + args[i] + "'");
                return true;
            }
        }
        flush();
        if (platform::render::writeScreenPicture(args[0], options))
            out_("picture saved to " + args[0]);
        else
            fail(lineNumber, "could not save a picture to '" + args[0] + "'");
    } else if (command == "quit") {
        if (!expectArgs(0, "quit")) return true;
        flush();
        quit_ = true;
        platform::Application::shared().terminate();
        return false;
    } else {
        fail(lineNumber, "unknown command '" + (*words)[0] + "'");
        return true;
    }
    flush();
    return true;
}

}  // namespace pellucor
