#include "app/program/script/script_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/engine/mosaq_snap_engine.h"
#include "layout/unicode_text.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"

namespace pellucor {

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered;
}

ScriptSession::ScriptSession(platform::VirtualMainLoop& loop, Print out) : loop_(loop), out_(std::move(out)) {
    // A slow application's calls take program time: the clock stops when
    // they answer, and they go on before it moves again.
    loop_.setSettle([this] { settleEngine(1); });
}

ScriptSession::~ScriptSession() { loop_.setSettle(nullptr); }

platform::Desktop& ScriptSession::world() const { return platform::Desktop::current(); }

MosaqController& ScriptSession::controller() const { return MosaqController::shared(); }

void ScriptSession::settleEngine(int rounds) {
    auto engine = std::dynamic_pointer_cast<MosaqSnapEngine>(controller().enginePointer());
    if (!engine) return;
    // Reads answer on connection threads and hand back to the main queue.
    engine->connections().settle([this] { loop_.drain(); }, rounds);
}

bool ScriptSession::awaitEngine(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        settleEngine(1);
        if (done()) break;
        if (auto wake = loop_.clock().nextWake()) {
            loop_.advance(*wake - loop_.clock().uptime());
            continue;
        }
        if (!loop_.runUntil(done, std::chrono::milliseconds(20)) && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return true;
}

void ScriptSession::flush() {
    settleEngine();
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
    settleEngine();
}

// Names that look alike name one application or display: the file manager
// or the display settings would show them as one.
std::string lookAlikeName(std::string_view name) { return trimmedWhitespaceAndNewlines(lookAlikeForm(name)); }

platform::RunningApplicationPtr ScriptSession::findApplication(std::string_view name) const {
    const std::string key = lookAlikeName(name);
    for (const auto& app : world().runningApplications()) {
        if ((app->localizedName() && lookAlikeName(*app->localizedName()) == key) ||
            (app->bundleIdentifier() && *app->bundleIdentifier() == name))
            return app;
    }
    return nullptr;
}

const platform::DisplayConfig* ScriptSession::findDisplay(std::string_view name) const {
    const std::string key = lookAlikeName(name);
    for (const auto& display : world().displays())
        if (lookAlikeName(display.name) == key) return &display;
    return nullptr;
}

bool ScriptSession::hasQuit() const { return quit_ || platform::Application::shared().isTerminating(); }

void ScriptSession::quit() {
    flush();
    quit_ = true;
    platform::Application::shared().terminate();
}

}  // namespace pellucor
