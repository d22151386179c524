// What a window shows outside its tree: a view's menu as a pop-up menu of the
// desktop, chosen by click or key; a confirmation as its alert sheet, chosen
// by click, key or answer; the menu bar's titles opening our menus; and a
// titled window moved by its title bar and resized from its edges.

#include <gtest/gtest.h>

#include "platform/desktop/alert.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/confirmation_sheet.h"
#include "platform/render/document_window.h"
#include "platform/render/menu_bar_menus.h"
#include "platform/render/pop_up_menu_window.h"
#include "platform/render/window.h"
#include "platform/ui/state.h"

namespace pellucor::platform::render {
namespace {

using ui::Button;
using ui::ButtonRole;
using ui::DialogButton;
using ui::Spacer;
using ui::State;
using ui::Text;
using ui::View;
using ui::VStack;
using T = DesktopEvent::Type;

// Each test on this fixture gets a fresh desktop with one display of 1000 by 800 points, visible
// up to y 776. Screen points count y upwards. The members are public because the table of
// confirmation cases calls key and click through a reference to this base class, which protected
// access from a derived test class would not allow.
class PopUpWindowsTest : public ::testing::Test {
  public:
    PopUpWindowsTest() {
        auto& desktop = Desktop::reset();
        desktop.connectDisplay({1, "Built-in Display", {0, 0, 1000, 800}, {0, 0, 1000, 776}, true});
        WindowList::reset();
        Alert::reset();
    }
    // Runs before the members are destroyed, so the loop still exists to be drained. The current
    // menu and the alerts are held process-wide and could otherwise carry over into the next test.
    ~PopUpWindowsTest() override {
        PopUpMenuWindow::closeCurrent();
        Alert::reset();
        loop.drain();
    }

    // Draining after the event runs what its handlers queued, so a test can check the outcome on
    // its next line. Mouse events leave the key code at 0, and key events leave the point at the
    // origin.
    void post(T type, Point at, std::uint16_t keyCode = 0) {
        DesktopEvent event;
        event.type = type;
        event.location = at;
        event.keyCode = keyCode;
        WindowList::current().post(event);
        loop.drain();
    }
    void click(Point at) {
        post(T::leftMouseDown, at);
        post(T::leftMouseUp, at);
    }
    void key(std::uint16_t code) {
        post(T::keyDown, {}, code);
        post(T::keyUp, {}, code);
    }
    // A point of the window's content (top left, y down) in the screens' space.
    static Point onScreen(Window& window, Point local) {
        // With the content's top at y 380, a local point 15 down lands at y 365; adding instead of
        // subtracting would put it above the content.
        const Rect content = window.contentRect();
        return {content.minX() + local.x, content.maxY() - local.y};
    }
    static Point middle(const Rect& r) { return {r.midX(), r.midY()}; }

    VirtualMainLoop loop;
};

// Its menu has a button, a divider and a section of two buttons, which the pop-up lists flat as
// five rows: One, the divider, the header More, Two and Three. Row numbers in the tests count the
// divider and the header.
struct Chooser {
    std::shared_ptr<std::vector<std::string>> chosen;
    View body() const {
        // The actions hold their own shared pointer rather than this, since they run after body
        // has returned and the view value may be gone.
        auto chosen = this->chosen;
        auto pick = [chosen](std::string title) {
            return ui::MenuItem::button(
                title, [chosen, title] { chosen->push_back(title); }, title == "Two");
        };
        return VStack({ui::Menu(Text("Choose"), {pick("One"), ui::MenuItem::divider(),
                                                 ui::MenuItem::section("More", {pick("Two"), pick("Three")})})
                           .frame(120, 30),
                       Spacer()});
    }
};

TEST_F(PopUpWindowsTest, AViewMenuOpensUnderItsButtonAndChoosesByClickOrKey) {
    auto chosen = std::make_shared<std::vector<std::string>>();
    Window window({100, 100, 400, 300}, WindowStyle::titled);
    window.setContentView(Chooser{chosen}, false);
    window.makeKeyAndOrderFront();
    const Rect button = window.host()->findText("Choose").frame();

    click(onScreen(window, middle(button)));
    PopUpMenuWindow* menu = PopUpMenuWindow::current();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->isKeyWindow());
    EXPECT_EQ(menu->level(), WindowLevel::popUpMenu);
    // Under the button, at least as wide; items, a divider and the section's header.
    EXPECT_LE(menu->frame().maxY(), onScreen(window, {0, button.maxY()}).y);
    EXPECT_GE(menu->frame().width(), button.width());
    std::vector<std::string> titles;
    for (const auto& entry : menu->entries())
        titles.push_back(entry.kind == PopUpMenuEntry::Kind::divider ? "—" : entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "—", "More", "Two", "Three"}));
    EXPECT_TRUE(menu->entries()[3].checked);

    click(middle(menu->rowFrame(4)));
    EXPECT_EQ(*chosen, (std::vector<std::string>{"Three"}));
    EXPECT_FALSE(PopUpMenuWindow::current());
    EXPECT_TRUE(window.isKeyWindow());  // the key comes back

    // Down skips the divider and the header; Return chooses; Escape closes.
    click(onScreen(window, middle(button)));
    // The first press highlights One at row 0; the second passes rows 1 and 2 and lands on Two at
    // row 3.
    key(125);
    key(125);
    EXPECT_EQ(PopUpMenuWindow::current()->highlighted(), std::optional<std::size_t>(3));
    key(36);
    EXPECT_EQ(chosen->back(), "Two");
    click(onScreen(window, middle(button)));
    key(53);
    EXPECT_FALSE(PopUpMenuWindow::current());
    EXPECT_EQ(chosen->size(), 2u);
}

// A menu taller than the room fills it and scrolls: by the keys, which keep
// the highlighted row whole between the arrows, by the wheel, and while the
// pointer rests on an arrow; no row is chosen unseen.
TEST_F(PopUpWindowsTest, AMenuTallerThanTheRoomFillsItAndScrolls) {
    auto chosen = std::make_shared<std::vector<std::string>>();
    std::vector<PopUpMenuEntry> entries;
    for (int i = 0; i < 60; ++i) {
        const std::string title = "Entry " + std::to_string(i);
        entries.push_back(
            {PopUpMenuEntry::Kind::item, title, "", false, true, [chosen, title] { chosen->push_back(title); }});
    }
    // Opened at y 700, yet sixty rows need more room than there is below that point, so the menu
    // takes the whole visible height from 0 to 776. Less 5 points of padding at either end, that
    // leaves a viewport of 766.
    auto menu = PopUpMenuWindow::open(entries, {100, 700});
    const Rect frame = menu->frame();
    EXPECT_EQ(frame.minY(), 0);
    EXPECT_EQ(frame.maxY(), 776);
    ASSERT_TRUE(menu->viewport());
    EXPECT_EQ(*menu->viewport(), 766);
    EXPECT_EQ(menu->scrolled(), 0);
    // With 5 points of padding and 18 for an arrow at both ends, a row passes when it lies between
    // y 23 and y 753, give or take half a point.
    auto shownWhole = [&](std::size_t index) {
        const Rect row = menu->rowFrame(index);
        // Between the arrows (18 points) at either end.
        return row.minY() >= frame.minY() + 5 + 18 - 0.5 && row.maxY() <= frame.maxY() - 5 - 18 + 0.5;
    };
    EXPECT_TRUE(shownWhole(20));
    EXPECT_FALSE(shownWhole(40));
    // Nothing is highlighted at first, so 41 presses are needed to reach row 40: the first one
    // takes row 0.
    for (int i = 0; i < 41; ++i)
        key(125);
    EXPECT_EQ(menu->highlighted(), std::optional<std::size_t>(40));
    EXPECT_GT(menu->scrolled(), 0);
    EXPECT_TRUE(shownWhole(40));
    for (int i = 0; i < 40; ++i)
        key(126);
    EXPECT_EQ(menu->highlighted(), std::optional<std::size_t>(0));
    EXPECT_EQ(menu->scrolled(), 0);
    // The wheel, then the bottom arrow while the pointer rests on it.
    DesktopEvent wheel;
    wheel.type = T::scrollWheel;
    wheel.location = middle(frame);
    // A positive delta moves towards the end of the list, here by 44 points.
    wheel.deltaY = 44;
    WindowList::current().post(wheel);
    loop.drain();
    EXPECT_EQ(menu->scrolled(), 44);
    // Screen y grows upwards, so the bottom arrow lies just above minY: past the 5 points of
    // padding, 9 more reach the middle of its 18.
    post(T::mouseMoved, {frame.midX(), frame.minY() + 5 + 9});
    loop.advance(0.5);
    // Half a second on the arrow scrolls five rows, which is one row every tenth of a second.
    // Moving the pointer away has to stop this, so the next half second changes nothing.
    EXPECT_EQ(menu->scrolled(), 44 + 5 * PopUpMenuWindow::rowHeight);
    post(T::mouseMoved, middle(frame));
    loop.advance(0.5);
    EXPECT_EQ(menu->scrolled(), 44 + 5 * PopUpMenuWindow::rowHeight);
    // At the end the last row is whole, with no arrow under it; a click on
    // it chooses it.
    menu->scrollBy(10000);
    // A request far past the end is held to the height of the sixty rows less the 766 points
    // shown.
    EXPECT_EQ(menu->scrolled(), 60 * PopUpMenuWindow::rowHeight - 766);
    EXPECT_NEAR(menu->rowFrame(59).minY(), frame.minY() + 5, 0.5);
    click(middle(menu->rowFrame(59)));
    EXPECT_EQ(*chosen, std::vector<std::string>{"Entry 59"});
}

// A menu wider than the screen is cut to it: it stands on the screen and
// its long title gives way, its key and its other rows whole.
TEST_F(PopUpWindowsTest, AMenuWiderThanTheScreenIsCutToIt) {
    // Four hundred wide letters need more than the screen's 1000 points, so the menu opened at x
    // 600 has to move to x 0 and take the full width.
    const std::string wide(400, 'W');
    std::vector<PopUpMenuEntry> entries{{PopUpMenuEntry::Kind::item, wide, "⌘1", false, true, [] {}},
                                        {PopUpMenuEntry::Kind::item, "Short", "", false, true, [] {}}};
    auto menu = PopUpMenuWindow::open(entries, {600, 700});
    const Rect frame = menu->frame();
    EXPECT_EQ(frame.minX(), 0);
    EXPECT_EQ(frame.width(), 1000);
    auto title = menu->host()->findText(wide);
    ASSERT_TRUE(title);
    // The layout's flag tells that the title was cut; the element still answers to the full text,
    // which is how findText got to it.
    EXPECT_TRUE(title.element().textLayout.truncated);
    EXPECT_LE(title.frame().maxX(), frame.width());
    EXPECT_FALSE(menu->host()->findText("⌘1").element().textLayout.truncated);
    EXPECT_LE(menu->host()->findText("⌘1").frame().maxX(), frame.width());
    EXPECT_FALSE(menu->host()->findText("Short").element().textLayout.truncated);
}

// One turn of the wheel, towards the end, in a pop-up menu, a panel and a
// titled window's scroll view: each shows what is further down.
TEST_F(PopUpWindowsTest, TheWheelTurnsEveryViewTheSameWay) {
    std::vector<PopUpMenuEntry> entries;
    std::vector<View> rows;
    for (int i = 0; i < 60; ++i) {
        const std::string title = "Entry " + std::to_string(i);
        entries.push_back({PopUpMenuEntry::Kind::item, title, "", false, true, [] {}});
        // Sixty rows of 22 points are at least 1320 high, far taller than the windows below, so a
        // turn of 44 points is not held back by the end.
        rows.push_back(Text(title).frame(200, 22));
    }
    auto wheel = [&](Point at) {
        DesktopEvent event;
        event.type = T::scrollWheel;
        event.location = at;
        event.deltaY = 44;
        WindowList::current().post(event);
        loop.drain();
    };
    auto menu = PopUpMenuWindow::open(entries, {100, 700});
    wheel(middle(menu->frame()));
    EXPECT_EQ(menu->scrolled(), 44);
    // Closed and drained before the windows open, so the menu is out of the way of the wheel
    // events meant for them.
    PopUpMenuWindow::closeCurrent();
    loop.drain();

    for (unsigned style : {WindowStyle::borderless | WindowStyle::nonactivatingPanel, WindowStyle::titled}) {
        SCOPED_TRACE(style);
        Window window({300, 100, 300, 400}, style);
        window.setContentView(ui::ScrollView(ui::Axis::vertical, VStack(rows)), false);
        window.makeKeyAndOrderFront();
        window.host()->update();
        const double top = window.host()->findText("Entry 0").frame().minY();
        wheel(middle(window.contentRect()));
        window.host()->update();
        // Content coordinates count y downwards, so a row that moves up by 44 points loses 44.
        EXPECT_EQ(window.host()->findText("Entry 0").frame().minY(), top - 44);
    }
}

TEST_F(PopUpWindowsTest, APressOutsideTheMenuClosesItAndGoesNowhereElse) {
    auto chosen = std::make_shared<std::vector<std::string>>();
    Window window({100, 100, 400, 300}, WindowStyle::titled);
    window.setContentView(Chooser{chosen}, false);
    window.makeKeyAndOrderFront();
    click(onScreen(window, middle(window.host()->findText("Choose").frame())));
    ASSERT_TRUE(PopUpMenuWindow::current());
    const Rect before = window.frame();
    // On the window's title bar: no move, no choice; the menu closes.
    click({before.midX(), before.maxY() - 10});
    EXPECT_FALSE(PopUpMenuWindow::current());
    EXPECT_TRUE(chosen->empty());
    EXPECT_FALSE(WindowList::current().menuTracking());
}

// The button sets the asking state and the dialog is bound to it, so a click brings the question
// up once the window is laid out. The view gives just the destructive button; Cancel is added by
// the dialog.
struct Deleting {
    std::shared_ptr<std::vector<std::string>> done;
    State<bool> asking;
    View body() const {
        auto done = this->done;
        auto asking = this->asking;
        return VStack({Button("Delete…", [asking] { asking.set(true); }), Spacer()})
            .confirmationDialog(
                "Delete “Desk”?", asking.binding(),
                {DialogButton{"Delete", ButtonRole::destructive, [done] { done->push_back("deleted"); }}},
                "Only the saved layout goes.");
    }
};

TEST_F(PopUpWindowsTest, AConfirmationIsTheWindowsAlertSheet) {
    struct Case {
        const char* how;
        std::function<void(PopUpWindowsTest&, ConfirmationSheet&)> answer;
        std::vector<std::string> done;
    };
    // The answer codes count the sheet's buttons from 1000 in their order, so 1000 is Delete and
    // 1001 is Cancel. An empty list means that the deletion must not have run.
    const Case cases[] = {
        {"answer 1",
         [](PopUpWindowsTest&, ConfirmationSheet&) { EXPECT_TRUE(Alert::answerSheet({1000})); },
         {"deleted"}},
        {"answer 2", [](PopUpWindowsTest&, ConfirmationSheet&) { EXPECT_TRUE(Alert::answerSheet({1001})); }, {}},
        {"Escape", [](PopUpWindowsTest& t, ConfirmationSheet&) { t.key(53); }, {}},
        // With only a destructive choice, Return is Cancel.
        {"Return", [](PopUpWindowsTest& t, ConfirmationSheet&) { t.key(36); }, {}},
        {"click",
         [](PopUpWindowsTest& t, ConfirmationSheet& sheet) {
             t.click(onScreen(sheet, middle(sheet.host()->findText("Delete").frame())));
         },
         {"deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto done = std::make_shared<std::vector<std::string>>();
        Window window({100, 100, 400, 300}, WindowStyle::titled);
        window.setContentView(Deleting{done}, false);
        window.makeKeyAndOrderFront();
        click(onScreen(window, middle(window.host()->findText("Delete…").frame())));
        window.layoutIfNeeded();
        auto* sheet = dynamic_cast<ConfirmationSheet*>(window.attachedSheet());
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isKeyWindow());
        EXPECT_FALSE(window.host()->findText("Only the saved layout goes."));  // not drawn over the page
        EXPECT_TRUE(sheet->host()->findText("Only the saved layout goes."));
        EXPECT_TRUE(sheet->host()->findText("Cancel"));
        ASSERT_FALSE(Alert::shown().empty());
        EXPECT_EQ(Alert::shown().back().buttons(), (std::vector<std::string>{"Delete", "Cancel"}));
        EXPECT_TRUE(Alert::isSheetShowing());
        c.answer(*this, *sheet);
        // The answer may have ended the sheet, so from here on the checks go through the window
        // and the alert, not through the sheet pointer.
        window.layoutIfNeeded();
        loop.drain();
        EXPECT_EQ(*done, c.done);
        EXPECT_FALSE(window.attachedSheet());
        EXPECT_FALSE(Alert::isSheetShowing());
        EXPECT_TRUE(window.isKeyWindow());
    }
}

TEST_F(PopUpWindowsTest, AnAnswerQueuedBeforeTheSheetIsTakenByIt) {
    auto done = std::make_shared<std::vector<std::string>>();
    Window window({100, 100, 400, 300}, WindowStyle::titled);
    window.setContentView(Deleting{done}, false);
    window.makeKeyAndOrderFront();
    // Queued while no sheet is up, so the code for Delete has to wait for the sheet that the click
    // brings.
    Alert::answerNext({1000});
    click(onScreen(window, middle(window.host()->findText("Delete…").frame())));
    // Layout, drain and layout again let the sheet come up, take the waiting answer and go.
    window.layoutIfNeeded();
    loop.drain();
    window.layoutIfNeeded();
    EXPECT_EQ(*done, (std::vector<std::string>{"deleted"}));
    EXPECT_FALSE(window.attachedSheet());
}

TEST_F(PopUpWindowsTest, OurMenuBarTitlesOpenTheirMenus) {
    auto& application = Application::shared();
    auto main = std::make_shared<platform::Menu>("Main");
    auto appMenu = std::make_shared<platform::Menu>("App");
    auto quit = std::make_shared<platform::MenuItem>("Quit", "", "q");
    appMenu->addItem(quit);
    auto appItem = std::make_shared<platform::MenuItem>("App", "", "");
    appItem->setSubmenu(appMenu);
    auto edit = std::make_shared<platform::Menu>("Edit");
    edit->addItem(std::make_shared<platform::MenuItem>("Copy", "copy:", "c"));
    auto editItem = std::make_shared<platform::MenuItem>("Edit", "", "");
    editItem->setSubmenu(edit);
    main->addItem(appItem);
    main->addItem(editItem);
    // The application is shared by the whole test process and the fixture does not reset it, so
    // the policy is saved here and put back at the end, where the main menu and the press handler
    // are cleared too.
    const auto policy = application.activationPolicy();
    application.setActivationPolicy(ActivationPolicy::regular);
    application.setMainMenu(main);
    // The menu bar belongs to the active application, so this process is activated before the
    // titles are read.
    Desktop::current().activate(Desktop::current().self()->processIdentifier());
    installMenuBarMenus();

    auto titles = menuBarTitles();
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[1].title, "Edit");
    click(middle(titles[1].frame));
    PopUpMenuWindow* menu = PopUpMenuWindow::current();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->entries().size(), 1u);
    EXPECT_EQ(menu->entries()[0].title, "Copy");
    EXPECT_EQ(menu->entries()[0].keyEquivalent, "⌘C");
    // The menu hangs from its title: the menu's top meets the title's lower edge.
    EXPECT_NEAR(menu->frame().maxY(), titles[1].frame.minY(), 0.5);
    PopUpMenuWindow::closeCurrent();

    WindowList::setMenuBarPressHandler(nullptr);
    application.setMainMenu(nullptr);
    application.setActivationPolicy(policy);
}

TEST_F(PopUpWindowsTest, ATitledWindowMovesByItsTitleBarAndResizesFromItsEdges) {
    Window window({100, 100, 400, 300}, WindowStyle::titled | WindowStyle::resizable);
    window.setContentView(VStack({Button("Go", [] {}), Spacer()}), false);
    window.setMinSize(Size{300, 200});
    window.makeKeyAndOrderFront();
    const Rect start = window.frame();
    // Sends two drag events, one halfway and one at the end, so a window that added both full
    // offsets to its current frame would move too far.
    auto drag = [&](Point from, Point to) {
        post(T::leftMouseDown, from);
        post(T::leftMouseDragged, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        post(T::leftMouseDragged, to);
        post(T::leftMouseUp, to);
    };
    // The title bar, away from its buttons.
    drag({start.midX(), start.maxY() - 10}, {start.midX() + 50, start.maxY() - 40});
    // The pointer went 50 points right and from 10 to 40 below the top edge, which is 30 down, so
    // y falls by 30.
    EXPECT_EQ(window.frame(), Rect(start.minX() + 50, start.minY() - 30, start.width(), start.height()));
    Rect f = window.frame();
    // The right edge grows it; the bottom edge below the minimum stops there.
    drag({f.maxX() - 2, f.midY()}, {f.maxX() + 58, f.midY()});
    // The press is 2 points inside the edge and the release 58 outside, so the width grows by the
    // pointer's travel of 60, not by 58.
    EXPECT_EQ(window.frame().width(), f.width() + 60);
    f = window.frame();
    // This pulls the bottom edge up by 398 points, far past what the minimum height of 200 allows.
    drag({f.midX(), f.minY() + 2}, {f.midX(), f.minY() + 400});
    EXPECT_EQ(window.frame().height(), 200);
    EXPECT_EQ(window.frame().maxY(), f.maxY());  // the top edge stays
    // A press on the content's button neither moves nor resizes.
    f = window.frame();
    click(onScreen(window, middle(window.host()->findText("Go").frame())));
    EXPECT_EQ(window.frame(), f);
}

// A sheet ends through its content: its title bar has no buttons to press.
TEST_F(PopUpWindowsTest, ASheetHasNoTitleBarButtons) {
    Window parent({100, 100, 400, 300}, WindowStyle::titled | WindowStyle::closable);
    parent.setContentView(Spacer(), false);
    parent.makeKeyAndOrderFront();
    auto sheet = std::make_shared<Window>(Rect(0, 0, 200, 100), WindowStyle::titled | WindowStyle::resizable);
    sheet->setContentView(Spacer(), false);
    auto before = sheet->picture(1);
    ASSERT_TRUE(parent.beginSheet(sheet));
    auto after = sheet->picture(1);
    // The close button's place: red before, the bare title bar after.
    EXPECT_GT(before->pixelAt({20, 14}).r - before->pixelAt({20, 14}).g, 80);
    EXPECT_EQ(after->pixelAt({20, 14}), after->pixelAt({120, 14}));
    const Rect f = sheet->frame();
    click({f.minX() + 20, f.maxY() - 14});  // where close would be
    EXPECT_EQ(parent.attachedSheet(), sheet.get());
    parent.endSheet();
}

// As the platform holds a window: its title bar whole on a visible frame, a
// raise to the minimum within the screen, and never larger than the screen.
TEST(DocumentWindowFrames, ASavedFrameIsHeldToTheScreensAndTheMinimum) {
    // Both screens lose 24 points at the top of their visible frames, and the second starts at x
    // 1512, where the first ends.
    Screen main;
    main.frame = {0, 0, 1512, 982};
    main.visibleFrame = {0, 0, 1512, 958};
    Screen right;
    right.frame = {1512, 0, 1000, 800};
    right.visibleFrame = {1512, 0, 1000, 776};
    struct Case {
        const char* what;
        Rect saved;
        // May be empty: the frame is then raised to the minimum but not moved or cut to fit a
        // screen.
        std::vector<Screen> screens;
        Rect used;
    };
    // With its screen gone, a frame moves to x 1512 - 800 = 712; one that reaches above the
    // visible top comes down to y 958 - 700 = 258. A frame from x 1300 to 2120 has 212 points on
    // the first screen and 608 on the second, so it goes to the second. A window may hang below
    // the screen while its title bar shows: from y -690 it rises to -672, which puts its top at
    // 28.
    const Case cases[] = {
        {"on a screen", {100, 100, 800, 600}, {main}, {100, 100, 800, 600}},
        {"partly below it, its title bar on it", {100, -300, 800, 600}, {main}, {100, -300, 800, 600}},
        {"on the second screen", {1700, 100, 800, 600}, {main, right}, {1700, 100, 800, 600}},
        {"its screen gone", {1700, 100, 800, 600}, {main}, {712, 100, 800, 600}},
        {"far below", {100, -5000, 800, 600}, {main}, {100, 0, 800, 600}},
        {"far left and below", {-5000, -5000, 800, 600}, {main}, {0, 0, 800, 600}},
        {"a corner under the menu bar", {1400, 900, 820, 700}, {main}, {692, 258, 820, 700}},
        {"a strip at the right edge", {1500, 300, 820, 700}, {main}, {692, 258, 820, 700}},
        {"mostly on the second screen", {1300, 300, 820, 700}, {main, right}, {1512, 76, 820, 700}},
        {"its title bar just under the bottom", {100, -690, 800, 700}, {main}, {100, -672, 800, 700}},
        {"below the minimum", {100, 100, 200, 100}, {main}, {100, 0, 500, 400}},
        {"below the minimum at the right edge", {1400, 500, 200, 100}, {main}, {1012, 200, 500, 400}},
        {"larger than the screen", {10, 10, 100000, 100000}, {main}, {0, 0, 1512, 958}},
        {"wider than the second screen", {1600, 100, 1200, 500}, {main, right}, {1512, 100, 1000, 500}},
        {"no screen", {9000, 9000, 800, 600}, {}, {9000, 9000, 800, 600}},
        {"no screen, below the minimum", {0, 0, 200, 100}, {}, {0, -300, 500, 400}},
    };
    // Raising to the minimum keeps the top edge: with no screen, a top at 100 and a height of 400
    // give y -300. With a screen the result is then moved inside, so a top at 200 gives first -200
    // and then 0.
    for (const Case& c : cases)
        EXPECT_EQ(DocumentWindow::restorableFrame(c.saved, Size{500, 400}, c.screens), c.used) << c.what;
}

}  // namespace
}  // namespace pellucor::platform::render
