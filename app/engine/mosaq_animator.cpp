/*
 * Keeps one track per gliding window and steps all tracks together on display link ticks. animate
 * adds or retargets a track, opening a run if none is open; advance queues the steps in between;
 * finish removes a track and queues its final write. Once the last track is gone the run closes,
 * the link stops and onIdle is called. The link and watchdog callbacks hold the animator through
 * weak_from_this, so a shared_ptr has to own it.
 */
#include "app/engine/mosaq_animator.h"

#include <cmath>
#include <set>
#include <vector>

#include "layout/move_plan.h"
#include "platform/desktop/screen.h"
#include "platform/foundation/clock.h"

namespace pellucor {

namespace {

// advance subtracts a track's began, taken from here, from the link's timestamps, so both must
// count on the same clock.
double now() { return platform::Clock::current().uptime(); }

// Halves away from zero, as positions are written.
Point rounded(const Point& p) { return Point(std::round(p.x), std::round(p.y)); }

PendingWrite finalWrite(const TopLeftRect& target, const TopLeftRect& before, const std::optional<FinalFit>& fit) {
    PendingWrite write;
    write.final = target;
    write.before = before;
    write.fit = fit;
    return write;
}

}  // namespace

MosaqAnimator::~MosaqAnimator() { stopLink(); }

std::optional<TopLeftRect> MosaqAnimator::target(const WindowKey& key) const {
    if (auto it = tracks_.find(key); it != tracks_.end()) return it->second.target;
    return std::nullopt;
}

void MosaqAnimator::animate(const Move& move) {
    if (!move.connection) return;
    if (!enabled) return moveInstantly(move);
    auto existing = tracks_.find(move.key);
    const bool small = std::fabs(move.from.origin().x - move.to.origin().x) <= instantDistance &&
                       std::fabs(move.from.origin().y - move.to.origin().y) <= instantDistance;
    if (small && existing == tracks_.end()) return moveInstantly(move);

    const double t = now();
    if (!runOpen_) beginRun();
    if (existing != tracks_.end()) {
        Track& track = existing->second;
        // Retargeting leaves began, from and lastOrigin alone: the time cap counts on from the
        // first move, and the final write still names the frame held before it.
        track.move.retarget(move.to.origin().raw(), t);
        track.target = move.to;
        track.fit = move.fit;
        // During a glide a size may shrink, but growth waits for the final write. A window at 800
        // by 600 bound for 1000 by 500 takes 800 by 500 with its next step and the full width at
        // the end.
        const Size candidate(std::min(move.to.width(), track.size.width),
                             std::min(move.to.height(), track.size.height));
        if (!FrameMatch::same(candidate, track.size)) {
            track.pendingSize = candidate;
            track.size = candidate;
        }
        return startLink();
    }
    const std::optional<Size> interim = MovePlan{move.from.raw(), move.to.raw()}.startSize();
    Track track{
        .key = move.key,
        .connection = move.connection,
        .move = SpringMove(spring_, move.to.origin().raw(), move.from.origin().raw(), Vector{}, t),
        .target = move.to,
        .fit = move.fit,
        .size = interim.value_or(move.from.size()),
        .pendingSize = interim,
        .lastOrigin = move.from.origin(),
        .from = move.from,
        .began = t,
    };
    tracks_.insert_or_assign(move.key, std::move(track));
    startLink();
}

void MosaqAnimator::moveInstantly(const Move& move) {
    // A live track would step over this write and put the window back on
    // its old way; the instant write wins.
    tracks_.erase(move.key);
    move.connection->enqueue(move.key.windowID, finalWrite(move.to, move.from, move.fit));
    // Erasing the track may have emptied an open run, which then has to end here. With no run
    // open, onIdle is not called.
    if (runOpen_ && tracks_.empty()) endRun();
}

void MosaqAnimator::beginRun() {
    runOpen_ = true;
    // Zero lets the run's first tick through unpaced; the empty firstTick_ tells the watchdog that
    // no tick has come yet.
    lastFrame_ = 0;
    firstTick_.reset();
}

void MosaqAnimator::startLink() {
    if (link_) return;
    const platform::DisplayID display = platform::mainDisplayID();
    // Without a display nothing would tick, so the tracks go straight to their targets.
    if (display == 0) return finishAll();
    std::weak_ptr<MosaqAnimator> weak = weak_from_this();
    link_ = std::make_unique<platform::DisplayLink>(display, [weak](double targetTimestamp) {
        if (auto self = weak.lock()) self->advance(targetTimestamp);
    });
    double rate = link_->maximumFramesPerSecond();
    if (rate < 31) rate = 30;
    pacing_ = AnimationPacing(static_cast<std::int64_t>(rate));
    link_->setPreferredFrameRate(rate);
    link_->start();
    watchdog_ = platform::RunLoop::main().after(watchdogDelay, [weak] {
        if (auto self = weak.lock()) self->checkLinkStarted();
    });
}

void MosaqAnimator::checkLinkStarted() {
    if (!firstTick_ && !tracks_.empty()) finishAll();
}

void MosaqAnimator::advance(double t) {
    if (!firstTick_) {
        firstTick_ = t;
        if (watchdog_) watchdog_->cancel();
        watchdog_.reset();
    }
    // With a maximumRate of 60 and a divisor of 2, steps are 33.3 ms apart: a tick after 16.7 ms
    // is skipped, while one after 32 ms passes thanks to the slack.
    const double paced = static_cast<double>(pacing_.divisor) / static_cast<double>(pacing_.maximumRate);
    if (lastFrame_ > 0 && t - lastFrame_ < paced - pacingSlack) return;

    // The slowest application of those moving sets the pace.
    std::set<AXAppConnection*> seen;
    double worst = 0;
    for (auto& [key, track] : tracks_) {
        if (!seen.insert(track.connection.get()).second) continue;
        std::lock_guard guard(track.connection->writeLock());
        worst = std::max(worst, track.connection->takeRecentBatchCost());
    }
    if (worst > 0) pacing_.observe(worst);
    lastFrame_ = t;

    // finish erases from tracks_, which would invalidate the loop's iterator, so the keys are
    // gathered first.
    std::vector<WindowKey> finished;
    for (auto& [key, track] : tracks_) {
        if (track.move.isSettled(t, settleEpsilon) || t - track.began > longestGlide) {
            finished.push_back(key);
            continue;
        }
        const TopLeftPoint p(rounded(track.move.sample(t).origin));
        // Positions that round to the last one written, such as 100.2 after 100.4, need no write
        // unless a size is still waiting.
        if (!track.pendingSize && p.x == track.lastOrigin.x && p.y == track.lastOrigin.y) continue;
        PendingWrite step;
        step.position = p;
        step.size = track.pendingSize;
        step.animating = true;
        track.pendingSize.reset();
        track.lastOrigin = p;
        track.connection->enqueue(key.windowID, step);
    }
    for (const WindowKey& key : finished)
        finish(key);
    if (tracks_.empty()) endRun();
}

// Leaves the run open even when this was the last track; the callers end it when they are done.
void MosaqAnimator::finish(const WindowKey& key) {
    auto it = tracks_.find(key);
    if (it == tracks_.end()) return;
    Track track = std::move(it->second);
    tracks_.erase(it);
    track.connection->enqueue(key.windowID, finalWrite(track.target, track.from, track.fit));
}

void MosaqAnimator::cutShort(const WindowKey& key, const TopLeftRect& to, std::optional<FinalFit> fit) {
    auto it = tracks_.find(key);
    if (it == tracks_.end()) return;
    it->second.target = to;
    it->second.fit = std::move(fit);
    finish(key);
    if (tracks_.empty()) endRun();
}

void MosaqAnimator::finishAll() {
    std::vector<WindowKey> keys;
    for (const auto& [key, track] : tracks_)
        keys.push_back(key);
    for (const WindowKey& key : keys)
        finish(key);
    endRun();
}

void MosaqAnimator::stop() {
    tracks_.clear();
    stopLink();
    if (runOpen_) endRun();
}

void MosaqAnimator::stopLink() {
    if (link_) link_->invalidate();
    link_.reset();
    if (watchdog_) watchdog_->cancel();
    watchdog_.reset();
}

void MosaqAnimator::endRun() {
    stopLink();
    if (!runOpen_) return;
    // Closed before the callback, so that an animate called from onIdle opens a fresh run.
    runOpen_ = false;
    if (onIdle) onIdle();
}

}  // namespace pellucor
