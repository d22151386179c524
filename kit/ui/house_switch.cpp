/*
 * Draws a capsule switch and flips the caller's value on a click. `body` reads the binding once
 * for colour, knob side and spoken value, and the click writes back through that same binding, so
 * the switch stores no state of its own.
 */
#include "kit/ui/house_switch.h"

#include "platform/ui/localization.h"

namespace pellucor {

using namespace platform::ui;

std::string onOffText(bool on) { return localized(on ? "On" : "Off"); }

View HouseSwitch::body() const {
    bool on = isOn.get();
    // With the default height of 24 the knob is 20, and the padding of 2 on each side makes it
    // fill the track's height.
    double knob = height - 4;
    View label = fill(Capsule(), on ? House::accent() : House::track())
                     .frame(width, height)
                     .overlay(fill(Circle(), Color::white())
                                  .frame(knob, knob)
                                  .shadow(Color::black().opacity(0.3), 1.5, 0, 1)
                                  .padding(2),
                              on ? Alignment::trailing() : Alignment::leading())
                     .contentShape(Capsule())
                     .animation(PellucorMotion::quick(), on);
    // The click runs after `body` has returned, so it holds its own copy of the binding and reads
    // the value afresh then.
    auto binding = isOn;
    return Button(label, [binding] { withAnimation(PellucorMotion::quick(), [&] { binding.set(!binding.get()); }); })
        .buttonStyle(PlainButtonStyle())
        .accessibilityLabel(title)
        .accessibilityValue(onOffText(on))
        .accessibilityAddTraits(AccessibilityTrait::toggle);
}

}  // namespace pellucor
