// One saved layout's page: renaming, the shortcut's detail line, the
// restore-on-connect row, the windows, deleting and bringing back.

#include "app/settings/pages/layout_page.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unicode/locid.h>

#include "app/components/layout_pictogram.h"
#include "app/components/screen_scene.h"
#include "app/settings/pages/layout_inspector.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/process_locale.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/text_engine.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/text_field_style.h"

namespace pellucor::testing {
namespace {

// Each test starts with one saved layout named Desk, reached by `id`. The tests change it through
// the page or the preferences and read the stored result back by that same id.
class LayoutPageTest : public PagesTest {
  protected:
    // The capture has to be in place before the save, since the layout is made from it. One window
    // belongs to an app that runs and has a title, the other to an app that doesn't run and has
    // none, so both kinds of row appear.
    void SetUp() override {
        PagesTest::SetUp();
        ready();
        const MosaqDisplay& d = controller->currentState().displays.front();
        LayoutCapture capture;
        capture.display = LayoutDisplay{d.uuid, d.name, d.frame, d.visibleFrame};
        capture.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756.9, 950.2}, 0},
                           LayoutWindow{"com.example.gone", "Gone", std::nullopt, {0, 0, 300, 200}, 0}};
        telling->capture = capture;
        controller->saveNewLayout(std::string("Desk"), std::nullopt);
        // The save completes on the loop. Without draining it, the layout might not be in the list
        // when its id is read.
        loop->drain();
        id = preferences->layouts().back().id;
    }
    void page() { show(LayoutInspector{id, preferences.get(), controller, router}); }
    // The page at `size`, measured as the renderer draws it, settled.
    void pageAsDrawn(Size size) {
        show(LayoutInspector{id, preferences.get(), controller, router}, size);
        // Widths depend on the font, so checks on cut text need the real measurer. The second
        // update comes after a second has passed, when the page has settled in its new measure.
        host->setTextMeasurer(std::make_shared<platform::render::PangoTextMeasurer>("DejaVu Sans"));
        update();
        loop->advance(1);
        update();
    }
    // Dereferences the lookup unchecked, so it may only be called while the layout exists.
    std::string storedName() { return preferences->layout(id)->name; }
    void startRenaming() {
        loop->advance(1);  // the page's change of layout has settled
        update();
        find("Rename…").click();
        update();
    }
    void type(const std::string& text) {
        host->typeText(text);
        update();
    }

    std::string id;
};

TEST_F(LayoutPageTest, RenameStoresTheTrimmedNameOnlyWhenItChanged) {
    page();
    EXPECT_TRUE(find("Its name in the menu bar and here"));
    struct Case {
        const char* typed;
        const char* stored;
    };
    // The cases build on each other and must keep their order: the blank name expects Studio
    // because the case before stored it.
    const Case cases[] = {
        {"  Desk \n", "Desk"},  // the same name once trimmed: nothing stored
        {"Studio ", "Studio"},  // trimmed, then stored
        {"   ", "Studio"},      // blank: the old name comes back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::size_t writes = telling->told.size();
        startRenaming();
        ASSERT_TRUE(label("Name"));
        EXPECT_EQ(host->focusedIdentity().has_value(), true);
        // Forty presses are far more than the longest name here needs, so the field is empty
        // before typing.
        for (int i = 0; i < 40; ++i)
            host->press(platform::ui::Key::deleteKey);
        type(c.typed);
        host->press(platform::ui::Key::returnKey);
        update();
        EXPECT_EQ(storedName(), c.stored);
        EXPECT_TRUE(find("Rename…"));
        // The count of writes is compared just for the unchanged name. The stored name alone
        // couldn't tell a skipped write from one that stored Desk again.
        if (std::string(c.typed) == "  Desk \n") {
            EXPECT_EQ(telling->told.size(), writes);  // nothing was written
        }
    }
}

// The capsule is the rename field's surface: the field draws no border of its own.
TEST_F(LayoutPageTest, TheRenameFieldIsPlainInsideItsCapsule) {
    page();
    startRenaming();
    auto field = host->findKind("textField");
    ASSERT_TRUE(field);
    // The style is read from the field's environment, which holds whatever the views around it
    // set, so this checks what reaches the field itself.
    EXPECT_TRUE(field.element().env->get(platform::ui::plainTextFieldStyle));
}

// Leaving the field has two outcomes: Escape drops the typed text, while a click elsewhere stores
// it. The first half leaves the name at Desk, which the second half then replaces.
TEST_F(LayoutPageTest, EscapeDiscardsAndLosingFocusStores) {
    page();
    startRenaming();
    for (int i = 0; i < 10; ++i)
        host->press(platform::ui::Key::deleteKey);
    type("Away");
    host->press(platform::ui::Key::escape);
    update();
    EXPECT_EQ(storedName(), "Desk");
    EXPECT_TRUE(find("Rename…"));

    startRenaming();
    for (int i = 0; i < 10; ++i)
        host->press(platform::ui::Key::deleteKey);
    type("Focus");
    find("Windows").click();  // a click elsewhere takes the focus
    update();
    EXPECT_EQ(storedName(), "Focus");
}

TEST_F(LayoutPageTest, ShortcutDetailSaysWhoHoldsTheKeys) {
    page();
    EXPECT_TRUE(find("None yet. Record one to bring it back from anywhere."));
    // The shortcut is stored for this layout's target, and the page must pick it up by itself on
    // the next update without being shown again.
    preferences->setShortcut(KeyShortcut{KeyCode(18), KeyModifiers(1 | 2)}, ShortcutTarget::layout(id));
    update();
    EXPECT_TRUE(find("⌃⌥1 brings it back from anywhere."));
    // The state is copied, changed and set as a whole, so that the page, which observes it, is
    // told. The shortcut stays stored; only the engine's list of taken ones changes the sentence.
    MosaqState s = controller->currentState();
    s.engine.shortcutsTaken = {ShortcutTarget::layout(id)};
    controller->state().set(s);
    update();
    EXPECT_TRUE(find("Another app is using ⌃⌥1."));
}

TEST_F(LayoutPageTest, DisplayRowAndNoteFollowWhetherItsDisplayIsConnected) {
    page();
    const std::string display = controller->currentState().displays.front().name;
    EXPECT_TRUE(find("Windows are found again by their app, then their title, then their order"));
    EXPECT_TRUE(find("Nothing moves by itself when " + display + " is connected"));
    EXPECT_TRUE(host->findAll([](const platform::ui::Element& e) {
                        auto image = e.data<platform::ui::detail::ImageData>();
                        return image && image->image.name == "laptopcomputer";
                    })
                    .size() > 0);

    // Taken before the click, so the calls compared below are those of this one switch.
    std::size_t from = telling->calls.size();
    switchNamed("Bring back when " + display + " is plugged in").click();
    update();
    EXPECT_TRUE(preferences->layout(id)->restoresOnConnect);
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"refresh", "layouts"}));
    EXPECT_TRUE(find("Comes back by itself when " + display + " is connected"));

    MosaqState s = controller->currentState();
    // The first display is the one the layout was captured on. Its name still shows afterwards
    // because the layout keeps its own copy of the display's details.
    s.displays.erase(s.displays.begin());
    controller->state().set(s);
    update();
    EXPECT_TRUE(find(display + " isn’t connected: bringing it back puts its windows on this Mac’s main display, "
                               "each keeping its share of the screen"));
}

TEST_F(LayoutPageTest, TheScreenPictureSpansThePage) {
    page();
    const platform::ui::Element* scene = component<ScreenScene>(*host->root());
    ASSERT_TRUE(scene);
    // The width proves that the picture fills the page instead of keeping a small fixed size, and
    // the ratio that it isn't stretched: it must match the saved display's shape.
    EXPECT_GT(scene->frame.width(), 300);
    EXPECT_NEAR(scene->frame.width() / scene->frame.height(), layoutAspect(preferences->layouts().back()), 0.01);
}

// The bar's texts at the window's first size and at its minimum: the saved
// time stays whole, a cut text is as wide as what it draws and leaves no
// room beside it unused, and the summary goes rather than show a lone
// ellipsis.
TEST_F(LayoutPageTest, TheBarKeepsTheSavedTimeWholeAndUsesItsRoom) {
    // A long display name and a third window make the bar's summary longer than Desk's would be,
    // so that the room runs out. The id then moves to this new layout.
    LayoutCapture capture = *telling->capture;
    capture.display.name = "Built-in Retina Display";
    capture.windows.push_back(capture.windows.front());
    telling->capture = capture;
    controller->saveNewLayout(std::string("Desk"), std::nullopt);
    loop->drain();
    id = preferences->layouts().back().id;
    const std::string saved = savedText(*preferences->layout(id), platform::Clock::current().now());
    // A short name, a long one and one in between, each at both widths, shift the point at which
    // the texts beside the name have to give way.
    for (const char* name : {"Desk", "Preview, Terminal and Archive on the left", "Preview, Terminal and Archive"}) {
        preferences->renameLayout(id, name);
        for (double width : {604.0, 544.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(int(width)));
            pageAsDrawn({width, 700});
            const platform::ui::NodeRef bringBack = label("Bring Back");
            ASSERT_TRUE(bringBack);
            std::string drawn;
            bool cut = false;
            double end = 0;
            // Takes the texts that end within the top 52 points, which is the bar. Those reaching
            // past the left edge of Bring Back are left out, as they belong to the buttons.
            for (const platform::ui::NodeRef& text : host->findAll([](const platform::ui::Element& e) {
                     return e.kind == platform::ui::detail::NodeKind::text && e.frame.maxY() <= 52;
                 })) {
                const platform::ui::TextLayout& layout = text.element().textLayout;
                if (text.frame().maxX() > bringBack.frame().minX()) continue;
                for (const std::string& line : layout.lines)
                    drawn += line + "|";
                EXPECT_NE(layout.lines, std::vector<std::string>{"…"});
                // The cut line is measured again with the renderer's own font. If the frame were
                // wider than that by more than half a point, the text would have been cut while
                // room was still free.
                if (layout.truncated && layout.size.width > 0) {
                    const auto font = platform::render::fontSpec(
                        platform::ui::LayoutEngine::textStyle(*text.element().env), 1, "DejaVu Sans");
                    EXPECT_NEAR(platform::render::TextEngine::shared().lineWidth(layout.lines.back(), font),
                                text.frame().width(), 0.5)
                        << layout.lines.back();
                }
                cut = cut || layout.truncated;
                end = std::max(end, text.frame().maxX());
            }
            // Every line is followed by a bar in this string, so a saved time that was broken over
            // two lines or cut short isn't found.
            EXPECT_NE(drawn.find(saved), std::string::npos) << drawn;
            // Room for no more than a letter beyond the bar's spacing.
            if (cut) {
                // Checked only when something was cut: the gap before Bring Back must then stay
                // under 12 + 9 = 21 points. When every text fits, any gap is fine.
                EXPECT_LT(bringBack.frame().minX() - end, 12 + 9) << drawn;
            }
        }
    }
}

// The name field edits where its insertion point is: the arrows move it.
TEST_F(LayoutPageTest, RenamingTypesAtTheInsertionPoint) {
    using platform::ui::EventModifiers;
    using platform::ui::Key;
    page();
    startRenaming();
    // Two steps left from the end of Desk put the insertion point between e and s, giving DeXsk.
    // Command with an arrow jumps to the start for "My " and to the end for the exclamation mark.
    // Typing that ignored the insertion point would give "DeskXMy !".
    host->press(Key::leftArrow);
    host->press(Key::leftArrow);
    type("X");
    host->press(Key::leftArrow, EventModifiers::command());
    type("My ");
    host->press(Key::rightArrow, EventModifiers::command());
    type("!");
    host->press(Key::returnKey);
    update();
    EXPECT_EQ(storedName(), "My DeXsk!");
}

// A long name without a space stays on one line, cut with an ellipsis, so
// Rename… and the row under it stay in sight.
TEST_F(LayoutPageTest, ALongNameIsCutToOneLineAndLeavesRenameInSight) {
    // Without a space there is nowhere to break the line between words, and 3000 letters would
    // push everything below out of the window if the name were to wrap.
    const std::string name(3000, 'a');
    preferences->renameLayout(id, name);
    pageAsDrawn({604, 700});
    const platform::ui::NodeRef rename = find("Rename…");
    ASSERT_TRUE(rename);
    EXPECT_LT(rename.frame().maxY(), 700);
    EXPECT_LE(rename.frame().maxX(), 604);
    EXPECT_LT(find("When it’s plugged in").frame().maxY(), 700);
    // The size filter finds the texts by their full content, not by what is drawn, so a name cut
    // to a few letters is still found.
    for (const platform::ui::NodeRef& text : host->findAll([](const platform::ui::Element& e) {
             return e.kind == platform::ui::detail::NodeKind::text && e.text() && e.text()->size() > 1000;
         })) {
        const platform::ui::TextLayout& layout = text.element().textLayout;
        EXPECT_EQ(layout.lines.size(), 1u) << text.frame().minY();
        EXPECT_TRUE(layout.truncated);
    }
}

TEST_F(LayoutPageTest, WindowRowsSayWhatIsOpen) {
    page();
    EXPECT_TRUE(find("Windows"));
    EXPECT_TRUE(find("2"));
    EXPECT_TRUE(find("756 × 950"));  // Mail runs: its size, toward zero
    EXPECT_TRUE(find("Untitled window"));
    EXPECT_TRUE(find("Not open"));
    // A size that is not a number, or too large for an integer, can't be converted in C++ without
    // undefined behaviour. Each side gets its own question mark.
    EXPECT_EQ(LayoutWindowRow::sizeText({0, 0, std::nan(""), 1e300}), "? × ?");
}

TEST_F(LayoutPageTest, SavedTextNamesTheDayInTheLocalesOwnForms) {
    const platform::Date now = platform::Date::fromISO8601("2026-12-26T15:00:00Z").value();
    SavedLayout layout;
    struct Case {
        const char *at, *locale, *zone, *text;
    };
    // Days are counted by the calendar, not in hours: 23:59 on the 25th is only about fifteen
    // hours before now and is still yesterday. The escape in the English times is the narrow
    // no-break space, and a plain one wouldn't match.
    const Case cases[] = {
        {"2026-12-26T09:05:00Z", "en_US", "UTC", "Saved today at 9:05\u202FAM"},
        {"2026-12-25T23:59:00Z", "en_US", "UTC", "Saved yesterday at 11:59\u202FPM"},
        {"2026-12-24T12:00:00Z", "en_US", "UTC", "Saved Dec 24, 2026"},
        {"2026-12-26T09:05:00Z", "de_DE", "UTC", "Saved today at 09:05"},
        {"2026-12-24T12:00:00Z", "de_DE", "UTC", "Saved 24.12.2026"},
        // In Tokyo both moments fall a day later: the 26th is yesterday there.
        {"2026-12-25T23:59:00Z", "en_GB", "Asia/Tokyo", "Saved yesterday at 08:59"},
    };
    for (const Case& c : cases) {
        // The layout stores seconds from the reference date, so the ISO text is converted before
        // each comparison.
        layout.savedAt = platform::Date::fromISO8601(c.at)->timeIntervalSinceReferenceDate();
        EXPECT_EQ(savedText(layout, now, c.locale, c.zone), c.text) << c.at << " " << c.locale;
    }
    // Some values give no usable date: zero, numbers far beyond any calendar, and not a number.
    // The text then stops after its first word instead of naming a wrong day.
    for (double unnamed : {0.0, 1e300, 1e20, std::nan("")}) {
        layout.savedAt = unnamed;
        EXPECT_EQ(savedText(layout, now), "Saved") << unnamed;
    }
    // The guard against huge values must not reach too far: the last day of the year 9999 is still
    // named.
    layout.savedAt = platform::Date::fromISO8601("9999-12-31T12:00:00Z")->timeIntervalSinceReferenceDate();
    EXPECT_EQ(savedText(layout, now, "en_US", "UTC"), "Saved Dec 31, 9999");
}

// The process's locale, picked at start as the C library picks it, names
// the day; an empty variable is passed over.
TEST_F(LayoutPageTest, SavedTextFollowsTheLocaleOfTheEnvironment) {
    const platform::Date now = platform::Date::fromISO8601("2026-12-26T15:00:00Z").value();
    SavedLayout layout;
    layout.savedAt = platform::Date::fromISO8601("2026-12-22T12:00:00Z")->timeIntervalSinceReferenceDate();
    struct Case {
        const char *all, *lang, *text;
    };
    const Case cases[] = {
        {nullptr, "C.UTF-8", "Saved Dec 22, 2026"},
        {"", "C.UTF-8", "Saved Dec 22, 2026"},
        {"", "de_DE.UTF-8", "Saved 22.12.2026"},
        {"en_GB.UTF-8", "de_DE.UTF-8", "Saved 22 Dec 2026"},
    };
    // ICU's default locale belongs to the whole process. It is kept here and put back at the end,
    // or the tests that run later would inherit the last case's language.
    const icu::Locale before = icu::Locale::getDefault();
    for (const Case& c : cases) {
        // The lookup stands in for the real environment, so the machine's own settings don't
        // matter. LC_ALL wins over LANG when it has text: en_GB is used although LANG says de_DE.
        // Any other variable reads as unset.
        platform::ProcessLocale::install([&](const char* name) -> const char* {
            const std::string variable = name;
            return variable == "LC_ALL" ? c.all : variable == "LANG" ? c.lang : nullptr;
        });
        // The first case has a null LC_ALL, which must not be streamed as a C string, so the
        // message replaces it.
        EXPECT_EQ(savedText(layout, now, "", "UTC"), c.text) << (c.all ? c.all : "(unset)") << " " << c.lang;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
}

TEST_F(LayoutPageTest, DeletingAsksThenClearsTheSelectionAndTheLayout) {
    // The layout is selected first, so that the check for an empty selection after deleting proves
    // that it was cleared.
    router->setLayout(id);
    page();
    find("Delete Layout…").click();
    update();
    ASSERT_TRUE(find("Delete “Desk”?"));
    EXPECT_TRUE(find("Your windows stay where they are. Only the saved layout goes."));
    std::size_t from = telling->calls.size();
    // The button on the page only opens the question. This is the one in the question itself, told
    // apart by having no ellipsis.
    label("Delete Layout").click();
    update();
    EXPECT_EQ(router->layout(), std::nullopt);
    EXPECT_TRUE(preferences->layouts().empty());
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"refresh", "layouts"}));
    // The page is shown again with the id of the deleted layout. It must cope with an id that
    // finds nothing and fall back to the empty message.
    page();
    EXPECT_TRUE(find("None saved yet"));
}

// A click reaches the engine as one request to restore the layout. Losing the accessibility
// permission, with all else in the state unchanged, must disable both bringing back and saving
// again.
TEST_F(LayoutPageTest, BringBackAsksTheEngineOnlyWhenReady) {
    page();
    std::size_t logged = telling->log().size();
    label("Bring Back").click();
    update();
    EXPECT_EQ(log(logged), (std::vector<std::string>{"restore Desk (asked)"}));

    MosaqState s = controller->currentState();
    s.hasAccessibility = false;
    controller->state().set(s);
    update();
    EXPECT_FALSE(label("Bring Back").isEnabled());
    EXPECT_FALSE(label("Save Again").isEnabled());
}

}  // namespace
}  // namespace pellucor::testing
