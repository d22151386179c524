/*
 * Decides when the helper and the script poll run, and turns what they deliver into one ordered
 * list with a selection. make() constructs the monitor and only then calls start(), because
 * weak_from_this() works only once a shared_ptr owns the object. Pauses, wakes and a new demand
 * function all lead to applyDemand(), which starts or stops the feeds. These fill system_,
 * players_ and scripted_, from which publish() builds the list. The selection methods work on the
 * published list alone, and objectWillChange is sent before each change to it or to the selection.
 */
#include "kit/media/nowplaying/now_playing_monitor.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "kit/ui/pellucor_haptics.h"
#include "platform/desktop/haptic_feedback.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::kit {

namespace {

constexpr const char* willTerminate = "NSApplicationWillTerminateNotification";

}  // namespace

NowPlayingMonitor& NowPlayingMonitor::shared() {
    static std::shared_ptr<NowPlayingMonitor> monitor = make({});
    return *monitor;
}

std::shared_ptr<NowPlayingMonitor> NowPlayingMonitor::make(Dependencies dependencies) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<NowPlayingMonitor> monitor(new NowPlayingMonitor(std::move(dependencies)));
    monitor->start();
    return monitor;
}

// activity_ is declared after dependencies_ and so can read the moved-in value. The haptics,
// performer and script host left empty get the shared ones here, which lets the other methods use
// them without a null check.
NowPlayingMonitor::NowPlayingMonitor(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      activity_(dependencies_.activity ? dependencies_.activity : &PellucorActivity::shared()) {
    if (!dependencies_.haptics) dependencies_.haptics = &PellucorHaptics::shared();
    if (!dependencies_.performer) dependencies_.performer = &platform::HapticFeedbackManager::defaultPerformer();
    if (!dependencies_.scripts) dependencies_.scripts = platform::ScriptHost::shared();
}

NowPlayingMonitor::~NowPlayingMonitor() {
    platform::NotificationCenter::defaultCenter().removeObserver(terminationObserver_);
    scriptTimer_.invalidate();
    streamRestart_.cancel();
    if (stream_) {
        stream_->closeInput();
        stream_->terminate();
    }
}

void NowPlayingMonitor::start() {
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    // The cache has to exist before applyDemand() below, whose publish() uses it.
    artwork_ = ArtworkCache::make([weak] {
        if (auto monitor = weak.lock()) monitor->objectWillChange.send();
    });
    auto again = [weak] {
        if (auto monitor = weak.lock()) monitor->applyDemand();
    };
    activity_->onPause(again);
    activity_->onWake(again);
    terminationObserver_ =
        platform::NotificationCenter::defaultCenter().addObserver(willTerminate, nullptr, [weak](const auto&) {
            if (auto monitor = weak.lock()) monitor->stopStream();
        });
    applyDemand();
}

// Takes effect at once. An empty function counts as no demand, which is also the state before the
// first call.
void NowPlayingMonitor::setWantsMusic(std::function<bool()> wantsMusic) {
    wantsMusic_ = std::move(wantsMusic);
    applyDemand();
}

std::optional<std::string> NowPlayingMonitor::displayName(const std::string& bundleIdentifier) const {
    auto url = platform::Workspace::shared().urlForApplication(bundleIdentifier);
    if (!url) return std::nullopt;
    std::string name = platform::fileDisplayName(platform::pathFromFileURL(*url).value_or(*url));
    // Removes each ".app" in the name, not just one at the end: "Music.app" becomes "Music".
    for (auto found = name.find(".app"); found != std::string::npos; found = name.find(".app"))
        name.erase(found, 4);
    return name;
}

// Can be called at any time, as both branches tolerate being repeated. When the feeds stop, no
// store that publish() reads has anything left, so the list and the selection become empty.
void NowPlayingMonitor::applyDemand() {
    if (isActive() && wantsMusic()) {
        startStream();
        updateScriptTimer();
        return;
    }
    stopStream();
    scripted_.clear();
    publish();
    updateScriptTimer();
}

// Keeps the poll running exactly while music is wanted, the kit is active and no bridge runs. Call
// it after any change to one of these. A timer already running is left alone, so its interval
// doesn't start over.
void NowPlayingMonitor::updateScriptTimer() {
    if (isActive() && wantsMusic() && !bridgeRunning()) {
        if (scriptTimer_.isValid()) return;
        // Asks at once, so that the first answer doesn't wait for the timer's first 3 seconds.
        refreshScripts();
        std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
        scriptTimer_ = activity_->repeatingTimer(pollInterval, pollTolerance, [weak] {
            if (auto monitor = weak.lock()) monitor->refreshScripts();
        });
        return;
    }
    if (scriptTimer_.isValid()) {
        scriptTimer_.invalidate();
        // Old polled copies would otherwise reappear as soon as the bridge ended.
        scripted_.clear();
    }
}

std::optional<NowPlayingSource> NowPlayingMonitor::current() const {
    const auto& list = *sources;
    if (list.empty()) return std::nullopt;
    if (*selectedID) {
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.id() == **selectedID; });
        if (found != list.end()) return *found;
    }
    // The selected source may have left the list; the first one then stands in for it.
    return list.front();
}

void NowPlayingMonitor::select(const std::string& id) {
    if (*selectedID == id) return;
    const auto& list = *sources;
    if (std::none_of(list.begin(), list.end(), [&](const auto& s) { return s.id() == id; })) return;
    objectWillChange.send();
    selectedID.set(id);
}

// Stops at the ends instead of wrapping: with three sources and the last selected, an offset of 1
// gives target 3 and nothing happens.
void NowPlayingMonitor::moveSelection(int offset) {
    const auto& list = *sources;
    if (list.size() < 2) return;
    const auto selected = current();
    // current() has a value here, since the list holds at least two sources.
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.id() == selected->id(); });
    if (found == list.end()) return;
    const auto target = (found - list.begin()) + static_cast<std::ptrdiff_t>(offset);
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(list.size())) return;
    objectWillChange.send();
    selectedID.set(list[static_cast<std::size_t>(target)].id());
    // A click that was just felt is enough; otherwise the performer steps in only if actuate()
    // reports failure.
    if (dependencies_.haptics->clickJustHappened()) return;
    if (!dependencies_.haptics->actuate(3))
        dependencies_.performer->perform(platform::HapticPattern::alignment, platform::HapticPerformanceTime::now);
}

std::optional<platform::WorkspaceIcon> NowPlayingMonitor::icon(const NowPlayingSource& source) {
    if (!source.appID) return std::nullopt;
    if (auto found = icons_.find(*source.appID); found != icons_.end()) return found->second;
    auto url = platform::Workspace::shared().urlForApplication(*source.appID);
    // A failed lookup is not cached, so an application found later still gets its icon.
    if (!url) return std::nullopt;
    auto icon = platform::iconForFile(platform::pathFromFileURL(*url).value_or(*url));
    icons_.emplace(*source.appID, icon);
    return icon;
}

// Compares the new sources with the published ones to find which began to play, then orders the
// list and settles the selection.
void NowPlayingMonitor::publish() {
    std::map<std::string, NowPlayingSource> previous;
    for (const auto& source : *sources)
        previous.emplace(source.id(), source);

    std::vector<NowPlayingSource> merged;
    if (bridgeRunning()) {
        merged = players_;
    } else {
        if (system_) merged.push_back(*system_);
        std::vector<NowPlayingSource> polled;
        for (const auto& [identifier, source] : scripted_)
            polled.push_back(source);
        std::stable_sort(polled.begin(), polled.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
        for (auto& source : polled) {
            const auto id = source.id();
            // The system's session comes first, so it wins over a polled copy with the same id.
            if (std::none_of(merged.begin(), merged.end(), [&](const auto& s) { return s.id() == id; }))
                merged.push_back(std::move(source));
        }
    }

    const platform::Date moment = now();
    std::vector<std::string> justStarted;
    for (const auto& source : merged) {
        if (!source.isPlaying) continue;
        auto found = previous.find(source.id());
        // Only a change into playing counts as a start, including a source that is new and already
        // playing. One that merely goes on playing keeps its earlier time.
        if (found == previous.end() || !found->second.isPlaying) {
            started_[source.id()] = moment;
            justStarted.push_back(source.id());
        }
    }
    std::optional<std::string> preferred;
    // If several start together, the system's current player is preferred, else the last in merged
    // order.
    if (systemCurrent_ && std::find(justStarted.begin(), justStarted.end(), *systemCurrent_) != justStarted.end())
        preferred = systemCurrent_;
    else if (!justStarted.empty())
        preferred = justStarted.back();

    auto startOf = [&](const NowPlayingSource& source) {
        auto found = started_.find(source.id());
        return found == started_.end() ? platform::Date::distantPast() : found->second;
    };
    // The latest start comes first. If A started at 10:00, B at 10:05 and C was never seen
    // playing, the order is B, A, C, because C counts as the distant past. On equal times the
    // system's current player goes ahead.
    std::stable_sort(merged.begin(), merged.end(), [&](const auto& a, const auto& b) {
        const auto startA = startOf(a), startB = startOf(b);
        if (startA != startB) return startA > startB;
        const bool currentA = systemCurrent_ && a.id() == *systemCurrent_;
        const bool currentB = systemCurrent_ && b.id() == *systemCurrent_;
        return currentA && !currentB;
    });
    for (auto& source : merged) {
        auto found = previous.find(source.id());
        // Keeping the old copy makes the comparison below find no difference, so views aren't
        // signalled for it.
        if (found != previous.end() && source.isSameMoment(found->second, moment)) source = found->second;
    }

    // Must come before the list is moved into sources.
    artwork_->awaitArtwork(merged, moment);
    if (merged != *sources) {
        objectWillChange.send();
        sources.set(std::move(merged));
    }

    const auto& list = *sources;
    std::optional<std::string> selection;
    // A new start takes the selection even from a source the user chose. Otherwise the choice
    // stays while its source is listed, then falls to the first, or to none for an empty list.
    if (preferred) {
        selection = preferred;
    } else if (*selectedID &&
               std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.id() == **selectedID; })) {
        selection = *selectedID;
    } else if (!list.empty()) {
        selection = list.front().id();
    }
    if (selection != *selectedID) {
        objectWillChange.send();
        selectedID.set(selection);
    }
}

}  // namespace pellucor::kit
