#pragma once

// A started, active engine over the simulated desktop: one display 1600 by
// 1000 points with a menu bar of 25, Notes in front with one window, the
// program's clock virtual. Connection threads are joined before the world
// goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/tests/preferences_fixture.h"
#include "app/engine/mosaq_snap_engine.h"
#include "layout/space_flip.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::testing {

class EngineFixture : public PreferencesTest {
  protected:
    using Lines = std::vector<std::string>;

    void SetUp() override {
        PreferencesTest::SetUp();
        list = &platform::WindowList::reset();
        desktop->setTrusted(true);
        desktop->connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        preferences = make();
        preferences->setAnimates(false);
        notes = desktop->launchApplication("com.example.notes", "Notes");
        window = open(notes, {100, 200, 500, 400});
        desktop->activate(notes->processIdentifier());
        engine = MosaqSnapEngine::make(0.05);
        engine->setOnLog([this](const std::string& line) {
            ++logCount;
            if (line.find(" connected to ") == std::string::npos) ++answers;
        });
        engine->start(MosaqDisplay::current(), *preferences);
        engine->setActive(true, std::nullopt);
    }

    void TearDown() override {
        remember();
        // Stopping publishes a report; a test's counter is gone by now.
        engine->setOnReportChange(nullptr);
        engine->stop();
        engine.reset();
        for (auto& c : seen) {
            c->close();
            c->join();
        }
        PreferencesTest::TearDown();
    }

    platform::WindowNumber open(const platform::RunningApplicationPtr& app, Rect frame) {
        platform::WindowInfo w;
        w.ownerPID = app->processIdentifier();
        w.ownerName = app->localizedName().value_or("");
        w.title = "w";
        w.frame = frame;
        auto n = list->add(w);
        list->orderFront(n);
        return n;
    }

    // The window list keeps the screens' space; moves are in the top-left one.
    Rect frameOf(platform::WindowNumber n) const { return list->window(n)->frame; }
    TopLeftRect placed(platform::WindowNumber n) const { return SpaceFlip(1000).topLeft(frameOf(n)); }

    void remember() {
        for (const auto& [pid, c] : engine->connections().connections())
            seen.push_back(c);
    }

    // Runs the main loop until `done`, for answers from connection threads.
    void until(const std::function<bool()>& done) {
        remember();
        ASSERT_TRUE(loop.runUntil(done));
    }
    // An action on the front window, waited for until it logged its line
    // (a first connection's line aside).
    void act(WindowAction action) {
        const std::size_t before = answers;
        engine->perform(action);
        until([&] { return answers > before; });
    }
    // Until connection answers and the blocks they queued have run.
    void flush() {
        remember();
        engine->connections().settle([this] { loop.drain(); });
    }
    // Waits for the last recorded move to get its write report.
    void settle() {
        until([&] { return !engine->moves().empty() && engine->moves().back().finishedAfter.has_value(); });
    }

    // Log lines without their time of day.
    Lines log() const {
        Lines lines;
        for (const auto& l : engine->log())
            lines.push_back(l.substr(l.find(' ') + 1));
        return lines;
    }
    std::string lastLine() const { return log().back(); }

    platform::VirtualMainLoop loop;
    platform::WindowList* list = nullptr;
    std::unique_ptr<MosaqPreferences> preferences;
    platform::RunningApplicationPtr notes;
    platform::WindowNumber window = 0;
    std::shared_ptr<MosaqSnapEngine> engine;
    // Counts every line, so waits see new ones even once the log is full.
    std::size_t logCount = 0;
    std::size_t answers = 0;
    std::vector<std::shared_ptr<AXAppConnection>> seen;
};

}  // namespace pellucor::testing
