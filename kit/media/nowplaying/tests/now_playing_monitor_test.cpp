/*
 * Drives the whole monitor with fake helper programs, a simulated script host and a virtual clock.
 * Asking for music starts the stream, which is the bridge or else the state script, and without a
 * bridge also the polling of players. Reports come from a fake's output or are handed straight to
 * receive(), and commands are checked where they land: the bridge's input, the script host or the
 * posted events. advance() moves the monitor's timers, while waitFor() gives real children time to
 * act, so many tests need both.
 */
#include "kit/media/nowplaying/now_playing_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "media_test_world.h"
#include "platform/desktop/system_defined_events.h"

namespace pellucor::kit {
namespace {

using platform::Date;
using Pause = PellucorActivity::Pause;

// The shell's single quotes keep the JSON's double quotes intact.
constexpr const char* stateLine = R"(echo '{"title":"Song","bundle":"com.spotify.client","playing":true}')";
// Keeps running until its input closes, copying it to a file.
constexpr const char* listeningBridge = "exec cat > \"$(dirname \"$0\")/input\"";

// Inherits the world so that tests use its members directly; a new world, log and folder are made
// for each test.
class NowPlayingMonitorTest : public ::testing::Test, public testing::MediaTestWorld {
  protected:
    // Registers the player twice: as a running application on the simulated Mac and as one the
    // script host answers for.
    void launchPlayer(const std::string& identifier, platform::SimulatedPlayer player) {
        world.world->launchApplication(identifier, identifier);
        player.bundleIdentifier = identifier;
        host->setPlayer(std::move(player));
    }
    // The ids in list order: a bridge player's key, or the bundle identifier of a polled one.
    std::vector<std::string> sourceIDs(const NowPlayingMonitor& monitor) {
        std::vector<std::string> ids;
        for (const auto& source : *monitor.sources)
            ids.push_back(source.id());
        return ids;
    }
    // Counts the questions about the current track and leaves out commands such as playpause,
    // which carry the same identifier but not the query text.
    int queries(const std::string& identifier) {
        int count = 0;
        for (const auto& run : host->runs())
            if (run.back().find("application id \"" + identifier) != std::string::npos &&
                run.back().find("name of current track") != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(NowPlayingMonitorTest, AFreshMonitorShowsNothingAndStartsNothing) {
    // Music has not been asked for, so neither the stream nor the poll starts although a script is
    // there to run.
    auto monitor = make("", stateLine);
    EXPECT_TRUE(monitor->sources->empty());
    EXPECT_EQ(*monitor->selectedID, std::nullopt);
    EXPECT_EQ(monitor->current(), std::nullopt);
    EXPECT_FALSE(monitor->streamRunning());
    EXPECT_FALSE(monitor->pollTimerRunning());
}

TEST_F(NowPlayingMonitorTest, TheStateScriptAndThePollFeedTheListAndAPauseEmptiesEverything) {
    launchPlayer("com.apple.Music", {.state = platform::SimulatedPlayer::State::paused,
                                     .title = "Tune",
                                     .artist = "Band",
                                     .position = 10,
                                     .duration = 215});
    launchPlayer("com.spotify.client", {.state = platform::SimulatedPlayer::State::playing, .title = "Other"});
    // exec makes the sleep take the shell's place, so the stream stays up after its one line and
    // stopping it leaves no child behind.
    auto monitor = make("", std::string(stateLine) + "\nexec sleep 30");
    monitor->setWantsMusic([] { return true; });
    EXPECT_TRUE(monitor->streamRunning());
    EXPECT_TRUE(monitor->pollTimerRunning());
    ASSERT_TRUE(waitFor([&] { return monitor->system() && monitor->sources->size() == 2; }));
    // The system's own player is not asked again by script.
    EXPECT_EQ(sourceIDs(*monitor), (std::vector<std::string>{"com.spotify.client", "com.apple.Music"}));
    EXPECT_EQ(*monitor->selectedID, "com.spotify.client");
    // The counts are taken once the first round is over; a late question from it would otherwise
    // pass for the next round.
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight(); }));
    const int asked = queries("com.apple.Music"), askedSpotify = queries("com.spotify.client");
    // The poll period is 3 s: nothing new is asked at 2.9 s, and the next round starts at 3.0 s.
    world.loop.advance(2.9);
    EXPECT_EQ(queries("com.apple.Music"), asked);
    world.loop.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight() && queries("com.apple.Music") > asked; }));
    // Compared with the earlier count and not with zero, because the first round may have asked
    // before the system's line arrived.
    EXPECT_EQ(queries("com.spotify.client"), askedSpotify)
        << (monitor->system() ? monitor->system()->appID.value_or("-") : "none") << launches().size();

    // A pause clears the sources, the selection and the polled copies, and stops both the stream
    // and the timer.
    activity->pause(Pause::locked);
    EXPECT_TRUE(monitor->sources->empty());
    EXPECT_EQ(*monitor->selectedID, std::nullopt);
    EXPECT_FALSE(monitor->streamRunning());
    EXPECT_FALSE(monitor->pollTimerRunning());
    EXPECT_TRUE(monitor->scripted().empty());
    // Resuming starts both again without music being asked for anew.
    activity->resume(Pause::locked);
    EXPECT_TRUE(monitor->streamRunning());
    EXPECT_TRUE(monitor->pollTimerRunning());
}

TEST_F(NowPlayingMonitorTest, LinesOfAStoppedHelperNeverBringASourceBack) {
    // The second line is held back until the test creates the "go" file.
    auto monitor = make("", R"(echo '{"title":"one"}'
while [ ! -e "$(dirname "$0")/go" ]; do sleep 0.01; done
echo '{"title":"two"}'
exec sleep 30)");
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(waitFor([&] { return !monitor->sources->empty(); }));
    // The second line reaches the main loop's queue while it does not run;
    // the pause then stops its helper before the batch is handled.
    std::ofstream(folder / "go") << "";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    activity->pause(Pause::away);
    std::size_t shown = 0;
    // Keeps the largest size seen, since a source that appeared and vanished again while draining
    // would escape a check made afterwards.
    auto watch = monitor->sources.subscribe([&](const auto& list) { shown = std::max(shown, list.size()); });
    world.loop.drain();
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(monitor->system(), std::nullopt);
}

TEST_F(NowPlayingMonitorTest, APollThatEndsAfterAPauseStoresNothing) {
    launchPlayer("com.apple.Music", {.state = platform::SimulatedPlayer::State::playing, .title = "Tune"});
    auto monitor = make("", "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    // The first poll starts as soon as music is wanted, so a script is already under way when the
    // pause comes.
    ASSERT_TRUE(monitor->scriptsInFlight());
    activity->pause(Pause::asleep);
    // The script still runs to its end after the pause; its answer has to be dropped at that
    // point.
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight(); }));
    EXPECT_TRUE(monitor->scripted().empty());
    EXPECT_TRUE(monitor->sources->empty());
}

TEST_F(NowPlayingMonitorTest, ABridgeThatExitsWithNineFallsBackToTheStateScriptForGood) {
    // Exit status 9 gives the bridge up at its first end, unlike a kill, which is tolerated twice.
    auto monitor = make("exit 9", "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    EXPECT_TRUE(monitor->bridgeRunning());
    // While the bridge runs it reports the players itself, so there is no polling.
    EXPECT_FALSE(monitor->pollTimerRunning());
    ASSERT_TRUE(waitFor([&] { return !monitor->streamRunning(); }));
    EXPECT_TRUE(monitor->bridgeFailed());
    // Polling takes over at once, while the state script waits for the 5 s restart delay.
    EXPECT_TRUE(monitor->pollTimerRunning());
    world.loop.advance(5);
    EXPECT_TRUE(monitor->streamRunning());
    EXPECT_FALSE(monitor->bridgeRunning());
    // The fakes write the log themselves, so it lags behind the monitor's own state and has to be
    // awaited.
    ASSERT_TRUE(waitFor([&] { return launches().size() == 2; }));
    EXPECT_EQ(launches(), (std::vector<std::string>{"bridge", "script"}));
}

TEST_F(NowPlayingMonitorTest, TheRealLoaderEndsWithNineWithoutItsLibrary) {
    // Filled in by hand instead of through make(), so the interpreter keeps its default. The
    // library path points into the empty folder, where nothing exists to load.
    NowPlayingMonitor::Dependencies dependencies;
    dependencies.activity = activity.get();
    dependencies.haptics = &haptics;
    dependencies.performer = &performer;
    dependencies.scripts = host;
    dependencies.helper.bridgeLibrary = folder / "PellucorMediaBridge.dylib";
    dependencies.helper.scriptRunner = fake("script", "exec sleep 30");
    auto monitor = NowPlayingMonitor::make(dependencies);
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(waitFor([&] { return monitor->bridgeFailed(); }));
    EXPECT_EQ(monitor->bridgeStops(), 1);
    world.loop.advance(5);
    // The real interpreter doesn't write to the log, so the state script is the one launch in it.
    ASSERT_TRUE(waitFor([&] { return launches() == std::vector<std::string>{"script"}; }));
}

TEST_F(NowPlayingMonitorTest, ABridgeKilledThreeTimesIsGivenUp) {
    // The shell kills itself with a signal, so this is no exit with status 9 and goes by the count
    // of stops.
    auto monitor = make("kill -9 $$", "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    for (int stop = 1; stop <= 3; ++stop) {
        ASSERT_TRUE(waitFor([&] { return !monitor->streamRunning(); })) << stop;
        EXPECT_EQ(monitor->bridgeStops(), stop);
        // The first two stops lead to another try of the bridge; the third marks it as failed.
        EXPECT_EQ(monitor->bridgeFailed(), stop == 3);
        EXPECT_TRUE(monitor->restartPending());
        // The restart delay is 5 s: still down at 4.9 s, launched at 5.0 s.
        world.loop.advance(4.9);
        EXPECT_FALSE(monitor->streamRunning());
        world.loop.advance(0.1);
        // Launched; a bridge that kills itself at once may have ended by now.
        EXPECT_TRUE(monitor->streamRunning() || monitor->bridgeStops() == stop + 1);
    }
    ASSERT_TRUE(waitFor([&] { return launches().size() == 4; }));
    // Three tries of the bridge, then the script in its place.
    EXPECT_EQ(launches(), (std::vector<std::string>{"bridge", "bridge", "bridge", "script"}));
}

TEST_F(NowPlayingMonitorTest, ALongRunRestartsTheCountAndAStoppedBridgeIsNotCounted) {
    // exec keeps the pid the shell has just written, so the kill hits the very process the monitor
    // watches.
    auto monitor = make("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 3000", "exec sleep 30");
    auto killBridge = [&] {
        ASSERT_TRUE(waitFor([&] { return !file("pid").empty(); }));
        ::kill(std::stoi(file("pid")), SIGKILL);
        // Without the removal the next call would read the old pid instead of waiting for the
        // restarted bridge to write its own.
        std::remove((folder / "pid").c_str());
        ASSERT_TRUE(waitFor([&] { return !monitor->streamRunning(); }));
    };
    monitor->setWantsMusic([] { return true; });
    killBridge();
    EXPECT_EQ(monitor->bridgeStops(), 1);
    world.loop.advance(5);
    ASSERT_TRUE(monitor->bridgeRunning());
    // After a run of 601 s the earlier stop is forgotten, so the second kill brings the count to 1
    // again, not to 2.
    world.loop.advance(601);
    killBridge();
    EXPECT_EQ(monitor->bridgeStops(), 1);
    world.loop.advance(5);
    ASSERT_TRUE(monitor->bridgeRunning());
    // Here the monitor ends the bridge itself, which must neither raise the count nor schedule a
    // restart.
    monitor->setWantsMusic([] { return false; });
    // The condition never holds: this just runs the loop for 200 ms of real time so that the end
    // can arrive, and the result is ignored on purpose.
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(monitor->bridgeStops(), 1);
    EXPECT_FALSE(monitor->restartPending());
}

TEST_F(NowPlayingMonitorTest, BridgeModeShowsThePlayersAndCommandsReachItsInput) {
    auto monitor = make(listeningBridge, "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    // The fake prints nothing, so the reports are handed in directly. The system line adds no
    // entry of its own to the list, which holds just the bridge's two players.
    monitor->receive({R"({"title":"System"})",
                      R"({"players":[{"key":"a","title":"A","playing":true,"commands":[4,5]},
                                     {"key":"b","title":"B","playing":true,"commands":[24],"duration":100,
                                      "elapsed":10}],"current":"b"})"});
    // Both started together: the system's current player comes first and is selected.
    EXPECT_EQ(sourceIDs(*monitor), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*monitor->selectedID, "b");
    monitor->select("a");
    // An id that is not in the list leaves the selection alone.
    monitor->select("nobody");
    EXPECT_EQ(*monitor->selectedID, "a");

    // Without a source the command goes to the selected player, a, as "cmd a 4".
    monitor->next();
    // The front source is b with a duration of 100, so 150 is cut to 100 and sent as "seek b
    // 100.00".
    monitor->seek(monitor->sources->front(), 150);
    // b accepts nothing but seeking, so going back becomes a jump by the default interval: 100 -
    // 15 = 85.
    monitor->previous(monitor->sources->front());
    EXPECT_EQ(monitor->sources->front().elapsed, 85);
    // a was playing, so it is sent pause, command 1. Its copy changes at once, without waiting for
    // a report.
    monitor->togglePlayPause(monitor->sources->back());
    EXPECT_FALSE(monitor->sources->back().isPlaying);
    // A key with a line break in it is sent nothing at all.
    monitor->receive({R"({"players":[{"key":"c\nseek b 0","title":"C","playing":true}]})"});
    // The new player is the selected one, and its key would break the line format, so the input
    // must still end with the pause for a.
    monitor->togglePlayPause();
    ASSERT_TRUE(waitFor([&] { return file("input").ends_with("cmd a 1\n"); })) << file("input");
    EXPECT_EQ(file("input"), "cmd a 4\nseek b 100.00\nseek b 85.00\ncmd a 1\n");
}

TEST_F(NowPlayingMonitorTest, ABridgeThatNeverReadsItsInputIsRefusedThenStopped) {
    auto monitor = make("exec sleep 30", "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    monitor->receive({R"({"players":[{"key":"k","title":"K","playing":true,"commands":[24],"duration":300}]})"});
    int refused = 0;
    // As nothing reads the input, the pipe and then the queue fill up, and further lines are
    // refused.
    for (int i = 0; i < 20000; ++i)
        if (!monitor->sendToBridge("seek k 100.00")) ++refused;
    EXPECT_GT(refused, 0);
    // The stall is timed on the virtual clock, so the bridge is still there just short of the
    // limit and is stopped on reaching it.
    world.loop.advance(NowPlayingMonitor::inputStallLimit - 0.1);
    EXPECT_TRUE(monitor->bridgeRunning());
    world.loop.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return !monitor->streamRunning(); }));
    // Unlike a stop because music is no longer wanted, this one counts and is followed by a
    // restart.
    EXPECT_EQ(monitor->bridgeStops(), 1);
    EXPECT_TRUE(monitor->restartPending());
}

TEST_F(NowPlayingMonitorTest, APlayerThatStartsTakesTheSelectionAndOneThatKeepsPlayingDoesNot) {
    auto monitor = make(listeningBridge, "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    // Reports both players in the order a, b and names no current one, so the order of starting
    // decides.
    const auto players = [&](bool aPlaying, bool bPlaying) {
        monitor->receive({R"({"players":[{"key":"a","title":"A","playing":)" +
                          std::string(aPlaying ? "true" : "false") + R"(},{"key":"b","title":"B","playing":)" +
                          std::string(bPlaying ? "true" : "false") + "}]}"});
    };
    // Without a current player, the later of two that start together is chosen.
    players(true, true);
    EXPECT_EQ(*monitor->selectedID, "b");
    EXPECT_EQ(sourceIDs(*monitor), (std::vector<std::string>{"a", "b"}));
    monitor->select("a");
    // Moves the clock so that a later start has a later time than the first one.
    world.loop.advance(1);
    // Both were already playing, so the repeated report starts nothing and the user's choice of a
    // stands.
    players(true, true);
    EXPECT_EQ(*monitor->selectedID, "a");
    // b pauses and resumes: a new start, first in the list, and the selection.
    players(true, false);
    // b's resumption now falls a second after a's start, which puts it first.
    world.loop.advance(1);
    players(true, true);
    EXPECT_EQ(*monitor->selectedID, "b");
    EXPECT_EQ(sourceIDs(*monitor), (std::vector<std::string>{"b", "a"}));
}

TEST_F(NowPlayingMonitorTest, AReportThatFollowsTheClockIsNoChange) {
    // Music is never asked for here; receive() handles a report without a running stream.
    auto monitor = make("", "exit 0");
    int changes = 0;
    auto watch = monitor->objectWillChange.subscribe([&] { ++changes; });
    // The stamp is given as an offset in seconds from the present moment of the clock.
    const auto report = [&](double elapsed, double stamp, bool playing) {
        monitor->receive({R"({"title":"Song","bundle":"com.example.radio","playing":)" +
                          std::string(playing ? "true" : "false") + R"(,"duration":300,"elapsed":)" +
                          std::to_string(elapsed) + R"(,"stamp":)" + std::to_string(Date::now().unixTime() + stamp) +
                          "}"});
    };
    report(10, 0, true);
    EXPECT_EQ(changes, 2);
    world.loop.advance(5);
    // Five seconds after 10 the expected position is 15, and 15.5 lies within the 2 s allowed.
    // Nothing is announced and the stored elapsed time stays at 10.
    report(15.5, 0, true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(monitor->sources->front().elapsed, 10);
    // At the same moment 20 is 5 s away from the expected 15, so it counts as a jump and replaces
    // the stored report.
    report(20, 0, true);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(monitor->sources->front().elapsed, 20);
}

TEST_F(NowPlayingMonitorTest, ScriptPlayersGetVerbsAndTheSystemGetsMediaRemoteScripts) {
    launchPlayer(
        "com.apple.Music",
        {.state = platform::SimulatedPlayer::State::playing, .title = "Tune", .position = 10, .duration = 215});
    auto monitor = make("", "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(waitFor([&] { return monitor->sources->size() == 1 && !monitor->scriptsInFlight(); }));
    // A copy taken before the commands; the monitor's own entry moves on while this one keeps its
    // state.
    const NowPlayingSource music = monitor->sources->front();
    monitor->togglePlayPause();
    // The monitor's copy changes at once, before the script has run.
    EXPECT_FALSE(monitor->sources->front().isPlaying);
    // Skips are not sent to a polled player, but its copy still moves.
    monitor->send(NowPlayingCommand::skipForward, music);
    // Position 10 plus the default interval of 15.
    EXPECT_EQ(monitor->sources->front().elapsed, 25);
    // A negative target is raised to 0. With playpause that makes two scripts, so a skip sent by
    // mistake would show up as a third.
    monitor->seek(music, -5);
    ASSERT_TRUE(waitFor([&] { return host->player("com.apple.Music")->received.size() == 2; }));
    // Each script runs on its own, so they may land in either order.
    EXPECT_THAT(host->player("com.apple.Music")->received,
                ::testing::UnorderedElementsAre("playpause", "set player position to 0.00"));

    // The origin is left at its default, the system's session, so commands go out as MediaRemote
    // scripts and not as verbs to a player.
    NowPlayingSource system;
    system.title = "Radio";
    system.commands = {0, 1, 24};
    system.duration = 60;
    host->setSystemState({{"title", "Radio"}, {"playing", true}});
    // play is asked for by name and arrives at the host as "cmd 0".
    monitor->send(NowPlayingCommand::play, system);
    ASSERT_TRUE(waitFor([&] { return host->systemReceived().size() == 1; }));
    // The state is asked for again 0.3 s after a system command: no new run at 0.29 s, one at 0.30
    // s.
    const auto runsBefore = host->runs().size();
    world.loop.advance(0.29);
    EXPECT_EQ(host->runs().size(), runsBefore);
    world.loop.advance(0.01);
    // The fresh answer, not the command, brings the playing state here.
    ASSERT_TRUE(waitFor([&] { return monitor->system() && monitor->system()->isPlaying; }));
    monitor->seek(system, 42);
    ASSERT_TRUE(waitFor([&] { return host->systemReceived().size() == 2; }));
    EXPECT_EQ(host->systemReceived(), (std::vector<std::string>{"cmd 0", "seek 42.0"}));
}

TEST_F(NowPlayingMonitorTest, WithNothingPlayingPlayPausePressesTheMediaKey) {
    auto monitor = make("", "exit 0");
    platform::clearPostedSystemDefinedEvents();
    // Trust decides the route: with it a key press is posted, without it a script sends the
    // command.
    world.world->setTrusted(true);
    monitor->togglePlayPause();
    // One press is two posted events.
    EXPECT_EQ(platform::postedSystemDefinedEvents(),
              (std::vector<platform::SystemDefinedEvent>{{0xa00, 8, 0x100a00, -1}, {0xb00, 8, 0x100b00, -1}}));
    world.world->setTrusted(false);
    monitor->togglePlayPause();
    ASSERT_TRUE(waitFor([&] { return !host->systemReceived().empty(); }));
    EXPECT_EQ(host->systemReceived(), (std::vector<std::string>{"cmd 0"}));
    // Still the two events of the first press, so the second call went by script alone.
    EXPECT_EQ(platform::postedSystemDefinedEvents().size(), 2u);
}

TEST_F(NowPlayingMonitorTest, MovingTheSelectionTapsAndStopsAtTheEnds) {
    auto monitor = make(listeningBridge, "exec sleep 30");
    monitor->setWantsMusic([] { return true; });
    // Neither player is reported as playing, so the first in the list is selected.
    monitor->receive({R"({"players":[{"key":"a","title":"A"},{"key":"b","title":"B"}]})"});
    EXPECT_EQ(*monitor->selectedID, "a");
    // The selection is already at the first place: it doesn't wrap round, and no tap is given.
    monitor->moveSelection(-1);
    EXPECT_TRUE(performer.performed().empty());
    monitor->moveSelection(1);
    EXPECT_EQ(*monitor->selectedID, "b");
    EXPECT_EQ(performer.performed().size(), 1u);
    // At the last place the same holds, so the count of taps stays at one.
    monitor->moveSelection(1);
    EXPECT_EQ(performer.performed().size(), 1u);
}

TEST_F(NowPlayingMonitorTest, OpeningThePlayerActivatesItOrFindsNothing) {
    auto monitor = make("", "exit 0");
    NowPlayingSource source;
    source.title = "Song";
    source.appID = "com.example.gone";
    // No application with this identifier exists on the simulated Mac, so nothing is opened.
    monitor->openApp(source);
    EXPECT_TRUE(world.world->openedApplications().empty());
    auto running = world.world->launchApplication("com.example.player", "Player");
    source.appID = "com.example.player";
    monitor->openApp(source);
    // A player that is already running is brought forward by its process instead of being launched
    // again.
    EXPECT_EQ(world.world->activations().back(), "activateWith " + std::to_string(running->processIdentifier()));
}

}  // namespace
}  // namespace pellucor::kit
