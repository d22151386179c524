// Every text of the open panel is drawn whole where it fits, in each state
// the panel shows, measured with the fonts the pictures use.

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "kit/ui/tests/kit_test_support.h"
#include "panel_fixture.h"
#include "platform/render/pango_text_measurer.h"

namespace pellucor::testing {
namespace {

TEST_F(PanelTest, NoTextIsCutWhereItFits) {
    capturesMailAndNotes();
    struct Case {
        const char* name;
        void (*script)(MosaqState&);
    } cases[] = {
        {"on", [](MosaqState&) {}},
        {"off", [](MosaqState& s) { s.isEnabled = false; }},
        {"no access", [](MosaqState& s) { s.hasAccessibility = false; }},
        {"locked", [](MosaqState& s) { s.isLocked = true; }},
        {"front app ignored", [](MosaqState& s) { s.frontAppIgnored = true; }},
        {"two taken",
         [](MosaqState& s) {
             s.engine.shortcutsTaken = {ShortcutTarget(WindowAction::leftHalf), ShortcutTarget::sizePicker()};
         }},
    };
    publish(ready());
    open();
    host->setTextMeasurer(std::make_shared<platform::render::PangoTextMeasurer>("DejaVu Sans"));
    auto expectWhole = [&](const std::string& step) {
        host->setSize(std::nullopt);
        update();
        loop->advance(1);
        update();
        EXPECT_EQ(cutTexts(*host), std::vector<CutText>{}) << step;
    };
    // Nothing saved, then a save's message beside the heading.
    expectWhole("the invitation");
    find("Save this screen’s layout").click();
    update();
    ASSERT_EQ(preferences->layouts().size(), 1u);
    EXPECT_TRUE(find("Saved “" + preferences->layouts()[0].name + "”"));
    expectWhole("saved");
    for (const Case& c : cases) {
        MosaqState s = ready();
        c.script(s);
        publish(s);
        expectWhole(c.name);
    }
    publish(ready());
    host->hoverEnter(label("Top half").identity());
    expectWhole("a hovered tile");
}

}  // namespace
}  // namespace pellucor::testing
