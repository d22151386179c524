/*
 * Checks the switch and the slider, both as controls that are clicked and dragged in a `ViewHost`
 * and, for the slider, as bare arithmetic in `SliderGeometry`. The controlled values live outside
 * the views and are reached through bindings, so a test reads back what the control wrote.
 * Animated movement runs on a virtual loop, which the test moves forward itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kit/ui/house_slider.h"
#include "kit/ui/house_switch.h"
#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// Holds a slider's value for a test. The binding's functions keep their own share of the pointer,
// so they stay valid whatever happens to the `Owner`.
struct Owner {
    std::shared_ptr<double> value = std::make_shared<double>(0);
    Binding<double> binding() const {
        auto v = value;
        return Binding<double>([v] { return *v; }, [v](double x) { *v = x; });
    }
};

TEST(HouseSwitch, KnobSitsTwoPointsInAndSlidesOnTheQuickSpring) {
    VirtualMainLoop loop;
    auto on = std::make_shared<bool>(false);
    Binding<bool> isOn([on] { return *on; }, [on](bool v) { *on = v; });
    ViewHost host(View(HouseSwitch{"Snap", isOn, 40, 24}), Size{40, 24});
    host.update();
    // Looked up anew at each call, so it shows the state after the latest update.
    auto knobOf = [&] {
        return shapes(*host.root()).at(1);  // track, then knob
    };
    // A knob of 20 in a height of 24 leaves 2 on each side. Switched on, it starts at 40 - 2 - 20
    // = 18.
    EXPECT_EQ(knobOf()->frame, (Rect{2, 2, 20, 20}));
    EXPECT_EQ(shapeColor(shapes(*host.root())[0]), House::track().resolve(Appearance::aqua()));
    NodeRef button = host.findLabel("Snap");
    EXPECT_EQ(button.accessibilityValue(), "Off");
    EXPECT_TRUE(hasTrait(button.traits(), AccessibilityTrait::toggle));
    button.click();
    EXPECT_TRUE(*on);
    host.update();
    EXPECT_EQ(knobOf()->frame, (Rect{18, 2, 20, 20}));
    EXPECT_EQ(host.ref(knobOf()).animation(), PellucorMotion::quick());
    // `frame` jumps to the target at once, while `presented` is what the spring shows on the way
    // there.
    EXPECT_LT(knobOf()->presented.frame.minX(), 18);
    loop.advance(1);
    host.update();
    EXPECT_EQ(knobOf()->presented.frame.minX(), 18);
    EXPECT_EQ(host.findLabel("Snap").accessibilityValue(), "On");
    // The whole capsule takes the click, its ends included.
    host.mouseDown({1, 12});
    host.mouseUp({1, 12});
    EXPECT_FALSE(*on);
}

TEST(SliderGeometry, KnobFillAndDragMaths) {
    SliderGeometry g{200, 20, 0, 10};
    // The knob's centre travels 200 - 20 = 180 points, starting at 10. The value 5 is half of the
    // range, so 10 + 90 = 100; `valueAt(100)` goes the same way back.
    EXPECT_EQ(g.knobCentre(5), 100);
    EXPECT_EQ(g.knobCentre(-3), 10);  // outside the range: the nearest end
    EXPECT_EQ(g.knobCentre(40), 190);
    EXPECT_EQ(g.fillWidth(0), 10);
    EXPECT_EQ(SliderGeometry({200, 4, 0, 10}).fillWidth(0), 6);  // never narrower than its height
    EXPECT_EQ(g.valueAt(100), 5);
    EXPECT_EQ(g.valueAt(3), 0);
    EXPECT_EQ(g.valueAt(195), 10);
    // Narrower than the knob plus one: divides by one.
    SliderGeometry narrow{20, 20, 0, 1};
    // The knob leaves no travel here, so the half point past its centre at 10 is divided by one
    // and gives 0.5.
    EXPECT_EQ(narrow.valueAt(10.5), 0.5);
    // An empty range keeps the knob at the leading end and never leaves it.
    SliderGeometry empty{200, 20, 3, 3};
    EXPECT_EQ(empty.knobCentre(3), 10);
    EXPECT_EQ(empty.valueAt(190), 3);
    // A step is a twentieth of the range, 0.5 here, and stops at the ends: 9.8 goes to 10, not
    // 10.3.
    EXPECT_EQ(g.increment(9.8), 10);
    EXPECT_EQ(g.decrement(0.2), 0);
    EXPECT_EQ(g.increment(5), 5.5);
}

TEST(SliderGeometry, AccessibilityValueIsAWholeNumber) {
    // Halves round away from zero. Infinity and 1e20 fit no 64-bit integer and must still give a
    // text.
    for (auto [value, text] : {std::pair{2.5, "3"}, std::pair{-2.5, "-3"}, std::pair{7.49, "7"},
                               std::pair{std::numeric_limits<double>::infinity(), "inf"}, std::pair{1e20, "1e+20"}})
        EXPECT_EQ(sliderAccessibilityValue(value), text) << value;
}

TEST(HouseSlider, DragsSetTheValueAndDisabledSlidersOnlyAnswerAdjustments) {
    for (bool enabled : {true, false}) {
        Owner owner;
        *owner.value = 50;
        View slider = View(HouseSlider{"Gap", owner.binding(), 0, 100, 20}).disabled(!enabled);
        ViewHost host(slider.frame(220, 20), Size{220, 20});
        host.update();
        NodeRef control = host.findLabel("Gap");
        ASSERT_TRUE(control.exists());
        EXPECT_EQ(control.accessibilityValue(), "50");
        auto knob = shapes(*host.root()).back();
        // The centre travels from 10 to 210, so 50 of 100 stands at 110, and the drag to 10 means
        // 0.
        EXPECT_EQ(knob->frame.midX(), 110);
        control.drag({110, 10}, {10, 10});
        EXPECT_EQ(*owner.value, enabled ? 0 : 50);
        control.increment();
        // Adjustments work in both runs: 0 to 5 and back when enabled, 50 to 55 and back when
        // disabled, where the drag had no effect.
        EXPECT_EQ(*owner.value, enabled ? 5 : 55);
        control.decrement();
        EXPECT_EQ(*owner.value, enabled ? 0 : 50);
    }
}

}  // namespace
}  // namespace pellucor
