/*
 * Moves displayed properties towards their targets over time. Records found by element identity
 * hold one track per property: the latest target and, while it moves, a run. retarget() compares
 * the elements with those targets and starts runs, startInsertion() and startRemoval() do the same
 * for transitions, and present() samples the runs into each visited element's `presented` values.
 * Retargeting therefore comes before presenting for a change to show in the same pass. The set of
 * animating records links the two sides: starting a run adds to it, and present() takes out what
 * has come to rest.
 */
#include "platform/ui/animator.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// The order of components here is the order in which presentElement() reads them back by index;
// change both together.
std::array<double, 4> rectValues(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }
std::array<double, 4> rgbaValues(const RGBA& c) { return {c.red, c.green, c.blue, c.alpha}; }
std::vector<double> transitionValues(const TransitionState& s) { return {s.opacity, s.offsetX, s.offsetY, s.scale}; }
const std::vector<double> kUntransitioned = transitionValues(TransitionState{});

// Moves a track to `value`: at once without an animation, else from where it
// is now. Most targets stay as they were: those are compared in place.
template <std::size_t N>
void setTarget(PropertyTrack& track, const std::array<double, N>& value, const std::optional<Animation>& animation,
               double now) {
    // An equal target leaves a run in progress alone; otherwise each repeated layout would restart
    // it from its current point.
    if (track.target.size() == N && std::equal(value.begin(), value.end(), track.target.begin())) return;
    std::vector<double> to(value.begin(), value.end());
    // The first value is adopted without a run, as there is nothing to move from. An element that
    // has just appeared does not slide in from zero.
    if (track.target.empty()) {
        track.target = std::move(to);
        return;
    }
    if (animation) {
        // Sampling the interrupted run avoids a jump: a move from 0 to 100 that has reached 40
        // goes on from 40.
        std::vector<double> from = track.run ? track.run->valueAt(now) : track.target;
        // A spring picks up the velocity of the run it interrupts.
        std::vector<double> velocity = track.run && animation->kind() == Animation::Kind::spring
                                           ? track.run->velocityAt(now)
                                           : std::vector<double>(N, 0.0);
        track.run = AnimatedValue{from, to, velocity, now, *animation};
    } else {
        // A change without an animation also ends a run under way, so the new target shows at
        // once.
        track.run.reset();
    }
    track.target = std::move(to);
}

}  // namespace

// Just adds to the set; present() does the removing. The set holds the record's address, so a
// record must not move or go away while it is listed.
void Animator::noteRun(IdentityRecord& record, const PropertyTrack& track) {
    if (track.run) records_.animating().insert(&record);
}

void Animator::startInsertion(const std::string& identity, const TransitionState& from, const Animation& animation,
                              double now) {
    auto& record = records_[identity];
    auto& track = record.tracks[AnimatedProperty::transition];
    track.target = kUntransitioned;
    // Runs from the transition's state to the neutral one, replacing any earlier transition run.
    // The empty velocity means a start from rest.
    track.run = AnimatedValue{transitionValues(from), track.target, {}, now, animation};
    noteRun(record, track);
}

void Animator::startRemoval(const std::string& identity, const TransitionState& to, const Animation& animation,
                            double now) {
    auto& record = records_[identity];
    auto& track = record.tracks[AnimatedProperty::transition];
    // A removal that interrupts an insertion goes on from the state reached: a view faded in to
    // 0.4 fades out from 0.4, not from 1.
    const std::vector<double> start = track.run ? track.run->valueAt(now) : kUntransitioned;
    track.target = transitionValues(to);
    track.run = AnimatedValue{start, track.target, {}, now, animation};
    noteRun(record, track);
}

void Animator::retarget(Element& root, double now, std::uint64_t since) {
    walkChangedSince(root, since, [&](Element& e) {
        // A leaving element gets no new targets; what remains for it is its transition.
        if (e.removing) return;
        auto& record = e.record ? *e.record : records_[e.identity];
        auto& tracks = record.tracks;
        auto update = [&](AnimatedProperty property, const auto& value) {
            auto& track = tracks[property];
            setTarget(track, value, e.animation, now);
            noteRun(record, track);
        };
        update(AnimatedProperty::frame, rectValues(e.frame));
        if (auto o = e.effectAs<OpacityEffect>()) update(AnimatedProperty::opacity, std::array{o->value});
        if (auto sc = e.effectAs<ScaleEffect>()) update(AnimatedProperty::scale, std::array{sc->x, sc->y});
        if (auto r = e.effectAs<RotationEffect>()) update(AnimatedProperty::rotation, std::array{r->degrees});
        // Colour is tracked just for leaf kinds that have a foreground.
        if (traitsOf(e.kind).isLeaf) {
            if (auto c = e.foreground()) update(AnimatedProperty::color, rgbaValues(*c));
        }
        if (e.kind == NodeKind::text) {
            auto& last = record.lastText;
            // The first text and a change from empty text appear without a content transition,
            // since there is no old text to draw.
            if (!last.empty() && last != *e.text() && e.animation) {
                auto& track = tracks[AnimatedProperty::content];
                track.target = {1};
                // Content progress restarts at 0 for each change. If the text goes from A to B to
                // C in quick succession, C comes in over B even when A was still fading.
                track.run = AnimatedValue{{0}, {1}, {0}, now, *e.animation};
                record.outgoingText = last;
                noteRun(record, track);
            }
            // Must follow the comparison and the copy to `outgoingText`, which both need the old
            // text. It also runs without an animation, so the next change compares with the latest
            // text.
            last = *e.text();
        }
    });
}

// What one present() pass hands down its recursion: the time, the previous pass's stamp, the
// elements to visit and the removals that ended.
struct Animator::Presenting {
    double now;
    std::uint64_t since;
    std::unordered_set<const Element*> aroundRuns;  // the animating elements and their ancestors
    std::vector<Element*> finished;
};

std::vector<Element*> Animator::present(Element& root, double now) {
    // Nothing changed since the last presentation at this time.
    if (!stale_ && now == presentedAt_) return {};
    stale_ = false;
    presentedAt_ = now;
    // Carries the stamp of the previous pass, so presentSubtree() can pass over parts unchanged
    // since then.
    Presenting pass{now, presentedStamp_, {}, {}};
    for (IdentityRecord* record : records_.animating()) {
        // Climbs until it meets an element already in the set; that element's ancestors were added
        // with it. Without the ancestors the walk would stop above an animating element.
        for (const Element* e = record->element; e && pass.aroundRuns.insert(e).second; e = e->parent) {
        }
    }
    {
        // The braces end this object's life right after the walk, before the final stamp is read.
        SharedChangeStamps sharing;
        presentSubtree(root, 0, 0, false, pass);
    }
    // What ended was presented at its end above and is no longer animating.
    for (auto it = records_.animating().begin(); it != records_.animating().end();) {
        bool running = false;
        for (auto& track : (*it)->tracks)
            running = running || (track.run && !track.run->finishedAt(now));
        // A record stays while at least one of its runs is unfinished. erase() returns the next
        // position, which keeps the loop's iterator valid.
        it = running ? std::next(it) : records_.animating().erase(it);
    }
    // Read after the walk, because presentElement() marks elements as changed and those marks
    // belong to this pass.
    presentedStamp_ = latestChangeStamp();
    return std::move(pass.finished);
}

// dx and dy are the summed transition offsets of the ancestors. They are passed by value, so an
// element's own offset reaches its children but not its siblings: a parent at 20 and a child at 5
// put the child 25 away.
void Animator::presentSubtree(Element& e, double dx, double dy, bool all, Presenting& pass) {
    if (!all && e.subtreeChangedAt <= pass.since && !pass.aroundRuns.count(&e)) return;
    // A transition that moved moves everything inside it.
    const bool moved = presentElement(e, dx, dy, pass.now, pass.finished);
    for (auto& child : e.children)
        presentSubtree(*child, dx, dy, all || moved, pass);
}

// Rebuilds `presented` from the tracks, falling back to the element's own values, and adds its
// transition offset to dx and dy. Returns whether that offset changed.
bool Animator::presentElement(Element& e, double& dx, double& dy, double now, std::vector<Element*>& finished) {
    IdentityRecord* record = e.record ? e.record : records_.find(e.identity);
    // The value of a property now, valid until the next call: the target
    // itself when no run is under way.
    std::vector<double> running;
    auto value = [&](AnimatedProperty property) -> const std::vector<double>* {
        PropertyTrack* track = record ? record->tracks.find(property) : nullptr;
        if (!track) return nullptr;
        if (track->run) {
            if (!track->run->finishedAt(now)) {
                running = track->run->valueAt(now);
                return &running;
            }
            // Dropping the finished run makes the exact target show, without the spring's last
            // small error, and lets the end of a removal be reported once.
            track->run.reset();
            if (property == AnimatedProperty::transition && e.removing) finished.push_back(&e);
        }
        return track->target.empty() ? nullptr : &track->target;
    };
    auto& shown = e.presented;
    const Element::Presented before = shown;
    Rect f = e.frame;
    // A leaving element stays at its own frame; just the transition offset moves it.
    if (!e.removing) {
        if (auto v = value(AnimatedProperty::frame)) f = Rect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    }
    shown.transition = TransitionState{};
    if (auto tr = value(AnimatedProperty::transition)) {
        shown.transition.opacity = (*tr)[0];
        shown.transition.offsetX = (*tr)[1];
        shown.transition.offsetY = (*tr)[2];
        shown.transition.scale = (*tr)[3];
        dx += (*tr)[1];
        dy += (*tr)[2];
    }
    shown.frame = f.offsetBy(dx, dy);
    // Starts from the neutral value, so a track left by an effect the element no longer has is not
    // shown. Scale and rotation below work the same way.
    shown.opacity = 1;
    if (auto o = e.effectAs<OpacityEffect>()) {
        auto v = value(AnimatedProperty::opacity);
        shown.opacity = v ? (*v)[0] : o->value;
    }
    shown.scaleX = shown.scaleY = 1;
    if (auto sc = e.effectAs<ScaleEffect>()) {
        auto v = value(AnimatedProperty::scale);
        shown.scaleX = v ? (*v)[0] : sc->x;
        shown.scaleY = v ? (*v)[1] : sc->y;
    }
    shown.rotation = 0;
    if (auto r = e.effectAs<RotationEffect>()) {
        auto v = value(AnimatedProperty::rotation);
        shown.rotation = v ? (*v)[0] : r->degrees;
    }
    shown.color.reset();
    if (auto c = value(AnimatedProperty::color)) shown.color = RGBA{(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
    shown.outgoingText.reset();
    shown.contentProgress = 1;
    // Looks at the run directly, because with no run under way the text is simply shown complete,
    // with progress 1 and no outgoing text.
    if (PropertyTrack* c = record ? record->tracks.find(AnimatedProperty::content) : nullptr;
        c && c->run && !c->run->finishedAt(now)) {
        shown.contentProgress = c->run->valueAt(now)[0];
        shown.outgoingText = record->outgoingText;
    }
    // Marking just real differences keeps an element at rest from counting as changed in each
    // pass.
    if (!(shown == before)) markChanged(e);
    // Opacity and scale are left out because the children's frames include just the offset.
    return shown.transition.offsetX != before.transition.offsetX ||
           shown.transition.offsetY != before.transition.offsetY;
}

bool Animator::isAnimating(double now) {
    for (IdentityRecord* record : records_.animating()) {
        for (auto& track : record->tracks) {
            // The set can still list records whose runs ended after the last present(), so each
            // run is checked against the time.
            if (track.run && !track.run->finishedAt(now)) return true;
        }
    }
    return false;
}

// With several properties moving, the first unfinished track in the record's order decides. An
// unknown identity and one at rest both give none.
std::optional<Animation> Animator::runningAnimation(const std::string& identity, double now) {
    IdentityRecord* record = records_.find(identity);
    if (!record) return std::nullopt;
    for (auto& track : record->tracks) {
        if (track.run && !track.run->finishedAt(now)) return track.run->animation;
    }
    return std::nullopt;
}

}  // namespace pellucor::platform::ui
