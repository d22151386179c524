// The monitor's media helper: launching the bridge or the state script,
// reading its lines into the stores, and counting, restarting or giving up
// on a bridge that ends.

#include <filesystem>

#include "kit/media/nowplaying/helper_lines.h"
#include "kit/media/nowplaying/now_playing_monitor.h"
#include "platform/desktop/main_bundle.h"

namespace pellucor::kit {

// The static is filled by one run of the lambda and then kept, an empty answer included, so a
// library that appears later is not noticed until the next launch.
std::optional<std::string> NowPlayingHelperSettings::bundledBridgeLibrary() {
    static const std::optional<std::string> library = []() -> std::optional<std::string> {
        const std::string resources = platform::MainBundle::current().resourcesPath();
        if (resources.empty()) return std::nullopt;
        const std::string path = resources + "/PellucorMediaBridge.dylib";
        std::error_code error;
        // The overload with an error code makes an unreadable path count as no library instead of
        // throwing out of the static's initialisation.
        if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
        return path;
    }();
    return library;
}

// $ARGV[0] is the library path that startStream() puts after this text in the argument list. Both
// a library that won't load and a missing entry symbol exit with 9, which streamEnded() takes as
// reason enough to give up on the bridge at once.
std::string NowPlayingHelperSettings::loaderText() {
    return std::string("use DynaLoader;\n") + "my $library = DynaLoader::dl_load_file($ARGV[0], 0) or exit 9;\n" +
           "my $entry = DynaLoader::dl_find_symbol($library, \"" + bridgeEntry + "\") or exit 9;\n" +
           "DynaLoader::dl_install_xsub(\"main::run\", $entry);\n" + "run();";
}

// Both forms share the helpers and snapshot(). It answers an empty object when there is no player,
// client or info, or when a call throws, so a failure still gives a line of valid JSON. Disabled
// commands are left out, and skip takes the first interval found among the enabled ones.
std::string NowPlayingHelperSettings::stateScript(bool streaming) {
    std::string script =
        "ObjC.import('Foundation');\n"
        "const bundle = $.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework/');\n"
        "bundle.load;\n"
        "const Request = $.NSClassFromString('MRNowPlayingRequest');\n"
        "function text(value) {\n"
        "  if (value === undefined || value === null || value.isNil && value.isNil()) return null;\n"
        "  const unwrapped = ObjC.unwrap(value);\n"
        "  return typeof unwrapped === 'string' && unwrapped.length > 0 ? unwrapped : null;\n"
        "}\n"
        "function number(value) {\n"
        "  if (value === undefined || value === null || value.isNil && value.isNil()) return null;\n"
        "  const unwrapped = ObjC.unwrap(value);\n"
        "  return typeof unwrapped === 'number' ? unwrapped : null;\n"
        "}\n"
        "function snapshot() {\n"
        "  try {\n"
        "    const path = Request.localNowPlayingPlayerPath;\n"
        "    const item = Request.localNowPlayingItem;\n"
        "    if (!path || path.isNil() || !item || item.isNil()) return {};\n"
        "    const client = path.client;\n"
        "    const info = item.nowPlayingInfo;\n"
        "    if (!client || client.isNil() || !info || info.isNil()) return {};\n"
        "    const stamp = info.objectForKey('kMRMediaRemoteNowPlayingInfoTimestamp');\n"
        "    const commands = [];\n"
        "    let skip = null;\n"
        "    const supported = ObjC.unwrap(Request.localSupportedCommands) || [];\n"
        "    for (const entry of supported) {\n"
        "      if (ObjC.unwrap(entry.isEnabled) === false) continue;\n"
        "      commands.push(ObjC.unwrap(entry.command));\n"
        "      const options = entry.options;\n"
        "      if (skip === null && options && !options.isNil()) {\n"
        "        const interval = ObjC.deepUnwrap(options.objectForKey('kMRMediaRemoteOptionSkipInterval'));\n"
        "        if (Array.isArray(interval) && interval.length > 0) skip = interval[0];\n"
        "      }\n"
        "    }\n"
        "    return {commands: commands, skip: skip,\n"
        "      bundle: text(client.bundleIdentifier), parent: text(client.parentApplicationBundleIdentifier),\n"
        "      app: text(client.displayName),\n"
        "      title: text(info.objectForKey('kMRMediaRemoteNowPlayingInfoTitle')),\n"
        "      artist: text(info.objectForKey('kMRMediaRemoteNowPlayingInfoArtist')),\n"
        "      duration: number(info.objectForKey('kMRMediaRemoteNowPlayingInfoDuration')),\n"
        "      elapsed: number(info.objectForKey('kMRMediaRemoteNowPlayingInfoElapsedTime')),\n"
        "      rate: number(info.objectForKey('kMRMediaRemoteNowPlayingInfoPlaybackRate')),\n"
        "      stamp: !stamp || stamp.isNil() ? null : stamp.timeIntervalSince1970,\n"
        "      playing: ObjC.unwrap(Request.localIsPlaying) === true};\n"
        "  } catch (error) {\n"
        "    return {};\n"
        "  }\n"
        "}\n";
    // The one-shot form ends in a bare expression, whose value osascript prints as its result.
    if (!streaming) return script + "JSON.stringify(snapshot());";
    // The streaming form looks about once a second but writes only a changed line, or an unchanged
    // one once more than 10000 ms have gone by since the last write. The first pass writes in any
    // case, since last starts empty. Waiting in the run loop instead of sleeping lets the system's
    // own events be handled between two looks.
    return script +
           "function run() {\n"
           "  let last = '';\n"
           "  let written = 0;\n"
           "  const out = $.NSFileHandle.fileHandleWithStandardOutput;\n"
           "  for (;;) {\n"
           "    const line = JSON.stringify(snapshot());\n"
           "    const now = Date.now();\n"
           "    if (line !== last || now - written > 10000) {\n"
           "      out.writeData($(line + '\\n').dataUsingEncoding($.NSUTF8StringEncoding));\n"
           "      last = line;\n"
           "      written = now;\n"
           "    }\n"
           "    $.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(1));\n"
           "  }\n"
           "}\n";
}

// Safe to call repeatedly: a running helper is left alone. Otherwise the bridge is taken if there
// is a library and it hasn't been given up, else the state script. A restart still waiting is
// cancelled, as this call does its work.
void NowPlayingMonitor::startStream() {
    if (stream_) return;
    streamRestart_.cancel();
    const auto& settings = dependencies_.helper;
    const bool bridge = settings.bridgeLibrary && !bridgeFailed_;
    std::vector<std::string> arguments;
    if (bridge)
        arguments = {settings.perl, "-e", NowPlayingHelperSettings::loaderText(), *settings.bridgeLibrary};
    else
        arguments = {settings.scriptRunner, "-l", "JavaScript", "-e", NowPlayingHelperSettings::stateScript(true)};
    // streamEnded() measures the length of the run from here.
    streamStarted_ = now();
    // The callbacks hold the monitor weakly, so one that arrives after its destruction does
    // nothing.
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    stream_ = MediaHelperProcess::start(
        arguments, bridge,
        [weak](std::uint64_t serial, std::vector<std::string> lines) {
            if (auto monitor = weak.lock()) monitor->receiveFrom(serial, lines);
        },
        [weak](std::uint64_t serial, platform::ExitStatus status) {
            if (auto monitor = weak.lock()) monitor->streamEnded(serial, status);
        });
    // A bridge that can't even be launched is given up without counting stops. The second call
    // then finds bridgeFailed_ set and takes the script, so the recursion goes one level deep at
    // the most.
    if (!stream_ && bridge) {
        bridgeFailed_ = true;
        startStream();
        return;
    }
    // Must follow the assignment of stream_, because the poll depends on whether a bridge now
    // runs. With the state script, or with no helper at all, the poll is needed.
    updateScriptTimer();
}

// Drops the system's session but doesn't publish; applyDemand() does that after clearing the
// polled players too. players_ may keep its old content, as publish() reads it only while a bridge
// runs.
void NowPlayingMonitor::stopStream() {
    streamRestart_.cancel();
    inputStallCheck_.cancel();
    system_.reset();
    // stream_ is emptied before the process is told to end, so its end report no longer matches in
    // streamEnded() and schedules no restart.
    if (auto stream = std::exchange(stream_, nullptr)) {
        stream->closeInput();
        stream->terminate();
    }
}

// Handles only the end of the helper now in stream_. The end of one that was stopped or replaced
// fails the serial check and changes nothing.
void NowPlayingMonitor::streamEnded(std::uint64_t serial, platform::ExitStatus status) {
    if (!stream_ || stream_->serial() != serial) return;
    inputStallCheck_.cancel();
    // Has to be read before stream_ is reset below.
    const bool bridge = stream_->takesInput();
    if (bridge) {
        // Only short runs add up. A run of more than 600 seconds clears the count first, so its
        // end counts as one: after ends at 20, 30 and 700 seconds the count is 1, whereas three
        // runs of 20 seconds reach stopsToFail.
        if (now() - streamStarted_ > countWindow) bridgeStops_ = 0;
        ++bridgeStops_;
        const bool exited = status.kind == platform::ExitStatus::Kind::exited;
        // Exit values 3, 4 and 9 give up the bridge at the first stop; other endings, such as by a
        // signal, only count.
        if ((exited && (status.value == 3 || status.value == 4 || status.value == 9)) || bridgeStops_ >= stopsToFail)
            bridgeFailed_ = true;
    }
    stream_->closeInput();
    stream_.reset();
    system_.reset();
    // With stream_ gone the bridge's players leave the list here, and the poll started next brings
    // back those it can reach.
    publish();
    updateScriptTimer();
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    // Activity and demand may have changed during the 5 seconds, so both are asked again.
    // startStream() then picks the bridge or the script by the flag set above.
    streamRestart_ = platform::RunLoop::main().after(restartDelay, [weak] {
        auto monitor = weak.lock();
        if (!monitor || !monitor->isActive() || !monitor->wantsMusic()) return;
        monitor->startStream();
    });
}

void NowPlayingMonitor::receiveFrom(std::uint64_t serial, const std::vector<std::string>& lines) {
    // Lines already on their way when their helper was stopped or replaced
    // must not bring a source back.
    if (!stream_ || stream_->serial() != serial) return;
    receive(lines);
}

// Works on a whole batch but publishes at most once, from the one state the parser hands back.
void NowPlayingMonitor::receive(const std::vector<std::string>& lines) {
    auto batch = HelperLines::parse(lines, [this](const std::string& id) { return displayName(id); });
    // Artwork is passed on before the early return, since a batch may carry images and no state.
    for (auto& [key, text] : batch.artworks)
        artwork_->receiveArtwork(std::move(key), std::move(text));
    if (!batch.state) return;
    // The bridge reports all players together, so its list replaces the old one instead of being
    // merged into it.
    if (auto* players = std::get_if<HelperLines::Players>(&*batch.state)) {
        players_ = std::move(players->players);
        systemCurrent_ = std::move(players->current);
    } else if (auto* system = std::get_if<NowPlayingSource>(&*batch.state)) {
        system_ = std::move(*system);
    } else {
        // A state that holds neither players nor a source clears the system's session.
        system_.reset();
    }
    publish();
}

}  // namespace pellucor::kit
