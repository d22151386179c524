// The Todo page: its texts for each set-up, the width's label and slider,
// the order in which a change reaches the controller and the engine, Fit
// Now, and the application menu with its running applications and panel.

#include "app/settings/general/todo_page.h"

#include <gtest/gtest.h>

#include "app/settings/pages/application_panel.h"
#include "app/settings/pages/running_regular_apps.h"
#include "general_pages_fixture.h"
#include "platform/desktop/application_bundle.h"

namespace pellucor::testing {
namespace {

using namespace platform::ui;

class TodoPageTest : public GeneralPageTest {
  protected:
    void SetUp() override {
        GeneralPageTest::SetUp();
        noting->note = [this] {
            const MosaqState& s = controller->currentState();
            return std::string(s.todoOn ? "on" : "off");
        };
    }
    void TearDown() override {
        // The answerer is set for the whole process and may refer to a test's local variables, so
        // it must not stay behind for the next test.
        ApplicationPanel::setAnswerer(nullptr);
        GeneralPageTest::TearDown();
    }
    // A bundle on disk, installed; the name caches live for the process, so
    // every test passes identifiers of its own.
    std::string install(const std::string& file, const std::string& identifier, const std::string& name) {
        std::string path = folder + "/" + file;
        platform::PropertyDictionary info{{"CFBundleName", name}};
        if (!identifier.empty()) info["CFBundleIdentifier"] = identifier;
        EXPECT_TRUE(platform::writeApplicationBundle(path, info));
        // Without an identifier the bundle is only written to disk and not installed on the
        // desktop; the panel test needs such a bundle as an application to refuse.
        if (!identifier.empty()) platform::installApplicationBundle(*desktop, path);
        return path;
    }
    void showPage() { show(TodoPage{controller, preferences.get()}); }
    NodeRef menu() { return host->findKind("menu"); }
};

TEST_F(TodoPageTest, NothingSetUpInvitesTheUserToChooseAnApp) {
    showPage();
    for (const char* shown : {"Not set up", "None yet", "Choose App",
                              "Choose an app, and it stays in a strip at the side of its screen. Every other window "
                              "snaps in the rest."})
        EXPECT_TRUE(text(shown)) << shown;
    // With no app chosen there is nothing to turn on or to fit, so both controls are drawn but
    // disabled. The menu also leaves out None, as there is no choice to undo.
    EXPECT_FALSE(switchNamed("Todo mode").isEnabled());
    EXPECT_EQ(menu().menuItems(), (std::vector<std::string>{"Mail", "Notes", "Choose from Applications…"}));
    EXPECT_FALSE(text("Fit Now").isEnabled());
    EXPECT_TRUE(inOrder({"Todo mode", "Not set up", "Keep an app at the side", "App", "Side", "Left", "Right", "Width",
                         "400 pt", "Fit windows around Todo", "Fit Now",
                         "⌃⌥B turns it on or off once an app is chosen. Change both in Shortcuts"}));
}

TEST(TodoPagePicture, TheStripIsAQuarterOnItsSide) {
    ScreenScene right = TodoPage::picture(std::nullopt, TodoStrip::Side::right, 1.6);
    // The first place is the strip and the second is the room left for other windows. On the right
    // the strip starts at 0.75, on the left at 0, and the rest fills the other three quarters. The
    // user's width is not passed in, so the picture keeps to a quarter.
    EXPECT_EQ(right.places, (std::vector<Rect>{Rect(0.75, 0, 0.25, 1), Rect(0, 0, 0.75, 1)}));
    EXPECT_EQ(right.label, "Todo app");
    EXPECT_EQ(right.symbol, std::nullopt);
    EXPECT_EQ(right.area, std::nullopt);
    EXPECT_EQ(right.cornerRadius, 14);
    ScreenScene left = TodoPage::picture("Things", TodoStrip::Side::left, 0.5);
    EXPECT_EQ(left.places, (std::vector<Rect>{Rect(0, 0, 0.25, 1), Rect(0.25, 0, 0.75, 1)}));
    EXPECT_EQ(left.label, "Things");
    EXPECT_EQ(left.aspect, 0.5);
}

TEST_F(TodoPageTest, SummaryFollowsTheAppTheModeAndTheSide) {
    install("Things.app", "com.example.things.summary", "Things");
    // The checks have an order: without an app the mode does not matter, and with the mode off
    // neither the name nor the side is shown.
    EXPECT_EQ(TodoPage::summary(*preferences), "Not set up");
    preferences->setTodoApp("com.example.things.summary");
    EXPECT_EQ(TodoPage::summary(*preferences), "Off");
    preferences->setTodoOn(true);
    EXPECT_EQ(TodoPage::summary(*preferences), "Things on the right");
    preferences->setTodoStrip(TodoStrip::Side::left, 400);
    EXPECT_EQ(TodoPage::summary(*preferences), "Things on the left");
    // An application that is gone shows its identifier.
    preferences->setTodoApp("com.example.gone.summary");
    EXPECT_EQ(TodoPage::summary(*preferences), "com.example.gone.summary on the left");
}

TEST(TodoPageWidth, LabelAndSliderPoints) {
    struct Case {
        double width, screen;
        std::string label;
        double points, slider;
    };
    // A width from 0 to 1 is a share of the screen and a larger one is in points. On 1440, 0.3
    // gives 432, while 0.6 would give 864 and is held to half the screen, 720. A share comes out
    // in whole points, so 0.005 gives 7 and not 7.2, but a width in points keeps its fraction and
    // only its label drops it: 437.9 shows as 437. The slider value is then held between 240 and
    // 900.
    for (const Case& c : std::vector<Case>{
             {400, 1440, "400 pt", 400, 400},
             {437.9, 1440, "437 pt", 437.9, 437.9},
             {0.3, 1440, "30 %", 432, 432},
             {0.6, 1440, "60 %", 720, 720},  // half of the screen at most
             {1, 1440, "100 %", 720, 720},
             {0.005, 1440, "1 %", 7, 240},  // halves away from zero; the slider keeps its range
             {0.3, 400, "30 %", 120, 240},  // half the screen is below the slider's minimum
             {0, 1440, "0 %", 0, 240},
             {-0.5, 1440, "240 pt", 0, 240},  // a damaged width shows as the slider's end
             {-5, 1440, "240 pt", 0, 240},
             {2000, 1440, "900 pt", 2000, 900},
             {1e300, 1440, "900 pt", 1e300, 900},
             {0.3, 0, "30 %", 432, 432},  // a screen without width counts as the usual one
         }) {
        EXPECT_EQ(TodoPage::widthLabel(c.width), c.label) << c.width;
        EXPECT_EQ(TodoPage::widthPoints(c.width, c.screen), c.points) << c.width << " on " << c.screen;
        EXPECT_EQ(TodoPage::sliderValue(c.width, c.screen), c.slider) << c.width << " on " << c.screen;
    }
    // A width that is not a number falls back to 400 in label and slider alike, not to an end of
    // the range as other damaged widths do.
    EXPECT_EQ(TodoPage::widthLabel(std::nan("")), "400 pt");
    EXPECT_EQ(TodoPage::sliderValue(std::nan(""), 1440), 400);
    // The slider's points are stored to the nearest ten, with a half going up: 434 becomes 430 and
    // 435 becomes 440.
    for (auto [moved, stored] : std::vector<std::pair<double, double>>{{437, 440}, {434, 430}, {435, 440}, {240, 240}})
        EXPECT_EQ(TodoPage::storedWidth(moved), stored) << moved;
}

TEST_F(TodoPageTest, AFractionShowsOnTheFirstScreenAndTheSliderStoresPoints) {
    desktop->setVisibleFrame(1, Rect(0, 0, 1440, 900));
    preferences->setTodoStrip(TodoStrip::Side::right, 0.3);
    showPage();
    EXPECT_TRUE(text("30 %"));
    NodeRef slider = sliderNamed("Width");
    EXPECT_EQ(slider.accessibilityValue(), "432");

    std::size_t from = engine->log().size();
    slider.increment();  // 432 + a twentieth of 240 … 900
    update();
    // The step is 660 / 20 = 33 points, which leads from 432 to 465, and storing to the nearest
    // ten makes that 470. The stored share of the screen has become a width in points.
    EXPECT_EQ(preferences->todoStrip(), (TodoStrip{TodoStrip::Side::right, 470}));
    EXPECT_EQ(engineCalls(from), (std::vector<std::string>{"preferences changed: todo"}));
    EXPECT_TRUE(text("470 pt"));
}

TEST_F(TodoPageTest, ANarrowScreenLeavesTheSliderInsideItsRange) {
    // A share of 0.3 is only 120 points here, below the slider's lower end, so the slider stands
    // at 240.
    desktop->setVisibleFrame(1, Rect(0, 0, 400, 300));
    preferences->setTodoStrip(TodoStrip::Side::left, 0.3);
    showPage();
    NodeRef slider = sliderNamed("Width");
    EXPECT_EQ(slider.accessibilityValue(), "240");
    // Already at the lower end, so the step down cannot go below 240. The change is stored all the
    // same, and 240 points replace the share.
    slider.decrement();
    update();
    EXPECT_EQ(preferences->todoStrip(), (TodoStrip{TodoStrip::Side::left, 240}));
}

TEST_F(TodoPageTest, ChangesRunTheSetterThenRefreshThenTellTheEngine) {
    install("Things.app", "com.example.things.order", "Things");
    preferences->setTodoApp("com.example.things.order");
    showPage();
    // What the engine heard before this point is dropped, so that the lists below hold only what
    // the controls on the page cause.
    noting->heard.clear();
    EXPECT_TRUE(text("Things stays in a strip at the side of its screen. Every other window snaps in the rest."));
    flip("Todo mode");
    EXPECT_TRUE(preferences->todoOn());
    EXPECT_EQ(defaults().boolean("mosaq.todo.on"), true);
    // The engine heard of it once the refreshed state said so.
    EXPECT_EQ(noting->heard, (std::vector<std::string>{"todo on"}));
    EXPECT_TRUE(text("Things on the right"));

    // Choosing a side writes side and width together, so the width of 400 has to come through
    // unchanged. The count of two shows that this click told the engine once.
    host->findLabel("Left").click();
    update();
    EXPECT_EQ(preferences->todoStrip(), (TodoStrip{TodoStrip::Side::left, 400}));
    EXPECT_EQ(noting->heard.size(), 2u);
    EXPECT_TRUE(text("Things on the left"));
}

TEST_F(TodoPageTest, FitNowOnlyWhileOnAndTheEngineMayAct) {
    install("Things.app", "com.example.things.fit", "Things");
    preferences->setTodoApp("com.example.things.fit");
    preferences->setTodoOn(true);
    // The preferences were written directly, past the page. The refresh brings the published state
    // up to date with them before the page is shown.
    controller->refresh();
    showPage();
    std::size_t from = engine->log().size();
    text("Fit Now").click();
    EXPECT_EQ(engineCalls(from), (std::vector<std::string>{"todo reflowTodo"}));

    MosaqState locked = controller->currentState();
    locked.isLocked = true;
    // Set directly on the published state, since no preference stands for the lock. fitNow is then
    // called without the button, which shows that the check is in the function itself and does not
    // depend on the button being disabled.
    controller->state().set(locked);
    from = engine->log().size();
    TodoPage::fitNow(*controller);
    EXPECT_TRUE(engineCalls(from).empty());
}

TEST_F(TodoPageTest, ShortcutTextsFollowTheUsersShortcuts) {
    showPage();
    EXPECT_TRUE(text("⌃⌥B turns it on or off once an app is chosen. Change both in Shortcuts"));
    EXPECT_TRUE(text("Puts Todo app back in its strip and moves other windows out of it (⌃⌥N)"));
    // Taking a shortcut away changes the wording and not just the symbols: one text begins with "A
    // shortcut" instead, and the other loses its brackets too.
    preferences->setShortcut(std::nullopt, TodoCommand::toggleTodo);
    preferences->setShortcut(std::nullopt, TodoCommand::reflowTodo);
    update();
    EXPECT_TRUE(text("A shortcut turns it on or off once an app is chosen. Change both in Shortcuts"));
    EXPECT_TRUE(text("Puts Todo app back in its strip and moves other windows out of it"));
}

TEST_F(TodoPageTest, RunningAppsAreRegularOnceEachNotOursAndInFinderOrder) {
    // Our own application is known by this identifier, which is why the next launch uses the same
    // one and must not be listed.
    desktop->setBundleIdentifier("app.ostermere.mosaq");
    desktop->launchApplication("app.ostermere.mosaq", "Pellucor Mosaq");
    // Left out because it is an accessory; the next one is regular but has no identifier by which
    // it could be chosen.
    desktop->launchApplication("com.example.helper", "Helper", platform::ActivationPolicy::accessory);
    desktop->launchApplication(std::nullopt, std::optional<std::string>("Loose"), platform::ActivationPolicy::regular,
                               4242);
    // A second process with the identifier of the Mail already running. The list keeps one entry
    // for it, under the first name.
    desktop->launchApplication("com.example.mail", "Mail Again");
    desktop->launchApplication("com.example.app10", "app 10");
    desktop->launchApplication("com.example.app2", "App 2");
    desktop->launchApplication(std::optional<std::string>("com.example.nameless"), std::nullopt,
                               platform::ActivationPolicy::regular, 4243);
    std::vector<std::string> names;
    for (const auto& app : runningRegularApps())
        names.push_back(app.name);
    // Numbers in names compare by value and case is ignored, so "App 2" comes before "app 10". The
    // application without a name is listed, and sorted, under its identifier.
    EXPECT_EQ(names, (std::vector<std::string>{"App 2", "app 10", "com.example.nameless", "Mail", "Notes"}));
}

TEST_F(TodoPageTest, TheMenuChoosesARunningAppAndNoneTurnsTheModeOff) {
    // Kept until the end of the test: the model lists the running applications afresh at each
    // call, so the same object gives other items once they have quit.
    TodoAppMenu menuModel{controller, preferences.get()};
    auto items = menuModel.menuItems();
    ASSERT_EQ(items.front().kind, MenuItem::Kind::section);
    EXPECT_EQ(items.front().title, "Open now");

    showPage();
    menu().chooseMenuItem("Notes");
    update();
    EXPECT_EQ(preferences->todoApp(), "com.example.notes");
    // Choosing an app tells the engine but does not turn the mode on.
    EXPECT_EQ(noting->heard, (std::vector<std::string>{"todo off"}));
    EXPECT_TRUE(text("Change App"));
    // Turned on directly so that None has something to turn off. None has to clear the app and the
    // mode together, as the mode cannot stand without an app.
    preferences->setTodoOn(true);
    update();
    EXPECT_EQ(menu().menuItems(),
              (std::vector<std::string>{"Mail", "Notes", "Choose from Applications…", "—", "None"}));
    menu().chooseMenuItem("None");
    update();
    EXPECT_EQ(preferences->todoApp(), std::nullopt);
    EXPECT_FALSE(preferences->todoOn());
    EXPECT_TRUE(text("Not set up"));

    // With nothing else running the section goes; the panel stays.
    desktop->terminate(mail->processIdentifier());
    desktop->terminate(notes->processIdentifier());
    EXPECT_EQ(menuModel.menuItems().front().title, "Choose from Applications…");
}

TEST_F(TodoPageTest, ThePanelKeepsOnlyAnApplicationWithAnIdentifier) {
    std::string things = install("Things.app", "com.example.things.panel", "Things");
    std::string bare = install("Bare.app", "", "Bare");
    std::optional<std::string> answer;
    std::vector<std::string> asked;
    // Both variables are captured by reference: the test changes the answer between calls without
    // setting the answerer again, and each call notes how the panel was put to the user.
    ApplicationPanel::setAnswerer([&](const ApplicationPanel& panel) {
        asked.push_back(panel.title + "|" + panel.prompt + "|" + panel.startFolder);
        return answer;
    });
    TodoAppMenu chooser{controller, preferences.get()};
    // In turn: a cancelled panel, a bundle without an identifier, a file that this test never
    // writes, and an address that is not a file. Each leaves the app unset, and the engine hears
    // of none of them.
    for (const std::optional<std::string>& refused :
         {std::optional<std::string>(), std::optional<std::string>(platform::fileURLFromPath(bare)),
          std::optional<std::string>(platform::fileURLFromPath(folder + "/nothing.txt")),
          std::optional<std::string>("https://example.com/Things.app")}) {
        answer = refused;
        chooser.chooseFromApplications();
        EXPECT_EQ(preferences->todoApp(), std::nullopt);
    }
    EXPECT_TRUE(noting->heard.empty());
    answer = platform::fileURLFromPath(things);
    chooser.chooseFromApplications();
    EXPECT_EQ(preferences->todoApp(), "com.example.things.panel");
    EXPECT_EQ(noting->heard, (std::vector<std::string>{"todo off"}));
    // The panel's title, the text of its button and the folder it opens in, joined as the answerer
    // noted them.
    EXPECT_EQ(asked.back(), "Keep an app at the side|Choose|/Applications");
}

}  // namespace
}  // namespace pellucor::testing
