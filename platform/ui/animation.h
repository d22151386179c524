#pragma once

// Animations: springs given by response, damping fraction and blend duration,
// and timing curves (linear, the ease family, cubic Béziers). Each turns a
// start time, a start value, a target and a start velocity into the value at a
// later time; the view host evaluates them on the foundation's clock.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"

namespace pellucor::platform::ui {

// A cubic Bézier from (0, 0) to (1, 1) with two control points. The time
// parameter is found by halving 0...1 forty times, so the value is exact to
// well below a millionth.
struct UnitCurve {
    double c1x = 0, c1y = 0, c2x = 1, c2y = 1;
    double value(double fraction) const;
    friend bool operator==(const UnitCurve&, const UnitCurve&) = default;
};

class Animation {
  public:
    enum class Kind { spring, curve };

    // The platform's defaults: response 0.5, damping fraction 0.825.
    static Animation spring(double response = 0.5, double dampingFraction = 0.825, double blendDuration = 0);
    static Animation linear(double duration = 0.35);
    static Animation easeIn(double duration = 0.35);
    static Animation easeOut(double duration = 0.35);
    static Animation easeInOut(double duration = 0.35);
    static Animation timingCurve(double c1x, double c1y, double c2x, double c2y, double duration = 0.35);
    static Animation standard() { return easeInOut(); }

    Animation delay(double seconds) const;
    Animation speed(double factor) const;

    Kind kind() const { return kind_; }
    double response() const { return response_; }
    double dampingFraction() const { return damping_; }
    double blendDuration() const { return blend_; }
    double duration() const { return duration_; }
    double delayTime() const { return delay_; }
    const UnitCurve& curve() const { return curve_; }

    // Progress of a unit move (0 to 1, starting at rest) `elapsed` seconds
    // after the start, delay included.
    double progress(double elapsed) const;

    // The displacement from the target and its velocity after `t` seconds, for
    // a spring let go with displacement x0 and velocity v0 (delay excluded).
    void springState(double t, double x0, double v0, double& x, double& v) const;

    // Seconds until the animation has come to rest, delay included.
    double settlingTime() const;

    std::string description() const;
    friend bool operator==(const Animation&, const Animation&) = default;

  private:
    Kind kind_ = Kind::curve;
    double response_ = 0.5, damping_ = 0.825, blend_ = 0;
    double duration_ = 0.35;
    UnitCurve curve_;
    double delay_ = 0;
    double speed_ = 1;
};

// One animated run of a value with several components (a frame's four, a
// colour's four, an opacity's one), started at `start` from `from` with
// velocity `velocity` towards `to`.
struct AnimatedValue {
    std::vector<double> from;
    std::vector<double> to;
    std::vector<double> velocity;
    double start = 0;
    Animation animation;

    std::vector<double> valueAt(double time) const;
    std::vector<double> velocityAt(double time) const;
    bool finishedAt(double time) const;
};

// How a view enters and leaves: the state it is inserted from and removed to.
struct TransitionState {
    double opacity = 1;
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;
    UnitPoint scaleAnchor = UnitPoint::center();
    friend bool operator==(const TransitionState&, const TransitionState&) = default;
};

class Transition {
  public:
    static Transition identity();
    static Transition opacity();
    static Transition offset(double x, double y);
    static Transition scale(double scale = 0, UnitPoint anchor = UnitPoint::center());
    static Transition asymmetric(const Transition& insertion, const Transition& removal);

    Transition combined(const Transition& other) const;
    // The animation the transition runs with, in place of the transaction's.
    Transition animation(const Animation& animation) const;

    const TransitionState& insertion() const { return insertion_; }
    const TransitionState& removal() const { return removal_; }
    const std::optional<Animation>& insertionAnimation() const { return insertionAnimation_; }
    const std::optional<Animation>& removalAnimation() const { return removalAnimation_; }

  private:
    TransitionState insertion_;
    TransitionState removal_;
    std::optional<Animation> insertionAnimation_;
    std::optional<Animation> removalAnimation_;
};

// How a text's change of content is drawn.
struct ContentTransition {
    enum class Kind { identity, opacity, numericText, interpolate, symbolReplace };
    Kind kind = Kind::identity;
    bool countsDown = false;

    static ContentTransition identity() { return {}; }
    static ContentTransition opacity() { return {Kind::opacity, false}; }
    static ContentTransition numericText(bool countsDown = false) { return {Kind::numericText, countsDown}; }
    static ContentTransition interpolate() { return {Kind::interpolate, false}; }
    static ContentTransition symbolReplace() { return {Kind::symbolReplace, false}; }
    friend bool operator==(const ContentTransition&, const ContentTransition&) = default;
};

}  // namespace pellucor::platform::ui
