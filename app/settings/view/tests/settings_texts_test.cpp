// Every place the settings window can open on, at the window's first size on
// the built-in display, with every text drawn whole where its row has room,
// measured with the fonts the pictures use.

#include <gtest/gtest.h>

#include <functional>

#include "app/core/mosaq_preferences.h"
#include "app/menubar/tests/panel_fixture.h"
#include "app/settings/mosaq_settings_window.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/desktop/main_bundle.h"
#include "platform/render/pango_text_measurer.h"

namespace pellucor::testing {
namespace {

// A step that brings the router to one place, with a name that tells in a failure which place it
// was.
struct Place {
    std::string name;
    std::function<void(MosaqSettingsRouter&)> go;
};

// Entry is deduced from both the value and the setter, so the setter must take its argument by
// value in exactly that type; one taking a const reference would not compile here.
template <typename Entry>
Place entryPlace(MosaqSettingsSection section, std::string name, Entry entry,
                 void (MosaqSettingsRouter::*choose)(Entry)) {
    // Everything is captured by copy, since the place is used long after the caller's loop
    // variables are gone.
    return {std::string(section.rawValue()) + "/" + name, [=](MosaqSettingsRouter& router) {
                // The section comes first, then the entry, so the page opens within its own
                // section whatever place the router was at before.
                router.setSection(section);
                (router.*choose)(entry);
            }};
}

std::vector<Place> everyPlace(const std::string& layoutID) {
    using Section = MosaqSettingsSection;
    std::vector<Place> places;
    for (Section section : Section::allCases())
        places.push_back({"list/" + std::string(section.rawValue()),
                          [section](MosaqSettingsRouter& router) { router.setSection(section); }});
    for (MosaqGeneralTopic topic : MosaqGeneralTopic::allCases())
        places.push_back(
            entryPlace(Section::general, std::string(topic.rawValue()), topic, &MosaqSettingsRouter::setGeneralTopic));
    for (const ShortcutTarget& target : ShortcutTarget::all())
        places.push_back(entryPlace(Section::shortcuts, target.rawValue(), target, &MosaqSettingsRouter::setShortcut));
    places.push_back(
        entryPlace(Section::snapAreas, "snapping", MosaqSnapTopic::snapping(), &MosaqSettingsRouter::setSnapTopic));
    for (ScreenOrientation orientation : ScreenOrientation::allCases())
        for (SnapDirectional edge : SnapDirectional::allCases()) {
            // Every orientation is paired with every edge, so two orientations and eight edges,
            // say, would add sixteen places.
            const auto topic = MosaqSnapTopic::area(orientation, edge);
            places.push_back(entryPlace(Section::snapAreas, topic.id(), topic, &MosaqSettingsRouter::setSnapTopic));
        }
    // The second value stands for no chosen layout; its place is named "layouts/" with nothing
    // after the slash.
    for (const std::optional<std::string>& layout : {std::optional(layoutID), std::optional<std::string>()})
        places.push_back(entryPlace(Section::layouts, layout.value_or(""), layout, &MosaqSettingsRouter::setLayout));
    for (const std::optional<std::string>& app :
         {std::optional<std::string>("com.example.mail"), std::optional<std::string>()})
        places.push_back(entryPlace(Section::apps, app.value_or(""), app, &MosaqSettingsRouter::setApp));
    for (MosaqLookTopic topic : MosaqLookTopic::allCases())
        places.push_back(
            entryPlace(Section::look, std::string(topic.rawValue()), topic, &MosaqSettingsRouter::setLookTopic));
    for (MosaqAboutTopic topic : MosaqAboutTopic::allCases())
        places.push_back(
            entryPlace(Section::about, std::string(topic.rawValue()), topic, &MosaqSettingsRouter::setAboutTopic));
    return places;
}

class SettingsTextsTest : public PanelTest {
  protected:
    void TearDown() override {
        // The bundle is global to the process, so it is put back before the base fixture cleans
        // up.
        platform::MainBundle::reset();
        PanelTest::TearDown();
    }
};

TEST_F(SettingsTextsTest, NoTextIsCutWhereItFitsOnAnyPlace) {
    platform::MainBundle::setCurrent({"/Applications/Pellucor Mosaq.app", {{"CFBundleShortVersionString", "1.4"}}});
    capturesMailAndNotes();
    controller->saveNewLayout(std::nullopt, std::nullopt);
    publish(ready());
    // The loop below takes the first layout's id, so exactly one must have been saved by now.
    ASSERT_EQ(preferences->layouts().size(), 1u);

    // One router and one window serve all the places, so each is reached from the one before it,
    // as in real use.
    auto router = MosaqSettingsRouter::make();
    auto window = std::make_shared<MosaqSettingsWindow>();
    window->setContentView(MosaqSettingsView{router, controller}, false);
    // The measurer is set before the first layout below, so no line is judged by other text
    // widths.
    window->host()->setTextMeasurer(std::make_shared<platform::render::PangoTextMeasurer>("DejaVu Sans"));
    // As the window first opens on the 1512 × 982 built-in display.
    window->setContentSize(Size{820, 700});
    for (const Place& place : everyPlace(preferences->layouts()[0].id)) {
        // Draining delivers the router's change and the layout starts the page's transitions. The
        // clock then moves on and a second layout gives the final frames, which are the ones
        // measured.
        place.go(*router);
        loop->drain();
        window->layoutIfNeeded();
        // Past the page's transitions.
        loop->advance(1);
        window->layoutIfNeeded();
        // Comparing with an empty list makes a failure print the cut texts themselves, next to the
        // place's name.
        EXPECT_EQ(cutTexts(*window->host()), std::vector<CutText>{}) << place.name;
    }
}

}  // namespace
}  // namespace pellucor::testing
