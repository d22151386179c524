// The monitor's transport commands: the optimistic copy, then delivery by
// the road the source came by.

#include <algorithm>

#include "kit/media/nowplaying/automation.h"
#include "kit/media/nowplaying/now_playing_monitor.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/system_defined_events.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

namespace {

using Kind = NowPlayingSource::Origin::Kind;

constexpr int scriptTimeout = 2;

}  // namespace

// The monitor is held weakly, so a script still running does not keep it alive. The script's
// result is ignored: `after` runs whether or not there was any text, provided the monitor still
// exists, and may be null.
void NowPlayingMonitor::runScript(std::string source, bool javaScript, std::function<void(NowPlayingMonitor&)> after) {
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    Automation::run(dependencies_.scripts, std::move(source), javaScript,
                    [weak, after = std::move(after)](const std::optional<std::string>&) {
                        auto monitor = weak.lock();
                        if (monitor && after) after(*monitor);
                    });
}

// Sends a definite play or pause chosen from isPlaying, so the command names the state wanted
// instead of depending on the one the player is in. With neither a given nor a current source, the
// media key is pressed instead.
void NowPlayingMonitor::togglePlayPause(std::optional<NowPlayingSource> source) {
    if (!source) source = current();
    if (!source) {
        pressPlayPauseKey();
        return;
    }
    NowPlayingCommand command = source->isPlaying ? NowPlayingCommand::pause : NowPlayingCommand::play;
    // A source that offers the toggle but no play gets the toggle, even when a pause was chosen
    // above.
    if (source->commands.contains(MediaRemoteCommand::togglePlayPause) &&
        !source->commands.contains(MediaRemoteCommand::play))
        command = NowPlayingCommand::togglePlayPause;
    send(command, *source);
}

// Tries the roads in order: a track command, a skip command, then a seek by the source's own
// interval. A source that offers none of them is still sent nextTrack. An unknown position counts
// as 0, so the seek then lands at skipInterval.
void NowPlayingMonitor::next(std::optional<NowPlayingSource> source) {
    if (!source) source = current();
    if (!source) return;
    if (source->hasTrackCommands()) return send(NowPlayingCommand::nextTrack, *source);
    if (source->hasSkipCommands()) return send(NowPlayingCommand::skipForward, *source);
    if (!source->canSeek()) return send(NowPlayingCommand::nextTrack, *source);
    seek(source, source->position(now()).value_or(0) + source->skipInterval);
}

void NowPlayingMonitor::previous(std::optional<NowPlayingSource> source) {
    if (!source) source = current();
    if (!source) return;
    if (source->hasTrackCommands()) return send(NowPlayingCommand::previousTrack, *source);
    if (source->hasSkipCommands()) return send(NowPlayingCommand::skipBackward, *source);
    if (!source->canSeek()) return send(NowPlayingCommand::previousTrack, *source);
    // May go below zero, which seek() clamps: 5 seconds in with an interval of 15 asks for -10 and
    // gets 0.
    seek(source, source->position(now()).value_or(0) - source->skipInterval);
}

void NowPlayingMonitor::send(NowPlayingCommand command, const NowPlayingSource& source) {
    NowPlayingSource copy = source;
    const platform::Date moment = now();
    // Asked of the unchanged source before isPlaying flips below, and stored together with its
    // moment. A copy with a new stamp but the old elapsed time would count from the wrong place.
    const auto position = source.position(moment);
    copy.elapsed = position;
    copy.stamp = moment;
    switch (command) {
        case NowPlayingCommand::play:
            copy.isPlaying = true;
            break;
        case NowPlayingCommand::pause:
            copy.isPlaying = false;
            break;
        case NowPlayingCommand::togglePlayPause:
            copy.isPlaying = !copy.isPlaying;
            break;
        case NowPlayingCommand::skipForward:
        case NowPlayingCommand::skipBackward:
            if (position) {
                const double step =
                    command == NowPlayingCommand::skipForward ? source.skipInterval : -source.skipInterval;
                // Kept within the track: 170 of 180 seconds plus 15 gives 185, cut to 180. Without
                // a duration only the lower bound applies, and without a position nothing moves.
                double moved = std::max(0.0, *position + step);
                if (copy.duration) moved = std::min(moved, *copy.duration);
                copy.elapsed = moved;
            }
            break;
        // What the other track will be is not known here, so the copy keeps the old details until
        // a report replaces them.
        case NowPlayingCommand::nextTrack:
        case NowPlayingCommand::previousTrack:
            break;
    }
    store(copy);
    publish();

    const std::int64_t number = MediaCommandText::number(command);
    // Delivery reads the source as it was given, not the changed copy. Only the system's own
    // session has a script to fall back on when the bridge does not take the line.
    switch (source.origin.kind) {
        case Kind::player:
            // An unsafe key makes no line: the write counts as failed.
            if (auto line = MediaCommandText::commandLine(source.origin.payload, number)) sendToBridge(*line);
            break;
        case Kind::script: {
            auto verb = MediaCommandText::verb(command);
            // The skip commands have no verb, so no script is run for them.
            if (!verb) break;
            auto script = Script::guarded(source.origin.payload, scriptTimeout, *verb);
            if (!script) break;
            runScript(*script, false, [](NowPlayingMonitor& monitor) { monitor.refreshScripts(); });
            break;
        }
        case Kind::system:
            // A line without a key is always made, so the dereference holds. When the bridge takes
            // it the work is done; otherwise a script sends the command and, after a delay, a
            // second one asks for the state that receive() then reads.
            if (sendToBridge(*MediaCommandText::commandLine(std::nullopt, number))) break;
            runScript(MediaCommandText::commandScript(number), true, [](NowPlayingMonitor& monitor) {
                std::weak_ptr<NowPlayingMonitor> weak = monitor.weak_from_this();
                // The timer and the second script both outlive this call's reference to the
                // monitor, so each takes the weak pointer and locks it again.
                platform::RunLoop::main().after(requeryDelay, [weak] {
                    auto monitor = weak.lock();
                    if (!monitor) return;
                    Automation::run(monitor->dependencies_.scripts, NowPlayingHelperSettings::stateScript(false), true,
                                    [weak](const std::optional<std::string>& text) {
                                        auto monitor = weak.lock();
                                        if (text && monitor) monitor->receive({*text});
                                    });
                });
            });
            break;
    }
}

void NowPlayingMonitor::seek(std::optional<NowPlayingSource> source, double seconds) {
    if (!source) source = current();
    // The duration is dereferenced below without a test, so canSeek() must be true only when there
    // is one. With a duration of 180, a request for 200 becomes 180 and one for -10 becomes 0.
    if (!source || !source->canSeek() || !std::isfinite(seconds)) return;
    const double target = std::min(std::max(seconds, 0.0), *source->duration);
    NowPlayingSource copy = *source;
    copy.elapsed = target;
    copy.stamp = now();
    store(copy);
    publish();
    switch (source->origin.kind) {
        case Kind::player:
            if (auto line = MediaCommandText::seekLine(source->origin.payload, target)) sendToBridge(*line);
            break;
        case Kind::script:
            if (auto script =
                    Script::guarded(source->origin.payload, scriptTimeout, MediaCommandText::seekVerb(target)))
                runScript(*script, false, [](NowPlayingMonitor& monitor) { monitor.refreshScripts(); });
            break;
        case Kind::system:
            // Unlike a command sent by script, a seek is not followed by a query for the state.
            if (!sendToBridge(*MediaCommandText::seekLine(std::nullopt, target)))
                runScript(MediaCommandText::positionScript(target), true, nullptr);
            break;
    }
}

// Puts a changed copy where its source is kept, without publishing; send() and seek() do that
// straight after.
void NowPlayingMonitor::store(const NowPlayingSource& source) {
    switch (source.origin.kind) {
        case Kind::player: {
            auto found = std::find_if(players_.begin(), players_.end(),
                                      [&](const auto& player) { return player.id() == source.origin.payload; });
            // A player that has left the list in the meantime is not added back, whereas the
            // scripted case below inserts an entry when its key is absent.
            if (found != players_.end()) *found = source;
            break;
        }
        case Kind::script:
            scripted_[source.origin.payload] = source;
            break;
        case Kind::system:
            system_ = source;
            break;
    }
}

// True means the line was written or queued, not that the bridge has read it. False covers both a
// bridge that is not running and a line that was refused.
bool NowPlayingMonitor::sendToBridge(const std::string& line) {
    if (!bridgeRunning()) return false;
    const bool written = stream_->writeLine(line);
    // Checked even when the line was refused, since a full queue is itself a reason to watch. One
    // check at a time is enough, as it renews itself while needed.
    if (stream_->queuedInputBytes() > 0 && !inputStallCheck_.isPending()) watchInputStall();
    return written;
}

// Remembers the run and its drain count, then compares them after the limit. If the count was 3
// and is now 4, the queue emptied in between and what waits is newer, so a fresh watch begins; if
// it is still 3 with bytes waiting, the helper is ended.
void NowPlayingMonitor::watchInputStall() {
    const std::uint64_t serial = stream_->serial(), drains = stream_->inputDrains();
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    inputStallCheck_ = platform::RunLoop::main().after(inputStallLimit, [weak, serial, drains] {
        auto monitor = weak.lock();
        // A replaced stream has another serial number, and the old count says nothing about it.
        if (!monitor || !monitor->stream_ || monitor->stream_->serial() != serial) return;
        auto& stream = *monitor->stream_;
        if (stream.queuedInputBytes() == 0) return;
        if (stream.inputDrains() != drains) {
            monitor->watchInputStall();
            return;
        }
        // A bridge that reads nothing is as good as ended; its end comes as any end does.
        stream.terminate();
    });
}

void NowPlayingMonitor::pressPlayPauseKey() {
    // Posting events needs the system's permission. Without it a script asks for play, since this
    // is reached when there is no current source to pause.
    if (platform::preflightPostEventAccess()) {
        platform::postSystemDefinedEvent({0xa00, 8, 0x100a00, -1});
        platform::postSystemDefinedEvent({0xb00, 8, 0x100b00, -1});
        return;
    }
    runScript(MediaCommandText::commandScript(MediaRemoteCommand::play), true, nullptr);
}

// Brings the first running application with the source's bundle identifier forward and launches
// one only when none runs. A source without an identifier, or one for which no application is
// found, does nothing.
void NowPlayingMonitor::openApp(const NowPlayingSource& source) {
    if (!source.appID) return;
    for (const auto& application : platform::Workspace::shared().runningApplications()) {
        if (application->bundleIdentifier() == source.appID) {
            application->activateWithOptions(0);
            return;
        }
    }
    if (auto url = platform::Workspace::shared().urlForApplication(*source.appID))
        platform::Workspace::shared().openApplication(*url, {}, [](auto, auto) {});
}

}  // namespace pellucor::kit
