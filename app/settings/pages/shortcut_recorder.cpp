/*
 * Turns key presses into a stored shortcut for one target. Starting names the target in the
 * router, suspends the engine's shortcuts and adds a local key monitor; events then go to the
 * handler, which sorts key presses into clear, stop, save or ignore. Who is recording is kept in
 * the router, so a recorder learns that it was replaced by comparing the router's target with its
 * own. Ending goes through the stop method, which removes the monitor and resumes the engine's
 * shortcuts only if this recorder is still the one named.
 */
#include "app/settings/pages/shortcut_recorder.h"

#include "app/components/mosaq_pill_style.h"
#include "app/components/setting_module.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;
using platform::DesktopEvent;

namespace {

// Pairs one event flag bit with its modifier. A modifier without an entry in the table below is
// dropped when flags are converted.
struct FlagMember {
    unsigned flag;
    KeyModifiers member;
};
constexpr FlagMember flagMembers[] = {
    {DesktopEvent::controlFlag, KeyModifiers::control},
    {DesktopEvent::optionFlag, KeyModifiers::option},
    {DesktopEvent::shiftFlag, KeyModifiers::shift},
    {DesktopEvent::commandFlag, KeyModifiers::command},
};

std::string keysText(const std::optional<KeyShortcut>& shortcut) { return shortcut ? shortcut->text() : ""; }

}  // namespace

KeyModifiers ShortcutRecorder::modifiers(unsigned eventFlags) {
    KeyModifiers result;
    for (const FlagMember& entry : flagMembers)
        if (eventFlags & entry.flag) result.insert(entry.member);
    return result;
}

// Delete, forward delete and Escape have their special meaning only with no modifier held;
// Command-Escape goes on to the second test and is saved as a shortcut.
ShortcutRecorder::KeyOutcome ShortcutRecorder::outcome(KeyModifiers modifiers, KeyCode key) {
    if (modifiers.isEmpty()) {
        if (key.rawValue() == deleteKey || key.rawValue() == forwardDeleteKey) return KeyOutcome::clear;
        if (key.rawValue() == escapeKey) return KeyOutcome::stop;
    }
    // Shift alone does not count, since Shift with a letter is ordinary typing: Shift-A is
    // ignored, Control-Shift-A is saved, and a function key is saved even with nothing held.
    const bool holdsOne = modifiers.contains(KeyModifiers::control) || modifiers.contains(KeyModifiers::option) ||
                          modifiers.contains(KeyModifiers::command);
    return holdsOne || key.isFunctionKey() ? KeyOutcome::save : KeyOutcome::ignore;
}

bool ShortcutRecorder::isRecording() const { return router->recording() == target; }

void ShortcutRecorder::start() const {
    // Removes a monitor left from an earlier start before its token is overwritten below; without
    // the token it could not be removed.
    stop();
    router->setRecording(target);
    held.set({});
    controller->engine().suspendShortcuts(true);
    // The handler holds a copy of this view, which shares its state; the
    // monitor is always removed by `stop`, so it never outlives the recording.
    (void)monitor.value();
    monitor.set(platform::LocalEventMonitor::add(
        monitorMask, [self = *this](const DesktopEvent& event) { return self.handle(event); }));
}

void ShortcutRecorder::stop() const {
    if (auto token = monitor.value()) platform::LocalEventMonitor::remove(*token);
    monitor.set(std::nullopt);
    held.set({});
    // A replaced recorder skips this block, because the router then names another target whose
    // recording still needs the engine suspended. It gives up only its own monitor.
    if (isRecording()) {
        router->setRecording(std::nullopt);
        controller->engine().suspendShortcuts(false);
    }
}

void ShortcutRecorder::toggle() const {
    // Read before stopping, since stopping clears the router's target and the answer would then be
    // false.
    const bool wasRecording = isRecording();
    stop();
    if (!wasRecording) start();
}

std::optional<DesktopEvent> ShortcutRecorder::handle(const DesktopEvent& event) const {
    // Another recorder took over: this one's monitor must not catch keys meant for it.
    if (!isRecording()) {
        stop();
        return event;
    }
    const KeyModifiers m = modifiers(event.modifierFlags);
    // Modifier changes only update the label. The shortcut itself is built on key down, from that
    // event's own flags.
    if (event.type == DesktopEvent::Type::flagsChanged) {
        held.set(m);
        return std::nullopt;
    }
    if (event.type != DesktopEvent::Type::keyDown) return std::nullopt;
    const KeyCode key(event.keyCode);
    switch (outcome(m, key)) {
        case KeyOutcome::clear:
            save(std::nullopt);
            stop();
            break;
        case KeyOutcome::stop:
            stop();
            break;
        case KeyOutcome::save:
            save(KeyShortcut{key, m});
            stop();
            break;
        // Recording goes on, so the user can try another combination; the key press is still
        // swallowed.
        case KeyOutcome::ignore:
            break;
    }
    return std::nullopt;
}

void ShortcutRecorder::save(const std::optional<KeyShortcut>& shortcut) const {
    preferences->setShortcut(shortcut, target);
}

void ShortcutRecorder::clear() const { save(std::nullopt); }

// For a target that has no default this stores no shortcut, just as clearing does.
void ShortcutRecorder::useDefault() const { save(target.defaultShortcut()); }

View ShortcutRecorder::keyLabel() const {
    if (isRecording()) {
        const KeyModifiers modifiersHeld = held.value();
        return Text(modifiersHeld.isEmpty() ? "Type the shortcut" : modifiersHeld.glyphs() + "…")
            .font(Font::system(13, Font::Weight::medium))
            .foregroundStyle(Color::white())
            .padding(Edges::horizontal(), 14)
            .frame(std::nullopt, 30)
            .background(fill(Shape::capsule(), House::accent()));
    }
    if (auto shortcut = preferences->shortcut(target)) return KeyCaps{.keys = shortcut->caps(), .size = 12};
    return mosaqPillSurface(Text("Record")
                                .font(Font::system(13, Font::Weight::medium))
                                .padding(Edges::horizontal(), 14)
                                .frame(std::nullopt, 30),
                            Shape::capsule());
}

View ShortcutRecorder::body() const {
    observe(*router);
    const bool recording = isRecording();
    const std::optional<KeyShortcut> shortcut = preferences->shortcut(target);
    std::vector<View> items{
        Button(keyLabel().contentShape(Shape::rectangle()), [self = *this] { self.toggle(); })
            .buttonStyle(PlainButtonStyle())
            .help(recording ? "Stop recording" : "Record a new shortcut"),
        Spacer(4),
    };
    if (shortcut && !recording) {
        items.push_back(Button("Change", [self = *this] { self.start(); }).buttonStyle(mosaqPillStyle()));
        items.push_back(Button("Clear", [self = *this] { self.clear(); }).buttonStyle(mosaqPillStyle()));
    }
    // Layout targets don't get this button; the others show it only while their keys differ from
    // the default.
    if (!recording && target.kind() != ShortcutTarget::Kind::layout && !preferences->usesDefaultShortcut(target)) {
        const std::optional<KeyShortcut> recommended = target.defaultShortcut();
        items.push_back(Button("Default", [self = *this] { self.useDefault(); })
                            .buttonStyle(mosaqPillStyle())
                            .help(recommended ? "Recommended: " + keysText(recommended) : "No shortcut by default"));
    }
    return HStack(VerticalAlignment::center, 8, std::move(items))
        .animation(PellucorMotion::quick(), recording)
        .onDisappear([self = *this] { self.stop(); })
        // The same control may be handed another target while it records:
        // the old target's recording ends, so no key is saved to a target
        // the page no longer shows.
        .onChange<ShortcutTarget>(target, [self = *this](const ShortcutTarget& before, const ShortcutTarget&) {
            // Stopping compares the router's target with the recorder's own, so the copy must
            // carry the old target to be recognised as the one recording.
            ShortcutRecorder previous = self;
            previous.target = before;
            previous.stop();
        });
}

}  // namespace pellucor
