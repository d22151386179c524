// The macOS tiling page: its status line and rows while nothing is held and
// while macOS tiling is held, the hand-over switch's order of calls, the
// row that leads to the snap areas, and the reading afresh on appearing.

#include "app/settings/general/mac_tiling_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "general_pages_fixture.h"

namespace pellucor::testing {
namespace {

using namespace platform::ui;

// Writes macOS's own tiling values into the simulated store and reads the page's rows back by
// their place among the drawn texts.
class MacTilingPageTest : public GeneralPageTest {
  protected:
    void setMacOS(std::map<MacTilingKey, std::optional<bool>> values) {
        // A value of nullopt unsets its key, and a key that is not in the map is left as it was.
        for (auto [key, value] : values)
            macTiling->store().setValue(key, value);
        macTiling->store().synchronize();
    }
    void showPage() { show(MacTilingPage{controller, preferences.get(), router}); }
    // Each row's subtitle: the text drawn right after its title.
    std::vector<std::string> rowStatuses() {
        // The texts are kept in the order in which the host returns them, since a subtitle is
        // recognised only by standing right after its title.
        std::vector<std::string> texts;
        for (auto& node : host->findAll([](const Element& e) { return e.kind == detail::NodeKind::text; }))
            texts.push_back(node.text());
        std::vector<std::string> statuses;
        for (const auto& setting : MacTilingPage::settings()) {
            auto title = std::find(texts.begin(), texts.end(), setting.title);
            // A title that is absent, or that is the last text of all, gives an empty string. The
            // list thus keeps one entry for each setting, and a failed comparison points at the
            // right row.
            statuses.push_back(title != texts.end() && title + 1 != texts.end() ? *(title + 1) : "");
        }
        return statuses;
    }
};

TEST_F(MacTilingPageTest, NothingHeldShowsWhatMacOSReadsUnsetBeingOn) {
    struct Case {
        std::map<MacTilingKey, std::optional<bool>> macOS;
        std::string status;
        std::vector<std::string> rows;
    };
    // One setting that is on is enough for the status line to say that macOS tiles windows. In the
    // second case the left and right edges are off while the Option setting is unset and so on;
    // only with all three off does the line say Off.
    for (const Case& c : std::vector<Case>{
             {{}, "On: it tiles windows too", {"On", "On", "On"}},
             {{{MacTilingKey::edgeDrag, false}, {MacTilingKey::topEdgeDrag, true}},
              "On: it tiles windows too",
              {"Off", "On", "On"}},
             {{{MacTilingKey::edgeDrag, false},
               {MacTilingKey::topEdgeDrag, false},
               {MacTilingKey::optionAccelerator, false}},
              "Off",
              {"Off", "Off", "Off"}},
         }) {
        // The store outlives a case and setMacOS leaves unnamed keys alone, so all three are unset
        // first. Otherwise an earlier false would reach the next case.
        setMacOS({{MacTilingKey::edgeDrag, std::nullopt},
                  {MacTilingKey::topEdgeDrag, std::nullopt},
                  {MacTilingKey::optionAccelerator, std::nullopt}});
        setMacOS(c.macOS);
        // The page reads afresh as it appears, whatever the state said before.
        showPage();
        EXPECT_TRUE(text(c.status)) << c.status;
        EXPECT_EQ(rowStatuses(), c.rows);
        EXPECT_FALSE(text("Snap areas are off"));
    }
}

TEST_F(MacTilingPageTest, TheSwitchHandsOverThenRefreshesAndTellsTheEngineNothing) {
    // Only this key gets a value. After the hand-over its row has to name the user's own setting
    // as off, and the two unset ones as on.
    setMacOS({{MacTilingKey::edgeDrag, false}});
    showPage();
    flip("Hand edge tiling to Pellucor Mosaq");
    EXPECT_TRUE(preferences->macTilingHandover());
    EXPECT_EQ(defaults().boolean("mosaq.macTiling.handover"), true);
    EXPECT_TRUE(controller->currentState().macTilingHeld);
    EXPECT_TRUE(text("Off while snap areas are on"));
    EXPECT_EQ(rowStatuses(), (std::vector<std::string>{"Off for now. Yours: off", "Off for now. Yours: on",
                                                       "Off for now. Yours: on"}));
    // While the tiling is held, all three keys are written as false, whatever they were before,
    // including those that had no value.
    for (MacTilingKey key : MacTilingKey::allCases())
        EXPECT_EQ(macTiling->store().value(key), false);
    EXPECT_TRUE(noting->heard.empty());

    // Handing back restores what was there and not merely what it amounts to: the explicit false
    // returns as false, and the key that was unset becomes unset again instead of true.
    flip("Hand edge tiling to Pellucor Mosaq");
    EXPECT_FALSE(controller->currentState().macTilingHeld);
    EXPECT_EQ(macTiling->store().value(MacTilingKey::edgeDrag), false);
    EXPECT_EQ(macTiling->store().value(MacTilingKey::topEdgeDrag), std::nullopt);
    EXPECT_TRUE(text("On: it tiles windows too"));
    EXPECT_TRUE(noting->heard.empty());
}

TEST_F(MacTilingPageTest, WithSnapAreasOffTheRowLeadsToTheirList) {
    preferences->setSnapAreasOn(false);
    showPage();
    // Snap areas being off is not enough to draw the row. It comes once the hand-over is switched
    // on as well and cannot take effect.
    EXPECT_FALSE(text("Snap areas are off"));
    flip("Hand edge tiling to Pellucor Mosaq");
    // Nothing is held while snap areas are off.
    EXPECT_TRUE(text("On: it tiles windows too"));
    EXPECT_TRUE(text("So macOS’s own tiling is on, as you had it"));
    EXPECT_TRUE(
        inOrder({"macOS tiling", "Hand edge tiling to Pellucor Mosaq", "Drag windows to the left or right edge",
                 "Drag windows to the top edge", "Hold Option while dragging", "Snap areas are off", "Snap Areas…"}));
    // The router is first pointed at this page's own topic, so that finding it at the snap areas
    // afterwards can only be the work of the click.
    router->setGeneralTopic(MosaqGeneralTopic::macTiling);
    loop->drain();
    text("Snap Areas…").click();
    EXPECT_EQ(router->section(), MosaqSettingsSection::snapAreas);
    EXPECT_FALSE(router->isOpen());
}

TEST(MacTilingSettingStatus, WhileHeldTheUsersValueIsOnUnlessSavedOff) {
    MacTilingMemoryStore store({{MacTilingKey::edgeDrag, false}});
    // One key saved as off, one saved as unset, and the third left out, to cover what the table
    // can say about a setting.
    const MacTilingSaved saved{{MacTilingKey::edgeDrag, MacTilingSavedValue::off},
                               {MacTilingKey::topEdgeDrag, MacTilingSavedValue::unset}};
    struct Case {
        MacTilingKey key;
        std::optional<MacTilingSaved> saved;
        std::string status;
    };
    // The second argument, true, means held. The store then has no say: with an empty table, or
    // none at all, the edge setting is reported as the user's on although the store holds false
    // for it, which is also what holding writes there.
    for (const Case& c : std::vector<Case>{
             {MacTilingKey::edgeDrag, saved, "Off for now. Yours: off"},
             {MacTilingKey::topEdgeDrag, saved, "Off for now. Yours: on"},
             {MacTilingKey::optionAccelerator, saved, "Off for now. Yours: on"},  // missing from the table
             {MacTilingKey::edgeDrag, MacTilingSaved{}, "Off for now. Yours: on"},
             {MacTilingKey::edgeDrag, std::nullopt, "Off for now. Yours: on"},
         })
        EXPECT_EQ(MacTilingPage::settingStatus(c.key, true, store, c.saved), c.status) << c.key.rawValue();
    // When nothing is held it is the other way round: the saved table is passed but ignored. The
    // stored false reads as Off, and the top edge, which has no value in the store, reads as On.
    EXPECT_EQ(MacTilingPage::settingStatus(MacTilingKey::edgeDrag, false, store, saved), "Off");
    EXPECT_EQ(MacTilingPage::settingStatus(MacTilingKey::topEdgeDrag, false, store, saved), "On");
}

}  // namespace
}  // namespace pellucor::testing
