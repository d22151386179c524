/*
 * Runs windows, panels and status items against a simulated desktop with a virtual clock. Events
 * are posted to the current WindowList, which passes them to the window or status item concerned;
 * the tests then read back window frames, key state, list records and drawn pixels. Desktop,
 * WindowList and the main loop are shared by everything in a test, so the fixture sets them up
 * afresh. Frames are in screen space with y going up, while canvases count y down from the top, so
 * pixel checks have to convert.
 */
#include "platform/render/window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/desktop.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/screen_picture.h"
#include "platform/ui/visual_effect.h"

namespace pellucor::platform::render {
namespace {

using ui::View;

class WindowTest : public ::testing::Test {
  protected:
    // The desktop is reset first and given its display before the window list is reset. The
    // display is 600 high with a visible frame of 576, which leaves 24 for the menu bar; many
    // expected frames below come from that 576.
    WindowTest() {
        auto& desktop = Desktop::reset();
        desktop.connectDisplay({1, "Built-in Display", {0, 0, 800, 600}, {0, 0, 800, 576}, true});
        WindowList::reset();
        self = desktop.self()->processIdentifier();
    }

    // A click at a point of the screens' space.
    bool click(Point p) {
        DesktopEvent down;
        down.type = DesktopEvent::Type::leftMouseDown;
        down.location = p;
        DesktopEvent up = down;
        up.type = DesktopEvent::Type::leftMouseUp;
        // The answer is the mouse-down's; whether the mouse-up was taken is not reported. The up
        // is posted even when the down hit nothing, and draining the loop lets queued work finish
        // before the caller checks anything.
        bool taken = WindowList::current().post(down);
        WindowList::current().post(up);
        loop.drain();
        return taken;
    }

    // Puts a bare record into the list, with no Window object behind it. The frame is used as
    // given, with no title bar added, unlike the content rectangle passed to a titled Window.
    WindowNumber foreignWindow(pid_t pid, Rect frame, std::string title, int level = WindowLevel::normal) {
        WindowInfo info;
        info.ownerPID = pid;
        info.title = std::move(title);
        info.frame = frame;
        info.level = level;
        WindowNumber n = WindowList::current().add(info);
        WindowList::current().orderFront(n);
        return n;
    }

    // As a member it is built before the constructor's body runs, so a loop exists when the
    // desktop and the window list are reset.
    VirtualMainLoop loop;
    pid_t self = 0;
};

TEST_F(WindowTest, WindowsAreListedByLevelThenOrder) {
    Window a({0, 0, 100, 100}, WindowStyle::titled), b({0, 0, 100, 100}, WindowStyle::titled);
    Panel floating({0, 0, 50, 50}, WindowStyle::nonactivatingPanel);
    floating.setFloatingPanel(true);
    EXPECT_FALSE(a.isVisible());
    // Ordered front before a and b, the floating panel must still be listed first: level decides
    // before recency does.
    floating.orderFront();
    a.orderFront();
    b.orderFront();
    auto numbers = [] {
        std::vector<WindowNumber> out;
        for (auto w : WindowList::current().orderedWindows())
            out.push_back(w->number);
        return out;
    };
    EXPECT_EQ(numbers(), (std::vector{floating.windowNumber(), b.windowNumber(), a.windowNumber()}));
    a.orderFront();
    EXPECT_EQ(numbers(), (std::vector{floating.windowNumber(), a.windowNumber(), b.windowNumber()}));
    b.orderOut();
    EXPECT_EQ(numbers(), (std::vector{floating.windowNumber(), a.windowNumber()}));
    // The constructor takes a content rectangle. The title bar is added on top of it, so the frame
    // grows upward and the content stays at its origin.
    EXPECT_EQ(a.frame().height(), 100 + Window::titleBarHeight);
    EXPECT_EQ(a.contentRect(), Rect(0, 0, 100, 100));
}

TEST_F(WindowTest, ClicksReachTheViewTreeOfTheWindowUnderThePointer) {
    int taps = 0;
    Window window({100, 100, 200, 100}, WindowStyle::titled);
    // The false keeps the content from sizing the window. Where the argument is left out, as in
    // ContentSizesTheWindowByItsFittingSize, the frame follows the content's fitting size.
    window.setContentView(ui::Button("Snap", [&] { ++taps; }).frame(200, 100), false);
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(click({200, 150}));
    EXPECT_EQ(taps, 1);

    // A panel that ignores the mouse lets the click through to the window below.
    Panel glass({100, 100, 200, 100}, WindowStyle::nonactivatingPanel);
    // The raised level puts the glass above the window whatever the order, so the next click
    // reaches the button only if the glass is passed over.
    glass.setLevel(WindowLevel::floating);
    glass.setIgnoresMouseEvents(true);
    glass.orderFront();
    EXPECT_TRUE(click({200, 150}));
    EXPECT_EQ(taps, 2);
    glass.setIgnoresMouseEvents(false);
    click({200, 150});  // the panel takes it now
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(click({500, 500}));  // nothing there
}

TEST_F(WindowTest, KeyWindowGetsTheKeysAndPanelsDoNotActivate) {
    auto other = Desktop::current().launchApplication("com.example.editor", "Editor");
    Desktop::current().activate(other->processIdentifier());
    // This window fills the visible frame, so a click that misses our own windows lands on the
    // editor rather than on nothing. The click at {600, 100} below relies on it.
    foreignWindow(other->processIdentifier(), {0, 0, 800, 576}, "Notes");

    std::vector<std::string> typed;
    class KeyPanel : public Panel {
      public:
        using Panel::Panel;
        // Lets a click hand the keys to this panel; the test needs a panel that takes keys while
        // another application stays in front.
        bool canBecomeKeyWindow() const override { return true; }
    };
    KeyPanel panel({300, 300, 120, 80}, WindowStyle::nonactivatingPanel);
    panel.setLevel(WindowLevel::popUpMenu);
    panel.setContentView(ui::ColorView(ui::Color::white())
                             .onKeyPress([&](const ui::KeyEvent& e) {
                                 typed.push_back(e.key == ui::Key::escape ? "escape" : e.characters);
                                 return true;
                             })
                             .focusable()
                             .frame(120, 80),
                         false);
    panel.orderFrontRegardless();
    click({350, 340});
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_EQ(Desktop::current().frontmost(), other);  // the panel took the keys without activating us
    DesktopEvent key;
    key.type = DesktopEvent::Type::keyDown;
    // Key code 53 must arrive in the view as ui::Key::escape, which the handler records as the
    // word "escape".
    key.keyCode = 53;
    WindowList::current().post(key);
    EXPECT_EQ(typed, std::vector<std::string>{"escape"});
    // A local monitor sees key-downs and modifier changes first and may swallow them.
    std::vector<DesktopEvent::Type> seen;
    auto monitor =
        LocalEventMonitor::add(eventMask(DesktopEvent::Type::keyDown) | eventMask(DesktopEvent::Type::flagsChanged),
                               [&](const DesktopEvent& e) -> std::optional<DesktopEvent> {
                                   seen.push_back(e.type);
                                   // Returning no event swallows it. The post still counts as
                                   // taken, but the key handler does not run, so typed stays at
                                   // one entry.
                                   return std::nullopt;
                               });
    DesktopEvent flags;
    flags.type = DesktopEvent::Type::flagsChanged;
    flags.modifierFlags = DesktopEvent::shiftFlag;
    EXPECT_TRUE(WindowList::current().post(flags));
    EXPECT_TRUE(WindowList::current().post(key));
    EXPECT_EQ(seen, (std::vector<DesktopEvent::Type>{DesktopEvent::Type::flagsChanged, DesktopEvent::Type::keyDown}));
    EXPECT_EQ(typed.size(), 1u);
    // Left in place, the monitor would swallow the last key of this test too, and the final check
    // would pass even if the panel still received keys.
    LocalEventMonitor::remove(*monitor);

    // A titled window of ours activates the application when clicked; a
    // click on the other application's window gives it back the front.
    Window settings({20, 20, 200, 100}, WindowStyle::titled);
    settings.setContentView(ui::ColorView(ui::Color::white()).frame(200, 100), false);
    settings.orderFront();
    click({100, 60});
    EXPECT_EQ(Desktop::current().frontmost()->processIdentifier(), self);
    EXPECT_TRUE(settings.isKeyWindow());
    EXPECT_FALSE(panel.isKeyWindow());
    // The point lies right of settings, which ends at x = 220, and of the panel, which ends at
    // 420, so the editor's window is hit.
    click({600, 100});
    EXPECT_EQ(Desktop::current().frontmost(), other);
    EXPECT_FALSE(settings.isKeyWindow());
    WindowList::current().post(key);
    EXPECT_EQ(typed.size(), 1u);  // no key window of ours: the key goes nowhere
}

TEST_F(WindowTest, AWindowClosedAndDroppedByItsOwnButtonIsLeftAlone) {
    auto window = std::make_unique<Window>(Rect{0, 0, 100, 40}, WindowStyle::borderless);
    // The lambda captures the owning pointer by reference, so the button's action destroys the
    // window, its view tree and the action itself while the click is still being delivered.
    // Whatever handles the click must touch none of them afterwards.
    window->setContentView(ui::Button(ui::ColorView(ui::Color::black()).frame(100, 40), [&] { window.reset(); })
                               .buttonStyle(ui::PlainButtonStyle()),
                           false);
    window->orderFront();
    click({50, 20});
    EXPECT_FALSE(window);
    // Destroying the window must also take its record out of the list, or the second click would
    // find a window that is gone.
    EXPECT_TRUE(WindowList::current().orderedWindows().empty());
    EXPECT_FALSE(click({50, 20}));
}

TEST_F(WindowTest, TitledWindowsOnScreenKeepTheirTitleBarBelowTheMenuBar) {
    Window titled({100, 100, 300, 200}, WindowStyle::titled);
    Window panel({100, 100, 300, 200}, WindowStyle::borderless);
    // Off screen, anything goes; on screen a titled window's top edge stays
    // at the visible frame's top, also for an animation's target.
    titled.setFrame({100, 500, 300, 228});
    EXPECT_EQ(titled.frame(), Rect(100, 500, 300, 228));
    titled.orderFront();
    panel.orderFront();
    titled.setFrame({100, 500, 300, 228});
    // The same rectangle as before, now on screen: its top would be at 500 + 228 = 728, so y drops
    // to 576 - 228 = 348. The size is kept.
    EXPECT_EQ(titled.frame(), Rect(100, 348, 300, 228));
    // Above every screen, it is kept by the nearest.
    titled.setFrame({100, 1300, 300, 228});
    EXPECT_EQ(titled.frame(), Rect(100, 348, 300, 228));
    // The target's top would be 450 + 228 = 678, so the animation must end at y = 348 while x
    // still reaches 200.
    titled.animate(0.2, ui::UnitCurve{}, Rect(200, 450, 300, 228), std::nullopt);
    loop.advance(0.2);
    EXPECT_EQ(titled.frame(), Rect(200, 348, 300, 228));
    // A borderless window is not held back: its top at 700 lies above the screen's own 600.
    panel.setFrame({100, 500, 300, 200});
    EXPECT_EQ(panel.frame(), Rect(100, 500, 300, 200));

    // These two conversions are inverses: the title bar's 28 comes off the top or goes onto it,
    // and the origin does not move.
    EXPECT_EQ(titled.contentRectForFrameRect({0, 0, 300, 228}), Rect(0, 0, 300, 200));
    EXPECT_EQ(titled.frameRectForContentRect({0, 0, 300, 200}), Rect(0, 0, 300, 228));
    // The expected numbers are those of edges rounded to the nearest half unit, not of the size
    // rounded by itself. The right edge 110.8 goes to 111, so the width is 111 - 10 = 101, where
    // 100.6 alone would give 100.5.
    EXPECT_EQ(titled.backingAlignedRect({10.2, 10.3, 100.6, 50}), Rect(10, 10.5, 101, 50));
}

// A top edge dragged up stops at the menu bar, the bottom edge where it was.
TEST_F(WindowTest, ATopEdgeStopsAtTheMenuBar) {
    Window titled({100, 100, 300, 228}, WindowStyle::titled | WindowStyle::resizable);  // 256 tall with its title bar
    titled.orderFront();
    auto mouse = [](DesktopEvent::Type type, Point at) {
        DesktopEvent event;
        event.type = type;
        event.location = at;
        WindowList::current().post(event);
    };
    // The frame's top edge is at 100 + 256 = 356, so the grab is 2 below it, and the drag keeps
    // that distance.
    mouse(DesktopEvent::Type::leftMouseDown, {250, 354});
    // A pointer at 700 asks for a top edge at 702, which is held at 576: height 476. Back at 400
    // the edge follows again to 402: height 302. The second step shows that the held position did
    // not shift the grab.
    const std::pair<double, Rect> steps[] = {{700, {100, 100, 300, 476}}, {400, {100, 100, 300, 302}}};
    for (const auto& [y, expected] : steps) {
        mouse(DesktopEvent::Type::leftMouseDragged, {250, y});
        EXPECT_EQ(titled.frame(), expected) << y;
    }
    mouse(DesktopEvent::Type::leftMouseUp, {250, 400});
}

// Unplugging a display moves its windows, ours and others', onto the main
// display: each where it stood from the top-left corner as far as the room
// allows, cut to the room when larger; menus and the menu bar's windows stay.
TEST_F(WindowTest, AGoneDisplaysWindowsMoveOntoTheMainDisplay) {
    Desktop::current().connectDisplay({2, "Wide", {800, 0, 1600, 900}, {800, 0, 1600, 875}});
    // With its title bar the frame is 228 tall and its top is at 728, which is 875 - 728 = 147
    // below the wide display's visible top.
    Window ours({1000, 500, 300, 200}, WindowStyle::titled);
    ours.orderFront();
    const WindowNumber large = foreignWindow(self + 1, {1500, 100, 1000, 700}, "large");
    const WindowNumber left = foreignWindow(self + 1, {100, 100, 200, 100}, "left alone");
    const WindowNumber menu = foreignWindow(self + 1, {1200, 300, 100, 100}, "menu", WindowLevel::popUpMenu);
    Desktop::current().disconnectDisplay(2);
    const auto frame = [](WindowNumber n) { return WindowList::current().window(n)->frame; };
    // The left distance is 1000 - 800 = 200. The top lands at 576 - 147 = 429, so y is 429 - 228 =
    // 201.
    EXPECT_EQ(ours.frame(), Rect(200, 201, 300, 228));  // 147 below the top, as it was
    // The Window and its record in the list each hold a frame, and a move made by the desktop has
    // to reach both.
    EXPECT_EQ(WindowList::current().window(ours.windowNumber())->frame, ours.frame());
    // At 1000 by 700 it is larger than the room in both directions, so it ends up filling the
    // visible frame exactly.
    EXPECT_EQ(frame(large), Rect(0, 0, 800, 576));
    EXPECT_EQ(frame(left), Rect(100, 100, 200, 100));
    EXPECT_EQ(frame(menu), Rect(1200, 300, 100, 100));
}

TEST_F(WindowTest, ContentSizesTheWindowByItsFittingSize) {
    struct Growing {
        ui::State<bool> wide{false};
        View body() const {
            // The button's action holds a binding by value. Setting it must make the body run
            // again with the new width, and the window then follows the new fitting size.
            return ui::Button(ui::ColorView(ui::Color::black()).frame(*wide ? 300 : 100, 40),
                              [b = wide.binding()] { b.set(true); })
                .buttonStyle(ui::PlainButtonStyle());
        }
    };
    // The 10 by 10 given here is replaced as soon as the content is set; the origin is what
    // survives.
    Window window({50, 50, 10, 10}, WindowStyle::borderless);
    window.setContentView(Growing{});
    EXPECT_EQ(window.frame(), Rect(50, 50, 100, 40));
    window.orderFront();
    click({80, 70});
    EXPECT_EQ(window.frame(), Rect(50, 50, 300, 40));  // the bottom-left corner stays put
}

TEST_F(WindowTest, AlphaAnimatesOnTheClockAndTheCompletionRunsAtTheEnd) {
    Panel panel({0, 0, 100, 100}, WindowStyle::nonactivatingPanel);
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    bool done = false;
    // Control points {0, 0, 1, 1} make the curve a straight line, so alpha after half the time is
    // exactly half way.
    panel.animate(0.2, ui::UnitCurve{0, 0, 1, 1}, std::nullopt, 1.0, [&] { done = true; });
    EXPECT_NEAR(panel.alphaValue(), 0, 1e-9);
    loop.advance(0.1);
    EXPECT_NEAR(panel.alphaValue(), 0.5, 1e-9);
    // The list's record has to follow the animation step by step, since it holds an alpha of its
    // own.
    EXPECT_NEAR(WindowList::current().orderedWindows().front()->alpha, 0.5, 1e-9);
    EXPECT_FALSE(done);
    loop.advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(panel.alphaValue(), 1);

    // A fade out interrupted by a new fade in: the first completion still
    // runs, and the alpha heads for the new target from where it was.
    int completions = 0;
    panel.animate(0.16, ui::UnitCurve{0, 0, 1, 1}, std::nullopt, 0.0, [&] { ++completions; });
    loop.advance(0.08);
    // Starts at alpha 0.5, half way through the fade out. This one also moves the frame, so alpha
    // and frame run on one animation.
    panel.animate(0.14, ui::UnitCurve{0, 0, 1, 1}, Rect(10, 10, 100, 100), 1.0, [&] { ++completions; });
    EXPECT_NEAR(panel.alphaValue(), 0.5, 1e-9);
    loop.advance(0.08);
    // The fade out's full 0.16 has now passed and its completion has run; the fade in is at 0.08
    // of 0.14 and must not have reported yet.
    EXPECT_EQ(completions, 1);
    loop.advance(0.06);
    EXPECT_EQ(completions, 2);
    EXPECT_DOUBLE_EQ(panel.alphaValue(), 1);
    EXPECT_EQ(panel.frame(), Rect(10, 10, 100, 100));
}

TEST_F(WindowTest, StatusItemsSitInTheMenuBarAndTakeTheirClicks) {
    auto& list = WindowList::current();
    EXPECT_EQ(list.menuBarFrame(), Rect(0, 576, 800, 24));
    int clicks = 0;
    StatusItemInfo item;
    item.image.symbolName = "rectangle.split.2x2";
    // The handler hears about mouse events of several types. Counting just the downs makes one
    // click, which posts a down and an up, add one.
    item.onMouse = [&](const DesktopEvent& e) { clicks += e.type == DesktopEvent::Type::leftMouseDown; };
    int id = list.addStatusItem(item);
    Rect frame = list.statusItemFrame(id);
    EXPECT_EQ(frame.maxY(), 600);
    EXPECT_LT(frame.maxX(), 800);
    // No window is on screen in this test, so the click can be taken only by the status item.
    EXPECT_TRUE(click({frame.midX(), frame.midY()}));
    EXPECT_EQ(clicks, 1);
}

// A window far larger than the screen is drawn as far as the screen shows
// it, and what lies above it still shows.
TEST_F(WindowTest, AWindowLargerThanTheScreenDrawsTheScreensPart) {
    // At scale 2 the whole window would be 200000 pixels a side, so drawing has to be limited to
    // the part on the display.
    Window huge({-50000, -50000, 100000, 100000}, WindowStyle::borderless);
    huge.setBackgroundColor(RGBA{0, 1, 0, 1});
    huge.setHasShadow(true);
    huge.setContentView(ui::Spacer(), false);
    huge.orderFront();
    auto canvas = pictureOfScreen({.scale = 2});
    ASSERT_TRUE(canvas);
    const Pixel body = canvas->pixelAt({400, 300});
    EXPECT_GT(body.g, 200);
    EXPECT_LT(body.r, 60);
    // Canvas y counts down from the top, so 12 is the middle of the 24 high menu bar. The window
    // has no red, so a high red value must come from the bar.
    const Pixel bar = canvas->pixelAt({400, 12});  // the menu bar over it
    EXPECT_GT(bar.r, 150);
}

TEST_F(WindowTest, PictureOfTheScreenShowsWindowsInLevelOrderUnderAndOverTheMenuBar) {
    auto editor = Desktop::current().launchApplication("com.example.editor", "Editor");
    auto viewer = Desktop::current().launchApplication("com.example.viewer", "Viewer");
    Desktop::current().activate(editor->processIdentifier());
    foreignWindow(editor->processIdentifier(), {40, 200, 300, 200}, "Draft.txt");
    foreignWindow(viewer->processIdentifier(), {400, 100, 300, 300}, "Photos");
    StatusItemInfo item;
    item.image.symbolName = "rectangle.split.2x2";
    WindowList::current().addStatusItem(item);

    // Our panel at pop-up level straddles the menu bar; it is drawn over it.
    Panel panel({500, 500, 200, 90}, WindowStyle::nonactivatingPanel);
    panel.setLevel(WindowLevel::popUpMenu);
    // With no background and no shadow the content alone gives the colour, which allows the exact
    // comparison with pure red below.
    panel.setOpaque(false);
    panel.setBackgroundColor(std::nullopt);
    panel.setHasShadow(false);
    panel.setContentView(ui::fill(ui::Shape::rectangle(), ui::Color::sRGB(1, 0, 0)).frame(200, 90), false);
    panel.orderFrontRegardless();

    auto canvas = pictureOfScreen({.scale = 2});
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->pixelWidth(), 1600);
    // Takes a point in screen space and flips y for the canvas: at(190, 250) reads canvas y 350.
    auto at = [&](double x, double yUp) { return canvas->pixelAt({x, 600 - yUp}); };
    Pixel desktop = at(20, 20);
    EXPECT_GT(desktop.b, desktop.r + 40);  // deep blue
    Pixel body = at(190, 250);             // the editor's window body
    EXPECT_GT(body.r, 240);
    EXPECT_GT(body.g, 240);
    // The editor's window ends at 200 + 200 = 400, so 385 is 15 below its top.
    Pixel bar = at(190, 385);  // its title bar, a shade darker
    EXPECT_LT(bar.r, body.r);
    EXPECT_EQ(at(600, 560), (Pixel{255, 0, 0, 255}));  // our panel over the viewer
    // The panel reaches from 500 to 590 and the menu bar starts at 576, so this point is claimed
    // by both and the panel must win.
    EXPECT_EQ(at(600, 590), (Pixel{255, 0, 0, 255}));  // and over the menu bar
    Pixel menuBar = at(300, 590);
    EXPECT_GT(menuBar.r, desktop.r + 100);  // a light frosted bar over the blue

    // A desktop picture, when given, fills the screen instead.
    auto path = (std::filesystem::temp_directory_path() / "pellucor-render-desktop.png").string();
    // Four by three matches the 800 by 600 display, so the picture can fill it without distortion.
    Canvas green({4, 3});
    green.clear({0, 0.6, 0.2, 1});
    ASSERT_TRUE(green.writePng(path));
    auto pictured = pictureOfScreen({.desktopPicture = path});
    // The colour is 0.6 * 255 = 153 and 0.2 * 255 = 51. Canvas y 580 is the same spot as at(20,
    // 20), which no window covers.
    EXPECT_EQ(pictured->pixelAt({20, 580}), (Pixel{0, 153, 51, 255}));
    auto missing = pictureOfScreen({.desktopPicture = path + ".missing"});
    // A picture that cannot be read falls back to the built-in desktop. The green picture's blue
    // is 51, so a value above 60 also shows that the earlier picture was not reused.
    EXPECT_GT(missing->pixelAt({20, 580}).b, 60);
    std::filesystem::remove(path);
    // No display has this number, so there is no picture.
    EXPECT_FALSE(pictureOfScreen({.display = 99}));
}

TEST_F(WindowTest, PictureOfOneWindowAtBothScales) {
    Window window({0, 0, 120, 60}, WindowStyle::titled);
    window.setTitle("Settings");
    window.setContentView(ui::ColorView(ui::Color::sRGB(0, 0, 1)).frame(120, 60), false);
    for (double scale : {1.0, 2.0}) {
        // The window was not ordered front; its picture does not depend on being on screen. Points
        // are given in window units, so the same ones serve both scales.
        auto canvas = window.picture(scale);
        EXPECT_EQ(canvas->pixelWidth(), int(120 * scale));
        EXPECT_EQ(canvas->pixelHeight(), int((60 + Window::titleBarHeight) * scale));
        // The title bar takes the top 28, so y = 60 is inside the blue content.
        EXPECT_EQ(canvas->pixelAt({60, 60}), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(canvas->pixelAt({0.2, 0.2}).a, 0);  // rounded corner
    }
}

// Two hoverable squares on a frosted panel: a hover over one repaints that one.
struct HoverSquare {
    ui::State<bool> hovering{false};
    View body() const {
        // A copy of the state goes into the hover handler, so setting it there must change what
        // this body reads on its next run.
        auto hover = hovering;
        return ui::fill(ui::RoundedRectangle(6), *hovering ? ui::Color::sRGB(1, 0.5, 0) : ui::Color::white())
            .shadow(ui::Color::black().opacity(0.3), 3, 0, 2)
            .frame(60, 60)
            .onHover([hover](bool inside) { hover.set(inside); });
    }
};

TEST_F(WindowTest, ARedrawAfterAHoverPaintsOnlyWhatChangedAndMatchesAWholeOne) {
    Panel panel({100, 100, 240, 100}, WindowStyle::borderless | WindowStyle::nonactivatingPanel);
    panel.setContentView(ui::ZStack(ui::Alignment::center(),
                                    {View(ui::VisualEffect{}), ui::HStack(ui::VerticalAlignment::center, 40,
                                                                          {View(HoverSquare{}), View(HoverSquare{})})})
                             .frame(240, 100),
                         false);
    panel.orderFront();
    Canvas screen({800, 600}, 2);
    // A gradient makes the position of the backdrop matter: behind a frosted panel a single colour
    // would look the same at any offset.
    screen.fill(Path().addRect({0, 0, 800, 600}),
                Paint::linear({{{0.1, 0.2, 0.6, 1}, 0}, {{0.9, 0.6, 0.2, 1}, 1}}, {0, 0}, {1, 1}));
    // The panel's top-left corner in the screen canvas: its top is at 100 + 100 = 200 going up,
    // which is 600 - 200 = 400 going down.
    Backdrop behind{&screen, {100, 400}};
    Canvas before(panel.frame().size, 2);
    // This first drawing is what the next one is measured against; without it there would be no
    // earlier state to limit the damage.
    panel.draw(before, behind);
    auto squares =
        panel.host()->findAll([](const ui::Element& e) { return e.effectAs<ui::detail::HoverEffect>() != nullptr; });
    ASSERT_EQ(squares.size(), 2u);
    panel.host()->hoverEnter(squares[1].identity());
    // Gives the hover's update time to finish, so that both later drawings show the same settled
    // state.
    loop.advance(1);
    // A new, empty canvas: although little is repainted, draw must still deliver the entire panel,
    // as the pixel comparison at the end requires.
    Canvas damaged(panel.frame().size, 2);
    panel.draw(damaged, behind);
    double area = 0;
    for (const Rect& r : panel.lastDamage()) {
        area += r.width() * r.height();
        // The squares are 60 wide with 40 between them, centred in 240, so they span 40 to 100 and
        // 140 to 200. Damage may take in the second one's shadow but must not reach left of 100.
        EXPECT_GE(r.minX(), 100);  // the first square is left alone
    }
    EXPECT_GT(area, 0);
    EXPECT_LT(area, 240 * 100 / 2);
    // A change to the chrome draws everything again: the same pixels.
    panel.setTitle("Redrawn");
    Canvas whole(panel.frame().size, 2);
    panel.draw(whole, behind);
    // One rectangle means the panel was redrawn as a whole, which makes this canvas a fair
    // reference for the partial one.
    EXPECT_EQ(panel.lastDamage().size(), 1u);
    // Every third point is compared, 33 rows of 80, and the first mismatch ends the test, so a
    // failure does not print thousands of lines.
    for (double y = 1; y < 100; y += 3)
        for (double x = 1; x < 240; x += 3)
            ASSERT_EQ(damaged.pixelAt({x, y}), whole.pixelAt({x, y})) << x << ", " << y;
}

}  // namespace
}  // namespace pellucor::platform::render
