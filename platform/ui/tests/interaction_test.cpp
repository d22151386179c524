/*
 * Feeds pointer, key and accessibility events to small view trees held by a ViewHost, then checks
 * the callbacks, bindings and inspected elements that result. State lives in the tests' own
 * variables, which the views reach through closures and Bindings. Where such a variable changes
 * outside the host's own event handling, the test calls invalidate and update before checking, so
 * that the binding is read again. The variables are declared ahead of the hosts whose closures
 * refer to them, so they outlive those hosts.
 */
#include <gtest/gtest.h>

#include "platform/ui/identity_records.h"
#include "platform/ui/view_host.h"
#include "platform/ui/window_presenter.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Point;
using pellucor::platform::Size;

namespace {

// A style that shows whether it is pressed, as the kit's styles do.
struct PressReporting : ButtonStyle {
    // Turns the configuration's pressed state into an accessibility value, which is how the tests
    // observe a style from outside. The disabled case returns first, so it never reports up or
    // pressed and gets no frame or background.
    View makeBody(const ButtonStyleConfiguration& c) const override {
        if (!environment().isEnabled) return c.label.accessibilityValue("dimmed");
        return c.label.frame(80, 30)
            .background(fill(RoundedRectangle(6), c.isPressed ? Color::black() : Color::white()))
            .accessibilityValue(c.isPressed ? "pressed" : "up");
    }
};

}  // namespace

TEST(Interaction, ButtonFiresOnReleaseInsideOnly) {
    int fired = 0;
    auto style = std::make_shared<PressReporting>();
    // The style fixes the button at 80 by 30 in the top left corner, so (40, 15) is its centre and
    // (150, 80) is well outside it.
    ViewHost host(Button("Go", [&] { ++fired; }).buttonStyle(style).frame(200, 100, Alignment::topLeading()),
                  Size{200, 100});
    auto button = host.findLabel("Go");
    ASSERT_TRUE(button);
    EXPECT_EQ(button.kind(), "button");

    host.mouseDown({40, 15});
    EXPECT_EQ(button.accessibilityValue(), "pressed");
    EXPECT_EQ(fired, 0);
    host.mouseUp({40, 15});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(button.accessibilityValue(), "up");

    // Dragged off before release: the style sees the press end, the action does not run.
    host.mouseDown({40, 15});
    host.mouseDragged({150, 80});
    EXPECT_EQ(button.accessibilityValue(), "up");
    host.mouseUp({150, 80});
    EXPECT_EQ(fired, 1);

    // A disabled button ignores clicks and shortcuts.
    ViewHost off(Button("Go", [&] { ++fired; }).disabled().keyboardShortcut(KeyboardShortcut::defaultAction()),
                 Size{100, 40});
    off.findLabel("Go").click();
    off.keyDown({Key::returnKey, "", {}});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(off.findLabel("Go").isEnabled());
    // Styles read the environment of their button.
    ViewHost dimmed(Button("Go", [] {}).buttonStyle(style).disabled(), Size{100, 40});
    EXPECT_EQ(dimmed.findLabel("Go").accessibilityValue(), "dimmed");
}

TEST(Interaction, HitTestingOffAndContentShape) {
    // The first button covers x 0 to 50 and the second 50 to 100, so each counter tells which one
    // a press reached.
    int below = 0, gap = 0;
    // An overlay that takes no hits lets the press through to the button under it.
    ViewHost host(HStack(VerticalAlignment::center, 0,
                         {Button(ColorView(Color::black()).frame(50, 50), [&] { ++below; })
                              .buttonStyle(PlainButtonStyle())
                              .overlay(ColorView(Color::white()).allowsHitTesting(false)),
                          // Only text would take hits; the content shape makes the whole frame count.
                          Button(Text("x").frame(50, 50), [&] { ++gap; })
                              .buttonStyle(PlainButtonStyle())
                              .contentShape(Shape::rectangle())}),
                  Size{100, 50});
    host.mouseDown({25, 25});
    host.mouseUp({25, 25});
    // Two points into the second button's corner. Its one-character text sits centred in the
    // 50-point frame, far from here, so only the content shape can catch this press.
    host.mouseDown({52, 2});
    host.mouseUp({52, 2});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(gap, 1);

    // Without the content shape the empty corner of the label takes nothing.
    ViewHost bare(Button(Text("x").frame(50, 50), [&] { ++gap; }).buttonStyle(PlainButtonStyle()), Size{50, 50});
    bare.mouseDown({2, 2});
    bare.mouseUp({2, 2});
    EXPECT_EQ(gap, 1);
}

namespace {
// Segments that track the hovered one as the kit's controls do: leaving clears
// it only when it is still this segment.
struct HoverRow {
    // Shared by the test and both segments' closures, so each segment sees what the other one
    // wrote.
    std::shared_ptr<std::optional<int>> hovered;
    std::shared_ptr<std::vector<std::optional<int>>> reports;
    View body() const {
        std::vector<View> segments;
        for (int i = 0; i < 2; ++i) {
            auto h = hovered;
            auto r = reports;
            // Entering always takes over the hover; leaving clears it only while this segment
            // still owns it. After enter 0, enter 1, leave 0 the value is 1, not 0, so the late
            // leave is ignored.
            segments.push_back(ColorView(Color::black())
                                   .frame(50, 20)
                                   .onHover([h, r, i](bool inside) {
                                       if (inside) {
                                           *h = i;
                                       } else if (*h == i) {
                                           *h = std::nullopt;
                                       } else {
                                           // Skips the report as well; otherwise the late leave
                                           // would log 1 a second time.
                                           return;
                                       }
                                       r->push_back(*h);
                                   })
                                   .accessibilityLabel("segment " + std::to_string(i)));
        }
        return HStack(VerticalAlignment::center, 0, segments);
    }
};
}  // namespace

TEST(Interaction, HoverToleratesEitherOrderOfEnterAndLeave) {
    for (bool enterFirst : {true, false}) {
        auto hovered = std::make_shared<std::optional<int>>();
        auto reports = std::make_shared<std::vector<std::optional<int>>>();
        ViewHost host(HoverRow{hovered, reports}, Size{100, 20});
        auto a = host.findLabel("segment 0");
        auto b = host.findLabel("segment 1");
        a.hover();
        if (enterFirst) {
            b.hover();
            a.unhover();
            EXPECT_EQ(*reports, (std::vector<std::optional<int>>{0, 1}));
        } else {
            a.unhover();
            b.hover();
            // Here the leave finds its own segment still set, so a gap with nothing hovered is
            // reported between the two.
            EXPECT_EQ(*reports, (std::vector<std::optional<int>>{0, std::nullopt, 1}));
        }
        EXPECT_EQ(*hovered, 1);
    }

    // Pointer moves deliver leave before enter, and leaving the view ends the hover.
    auto hovered = std::make_shared<std::optional<int>>();
    auto reports = std::make_shared<std::vector<std::optional<int>>>();
    ViewHost host(HoverRow{hovered, reports}, Size{100, 20});
    host.mouseMoved({10, 10});
    // One move from x 10 to x 60 crosses the edge at 50, so it yields two reports: nullopt from
    // the first segment, then 1 from the second.
    host.mouseMoved({60, 10});
    host.mouseExited();
    EXPECT_EQ(*reports, (std::vector<std::optional<int>>{0, std::nullopt, 1, std::nullopt}));
}

TEST(Interaction, DragReportsStartAndCurrentInLocalCoordinates) {
    std::vector<DragValue> changes;
    std::optional<DragValue> ended;
    // Both hosts below share these callbacks and therefore the same changes and ended, which is
    // why these are cleared between the two parts.
    auto gesture = [&](double minimum) {
        return DragGesture(minimum)
            .onChanged([&](const DragValue& v) { changes.push_back(v); })
            .onEnded([&](const DragValue& v) { ended = v; });
    };
    // The padding puts the view's origin at (50, 50), so the press at (60, 70) is (10, 20) locally
    // and the release at (190, 90) is (140, 40), not clamped to the 100-point view.
    ViewHost host(ColorView(Color::black()).frame(100, 100).gesture(gesture(0)).padding(50), Size{200, 200});
    host.mouseDown({60, 70});
    ASSERT_EQ(changes.size(), 1u);  // a distance of 0 reports the press itself
    EXPECT_EQ(changes[0].startLocation, Point(10, 20));
    EXPECT_EQ(changes[0].location, Point(10, 20));
    host.mouseDragged({190, 90});
    host.mouseUp({190, 90});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->startLocation, Point(10, 20));
    EXPECT_EQ(ended->location, Point(140, 40));  // beyond the view's edge

    // With a minimum distance nothing is reported until the pointer has moved that far.
    changes.clear();
    ended.reset();
    ViewHost far(ColorView(Color::black()).frame(100, 100).gesture(gesture(10)), Size{100, 100});
    far.mouseDown({10, 10});
    far.mouseDragged({15, 10});
    EXPECT_TRUE(changes.empty());
    far.mouseDragged({25, 10});
    // At 15 points from the press the first change arrives, and its start is still the place of
    // the press, not the point where the minimum was passed.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].startLocation, Point(10, 10));
    far.mouseUp({25, 10});
    EXPECT_TRUE(ended);
}

TEST(Interaction, TextFieldTakesTypingSubmitAndCancel) {
    std::string text;
    bool focused = false;
    int submitted = 0, cancelled = 0;
    Binding<std::string> textBinding([&] { return text; }, [&](std::string v) { text = std::move(v); });
    Binding<bool> focusBinding([&] { return focused; }, [&](bool v) { focused = v; });
    ViewHost host(
        VStack({TextField("", textBinding, "Search").focused(focusBinding).onSubmit([&] { ++submitted; }).onCancel([&] {
                    ++cancelled;
                }),
                Button("Other", [] {}).keyboardShortcut(KeyboardShortcut::defaultAction())}),
        Size{200, 60});
    // The title is empty, so the field goes by its third argument as its label.
    auto field = host.findLabel("Search");
    ASSERT_TRUE(field);
    EXPECT_EQ(field.kind(), "textField");
    // Typing focuses the field first, which also writes true through the focus binding.
    field.type("déjà");
    EXPECT_TRUE(focused);
    EXPECT_EQ(host.focusedIdentity(), field.identity());
    host.keyDown({Key::deleteKey, "", {}});
    // Delete removes the whole à, although it takes more than one byte in UTF-8.
    EXPECT_EQ(text, "déj");
    host.keyDown({Key::returnKey, "", {}});  // the field takes Return before the default button
    host.keyDown({Key::escape, "", {}});
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(host.findText("déj").exists(), false);  // shown in the field, not as a text view
    EXPECT_EQ(field.texts(), std::vector<std::string>{"déj"});
    // Command-Delete deletes to the start of the line.
    host.keyDown({Key::deleteKey, "", EventModifiers::command()});
    EXPECT_EQ(text, "");

    // The binding moves focus too.
    focused = false;
    // Assigning focused directly tells the host nothing; the tree must be evaluated again for the
    // binding to be read and focus given up.
    host.invalidate();
    host.update();
    EXPECT_FALSE(host.focusedIdentity());
}

// Keys edit at the insertion point, which the arrows move (with command to
// either end) and which stays within the text.
TEST(Interaction, TextFieldEditsAtItsInsertionPoint) {
    const KeyEvent left{Key::leftArrow, "", {}}, right{Key::rightArrow, "", {}};
    const KeyEvent start{Key::leftArrow, "", EventModifiers::command()};
    const KeyEvent end{Key::rightArrow, "", EventModifiers::command()};
    const KeyEvent back{Key::deleteKey, "", {}}, forward{Key::forwardDelete, "", {}};
    const KeyEvent toStart{Key::deleteKey, "", EventModifiers::command()};
    const KeyEvent x{Key::character, "X", {}};
    struct Case {
        const char* name;
        std::vector<KeyEvent> keys;
        const char* text;
        // Counted in characters, not bytes: DéskX ends at 5 although é takes more than one byte.
        std::size_t caret;
    };
    // Each case starts with the caret after the k of Désk, at 4. Two lefts bring it to 2, X goes
    // in between é and s, and the caret ends at 3, after the X. Six lefts stop at 0 rather than
    // going below it, so the X lands in front and the caret is 1.
    const Case cases[] = {
        {"typed at the end", {x}, "DéskX", 5},
        {"two to the left", {left, left, x}, "DéXsk", 3},
        {"past the start", std::vector<KeyEvent>(58, left), "Désk", 0},
        {"past the start, then typed", {left, left, left, left, left, left, x}, "XDésk", 1},
        {"to the start", {start, x}, "XDésk", 1},
        {"to the start and back to the end", {start, end, x}, "DéskX", 5},
        {"past the end", {start, right, right, right, right, right, x}, "DéskX", 5},
        {"delete before it", {left, back}, "Dék", 2},
        {"delete after it", {start, forward, forward}, "sk", 0},
        {"delete to the start", {left, left, toStart}, "sk", 0},
        {"delete at the start", {start, back}, "Désk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "Désk";
        Binding<std::string> binding([&] { return text; }, [&](std::string v) { text = std::move(v); });
        ViewHost host(TextField("Name", binding), Size{200, 30});
        // Keys go to the focused element, so the field needs focus before the first one; gaining
        // it leaves the caret at the end of the text.
        host.focus(host.findLabel("Name").identity());
        for (const KeyEvent& key : c.keys)
            host.keyDown(key);
        EXPECT_EQ(text, c.text);
        const Element* field = host.element(*host.focusedIdentity());
        ASSERT_TRUE(field && field->record);
        EXPECT_EQ(field->record->caret, std::optional<std::size_t>(c.caret));
    }
}

TEST(Interaction, DefaultActionShortcutPressesItsButton) {
    int done = 0;
    ViewHost host(
        HStack({Spacer(), Button("Done", [&] { ++done; }).keyboardShortcut(KeyboardShortcut::defaultAction())}),
        Size{200, 40});
    host.keyDown({Key::returnKey, "", {}});
    host.keyDown({Key::escape, "", {}});
    EXPECT_EQ(done, 1);

    // Shortcuts with modifiers answer only their own combination; key handlers see the modifiers.
    int settings = 0;
    std::vector<unsigned> seen;
    ViewHost keys(VStack({Button("Settings…", [&] { ++settings; })
                              .keyboardShortcut({Key::character, ",", EventModifiers::command()}),
                          Text("grid").onKeyPress([&](const KeyEvent& e) {
                              // Returning false leaves the key unhandled, so only left arrows are
                              // recorded.
                              if (e.key != Key::leftArrow) return false;
                              seen.push_back(e.modifiers.bits);
                              return true;
                          })}),
                  Size{200, 60});
    keys.keyDown({Key::character, ",", {}});
    // The match is exact: command with shift is not accepted for a shortcut that asks for command
    // alone.
    keys.keyDown({Key::character, ",", EventModifiers::command() | EventModifiers::shift()});
    EXPECT_EQ(settings, 0);
    keys.keyDown({Key::character, ",", EventModifiers::command()});
    EXPECT_EQ(settings, 1);
    keys.press(Key::leftArrow, EventModifiers::shift());
    EXPECT_EQ(seen, std::vector<unsigned>{EventModifiers::shift().bits});
}

TEST(Interaction, AccessibilityActionsMenusAndDialogs) {
    double value = 5;
    ViewHost slider(ColorView(Color::black())
                        .accessibilityElement()
                        .accessibilityLabel("Volume")
                        .accessibilityAdjustableAction([&](AccessibilityAdjustment d) {
                            value += d == AccessibilityAdjustment::increment ? 1 : -1;
                        }),
                    Size{100, 20});
    auto v = slider.findLabel("Volume");
    v.increment();
    v.increment();
    v.decrement();
    EXPECT_EQ(value, 6);
    // No trait is added by hand; having an adjustable action is what sets it.
    EXPECT_TRUE(hasTrait(v.traits(), AccessibilityTrait::adjustable));

    std::string chosen;
    ViewHost menu(Menu(Text("Grid"), {MenuItem::section("Size", {MenuItem::button(
                                                                     "6 × 4", [&] { chosen = "6 × 4"; }, true),
                                                                 MenuItem::button("8 × 6", [&] { chosen = "8 × 6"; })}),
                                      MenuItem::divider(), MenuItem::button("Reset", [&] { chosen = "reset"; })}),
                  Size{100, 20});
    auto m = menu.findKind("menu");
    // The section's items are listed in place without the section title, and the divider reads as
    // a dash.
    EXPECT_EQ(m.menuItems(), (std::vector<std::string>{"✓ 6 × 4", "8 × 6", "—", "Reset"}));
    m.chooseMenuItem("8 × 6");
    EXPECT_EQ(chosen, "8 × 6");

    bool presented = false;
    int deleted = 0;
    Binding<bool> isPresented([&] { return presented; }, [&](bool b) { presented = b; });
    // No presenter is set, so the dialog is drawn in the tree, where findText can see it.
    ViewHost dialog(Button("Delete…", [&] { presented = true; })
                        .confirmationDialog("Delete the layout?", isPresented,
                                            {{"Delete", ButtonRole::destructive, [&] { ++deleted; }},
                                             {"Cancel", ButtonRole::cancel, nullptr}}),
                    Size{300, 200});
    EXPECT_FALSE(dialog.findText("Delete the layout?"));
    dialog.findLabel("Delete…").click();
    ASSERT_TRUE(dialog.findText("Delete the layout?"));
    // While presented, the dialog takes every click.
    dialog.findLabel("Delete").click();
    EXPECT_EQ(deleted, 1);
    // Delete's own action only counts; the dialog itself clears the binding once a button is
    // chosen.
    EXPECT_FALSE(presented);
    EXPECT_FALSE(dialog.findText("Delete the layout?"));
}

// A menu's button is drawn by the button style of its place, and a press
// opens it through the window's presenter, under the button.
TEST(Interaction, MenusTakeTheirStyleAndOpenThroughTheWindow) {
    struct Framed : ButtonStyle {
        // The identifier marks the styled body, so the test can find it and compare its frame with
        // the menu's anchor.
        View makeBody(const ButtonStyleConfiguration& c) const override {
            return c.label.padding(6).background(ColorView(Color::black())).accessibilityIdentifier("styled");
        }
    };
    // Keeps what the host hands to the window instead of showing it, and counts dismissals.
    struct Recording : WindowPresenter {
        std::vector<MenuPresentation> menus;
        std::vector<ConfirmationPresentation> confirmations;
        int dismissed = 0;
        void presentMenu(MenuPresentation menu) override { menus.push_back(std::move(menu)); }
        void presentConfirmation(ConfirmationPresentation c) override { confirmations.push_back(std::move(c)); }
        void dismissConfirmation() override { ++dismissed; }
    };
    // The style is set on the stack, not on the menu, and still has to reach the menu's button.
    ViewHost host(VStack({Menu(Text("Add App"), {MenuItem::button("Mail", [] {})}), Spacer()})
                      .buttonStyle(std::make_shared<Framed>()),
                  Size{200, 100});
    auto presenter = std::make_shared<Recording>();
    host.setPresenter(presenter);
    ASSERT_TRUE(host.findIdentifier("styled"));
    host.findText("Add App").click();
    ASSERT_EQ(presenter->menus.size(), 1u);
    EXPECT_EQ(presenter->menus[0].items.front().title, "Mail");
    // The anchor covers the styled body including its 6 points of padding, not just the text that
    // was clicked.
    EXPECT_EQ(presenter->menus[0].anchor, host.findIdentifier("styled").frame());

    // A confirmation goes to the window, Cancel added last; drawn nowhere in the tree.
    bool presented = false;
    Binding<bool> isPresented([&] { return presented; }, [&](bool b) { presented = b; });
    ViewHost dialog(Button("Delete…", [&] { presented = true; })
                        .confirmationDialog("Delete it?", isPresented, {{"Delete", ButtonRole::destructive, nullptr}},
                                            "Only it goes."),
                    Size{300, 200});
    // Must come before the click; without a presenter the dialog would be drawn in the tree, as
    // the last part shows.
    dialog.setPresenter(presenter);
    dialog.findLabel("Delete…").click();
    // The click only sets the bound variable; evaluating the tree is what notices it and calls the
    // presenter.
    dialog.update();
    ASSERT_EQ(presenter->confirmations.size(), 1u);
    // A reference into the recorder's vector, valid only while no further confirmation is added;
    // the host below has no presenter and adds none.
    const auto& shown = presenter->confirmations[0];
    EXPECT_EQ(shown.title, "Delete it?");
    // One button was given; the second is the Cancel the dialog adds itself.
    ASSERT_EQ(shown.buttons.size(), 2u);
    EXPECT_EQ(shown.buttons[1].title, "Cancel");
    EXPECT_EQ(shown.buttons[1].role, ButtonRole::cancel);
    EXPECT_FALSE(dialog.findText("Only it goes."));
    // The Cancel that was added has an action of its own, which clears the binding.
    shown.buttons[1].action();
    EXPECT_FALSE(presented);
    dialog.invalidate();  // the binding is the test's own
    dialog.update();
    EXPECT_EQ(presenter->dismissed, 1);

    // Without a window: drawn in the tree, with Cancel, the destructive choice red.
    ViewHost drawn(Button("Delete…", [&] { presented = true; })
                       .confirmationDialog("Delete it?", isPresented, {{"Delete", ButtonRole::destructive, nullptr}}),
                   Size{300, 200});
    drawn.findLabel("Delete…").click();
    ASSERT_TRUE(drawn.findText("Cancel"));
    EXPECT_EQ(drawn.findText("Delete").foreground()->red, 1);
    drawn.findText("Cancel").click();
    EXPECT_FALSE(presented);
}

TEST(Interaction, SwitchToggleFlipsItsBinding) {
    bool on = false;
    Binding<bool> isOn([&] { return on; }, [&](bool v) { on = v; });
    ViewHost host(Toggle("Snap areas", isOn).frame(200, std::nullopt), Size{200, 30});
    auto control = host.findLabel("Snap areas");
    ASSERT_TRUE(control);
    EXPECT_EQ(control.accessibilityValue(), "Off");
    EXPECT_TRUE(hasTrait(control.traits(), AccessibilityTrait::toggle));
    control.click();
    EXPECT_TRUE(on);
    EXPECT_EQ(host.findLabel("Snap areas").accessibilityValue(), "On");

    // Combined children read as one element.
    ViewHost footer(HStack({Text("resize"), Text("place")}).accessibilityElement(AccessibilityChildBehavior::combine),
                    Size{200, 30});
    // Combining joins the children's labels in order with a comma and a space.
    EXPECT_EQ(footer.findKind("effect").accessibilityLabel(), "resize, place");
}

TEST(Interaction, LabelsFollowTheLabelStyleOfTheirPlace) {
    ViewHost both(Label("Settings", "gearshape"), Size{200, 30});
    EXPECT_TRUE(both.findText("Settings"));
    EXPECT_TRUE(both.findKind("image"));
    // The style is set outside the button and still applies to the label inside it.
    ViewHost titleOnly(Button(Label("Settings", "gearshape"), [] {}).labelStyle(TitleOnlyLabelStyle()), Size{200, 30});
    EXPECT_TRUE(titleOnly.findLabel("Settings"));
    EXPECT_FALSE(titleOnly.findKind("image"));
}

TEST(Interaction, ContinuousHoverReportsEveryMoveInLocalCoordinates) {
    std::vector<HoverPhase> phases;
    // The view covers x 10 to 110 and y 10 to 60 of the host, so local points are the host's minus
    // 10.
    ViewHost host(ColorView(Color::black())
                      .frame(100, 50)
                      .onContinuousHover([&](HoverPhase p) { phases.push_back(p); })
                      .padding(10),
                  Size{120, 70});
    host.mouseMoved({20, 20});
    host.mouseMoved({20, 20});  // the same place is reported again
    // x 110 is the view's far edge and still counts as inside, at local 100.
    host.mouseMoved({110, 59});
    host.mouseMoved({115, 65});  // outside, in the padding
    ASSERT_EQ(phases.size(), 4u);
    EXPECT_EQ(phases[0].kind, HoverPhaseKind::active);
    EXPECT_EQ(phases[0].location, Point(10, 10));
    EXPECT_EQ(phases[1].location, Point(10, 10));
    EXPECT_EQ(phases[2].location, Point(100, 49));
    EXPECT_EQ(phases[3].kind, HoverPhaseKind::ended);
}
